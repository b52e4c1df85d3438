#include "photo.h"

#include "errors.h"
#include "file_contents.h"
#include "local_path.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <jerror.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {
QString chooseFileText() {
    return QStringLiteral("Bitte wähle eine Bilddatei bis 32 MB.");
}
QString unreadableText() {
    return QStringLiteral(
        "Kein lesbares Bild. Versuche es mit JPEG, PNG, HEIC oder WebP bis 32 MB.");
}
QString unopenableText() {
    return QStringLiteral("Das Bild lässt sich nicht öffnen.");
}
QString unsavableText() {
    return QStringLiteral("Das Bild lässt sich nicht speichern.");
}
QString tooLargeText() {
    return QStringLiteral("Das Bild ist zu gross.");
}

// The accepted encodings. HEIC, HEIF and AVIF share one container and libheif; WebP goes to
// libwebp; Qt reads the others.
enum class Kind { jpeg, png, gif, webp, tiff, heif };

bool startsWith(const QByteArray& bytes, qsizetype offset, const char* magic, qsizetype length) {
    return bytes.size() >= offset + length &&
           std::memcmp(bytes.constData() + offset, magic, static_cast<size_t>(length)) == 0;
}

bool isHeifFamily(const QByteArray& bytes) {
    if (!startsWith(bytes, 4, "ftyp", 4))
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int length = static_cast<int>(qMin<qsizetype>(bytes.size(), 4096));
    if (heif_check_filetype(data, length) != heif_filetype_yes_supported)
        return false;
    // Still pictures only (HEIC in its variants, plain HEIF, AVIF), no sequences.
    char brand[4];
    heif_brand_to_fourcc(heif_read_main_brand(data, length), brand);
    for (const char* still : {"heic", "heix", "heim", "heis", "mif1", "avif"})
        if (std::memcmp(brand, still, 4) == 0)
            return true;
    return false;
}

std::optional<Kind> sniff(const QByteArray& bytes) {
    if (Photo::hasJpegSignature(bytes))
        return Kind::jpeg;
    if (Photo::hasPngSignature(bytes))
        return Kind::png;
    if (startsWith(bytes, 0, "GIF87a", 6) || startsWith(bytes, 0, "GIF89a", 6))
        return Kind::gif;
    if (startsWith(bytes, 0, "RIFF", 4) && startsWith(bytes, 8, "WEBP", 4))
        return Kind::webp;
    if (startsWith(bytes, 0, "II*\0", 4) || startsWith(bytes, 0, "MM\0*", 4) ||
        startsWith(bytes, 0, "II+\0", 4) || startsWith(bytes, 0, "MM\0+", 4))
        return Kind::tiff;
    if (isHeifFamily(bytes))
        return Kind::heif;
    return std::nullopt;
}

QByteArray qtFormat(Kind kind) {
    switch (kind) {
    case Kind::jpeg:
        return QByteArrayLiteral("jpeg");
    case Kind::png:
        return QByteArrayLiteral("png");
    case Kind::gif:
        return QByteArrayLiteral("gif");
    case Kind::tiff:
        return QByteArrayLiteral("tiff");
    case Kind::webp:
    case Kind::heif:
        break;
    }
    return {};
}

void checkPixels(qint64 width, qint64 height) {
    if (width < 1 || height < 1 || width > Photo::maxSide || height > Photo::maxSide ||
        width * height > Photo::maxPixels)
        throw NoteError(unreadableText());
}

// The size whose longer side is at most `edge`; never larger than the picture itself.
QSize fitted(QSize size, int edge) {
    edge = qMax(edge, 1);
    const int longer = qMax(size.width(), size.height());
    if (longer <= edge)
        return size;
    const double scale = double(edge) / longer;
    if (size.width() >= size.height())
        return {edge, qMax(1, qRound(size.height() * scale))};
    return {qMax(1, qRound(size.width() * scale)), edge};
}

// Pictures leave the decoder in sRGB: one in the colour space of an embedded profile has its
// colours converted, so that what is stored, sent or measured looks as the picture does.
QImage inSRgb(QImage image) {
    const QColorSpace sRgb(QColorSpace::SRgb);
    if (image.colorSpace().isValid() && image.colorSpace() != sRgb)
        image.convertToColorSpace(sRgb);
    return image;
}

// QImageReader's allocation limit is one unsynchronised value for the whole process, so it is
// set once, before the first read, and never per picture. Every picture that reaches a reader
// has passed our own pixel check, which this limit only has to admit, 16-bit formats included.
void admitCheckedPictures() {
    static const bool admitted = [] {
        QImageReader::setAllocationLimit(int(Photo::maxPixels * 8 / (1024 * 1024) + 1));
        return true;
    }();
    Q_UNUSED(admitted);
}

QImage decodeWithQt(QIODevice& device, Kind kind, int edge) {
    QImageReader reader(&device, qtFormat(kind));
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid())
        throw NoteError(unreadableText());
    checkPixels(size.width(), size.height());
    admitCheckedPictures();
    reader.setAutoTransform(true);
    const QSize target = fitted(size, edge);
    if (target != size)
        reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw NoteError(unopenableText());
    // A GIF may decode larger than its header claims, and only the claim was checked. The
    // orientation tag may have turned the picture.
    if (image.size() != target && image.size() != target.transposed())
        throw NoteError(unopenableText());
    return inSRgb(std::move(image));
}

struct WebpDemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// One frame decoded by libwebp straight into a picture of `size`, scaled on the way.
QImage decodeWebpFrame(const WebPData& frame, QSize size, bool alpha) {
    QImage image(size, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    WebPDecoderConfig config;
    if (image.isNull() || !WebPInitDecoderConfig(&config))
        throw NoteError(unopenableText());
    config.options.use_scaling = 1;
    config.options.scaled_width = size.width();
    config.options.scaled_height = size.height();
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(frame.bytes, frame.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        throw NoteError(unopenableText());
    return image;
}

// WebP goes to libwebp directly, which scales while it decodes: a large WebP never exists as a
// full bitmap. Of an animation only the first frame is shown, on a transparent canvas.
QImage decodeWebp(const QByteArray& bytes, int edge) {
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.bytes, data.size, &features) != VP8_STATUS_OK)
        throw NoteError(unreadableText());
    checkPixels(features.width, features.height);

    const std::unique_ptr<WebPDemuxer, WebpDemuxDeleter> demux(WebPDemux(&data));
    if (!demux)
        throw NoteError(unopenableText());
    const QSize canvas(int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH)),
                       int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT)));
    // The canvas to decode must be the size that was checked.
    WebPIterator frame;
    if (canvas != QSize(features.width, features.height) ||
        !WebPDemuxGetFrame(demux.get(), 1, &frame))
        throw NoteError(unopenableText());
    const QRect area(frame.x_offset, frame.y_offset, frame.width, frame.height);
    const WebPData fragment = frame.fragment;
    WebPDemuxReleaseIterator(&frame);
    if (!QRect(QPoint(), canvas).contains(area))
        throw NoteError(unopenableText());

    QColorSpace space;
    WebPChunkIterator profile;
    if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &profile)) {
        // Copied: the colour space keeps the profile, and the picture may outlive the bytes.
        space = QColorSpace::fromIccProfile(QByteArray(
            reinterpret_cast<const char*>(profile.chunk.bytes), qsizetype(profile.chunk.size)));
        WebPDemuxReleaseChunkIterator(&profile);
    }

    const QSize target = fitted(canvas, edge);
    QImage image;
    if (area.size() == canvas) {
        image = decodeWebpFrame(fragment, target, features.has_alpha != 0);
        image.setColorSpace(space);
        return inSRgb(std::move(image));
    }
    // A first frame smaller than the canvas: its scaled edges are rounded onto the target.
    const auto scaledX = [&](int x) { return qRound(double(x) * target.width() / canvas.width()); };
    const auto scaledY = [&](int y) {
        return qRound(double(y) * target.height() / canvas.height());
    };
    const QRect placed(QPoint(scaledX(area.left()), scaledY(area.top())),
                       QPoint(scaledX(area.right() + 1) - 1, scaledY(area.bottom() + 1) - 1));
    image = QImage(target, QImage::Format_RGBA8888);
    if (image.isNull())
        throw NoteError(unopenableText());
    image.fill(Qt::transparent);
    if (!placed.isEmpty()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(placed.topLeft(), decodeWebpFrame(fragment, placed.size(), true));
    }
    image.setColorSpace(space);
    return inSRgb(std::move(image));
}

template <typename T, void (*release)(T*)> struct HeifDeleter {
    void operator()(T* p) const { release(p); }
};
using HeifContext = std::unique_ptr<heif_context, HeifDeleter<heif_context, heif_context_free>>;
using HeifHandle = std::unique_ptr<heif_image_handle,
                                   HeifDeleter<const heif_image_handle, heif_image_handle_release>>;
using HeifImage = std::unique_ptr<heif_image, HeifDeleter<const heif_image, heif_image_release>>;
using HeifDecodingOptions =
    std::unique_ptr<heif_decoding_options,
                    HeifDeleter<heif_decoding_options, heif_decoding_options_free>>;

// The colour space a HEIF container names, as an ICC profile or as primaries and a transfer curve
// (nclx); an invalid one when it names none. The camera curves of BT.601, BT.709 and BT.2020 are
// shown like sRGB's, as displays commonly do.
QColorSpace heifColourSpace(const heif_image_handle* handle) {
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_rICC:
    case heif_color_profile_type_prof: {
        QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)),
                       Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
            return {};
        return QColorSpace::fromIccProfile(icc);
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* raw = nullptr;
        const heif_error read = heif_image_handle_get_nclx_color_profile(handle, &raw);
        // libheif hands over the profile it allocated even when it refuses its values.
        const std::unique_ptr<heif_color_profile_nclx,
                              HeifDeleter<heif_color_profile_nclx, heif_nclx_color_profile_free>>
            nclx(raw);
        if (read.code != heif_error_Ok || !nclx)
            return {};
        QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
        float gamma = 0;
        switch (nclx->transfer_characteristics) {
        case heif_transfer_characteristic_linear:
            transfer = QColorSpace::TransferFunction::Linear;
            break;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
            transfer = QColorSpace::TransferFunction::Gamma;
            gamma = 2.2f;
            break;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
            transfer = QColorSpace::TransferFunction::Gamma;
            gamma = 2.8f;
            break;
        default:
            break;
        }
        if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
            nclx->color_primaries == heif_color_primaries_unspecified)
            return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
        return QColorSpace(QPointF(nclx->color_primary_white_x, nclx->color_primary_white_y),
                           QPointF(nclx->color_primary_red_x, nclx->color_primary_red_y),
                           QPointF(nclx->color_primary_green_x, nclx->color_primary_green_y),
                           QPointF(nclx->color_primary_blue_x, nclx->color_primary_blue_y),
                           transfer, gamma);
    }
    default:
        return {};
    }
}

// Big-endian fields read from a span that is never left.
struct Fields {
    const uchar* at;
    const uchar* end;

    bool has(quint64 count) const { return count <= quint64(end - at); }
    std::optional<quint64> take(int count) {
        if (!has(quint64(count)))
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | at[i];
        at += count;
        return value;
    }
    // The version of a full box, whose first four bytes are its version and flags.
    std::optional<int> version() {
        const std::optional<quint64> head = take(4);
        return head ? std::optional<int>(int(*head >> 24)) : std::nullopt;
    }
};

struct Box {
    QByteArray type;
    Fields body;
};

// The boxes that follow one another in `span`; a box that claims more than is left ends the list.
std::vector<Box> boxesIn(Fields span) {
    std::vector<Box> boxes;
    while (span.has(8)) {
        const uchar* start = span.at;
        quint64 size = *span.take(4);
        const QByteArray type(reinterpret_cast<const char*>(span.at), 4);
        span.at += 4;
        if (size == 1) {
            const std::optional<quint64> large = span.take(8);
            if (!large)
                break;
            size = *large;
        } else if (size == 0) {
            size = quint64(span.end - start);
        }
        if (size < quint64(span.at - start) || size > quint64(span.end - start))
            break;
        boxes.push_back({type, {span.at, start + size}});
        span.at = start + size;
    }
    return boxes;
}

const Box* boxOf(const std::vector<Box>& boxes, const char* type) {
    for (const Box& box : boxes) {
        if (box.type == type)
            return &box;
    }
    return nullptr;
}

[[noreturn]] void refuseUnreadable() {
    throw NoteError(unreadableText());
}

// The output size a HEIF's primary picture claims when it is a grid of tiles, or nothing for
// another kind of picture. libheif sizes a picture by its size property, which the pixel check
// reads, but allocates a grid by the grid's own claim; a few hundred bytes could otherwise ask
// for gigabytes. A grid whose claim can't be read is refused.
std::optional<std::pair<quint64, quint64>> heifGridSize(const QByteArray& bytes) {
    const auto* begin = reinterpret_cast<const uchar*>(bytes.constData());
    const Fields file{begin, begin + bytes.size()};
    const std::vector<Box> top = boxesIn(file);
    const Box* meta = boxOf(top, "meta");
    if (!meta)
        return std::nullopt;
    Fields metaBody = meta->body;
    if (!metaBody.version())
        return std::nullopt;
    const std::vector<Box> inMeta = boxesIn(metaBody);

    const Box* pitm = boxOf(inMeta, "pitm");
    const Box* iinf = boxOf(inMeta, "iinf");
    if (!pitm || !iinf)
        return std::nullopt;
    Fields pitmBody = pitm->body;
    const std::optional<int> pitmVersion = pitmBody.version();
    const std::optional<quint64> primary =
        pitmVersion ? pitmBody.take(*pitmVersion == 0 ? 2 : 4) : std::nullopt;
    Fields iinfBody = iinf->body;
    const std::optional<int> iinfVersion = iinfBody.version();
    if (!primary || !iinfVersion || !iinfBody.take(*iinfVersion == 0 ? 2 : 4))
        return std::nullopt;
    const quint64 primaryId = *primary;
    bool grid = false;
    for (const Box& entry : boxesIn(iinfBody)) {
        Fields f = entry.body;
        const std::optional<int> version = f.version();
        if (entry.type != "infe" || !version || *version < 2)
            continue;
        const std::optional<quint64> id = f.take(*version == 2 ? 2 : 4);
        if (!id || *id != primaryId)
            continue;
        grid = f.take(2) && f.has(4) && std::memcmp(f.at, "grid", 4) == 0;
        break;
    }
    if (!grid)
        return std::nullopt;

    // Where the grid's claim lies: in the file or in the meta box's own data.
    const Box* iloc = boxOf(inMeta, "iloc");
    if (!iloc)
        refuseUnreadable();
    Fields f = iloc->body;
    const std::optional<int> version = f.version();
    const std::optional<quint64> sizes = f.take(1);
    const std::optional<quint64> moreSizes = f.take(1);
    if (!version || !sizes || !moreSizes)
        refuseUnreadable();
    const bool indexed = *version == 1 || *version == 2;
    const int offsetSize = int(*sizes >> 4);
    const int lengthSize = int(*sizes & 15);
    const int baseSize = int(*moreSizes >> 4);
    const int indexSize = indexed ? int(*moreSizes & 15) : 0;
    const int idSize = *version < 2 ? 2 : 4;
    std::optional<quint64> items = f.take(idSize);
    std::optional<Fields> claim;
    for (quint64 i = 0; items && i < *items && !claim; ++i) {
        const std::optional<quint64> id = f.take(idSize);
        const std::optional<quint64> method = indexed ? f.take(2) : std::optional<quint64>(0);
        const std::optional<quint64> reference = f.take(2);
        const std::optional<quint64> base = f.take(baseSize);
        const std::optional<quint64> extents = f.take(2);
        if (!id || !method || !reference || !base || !extents)
            refuseUnreadable();
        const quint64 baseOffset = *base;
        for (quint64 e = 0; e < *extents; ++e) {
            const std::optional<quint64> index = f.take(indexSize);
            const std::optional<quint64> offset = f.take(offsetSize);
            const std::optional<quint64> length = f.take(lengthSize);
            if (!index || !offset || !length)
                refuseUnreadable();
            if (*id != primaryId)
                continue;
            // The claim is a dozen bytes: one extent holds it.
            if (*extents != 1)
                refuseUnreadable();
            Fields source = file;
            if ((*method & 15) == 1) {
                const Box* idat = boxOf(inMeta, "idat");
                if (!idat)
                    refuseUnreadable();
                source = idat->body;
            } else if ((*method & 15) != 0) {
                refuseUnreadable();
            }
            const quint64 start = baseOffset + *offset;
            if (start < baseOffset || !source.has(start))
                refuseUnreadable();
            source.at += start;
            if (*length != 0 && source.has(*length))
                source.end = source.at + *length;
            claim = source;
        }
    }
    if (!claim)
        refuseUnreadable();
    const std::optional<quint64> gridVersion = claim->take(1);
    const std::optional<quint64> flags = claim->take(1);
    if (!gridVersion || !flags || !claim->take(2))
        refuseUnreadable();
    const int fieldSize = (*flags & 1) ? 4 : 2;
    const std::optional<quint64> width = claim->take(fieldSize);
    const std::optional<quint64> height = claim->take(fieldSize);
    if (!width || !height)
        refuseUnreadable();
    return std::pair(*width, *height);
}

QImage decodeWithHeif(const QByteArray& bytes, int edge) {
    if (const auto grid = heifGridSize(bytes))
        checkPixels(qint64(grid->first), qint64(grid->second));
    HeifContext context(heif_context_alloc());
    if (!context)
        throw NoteError(unreadableText());
    heif_context_set_maximum_image_size_limit(context.get(), Photo::maxSide);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                   size_t(bytes.size()), nullptr)
            .code != heif_error_Ok)
        throw NoteError(unreadableText());
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        throw NoteError(unreadableText());
    const HeifHandle handle(rawHandle);
    // The handle's size already follows the rotation and crop of the container.
    checkPixels(heif_image_handle_get_width(handle.get()),
                heif_image_handle_get_height(handle.get()));

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const HeifDecodingOptions options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          options.get())
            .code != heif_error_Ok)
        throw NoteError(unopenableText());
    const HeifImage decoded(rawImage);
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    // The coded picture may be larger than the container claims, and only the claim was checked.
    if (!pixels || width != heif_image_handle_get_width(handle.get()) ||
        height != heif_image_handle_get_height(handle.get()))
        throw NoteError(unopenableText());
    // A view on libheif's memory; the copy or the scaled picture outlives it.
    const QImage view(pixels, width, height, stride,
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const QSize target = fitted(view.size(), edge);
    QImage image = target == view.size()
                       ? view.copy()
                       : view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        throw NoteError(unopenableText());
    image.setColorSpace(heifColourSpace(handle.get()));
    return inSRgb(std::move(image));
}

// Whether JPEG bytes reach their end-of-image marker. Marker segments are stepped over by their
// lengths, so the end marker of a preview inside the Exif data is not taken for the picture's own;
// entropy-coded data is searched for the next marker, past stuffed zeros and restart markers.
bool reachesEndMarker(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 2; // past the start marker
    for (;;) {
        const auto* found =
            static_cast<const uchar*>(std::memchr(data + at, 0xFF, size_t(size - at)));
        if (!found)
            return false;
        at = found - data + 1;
        while (at < size && data[at] == 0xFF) // fill bytes
            ++at;
        if (at == size)
            return false;
        const uchar marker = data[at++];
        if (marker == 0xD9)
            return true;
        // No length follows a stuffed zero, a restart marker, TEM or SOI.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (size - at < 2)
            return false;
        // A length under 2 covers no more than itself, as the decoder takes it.
        const qsizetype length = qMax(data[at] << 8 | data[at + 1], 2);
        if (size - at < length)
            return false;
        at += length;
    }
}

enum class JpegCheck { decodes, unreadable, unopenable };

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf exit;
};

// libjpeg's input from a device, a buffer at a time, so that a stored file is checked without
// its bytes in memory. At the end it gives what libjpeg's own sources give: a warning and an
// end marker, so that the decoder sees a file cut short as it would in memory.
struct DeviceSource {
    static constexpr size_t size = 65536;
    jpeg_source_mgr manager;
    QIODevice* device;
    JOCTET* buffer;

    static boolean fill(j_decompress_ptr info) {
        auto* source = reinterpret_cast<DeviceSource*>(info->src);
        qint64 read = source->device->read(reinterpret_cast<char*>(source->buffer), size);
        if (read <= 0) {
            WARNMS(info, JWRN_JPEG_EOF);
            source->buffer[0] = JOCTET(0xFF);
            source->buffer[1] = JOCTET(JPEG_EOI);
            read = 2;
        }
        source->manager.next_input_byte = source->buffer;
        source->manager.bytes_in_buffer = size_t(read);
        return TRUE;
    }

    static void skip(j_decompress_ptr info, long count) {
        jpeg_source_mgr* manager = info->src;
        while (count > long(manager->bytes_in_buffer)) {
            count -= long(manager->bytes_in_buffer);
            fill(info);
        }
        if (count > 0) {
            manager->next_input_byte += count;
            manager->bytes_in_buffer -= size_t(count);
        }
    }

    static void attach(j_decompress_ptr info, QIODevice& device) {
        auto* source = static_cast<DeviceSource*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(DeviceSource)));
        source->buffer = static_cast<JOCTET*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, size));
        source->device = &device;
        source->manager.init_source = [](j_decompress_ptr) {};
        source->manager.fill_input_buffer = fill;
        source->manager.skip_input_data = skip;
        source->manager.resync_to_restart = jpeg_resync_to_restart;
        source->manager.term_source = [](j_decompress_ptr) {};
        source->manager.bytes_in_buffer = 0;
        source->manager.next_input_byte = nullptr;
        info->src = &source->manager;
    }
};

// Whether libjpeg decodes every block of the JPEG, by the steps and the acceptance of Qt's reader.
// Entropy decoding, the part that can fail, runs over the whole picture; the inverse transform
// and the colour conversion, which cannot, run for the last row only, at an eighth of the size.
// No C++ object lives here: a libjpeg failure leaves by longjmp.
JpegCheck checkJpeg(QIODevice& device) {
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegFailure*>(common->err)->exit, 1);
    };
    // Warnings (data that ends early, a bad code) are no failure to Qt's reader either, and
    // nothing is written to a log.
    failure.manager.output_message = [](j_common_ptr) {};
    volatile JpegCheck stage = JpegCheck::unreadable;
    if (setjmp(failure.exit)) {
        jpeg_destroy_decompress(&info);
        return stage;
    }
    jpeg_create_decompress(&info);
    DeviceSource::attach(&info, device);
    jpeg_read_header(&info, TRUE);
    jpeg_calc_output_dimensions(&info);
    if (info.image_width < 1 || info.image_height < 1 ||
        info.image_width > JDIMENSION(Photo::maxSide) ||
        info.image_height > JDIMENSION(Photo::maxSide) ||
        qint64(info.image_width) * info.image_height > Photo::maxPixels) {
        jpeg_destroy_decompress(&info);
        return JpegCheck::unreadable;
    }
    stage = JpegCheck::unopenable;
    // Qt's reader has no image format for other channel counts.
    if (info.output_components != 1 && info.output_components != 3 && info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return JpegCheck::unopenable;
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    jpeg_skip_scanlines(&info, info.output_height - 1);
    jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return JpegCheck::decodes;
}

} // namespace

bool Photo::hasPngSignature(const QByteArray& bytes) {
    return startsWith(bytes, 0, "\x89PNG\r\n\x1a\n", 8);
}

bool Photo::hasJpegSignature(const QByteArray& bytes) {
    return startsWith(bytes, 0, "\xff\xd8\xff", 3);
}

QByteArray Photo::fileData(const QUrl& file) {
    if (!file.isLocalFile())
        throw NoteError(chooseFileText());
    FileContents contents = FileContents::read(LocalPath::bytes(file), fileLimit);
    if (contents.status == FileContents::Status::missing)
        throw SystemError::fromCode(ENOENT);
    if (contents.status != FileContents::Status::read)
        throw NoteError(chooseFileText());
    return std::move(contents.bytes);
}

QImage Photo::decode(const QByteArray& bytes, int edge, qint64 limit) {
    if (bytes.size() > limit)
        throw NoteError(unreadableText());
    const std::optional<Kind> kind = sniff(bytes);
    if (!kind)
        throw NoteError(unreadableText());
    if (*kind == Kind::heif)
        return decodeWithHeif(bytes, edge);
    if (*kind == Kind::webp)
        return decodeWebp(bytes, edge);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeWithQt(buffer, *kind, edge);
}

QByteArray Photo::reference(const QByteArray& bytes, qint64 limit) {
    QByteArray first = jpegOnWhite(decode(bytes, 3072, limit), 97);
    if (first.size() <= referenceTarget)
        return first;
    return jpegOnWhite(decode(bytes, 2304, limit), 94);
}

QByteArray Photo::generated(const QByteArray& bytes) {
    requireWhole(bytes);
    // Bytes made anew are decoded whole for that, which proves them as well.
    if (!storedAsIs(bytes))
        return jpegOnWhite(decode(bytes, 8192, generatedLimit), 99);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    requireDecodable(buffer);
    return bytes;
}

void Photo::requireDecodable(QIODevice& device) {
    const QByteArray start = device.peek(8);
    if (!hasJpegSignature(start)) {
        if (device.size() > generatedLimit || !hasPngSignature(start))
            throw NoteError(unreadableText());
        decodeWithQt(device, Kind::png, 24);
        return;
    }
    switch (checkJpeg(device)) {
    case JpegCheck::decodes:
        return;
    case JpegCheck::unreadable:
        throw NoteError(unreadableText());
    case JpegCheck::unopenable:
        throw NoteError(unopenableText());
    }
}

void Photo::requireWhole(const QByteArray& bytes) {
    if (hasJpegSignature(bytes) && !reachesEndMarker(bytes))
        throw NoteError(unreadableText());
}

bool Photo::storedAsIs(const QByteArray& bytes) {
    return bytes.size() <= fileLimit && (hasPngSignature(bytes) || hasJpegSignature(bytes));
}

QByteArray Photo::jpegOnWhite(const QImage& image, int quality) {
    QImage flat = image;
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArrayLiteral("jpeg"));
    if (!writer.canWrite())
        throw NoteError(unsavableText());
    writer.setQuality(quality);
    if (!writer.write(flat) || buffer.data().size() > Photo::fileLimit)
        throw NoteError(tooLargeText());
    return buffer.data();
}

QByteArray Photo::jpegCopy(const QByteArray& bytes, int edge, int quality) {
    return jpegOnWhite(decode(bytes, edge, fileLimit), quality);
}
