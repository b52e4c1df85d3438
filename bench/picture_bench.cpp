// Photo::decode against a bare read of the same bytes, for a 12-megapixel JPEG, PNG and HEIC,
// at the two thumbnail edges. The difference is what our type and pixel checks and the
// orientation handling cost on top of the decoder. Then an 8000 × 8000 picture in each of JPEG,
// PNG, WebP, HEIC and TIFF, decoded to edge 400, and Qt's own WebP reader beside ours. Every
// benchmark reports peak_MiB, the most the heap grew during one decode.
#include "heap_peak.h"
#include "model/photo.h"
#include "photo_like.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace {
// Times `decode` and reports as peak_MiB the largest heap growth of one run. A first run before
// the timed ones loads the plugins and fills the caches that no later decode pays for again.
template <typename Decode> void measured(benchmark::State& state, Decode decode) {
    decode();
    qint64 largest = 0;
    for (auto _ : state) {
        const qint64 base = heap::live.load();
        heap::peak.store(base);
        decode();
        largest = std::max(largest, heap::peak.load() - base);
    }
    state.counters["peak_MiB"] = double(largest) / (1024 * 1024);
}

QByteArray encodedWithQt(const QImage& image, const char* format, int quality = -1) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return buffer.data();
}

heif_error append(heif_context*, const void* data, size_t size, void* target) {
    static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

QByteArray encodedHeic(const QImage& source) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return {};
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_image* image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 85);
    heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    heif_encoder_release(encoder);
    heif_image_release(image);
    QByteArray bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = append;
    heif_context_write(context, &writer, &bytes);
    heif_context_free(context);
    return bytes;
}

// Decodes within a byte limit of at least the bytes' own size: the large fixtures exceed 32 MiB,
// and it is their memory, not their refusal, that is measured.
void photoDecode(benchmark::State& state, const QByteArray& bytes, int edge) {
    measured(state, [&] {
        QImage image = Photo::decode(bytes, edge, std::max<qint64>(bytes.size(), Photo::fileLimit));
        benchmark::DoNotOptimize(image);
    });
}

void bareQtRead(benchmark::State& state, QByteArray bytes, QSize size) {
    measured(state, [&] {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(size);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image);
    });
}

void bareHeifDecode(benchmark::State& state, const QByteArray& bytes) {
    measured(state, [&] {
        heif_context* context = heif_context_alloc();
        heif_context_read_from_memory_without_copy(context, bytes.constData(), size_t(bytes.size()),
                                                   nullptr);
        heif_image_handle* handle = nullptr;
        heif_context_get_primary_image_handle(context, &handle);
        heif_image* image = nullptr;
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          nullptr);
        benchmark::DoNotOptimize(image);
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
    });
}

// The check a picture passes before its bytes are stored as they are: what the folder import
// waits for beside the hash and the write. Bytes per second say which of them is the longer.
void storeCheck(benchmark::State& state, const QByteArray& bytes) {
    measured(state, [&] { benchmark::DoNotOptimize(Photo::generated(bytes)); });
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void registerDecode(const std::string& name, const QByteArray& bytes, int edge) {
    benchmark::RegisterBenchmark(name.c_str(), photoDecode, bytes, edge)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void registerQtRead(const std::string& name, const QByteArray& bytes, QSize size) {
    benchmark::RegisterBenchmark(name.c_str(), bareQtRead, bytes, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QImage source = photoLike(4000, 3000);
    const QByteArray jpeg = encodedWithQt(source, "jpeg", 90);
    const QByteArray png = encodedWithQt(source, "png");
    const QByteArray heic = encodedHeic(source);
    std::printf("12-megapixel fixtures: JPEG %lld bytes, PNG %lld bytes, HEIC %lld bytes\n",
                qint64(jpeg.size()), qint64(png.size()), qint64(heic.size()));
    if (png.size() > Photo::fileLimit || heic.isEmpty()) {
        std::fprintf(stderr, "fixtures could not be made within the limits\n");
        return 1;
    }

    for (const int edge : {400, 1080}) {
        const std::string at = "/" + std::to_string(edge);
        const QSize fitted(edge, edge * 3 / 4);
        registerDecode("Photo.decode/jpeg" + at, jpeg, edge);
        registerQtRead("QImageReader/jpeg" + at, jpeg, fitted);
        registerDecode("Photo.decode/png" + at, png, edge);
        registerQtRead("QImageReader/png" + at, png, fitted);
        registerDecode("Photo.decode/heic" + at, heic, edge);
    }
    benchmark::RegisterBenchmark("Photo.generated/jpeg", storeCheck, jpeg)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("libheif/heic/full", bareHeifDecode, heic)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    const QImage large = photoLike(8000, 8000);
    const struct {
        const char* name;
        QByteArray bytes;
    } formats[] = {
        {"jpeg", encodedWithQt(large, "jpeg", 90)}, {"png", encodedWithQt(large, "png")},
        {"webp", encodedWithQt(large, "webp", 90)}, {"heic", encodedHeic(large)},
        {"tiff", encodedWithQt(large, "tiff")},
    };
    std::printf("8000 x 8000 fixtures:");
    for (const auto& format : formats) {
        std::printf(" %s %lld bytes", format.name, qint64(format.bytes.size()));
        if (format.bytes.isEmpty()) {
            std::fprintf(stderr, "\nno %s fixture of 8000 x 8000\n", format.name);
            return 1;
        }
        registerDecode(std::string("Photo.decode/8000x8000/") + format.name + "/400", format.bytes,
                       400);
    }
    std::printf("\n");
    registerQtRead("QImageReader/8000x8000/webp/400", formats[2].bytes, QSize(400, 400));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
