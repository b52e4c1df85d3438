/*
 * Builds small picture files in memory, as byte arrays, from flat colour bands or straight from
 * marker and chunk bytes. The plain encodings go through Qt's image writers and HEIF goes through
 * libheif; GIF, the damaged or header-only files and the containers with odd metadata are put
 * together by hand. The helpers at the top write big-endian numbers for PNG and JPEG and
 * little-endian ones for RIFF, and the chunk builders rest on them. Some methods take a JPEG that
 * is already encoded and splice bytes in or overwrite them. Failure is told by the return value,
 * an empty array or no value, so a caller has to look at it before using the bytes.
 */
#include "picture_fixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

#include <libheif/heif.h>

namespace {
void appendBig32(QByteArray& out, quint32 value) {
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8));
    out.append(char(value));
}

void appendBig16(QByteArray& out, quint16 value) {
    out.append(char(value >> 8)).append(char(value));
}

// The CRC that PNG stores with a chunk: the register starts as all ones, takes the lowest bit
// first and is inverted at the end.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // When the lowest bit is 1, 0u - 1 gives a mask of all ones and the polynomial is mixed
        // in; when it is 0 the mask is 0 and only the shift remains.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers type and data. An empty IEND chunk
// thus becomes 00 00 00 00, the four letters, then AE 42 60 82. The type must have four
// characters, as four are read.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    appendBig32(chunk, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk.append(body);
    appendBig32(chunk, crc32(body));
    return chunk;
}

void appendLittle24(QByteArray& out, quint32 value) {
    out.append(char(value)).append(char(value >> 8)).append(char(value >> 16));
}

void appendLittle32(QByteArray& out, quint32 value) {
    appendLittle24(out, value);
    out.append(char(value >> 24));
}

QByteArray riffChunk(const char* type, const QByteArray& data) {
    QByteArray chunk(type, 4);
    // The size is the one before padding: 5 bytes of data store a 5 and are followed by one zero
    // byte, so the next chunk starts at an even offset.
    appendLittle32(chunk, quint32(data.size()));
    chunk.append(data);
    if (data.size() % 2 != 0)
        chunk.append('\0');
    return chunk;
}

QByteArray riffWebp(const QByteArray& chunks) {
    QByteArray file("RIFF", 4);
    // The RIFF size leaves out its own eight-byte header but counts the four letters WEBP, hence
    // the 4.
    appendLittle32(file, quint32(chunks.size() + 4));
    return file + "WEBP" + chunks;
}

// Write callback for libheif: userdata is the QByteArray given to heif_context_write, and the
// bytes are added at its end. Any code other than Ok would report the write as failed.
heif_error appendToArray(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}
} // namespace

QImage PictureFixtures::bands(int width, int height, const QList<QColor>& colours) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int x = 0; x < width; ++x) {
        // Integer division spreads the columns evenly: with 4 colours on 64 columns, x = 15 gives
        // 60 / 64 = 0 and x = 16 gives 1. As x stays below width, the index stays below the number
        // of colours, which must not be zero.
        const QColor colour = colours.at(qsizetype(x) * colours.size() / width);
        for (int y = 0; y < height; ++y)
            image.setPixelColor(x, y, colour);
    }
    return image;
}

QByteArray PictureFixtures::encoded(const QImage& image, const char* format, int quality) {
    if (QByteArray(format) == "gif")
        return gif(image);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return buffer.data();
}

// Writes a single-frame GIF without compression gain. It takes at most four distinct colours,
// numbered in the order they are met row by row; a fifth one yields an empty array.
QByteArray PictureFixtures::gif(const QImage& image) {
    QList<QRgb> palette;
    QList<quint8> indices;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to opaque, so pixels that differ only in alpha share one palette
            // entry.
            const QRgb rgb = image.pixel(x, y) | 0xff000000u;
            qsizetype index = palette.indexOf(rgb);
            if (index < 0) {
                if (palette.size() == 4)
                    return {};
                index = palette.size();
                palette.append(rgb);
            }
            indices.append(quint8(index));
        }
    // The header announces a table of exactly four entries, so unused ones are filled with black.
    while (palette.size() < 4)
        palette.append(qRgb(0, 0, 0));

    QByteArray out("GIF89a", 6);
    const auto appendLittle16 = [&out](int value) {
        out.append(char(value)).append(char(value >> 8));
    };
    appendLittle16(image.width());
    appendLittle16(image.height());
    out.append(char(0x81)).append('\0').append('\0'); // global table of 4 colours
    for (const QRgb rgb : palette)
        out.append(char(qRed(rgb))).append(char(qGreen(rgb))).append(char(qBlue(rgb)));
    out.append(',');
    appendLittle16(0);
    appendLittle16(0);
    appendLittle16(image.width());
    appendLittle16(image.height());
    out.append('\0');
    out.append(char(2)); // minimum code size

    // Codes of three bits; a clear code after every two pixels keeps the code width fixed.
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    // Packs codes from the lowest bit up and hands out whole bytes. Two pixels with indices 0 and
    // 1 give the codes 4, 0, 1, 5: after the third, 9 bits are held and 0x44 goes out; the end
    // code then leaves 4 bits, written below as 0x0A.
    const auto put = [&](quint32 code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    // With a minimum code size of 2, the codes 0 to 3 are colours, 4 clears the table and 5 ends
    // the data.
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0)
            put(4);
        put(indices.at(i));
    }
    put(5);
    if (count > 0)
        data.append(char(bits & 0xff));
    // GIF data comes in blocks of at most 255 bytes, each led by its length: 300 bytes become
    // blocks of 255 and 45. A block of length zero ends the list and the semicolon ends the file.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0').append(';');
    return out;
}

QByteArray PictureFixtures::withExifOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray exif("Exif\0\0MM\0\x2a", 10);
    appendBig32(exif, 8);      // first directory right after the header
    appendBig16(exif, 1);      // one entry
    appendBig16(exif, 0x0112); // orientation
    appendBig16(exif, 3);      // SHORT
    appendBig32(exif, 1);
    // A SHORT fills the first two bytes of the four-byte value field in big-endian order, so the
    // zero padding has to follow it.
    appendBig16(exif, quint16(orientation));
    appendBig16(exif, 0);
    appendBig32(exif, 0); // no further directory
    QByteArray segment("\xff\xe1", 2);
    // The segment length counts its own two bytes but not the marker: 32 bytes of Exif data store
    // 34.
    appendBig16(segment, quint16(exif.size() + 2));
    segment.append(exif);
    // The segment goes right behind the two-byte start marker; the rest of the JPEG is unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Adds a preview to a JPEG through a second Exif directory. The segment length has 16 bits and 50
// bytes precede the preview, so the preview may have at most 65483 bytes.
QByteArray PictureFixtures::withExifThumbnail(const QByteArray& jpeg, const QByteArray& thumbnail) {
    QByteArray exif("Exif\0\0MM\0\x2a", 10);
    appendBig32(exif, 8);  // first directory right after the header
    appendBig16(exif, 0);  // nothing in the main picture's directory
    appendBig32(exif, 14); // the preview's directory follows
    appendBig16(exif, 2);
    for (const quint16 tag : {0x0201, 0x0202}) { // the preview's offset and length
        appendBig16(exif, tag);
        appendBig16(exif, 4); // LONG
        appendBig32(exif, 1);
        // Offsets count from the "MM" of the header. The second directory starts at 14 and takes 2
        // + 2 * 12 + 4 = 30 bytes, so the preview begins at 44; another entry would move it.
        appendBig32(exif, tag == 0x0201 ? 44 : quint32(thumbnail.size()));
    }
    appendBig32(exif, 0); // no further directory
    exif.append(thumbnail);
    QByteArray segment("\xff\xe1", 2);
    appendBig16(segment, quint16(exif.size() + 2));
    segment.append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray PictureFixtures::cutShortJpeg() {
    const QByteArray jpeg =
        encoded(bands(64, 48, {Qt::red, Qt::green, Qt::blue, Qt::yellow}), "jpeg");
    const qsizetype scan = jpeg.lastIndexOf(QByteArray("\xff\xda", 2));
    // The scan header's length includes its own two bytes, so marker plus length leads to the
    // first byte of compressed data.
    const qsizetype data = scan + 2 + (quint8(jpeg[scan + 2]) << 8 | quint8(jpeg[scan + 3]));
    // Keeps half of the compressed data: if it starts at 600 in a file of 1000 bytes, 800 bytes
    // remain. All headers stay whole, and the end marker is lost.
    return jpeg.left((data + jpeg.size()) / 2);
}

QByteArray PictureFixtures::withStartMarkerInLastRows(const QByteArray& jpeg) {
    const qsizetype scan = jpeg.lastIndexOf(QByteArray("\xff\xda", 2));
    const qsizetype data = scan + 2 + (quint8(jpeg[scan + 2]) << 8 | quint8(jpeg[scan + 3]));
    QByteArray broken = jpeg;
    // Two bytes are overwritten, not inserted, so the file keeps its size. With data from 600 to
    // 1000 the marker lands at 900, three quarters of the way through the scan.
    broken.replace(data + (jpeg.size() - data) * 3 / 4, 2, QByteArray("\xff\xd8", 2));
    return broken;
}

// A grey JPEG written by hand with a restart marker (FF D0) between its two blocks. The byte
// strings carry explicit lengths because they contain zeros, at which a plain literal would end.
QByteArray PictureFixtures::jpegWithRestart() {
    const auto segment = [](char marker, const QByteArray& body) -> QByteArray {
        QByteArray out("\xff", 1);
        out.append(marker);
        appendBig16(out, quint16(body.size() + 2));
        return out + body;
    };
    // Huffman tables of one code each, "0" for symbol 0: a DC difference of 0, end of block.
    const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    QByteArray jpeg("\xff\xd8", 2);
    jpeg += segment('\xdb', QByteArray(1, '\0') + QByteArray(64, '\x01'));
    // 8 bits per sample, height 8, width 16 and one component without subsampling: two blocks of 8
    // by 8, hence one restart between them.
    jpeg += segment('\xc0', QByteArray("\x08\x00\x08\x00\x10\x01\x01\x11\x00", 9));
    jpeg += segment('\xc4', QByteArray(1, '\x00') + oneCode);
    jpeg += segment('\xc4', QByteArray(1, '\x10') + oneCode);
    jpeg += segment('\xdd', QByteArray("\x00\x01", 2)); // a restart after every block
    jpeg += segment('\xda', QByteArray("\x01\x01\x00\x00\x3f\x00", 6));
    // Each block is the two bits 00, padded with ones.
    jpeg += QByteArray("\x3f\xff\xd0\x3f\xff\xd9", 6);
    return jpeg;
}

// A PNG whose chunks and checksums are well formed and which announces any size, but whose pixel
// data is only a zlib header and two bytes that begin no valid block. The size can be read;
// decoding the pixels fails.
QByteArray PictureFixtures::pngHeader(quint32 width, quint32 height) {
    QByteArray header;
    appendBig32(header, width);
    appendBig32(header, height);
    header.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", QByteArray("\x78\x9c\xff\xff", 4)) + pngChunk("IEND", {});
}

QByteArray PictureFixtures::jpegHeader(quint16 width, quint16 height) {
    QByteArray jpeg = encoded(bands(16, 16, {Qt::gray}), "jpeg");
    // Baseline frame header: FF C0, length, precision, height, width.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    if (frame < 0)
        return {};
    // Only the announced size changes, the scan still holds 16 by 16 pixels. A width of 40000 is
    // 0x9C40 and is stored as 9C 40.
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    return jpeg;
}

// Width and height must lie between 1 and 16384 to fit their 14 bits. For 4 by 3 the value is 3 |
// 2 << 14 = 0x8003, stored as 03 80 00 00. Filler bytes stand where the image data would be.
QByteArray PictureFixtures::webpHeader(quint16 width, quint16 height) {
    // Signature, then width - 1 and height - 1 in 14 bits each, alpha and version bits zero.
    const quint32 bits = quint32(width - 1) | quint32(height - 1) << 14;
    QByteArray data("\x2f", 1);
    appendLittle32(data, bits);
    data.append(QByteArray(16, '\xff'));
    return riffWebp(riffChunk("VP8L", data));
}

QByteArray PictureFixtures::animatedWebp(QSize canvas, const QList<WebpFrame>& frames) {
    QByteArray header(1, char(0x10 | 0x02)); // alpha, animation
    header.append(QByteArray(3, '\0'));
    appendLittle24(header, quint32(canvas.width() - 1));
    appendLittle24(header, quint32(canvas.height() - 1));
    QByteArray chunks = riffChunk("VP8X", header);
    chunks.append(riffChunk("ANIM", QByteArray(6, '\0'))); // transparent, endless
    for (const WebpFrame& frame : frames) {
        QByteArray data;
        // Frame offsets are stored in units of two pixels, so they must be even: an x of 5 would
        // be stored as 2 and read back as 4.
        appendLittle24(data, quint32(frame.offset.x() / 2));
        appendLittle24(data, quint32(frame.offset.y() / 2));
        appendLittle24(data, quint32(frame.picture.width() - 1));
        appendLittle24(data, quint32(frame.picture.height() - 1));
        appendLittle24(data, 100); // milliseconds
        // Zero flags: the frame is blended over what is already on the canvas and stays there
        // afterwards.
        data.append('\0');
        // The picture's own image chunks, without its RIFF header.
        const QByteArray still = encoded(frame.picture, "webp", 100);
        // Starts behind the 12 bytes of RIFF, size and WEBP and needs a whole chunk header to go
        // on. If the encoder returned nothing, the loop does not run and the frame holds no image
        // chunk.
        for (qsizetype at = 12; at + 8 <= still.size();) {
            const QByteArray type = still.mid(at, 4);
            const qsizetype size =
                qsizetype(quint8(still[at + 4])) | qsizetype(quint8(still[at + 5])) << 8 |
                qsizetype(quint8(still[at + 6])) << 16 | qsizetype(quint8(still[at + 7])) << 24;
            if (type == "ALPH" || type == "VP8 " || type == "VP8L")
                data.append(riffChunk(type.constData(), still.mid(at + 8, size)));
            // Steps over the padding too: a chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
            at += 8 + size + size % 2;
        }
        chunks.append(riffChunk("ANMF", data));
    }
    return riffWebp(chunks);
}

// No value means that libheif has no encoder for the codec; an empty array means that encoding was
// tried and failed. The orientation is only recorded in the file, using the Exif numbers 1 to 8,
// and the pixels are not turned beforehand.
std::optional<QByteArray> PictureFixtures::heif(const QImage& image, HeifCodec codec,
                                                int orientation, HeifProfile profile) {
    const heif_compression_format format =
        codec == HeifCodec::hevc ? heif_compression_HEVC : heif_compression_AV1;
    if (!heif_have_encoder_for_format(format))
        return std::nullopt;

    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    heif_image* picture = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    // Rows are copied one by one because libheif may pad its rows, so the stride can exceed three
    // bytes per pixel.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    if (image.colorSpace().isValid() && profile == HeifProfile::icc) {
        const QByteArray icc = image.colorSpace().iccProfile();
        heif_image_set_raw_color_profile(picture, "prof", icc.constData(), size_t(icc.size()));
    } else if (image.colorSpace().isValid()) {
        // These values are fixed to the Display P3 primaries with the sRGB curve, whatever colour
        // space the image has, so this branch describes only a Display P3 image correctly.
        heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
        heif_nclx_color_profile_set_color_primaries(nclx, heif_color_primaries_SMPTE_EG_432_1);
        heif_nclx_color_profile_set_transfer_characteristics(
            nclx, heif_transfer_characteristic_IEC_61966_2_1);
        heif_nclx_color_profile_set_matrix_coefficients(nclx,
                                                        heif_matrix_coefficients_ITU_R_BT_601_6);
        nclx->full_range_flag = 1;
        heif_image_set_nclx_color_profile(picture, nclx);
        heif_nclx_color_profile_free(nclx);
    }

    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, format, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    if (profile == HeifProfile::nclx)
        options->macOS_compatibility_workaround_no_nclx_profile = 0; // else no nclx box is written
    const heif_error encodedResult =
        heif_context_encode_image(context, picture, encoder, options, nullptr);
    // The context now holds the encoded picture, so options, encoder and source can go; the
    // context itself is needed until the file has been written.
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(picture);

    QByteArray bytes;
    if (encodedResult.code == heif_error_Ok) {
        heif_writer writer{};
        writer.writer_api_version = 1;
        writer.write = appendToArray;
        heif_context_write(context, &writer, &bytes);
    }
    heif_context_free(context);
    return bytes; // empty when the encoder failed
}
