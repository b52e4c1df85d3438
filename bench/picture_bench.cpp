// Photo::decode against a bare read of the same bytes, for a 12-megapixel JPEG, PNG and HEIC,
// at the two thumbnail edges. The difference is what our type and pixel checks and the
// orientation handling cost on top of the decoder.
#include "model/photo.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <libheif/heif.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr int width = 4000;
constexpr int height = 3000;

// Something like a photo: smooth light, hard edges and a little sensor noise.
QImage photoLike() {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(60, 110, 180));
    sky.setColorAt(0.6, QColor(230, 200, 160));
    sky.setColorAt(1, QColor(50, 70, 40));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(3);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 300; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), int(random.bounded(200)),
                                         int(random.bounded(255)), 160));
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)),
                            20 + random.bounded(300), 20 + random.bounded(200));
    }
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int d = int(random.bounded(7)) - 3;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                           qBound(0, qBlue(c) + d, 255));
        }
    }
    return image;
}

QByteArray encodedWithQt(const QImage& image, const char* format, int quality) {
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

QSize fittedTo(int edge) {
    return edge >= width ? QSize(width, height)
                         : QSize(edge, qRound(double(height) * edge / width));
}

void photoDecode(benchmark::State& state, const QByteArray& bytes, int edge) {
    for (auto _ : state) {
        QImage image = Photo::decode(bytes, edge, Photo::fileLimit);
        benchmark::DoNotOptimize(image);
    }
}

void bareQtRead(benchmark::State& state, QByteArray bytes, int edge) {
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(fittedTo(edge));
        QImage image = reader.read();
        benchmark::DoNotOptimize(image);
    }
}

void bareHeifDecode(benchmark::State& state, const QByteArray& bytes) {
    for (auto _ : state) {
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
    }
}
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QImage source = photoLike();
    const QByteArray jpeg = encodedWithQt(source, "jpeg", 90);
    const QByteArray png = encodedWithQt(source, "png", -1);
    const QByteArray heic = encodedHeic(source);
    std::printf("12-megapixel fixtures: JPEG %lld bytes, PNG %lld bytes, HEIC %lld bytes\n",
                qint64(jpeg.size()), qint64(png.size()), qint64(heic.size()));
    if (png.size() > Photo::fileLimit || heic.isEmpty()) {
        std::fprintf(stderr, "fixtures could not be made within the limits\n");
        return 1;
    }

    for (const int edge : {400, 1080}) {
        const std::string at = "/" + std::to_string(edge);
        benchmark::RegisterBenchmark(("Photo.decode/jpeg" + at).c_str(), photoDecode, jpeg, edge)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("QImageReader/jpeg" + at).c_str(), bareQtRead, jpeg, edge)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Photo.decode/png" + at).c_str(), photoDecode, png, edge)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("QImageReader/png" + at).c_str(), bareQtRead, png, edge)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Photo.decode/heic" + at).c_str(), photoDecode, heic, edge)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("libheif/heic/full", bareHeifDecode, heic)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
