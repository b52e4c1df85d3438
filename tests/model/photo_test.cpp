/*
 * Checks how Photo takes in pictures: decoding within an edge length, turning a picture into a
 * JPEG to send, keeping or converting one for storage, testing a stored copy and reading a local
 * file. Most tests build bytes in memory, damage or relabel them, and pass a call to failureOf,
 * which gives the text of the error or an empty string. That text is compared with the messages
 * defined first, so a test also tells at which stage a picture was refused. The file tests work in
 * a temporary directory of their own, and the last one shares its file with a writing thread.
 */
#include "model/errors.h"
#include "model/photo.h"
#include "support/note_failure.h"
#include "support/picture_fixtures.h"
#include "support/require_component.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace PictureFixtures;

namespace {
// Expected when bytes are turned away before their pixels are decoded: a type not accepted, too
// many bytes or pixels, or a structure that does not hold together. Keep it apart from the next
// message, since several tests tell the stages by the text alone.
const QString unreadable =
    QStringLiteral("Kein lesbares Bild. Versuche es mit JPEG, PNG, HEIC oder WebP bis 32 MB.");
// Expected when the type and the claimed size were accepted but decoding the pixels then failed.
const QString unopenable = QStringLiteral("Das Bild lässt sich nicht öffnen.");
const QString chooseFile = QStringLiteral("Bitte wähle eine Bilddatei bis 32 MB.");

// Compares each channel by itself and ignores alpha, so a transparent pixel needs its own check.
// The wide default leaves room for lossy coding and scaling; colour profile checks pass 3 instead.
bool near(QColor actual, QColor expected, int tolerance = 40) {
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Two limits are bracketed here. A side may be 32768 but not 32769, and the product is bounded
// too: 32768 x 3662 = 119,996,416 passes, while 16384 x 7325 = 120,012,800 does not. Swapped sides
// show that width and height are treated alike.
TEST(PhotoDecode, PixelLimitsAreCheckedFromTheHeader) {
    // Headers alone: a size that passes gets as far as the broken pixel data, one that fails
    // never gets there.
    const struct {
        const char* type;
        int width;
        int height;
        // True means only that the size is let through. Such a case may still fail for its missing
        // pixels, so the test asks for any outcome but the unreadable message.
        bool passes;
    } cases[] = {
        {"png", 32768, 3662, true},
        {"png", 32768, 3663, false},
        {"png", 32769, 1, false},
        {"png", 1, 32769, false},
        {"png", 3662, 32768, true},
        {"png", 0, 10, false},
        {"jpeg", 32768, 3662, true},
        {"jpeg", 32768, 3663, false},
        {"jpeg", 32769, 8, false},
        {"jpeg", 8, 32769, false},
        // WebP sides end at 16384.
        {"webp", 16384, 7324, true},
        {"webp", 16384, 7325, false},
        {"webp", 7325, 16384, false},
    };
    for (const auto& c : cases) {
        const QByteArray type(c.type);
        // The casts follow the width of the fields the header builders take. 32769 still fits 16
        // bits unsigned, so the cases just past the limit reach the header unchanged.
        const QByteArray bytes = type == "png"    ? pngHeader(quint32(c.width), quint32(c.height))
                                 : type == "jpeg" ? jpegHeader(quint16(c.width), quint16(c.height))
                                                  : webpHeader(quint16(c.width), quint16(c.height));
        const QString note = failureOf([&] { Photo::decode(bytes, 400, Photo::fileLimit); });
        if (c.passes)
            EXPECT_NE(note, unreadable) << c.type << " " << c.width << "x" << c.height;
        else
            EXPECT_EQ(note, unreadable) << c.type << " " << c.width << "x" << c.height;
    }
}

TEST(PhotoDecode, AcceptsNineTypesByTheirBytesAndRefusesOthers) {
    const QImage picture = bands(60, 40, {Qt::red, Qt::blue});
    const struct {
        // Used for failure messages and the check for empty bytes. decode is given no name or
        // type, so it has to tell the format from the bytes.
        const char* name;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"png", encoded(picture, "png"), true},
        {"jpeg", encoded(picture, "jpeg"), true},
        {"webp", encoded(picture, "webp"), true},
        {"gif", encoded(picture, "gif"), true},
        {"tiff", encoded(picture, "tiff"), true},
        {"bmp", encoded(picture, "bmp"), false},
        {"ico", encoded(picture, "ico"), false},
        {"pdf", QByteArrayLiteral("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n"), false},
        {"svg",
         QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
                           "<rect width=\"60\" height=\"40\" fill=\"red\"/></svg>"),
         false},
        {"mp4 video",
         QByteArray("\0\0\0\x14"
                    "ftypisom\0\0\x02\0isom\0\0\0\x08"
                    "free",
                    24),
         false},
        {"empty", QByteArray(), false},
        {"text", QByteArrayLiteral("not a picture at all"), false},
    };
    for (const auto& c : cases) {
        // An encoder that yields nothing would make a refused case such as bmp pass merely because
        // empty input is refused. Only the case meant to be empty may be so.
        ASSERT_FALSE(c.bytes.isEmpty() && QByteArray(c.name) != "empty") << c.name;
        if (c.accepted) {
            const QImage image = Photo::decode(c.bytes, 400, Photo::fileLimit);
            EXPECT_EQ(image.size(), QSize(60, 40)) << c.name;
        } else {
            EXPECT_EQ(failureOf([&] { Photo::decode(c.bytes, 400, Photo::fileLimit); }), unreadable)
                << c.name;
        }
    }
}

TEST(PhotoDecode, DecodesStraightToTheEdgeAndNeverEnlarges) {
    // The edge bounds the longer side and the other follows in proportion, rounded: 300 x 200 at
    // edge 100 gives 200 * 100 / 300 = 66.7, so 67. A side does not shrink to nothing: 1 x 500 at
    // edge 50 would give 0.1 and stays 1. An edge of 1000 leaves 300 x 200 as it is.
    const struct {
        QSize size;
        const char* type;
        int edge;
        QSize expected;
    } cases[] = {
        {{300, 200}, "png", 100, {100, 67}},  {{300, 200}, "jpeg", 100, {100, 67}},
        {{200, 300}, "png", 150, {100, 150}}, {{300, 200}, "png", 1000, {300, 200}},
        {{300, 200}, "webp", 30, {30, 20}},   {{300, 200}, "gif", 24, {24, 16}},
        {{300, 200}, "tiff", 60, {60, 40}},   {{1, 500}, "png", 50, {1, 50}},
    };
    for (const auto& c : cases) {
        const QImage picture = bands(c.size.width(), c.size.height(), {Qt::green, Qt::yellow});
        const QImage image = Photo::decode(encoded(picture, c.type), c.edge, Photo::fileLimit);
        EXPECT_EQ(image.size(), c.expected) << c.type << " edge " << c.edge;
    }
}

TEST(PhotoDecode, WebpDecodesUprightToTheEdge) {
    // The left half stays clear and the right half is opaque blue, so both losing the alpha
    // channel and mirroring the picture would show at the probes.
    QImage halfClear(120, 60, QImage::Format_ARGB32);
    halfClear.fill(Qt::transparent);
    for (int y = 0; y < 60; ++y)
        for (int x = 60; x < 120; ++x)
            halfClear.setPixelColor(x, y, Qt::blue);
    const QImage redBlue = bands(300, 200, {Qt::red, Qt::blue});
    const QByteArray landscape = encoded(redBlue, "webp", 90);
    // Qt's WebP writer codes without loss at quality 100, so this is a different kind of bitstream
    // from the one at 90.
    const QByteArray lossless = encoded(redBlue, "webp", 100);
    const QByteArray portrait = encoded(bands(200, 300, {Qt::red, Qt::blue}), "webp", 90);
    const QByteArray clear = encoded(halfClear, "webp", 90);
    // The second frame is all green, so finding red and blue proves that the first frame is the
    // one decoded.
    const QByteArray animation =
        animatedWebp({200, 100}, {{bands(200, 100, {Qt::red, Qt::blue}), {}},
                                  {bands(200, 100, {Qt::green}), {}}});
    // The first frame covers the right half of the canvas only.
    const QByteArray partial = animatedWebp(
        {200, 100}, {{bands(100, 100, {Qt::green}), {100, 0}}, {bands(200, 100, {Qt::red}), {}}});
    // A point in the decoded picture, after scaling, and the colour expected there. The points
    // keep away from the seam between the bands, where scaling mixes colours: the landscape case
    // is 60 wide with its seam at 30 and is probed at 10 and 50.
    struct Probe {
        QPoint at;
        QColor colour;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        int edge;
        QSize size;
        Probe left;
        Probe right;
    } cases[] = {
        {"landscape", landscape, 60, {60, 40}, {{10, 20}, Qt::red}, {{50, 20}, Qt::blue}},
        {"portrait", portrait, 60, {40, 60}, {{5, 30}, Qt::red}, {{35, 30}, Qt::blue}},
        {"lossless", lossless, 400, {300, 200}, {{10, 100}, Qt::red}, {{290, 100}, Qt::blue}},
        {"transparent", clear, 40, {40, 20}, {{5, 10}, Qt::transparent}, {{35, 10}, Qt::blue}},
        {"animation", animation, 50, {50, 25}, {{5, 12}, Qt::red}, {{45, 12}, Qt::blue}},
        {"partial", partial, 100, {100, 50}, {{25, 25}, Qt::transparent}, {{75, 25}, Qt::green}},
    };
    for (const auto& c : cases) {
        const QImage image = Photo::decode(c.bytes, c.edge, Photo::fileLimit);
        // Must hold before the probes are read, since a smaller picture could leave them outside
        // its bounds.
        ASSERT_EQ(image.size(), c.size) << c.name;
        for (const Probe& probe : {c.left, c.right}) {
            const QColor actual = image.pixelColor(probe.at);
            EXPECT_NEAR(actual.alpha(), probe.colour.alpha(), 8) << c.name;
            // A clear pixel shows no colour, so whatever red, green and blue it holds is left out
            // of the comparison.
            if (probe.colour.alpha() != 0) {
                EXPECT_TRUE(near(actual, probe.colour)) << c.name;
            }
        }
    }
}

TEST(PhotoDecode, BrokenWebpIsRefused) {
    const QByteArray whole = encoded(bands(60, 40, {Qt::red, Qt::blue}), "webp");
    // The cases fail at different stages. The first is a well-formed container, whose length 12
    // covers WEBP, JUNK and an empty chunk length of 4 bytes each, but it holds no picture and is
    // refused as unreadable. The other two announce a picture and fail only when it is decoded.
    const struct {
        const char* name;
        QByteArray bytes;
        QString note;
    } cases[] = {
        {"no picture in the container", QByteArray("RIFF\x0c\0\0\0WEBPJUNK\0\0\0\0", 20),
         unreadable},
        {"cut short", whole.left(whole.size() / 2), unopenable},
        {"broken pixel data", webpHeader(60, 40), unopenable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { Photo::decode(c.bytes, 400, Photo::fileLimit); }), c.note)
            << c.name;
}

TEST(PhotoDecode, EmbeddedColourProfilesComeOutInSRgb) {
    // A Display P3 red that sRGB can show, with clearly other values there.
    const QColor stored(180, 80, 60);
    const QImage plain = bands(48, 32, {stored});
    QImage p3 = plain;
    // Setting the colour space only labels the pixels; their stored values stay those of the plain
    // picture. The conversion on the next line is what yields the values expected from decode.
    p3.setColorSpace(QColorSpace::DisplayP3);
    const QColor inSRgb = p3.convertedToColorSpace(QColorSpace::SRgb).pixelColor(0, 0);
    // Keeps the two expectations apart. If some channel differs by more than 6, no result can lie
    // within 3 of both colours, so a decoder that ignores the profile cannot pass by chance.
    ASSERT_FALSE(near(inSRgb, stored, 6));

    struct Case {
        QString name;
        QByteArray bytes;
        QColor expected;
    };
    QList<Case> cases{
        {QStringLiteral("jpeg"), encoded(p3, "jpeg", 100), inSRgb},
        {QStringLiteral("png"), encoded(p3, "png"), inSRgb},
        {QStringLiteral("webp"), encoded(p3, "webp", 100), inSRgb},
        {QStringLiteral("tiff"), encoded(p3, "tiff"), inSRgb},
        {QStringLiteral("untagged jpeg"), encoded(plain, "jpeg", 100), stored},
        {QStringLiteral("untagged webp"), encoded(plain, "webp", 100), stored},
    };
    // An encoder that is not available gives no value. The three HEIC cases are added together or
    // not at all, which is why they are dereferenced only after all three were checked.
    const std::optional<QByteArray> heicIcc = heif(p3, HeifCodec::hevc);
    const std::optional<QByteArray> heicNclx = heif(p3, HeifCodec::hevc, 1, HeifProfile::nclx);
    const std::optional<QByteArray> heicPlain = heif(plain, HeifCodec::hevc);
    const bool heic = heicIcc && heicNclx && heicPlain;
    if (heic) {
        cases.append({QStringLiteral("heic with ICC"), *heicIcc, inSRgb});
        cases.append({QStringLiteral("heic with nclx"), *heicNclx, inSRgb});
        cases.append({QStringLiteral("untagged heic"), *heicPlain, stored});
    }
    for (const Case& c : cases) {
        const QImage image = Photo::decode(c.bytes, 400, Photo::fileLimit);
        ASSERT_EQ(image.size(), QSize(48, 32)) << qPrintable(c.name);
        EXPECT_TRUE(near(image.pixelColor(24, 16), c.expected, 3))
            << qPrintable(c.name) << " " << qPrintable(image.pixelColor(24, 16).name());
    }

    // What is sent carries sRGB values, for services that ignore profiles.
    const QImage sent =
        QImage::fromData(Photo::reference(encoded(p3, "jpeg", 100), Photo::fileLimit));
    // The pixel is read from the sent JPEG without going through decode, so no conversion there
    // can hide values left in Display P3.
    EXPECT_TRUE(near(sent.pixelColor(24, 16), inSRgb, 3));

    // Comes last so that the other formats have been checked even where the HEIC encoder is
    // missing.
    REQUIRE_COMPONENT(heic, "libheif's HEIC encoder");
}

TEST(PhotoDecode, RefusesBytesOverTheLimit) {
    const QByteArray png = encoded(bands(20, 20, {Qt::red}), "png");
    // The byte limit is inclusive: a picture of exactly that size decodes, and one byte less of
    // allowance refuses the same picture.
    EXPECT_EQ(failureOf([&] { Photo::decode(png, 400, png.size() - 1); }), unreadable);
    EXPECT_EQ(Photo::decode(png, 400, png.size()).size(), QSize(20, 20));
}

TEST(PhotoDecode, OrientationTagTurnsJpegUpright) {
    // Stored landscape, red on the left and blue on the right.
    const QByteArray stored = encoded(bands(80, 40, {Qt::red, Qt::blue}), "jpeg", 95);
    // Tag 6 asks for a quarter turn clockwise, which brings the left side to the top: 80 x 40
    // becomes 40 x 80 with red at (20, 10). Tag 8 turns the other way and puts red at the bottom;
    // tag 3 swaps left and right by a half turn.
    const struct {
        int orientation;
        QSize size;
        QPoint red;
        QPoint blue;
    } cases[] = {
        {1, {80, 40}, {10, 20}, {70, 20}},
        {3, {80, 40}, {70, 20}, {10, 20}},
        {6, {40, 80}, {20, 10}, {20, 70}},
        {8, {40, 80}, {20, 70}, {20, 10}},
    };
    for (const auto& c : cases) {
        const QImage image =
            Photo::decode(withExifOrientation(stored, c.orientation), 400, Photo::fileLimit);
        ASSERT_EQ(image.size(), c.size) << c.orientation;
        EXPECT_TRUE(near(image.pixelColor(c.red), Qt::red)) << c.orientation;
        EXPECT_TRUE(near(image.pixelColor(c.blue), Qt::blue)) << c.orientation;
    }
}

TEST(PhotoDecode, HeicAndAvifDecodeUprightWithinTheEdge) {
    const QImage stored = bands(128, 64, {Qt::red, Qt::blue});
    QStringList missing;
    for (const auto codec : {HeifCodec::hevc, HeifCodec::av1}) {
        const char* name = codec == HeifCodec::hevc ? "HEIC" : "AVIF";
        const std::optional<QByteArray> bytes = heif(stored, codec, 6);
        // A missing encoder is noted and skipped, so that the other codec is still tested before
        // the requirement at the end.
        if (!bytes) {
            missing.append(QString::fromLatin1(name));
            continue;
        }
        ASSERT_FALSE(bytes->isEmpty()) << name;

        const QImage upright = Photo::decode(*bytes, 400, Photo::fileLimit);
        ASSERT_EQ(upright.size(), QSize(64, 128)) << name;
        EXPECT_TRUE(near(upright.pixelColor(32, 16), Qt::red)) << name;
        EXPECT_TRUE(near(upright.pixelColor(32, 112), Qt::blue)) << name;

        // The edge applies to the upright picture: 64 x 128 at edge 32 becomes 16 x 32.
        const QImage small = Photo::decode(*bytes, 32, Photo::fileLimit);
        EXPECT_EQ(small.size(), QSize(16, 32)) << name;
        EXPECT_EQ(failureOf([&] { Photo::decode(*bytes, 400, bytes->size() - 1); }), unreadable);

        // A container that claims a smaller size than its coded picture: the pixel check saw
        // only the claim, so the larger picture must not come out.
        QByteArray understated = *bytes;
        // After the four letters of the type come four bytes of version and flags, then width and
        // height of 32 bits each. Hence the offset of 8 below, where the new claim is 0x20 by
        // 0x10, that is 32 x 16 for a coded picture of 128 x 64.
        const qsizetype ispe = understated.indexOf("ispe");
        // A search that finds nothing gives -1, and the replacement would then overwrite bytes
        // near the start of the file instead of the claim.
        ASSERT_GT(ispe, 0) << name;
        understated.replace(ispe + 8, 8, QByteArray::fromHex("0000002000000010"));
        EXPECT_EQ(failureOf([&] { Photo::decode(understated, 400, Photo::fileLimit); }), unopenable)
            << name;
    }
    REQUIRE_COMPONENT(missing.isEmpty(),
                      "a libheif encoder for " + missing.join(u',').toStdString());
}

// A HEIF whose primary picture is a grid of tiles: its size property claims 64 x 64, the grid
// itself the size its pixels are allocated at. The pixel check must see the grid's own claim.
TEST(PhotoDecode, AHeifGridIsCheckedByItsOwnClaim) {
    const QByteArray found = QByteArray::fromHex("0000001c6674797068656963000000006d696631686569636"
                                                 "d696166000001b76d657461000000000000002168646c72"
                                                 "0000000000000000706963740000000000000000000000000"
                                                 "00000000e7069746d000000000002000000106964617400"
                                                 "00000070706d7200000038696c6f630100000044400002000"
                                                 "100000000000001db000100000000000000990002000100"
                                                 "0000000000000100000000000000080000003869696e66000"
                                                 "00000000200000015696e66650200000100010000687663"
                                                 "310000000015696e666502000000000200006772696400000"
                                                 "000e269707270000000bf6970636f000000766876634301"
                                                 "03700000000000000000001ef000fcfdf8f800000f0320000"
                                                 "1001840010c01ffff03700000030090000003000003001e"
                                                 "ba0240210001002a420101037000000300900000030000030"
                                                 "01ea020810596eaae9ae6e04040c0800000030080000003"
                                                 "008422000100064401c173c18900000014697370650000000"
                                                 "000000040000000400000000969726f7403000000146973"
                                                 "706500000000000000080000000c000000107069786900000"
                                                 "000030808080000001b69706d6100000000000000020001"
                                                 "0281020002030304850000001a69726566000000000000000"
                                                 "e64696d67000200010001000000a16d6461740000009528"
                                                 "01af06321b43a580f098506b57e6cf8a6f3adfdb666d7ccc4"
                                                 "f782ad35eaa55062c631699a587bdc9bf546ffff708fffb"
                                                 "883fffffeeca6edc6eaa46de80647bef5bab07ffd8a4c4e9b"
                                                 "49e9c50a32fa0c45b42b8458d1cedaccb5db58edcaa7898"
                                                 "64b1acdf46ebce9ce6ee2695178b5b69cd20ad53d450acf52"
                                                 "32de1889d59a569f1bb64ff384bb0b036bfbeae7adf0371"
                                                 "85b93a74");
    // The claim lies in the meta box's data: version, flags, rows - 1, columns - 1, then width
    // and height of 16 bits each, or of 32 bits with flag 1.
    const qsizetype claim = found.indexOf("idat") + 4;
    // Pins the offset before anything is overwritten. Should the bytes above change, the test
    // stops here rather than altering some other field.
    ASSERT_EQ(found.mid(claim, 8), QByteArray::fromHex("0000000070706d72"));
    // The first claim keeps both sides under 32768 but multiplies to about 806 million pixels, so
    // it is the product that refuses it. In the last one flag 1 calls for 4 + 4 + 4 = 12 bytes
    // where the field has 8, so the claim cannot be read in full and is refused as well.
    const struct {
        const char* name;
        QByteArray claimed;
        bool passes;
    } cases[] = {
        {"28784 x 28018", QByteArray::fromHex("0000000070706d72"), false},
        {"32 x 32", QByteArray::fromHex("0000000000200020"), true},
        {"fields of 32 bits cut short", QByteArray::fromHex("0001000000200020"), false},
    };
    for (const auto& c : cases) {
        QByteArray bytes = found;
        bytes.replace(claim, 8, c.claimed);
        const QString note = failureOf([&] { Photo::decode(bytes, 400, Photo::fileLimit); });
        if (c.passes)
            EXPECT_NE(note, unreadable) << c.name;
        else
            EXPECT_EQ(note, unreadable) << c.name;
    }
}

TEST(PhotoDecode, AGifWiderThanItsHeaderClaimsIsRefused) {
    // The helper needs its namespace here, because the variable being declared has the same name
    // and hides it.
    QByteArray gif = PictureFixtures::gif(bands(12, 8, {Qt::red, Qt::blue}));
    ASSERT_FALSE(gif.isEmpty());
    // The untouched picture decodes, so the later refusal is due to the four bytes replaced. They
    // hold the width and height of the GIF's screen, low byte first: 0c 08 reads as 0x080c = 2060.
    EXPECT_EQ(Photo::decode(gif, 400, Photo::fileLimit).size(), QSize(12, 8));
    // A screen 2060 wide and 0 high: the reader reports the 12 x 8 frame, then decodes the
    // whole width.
    gif.replace(6, 4, QByteArray::fromHex("0c080000"));
    EXPECT_EQ(failureOf([&] { Photo::decode(gif, 400, Photo::fileLimit); }), unopenable);
}
} // namespace

namespace {
// Random pixels compress badly and so make large files. The fixed seed gives the same picture for
// the same size on each call, which lets a test join parts of two separate encodings.
QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        // A pixel of this format is one 32-bit word. The mask below sets the top byte to 0xff, as
        // the format expects, whatever the generator returned.
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

// The noise as a progressive JPEG, several scans one after the other.
QByteArray progressiveNoise() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    // A failed write gives empty bytes. Callers assert on that first, since they go on to search
    // the result for markers and index into it.
    return writer.write(noise(64, 48)) ? buffer.data() : QByteArray();
}

QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, QColor(20, 60, 120));
    fill.setColorAt(1, QColor(240, 180, 90));
    painter.fillRect(image.rect(), fill);
    return image;
}

TEST(PhotoReference, TransparencyBecomesWhiteJpeg) {
    // JPEG has no alpha channel, so the clear half must be laid on white. Merely dropping alpha
    // would bring out the black stored underneath, far outside the tolerance of 8 used for white.
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::transparent); // transparent black underneath
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            picture.setPixelColor(x, y, Qt::red);
    const QByteArray jpeg = Photo::reference(encoded(picture, "png"), Photo::fileLimit);
    ASSERT_TRUE(Photo::hasJpegSignature(jpeg));
    const QImage sent = Photo::decode(jpeg, 400, Photo::fileLimit);
    ASSERT_EQ(sent.size(), QSize(40, 40));
    EXPECT_TRUE(near(sent.pixelColor(5, 20), Qt::white, 8));
    EXPECT_TRUE(near(sent.pixelColor(35, 20), Qt::red));
}

TEST(PhotoReference, LargeNoisyPictureFallsBackToSmallerJpeg) {
    // The expected size tells which attempt was sent. The smooth picture is scaled once, 3000 *
    // 3072 / 4000 = 2304, and keeps that size; the square one ends at the smaller edge on both
    // sides.
    const struct {
        const char* name;
        QByteArray bytes;
        QSize expected;
    } cases[] = {
        // Smooth: the first JPEG at edge 3072 stays under 10 MiB.
        {"smooth", encoded(gradient(4000, 3000), "png"), {3072, 2304}},
        // Noise: its JPEG at edge 3072 exceeds 10 MiB, so edge 2304 is sent. Stored without
        // compression, which noise would not repay.
        {"noise", encoded(noise(3072, 3072), "png", 100), {2304, 2304}},
    };
    for (const auto& c : cases) {
        const QByteArray jpeg = Photo::reference(c.bytes, Photo::fileLimit);
        ASSERT_TRUE(Photo::hasJpegSignature(jpeg)) << c.name;
        EXPECT_LE(jpeg.size(), Photo::fileLimit) << c.name;
        // Edge 8192 exceeds both expected sizes, so decoding does not scale and shows the size the
        // JPEG really has.
        EXPECT_EQ(Photo::decode(jpeg, 8192, Photo::fileLimit).size(), c.expected) << c.name;
    }
}

TEST(PhotoGenerated, KeepsPngAndJpegUpTo32MiBAndStoresOthersAsJpeg) {
    const QImage picture = bands(48, 32, {Qt::red, Qt::blue});
    const QByteArray png = encoded(picture, "png");
    // Bytes after the end of a PNG are ignored by readers, so padding sets an exact size.
    const auto padded = [&](qint64 size) -> QByteArray {
        // The size asked for must not be below that of the PNG itself, or the count of padding
        // bytes would be negative.
        return png + QByteArray(size - png.size(), '\0');
    };
    // Unlike decode, generated does not refuse a picture for being one byte over the limit: it
    // stores it as a JPEG. WebP, GIF and TIFF are converted at any size, while PNG and JPEG within
    // the limit keep their bytes exactly.
    const struct {
        const char* name;
        QByteArray bytes;
        bool unchanged;
    } cases[] = {
        {"png", png, true},
        {"jpeg", encoded(picture, "jpeg"), true},
        {"png of 32 MiB", padded(Photo::fileLimit), true},
        {"png over 32 MiB", padded(Photo::fileLimit + 1), false},
        {"webp", encoded(picture, "webp"), false},
        {"gif", encoded(picture, "gif"), false},
        {"tiff", encoded(picture, "tiff"), false},
    };
    for (const auto& c : cases) {
        const QByteArray stored = Photo::generated(c.bytes);
        if (c.unchanged) {
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both arrays, which run
            // to 32 MiB here.
            EXPECT_TRUE(stored == c.bytes) << c.name;
        } else {
            EXPECT_TRUE(Photo::hasJpegSignature(stored)) << c.name;
            const QImage image = Photo::decode(stored, 8192, Photo::fileLimit);
            EXPECT_EQ(image.size(), QSize(48, 32)) << c.name;
            EXPECT_TRUE(near(image.pixelColor(4, 16), Qt::red)) << c.name;
        }
    }
}

TEST(PhotoGenerated, RefusesWhatIsNoAcceptedPicture) {
    // The PNG header has few pixels, 32769 * 2 = 65538, and is refused for its width alone. The
    // JSON stands for an answer that carries text instead of a picture.
    const QByteArray cases[] = {
        encoded(bands(8, 8, {Qt::red}), "bmp"),
        QByteArrayLiteral("{\"error\": \"no image\"}"),
        pngHeader(32769, 2),
        QByteArray(),
    };
    for (const auto& bytes : cases)
        EXPECT_EQ(failureOf([&] { Photo::generated(bytes); }), unreadable)
            << bytes.left(16).toHex().constData();
}

// What a decoder would show grey: every cut lies where the picture's structure still reads, so
// only its missing end tells. Bytes after the end marker stay accepted, whatever they hold.
TEST(PhotoGenerated, AJpegCutShortIsRefused) {
    const QByteArray plain = encoded(noise(64, 48), "jpeg", 90);
    const QByteArray withPreview =
        withExifThumbnail(plain, encoded(bands(16, 12, {Qt::red, Qt::blue}), "jpeg"));
    const QByteArray progressive = progressiveNoise();
    ASSERT_FALSE(progressive.isEmpty());
    const QByteArray restarts = jpegWithRestart();

    const QByteArray scanHeader("\xff\xda", 2);
    // Where the entropy-coded data of the last scan (a preview's come first) begins.
    const auto scanData = [&](const QByteArray& jpeg) {
        // A scan header is the two marker bytes followed by a length, high byte first, that counts
        // itself. With the marker at 600 and a length of 12, the coded data begins at 600 + 2 + 12
        // = 614. The casts to quint8 stop bytes from 0x80 up from turning negative before they are
        // combined.
        const qsizetype header = jpeg.lastIndexOf(scanHeader);
        return header + 2 + (quint8(jpeg[header + 2]) << 8 | quint8(jpeg[header + 3]));
    };
    const qsizetype secondScan =
        progressive.indexOf(scanHeader, progressive.indexOf(scanHeader) + 2);
    ASSERT_GT(secondScan, 0) << "a progressive JPEG has several scans";
    const qsizetype previewData = scanData(withPreview);
    // Makes sure the preview case is a real trap: cut in the scan, the file still holds an end
    // marker, the preview's. A check content with any end marker would accept it.
    ASSERT_GT(withPreview.lastIndexOf(QByteArray("\xff\xd9", 2), previewData), 0)
        << "the preview's end marker lies before the picture's data";

    // The comment with length 0 claims less than the two bytes the length itself takes, and is
    // still accepted. It adds 4 bytes after the start marker, so its cut adds 4 to hit the same
    // spot as the plain one. The restart case ends right behind a complete marker that is not the
    // end marker.
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"whole", plain, true},
        {"bytes after the end marker", plain + QByteArray("\0\xff\xd8 Anhang", 10), true},
        {"a comment claiming no length",
         plain.left(2) + QByteArray("\xff\xfe\0\0", 4) + plain.mid(2), true},
        {"a comment claiming no length, cut in the scan",
         QByteArray(plain.left(2) + QByteArray("\xff\xfe\0\0", 4) + plain.mid(2))
             .left(4 + (scanData(plain) + plain.size()) / 2),
         false},
        {"cut after the scan header", plain.left(scanData(plain)), false},
        {"cut in the scan", plain.left((scanData(plain) + plain.size()) / 2), false},
        {"without the end marker", plain.chopped(2), false},
        {"half an end marker", plain.chopped(1), false},
        {"with an Exif preview", withPreview, true},
        {"with an Exif preview, cut in the scan",
         withPreview.left((previewData + withPreview.size()) / 2), false},
        {"progressive", progressive, true},
        {"progressive, cut between scans", progressive.left(secondScan), false},
        {"with a restart marker", restarts, true},
        {"cut after a restart marker",
         restarts.left(restarts.indexOf(QByteArray("\xff\xd0", 2)) + 2), false},
    };
    for (const auto& c : cases) {
        // Declared outside the lambda so that the bytes can be compared after the call. For a
        // whole JPEG they must come back unchanged, not coded anew.
        QByteArray stored;
        EXPECT_EQ(failureOf([&] { stored = Photo::generated(c.bytes); }),
                  c.whole ? QString() : unreadable)
            << c.name;
        if (c.whole) {
            EXPECT_TRUE(stored == c.bytes) << c.name;
        }
    }
}

// Whole JPEGs whose structure reads but whose decoding fails past the first rows: only a check
// that decodes all of the coded data, as a reader showing the picture does, finds the fault.
TEST(PhotoGenerated, AJpegThatFailsToDecodeIsRefused) {
    const QByteArray plain = encoded(noise(64, 48), "jpeg", 90);
    const QByteArray progressive = progressiveNoise();
    ASSERT_FALSE(progressive.isEmpty());

    const QByteArray scanHeader("\xff\xda", 2);
    // The second scan's last header byte asks for a bit position no JPEG has.
    QByteArray impossibleScan = progressive;
    const qsizetype second = progressive.indexOf(scanHeader, progressive.indexOf(scanHeader) + 2);
    ASSERT_GT(second, 0) << "a progressive JPEG has several scans";
    // The header's last byte lies just before the coded data, at marker + 2 + length - 1. For a
    // marker at 1000 and a length of 8 that is 1009. Overwriting one byte in place leaves sizes
    // and markers intact, so the fault shows only on decoding.
    impossibleScan[second + 1 +
                   (quint8(progressive[second + 2]) << 8 | quint8(progressive[second + 3]))] =
        char(0x0F);

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a start marker amid the last rows", withStartMarkerInLastRows(plain)},
        {"progressive, a later scan out of range", impossibleScan},
    };
    // Both must answer with the message for failed decoding, not the one for a broken structure
    // that the truncated JPEGs get.
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { Photo::generated(c.bytes); }), unopenable) << c.name;
        EXPECT_EQ(failureOf([&] { Photo::decode(c.bytes, 400, Photo::fileLimit); }), unopenable)
            << c.name << ": a reader refuses it too";
    }
}

// The check of a stored copy reads its file a buffer at a time: a JPEG several buffers long,
// and a comment that the decoder skips across a buffer's end, must come out as the bytes do.
TEST(PhotoGenerated, AStoredCopyIsCheckedFromItsFileAsItsBytesAre) {
    const QByteArray large = encoded(noise(640, 480), "jpeg", 90);
    ASSERT_GT(large.size(), 3 * 65536) << "the JPEG spans several of the reader's buffers";
    // Full of end markers, which a decoder that lost its place in the comment would meet; the
    // short one before it puts the buffer's end halfway through.
    const QByteArray comment = QByteArray("\xff\xfe\x75\x32", 4) + QByteArray(30000, 'x') +
                               QByteArray("\xff\xfe\xff\xfd", 4) +
                               QByteArray("\xff\xd9").repeated(32765) + 'x';

    // An empty failure means the copy is accepted. The PNG with missing data keeps its last 12
    // bytes, the closing chunk, so it begins and ends properly and fails only when decoded. Both
    // of its parts fit together because the noise is the same each time.
    const struct {
        const char* name;
        QByteArray bytes;
        QString failure;
    } cases[] = {
        {"a JPEG of several buffers", large, QString()},
        {"a comment across a buffer's end", large.left(2) + comment + large.mid(2), QString()},
        {"a start marker amid the last rows", withStartMarkerInLastRows(large), unopenable},
        {"a PNG", encoded(bands(48, 32, {Qt::red, Qt::blue}), "png"), QString()},
        {"a PNG with its data cut out",
         encoded(noise(64, 48), "png").left(200) + encoded(noise(64, 48), "png").right(12),
         unopenable},
        {"neither", QByteArrayLiteral("kein Bild"), unreadable},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(QStringLiteral("kopie")));
        // The cases share one file name, so truncating matters: without it a short case would keep
        // the tail of a longer one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        // Closing writes out what is still buffered and lets the same object be opened again, for
        // reading from the start.
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(failureOf([&] { Photo::requireDecodable(file); }), c.failure);
        // For bytes that storage keeps unchanged, the check through the file and the one in memory
        // must reach the same verdict.
        if (Photo::storedAsIs(c.bytes))
            EXPECT_EQ(failureOf([&] { Photo::generated(c.bytes); }), c.failure)
                << "the bytes themselves";
    }
}

// GoogleTest creates a new fixture object for each test, so each gets its own empty directory,
// removed when the object is destroyed.
class PhotoFileData : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }
    // The file is closed when the helper returns, so its content is complete for the reader. An
    // ASSERT that fails in here leaves the helper, not the calling test.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
};

// Reading looks at size, not content: plain letters come back unchanged at exactly the limit and
// one more byte is refused. An empty file is no error at this stage; its empty bytes are refused
// later by decode or generated.
TEST_F(PhotoFileData, ReadsUpTo32MiBAndRefusesMore) {
    const QByteArray exact(Photo::fileLimit, 'x');
    write(QStringLiteral("exact.jpg"), exact);
    write(QStringLiteral("over.jpg"), exact + 'y');
    write(QStringLiteral("empty.jpg"), {});
    EXPECT_TRUE(Photo::fileData(file(QStringLiteral("exact.jpg"))) == exact);
    EXPECT_EQ(failureOf([&] { Photo::fileData(file(QStringLiteral("over.jpg"))); }), chooseFile);
    EXPECT_TRUE(Photo::fileData(file(QStringLiteral("empty.jpg"))).isEmpty());
}

TEST_F(PhotoFileData, RefusesWhatIsNoRegularLocalFile) {
    // All local cases end in .jpg, so the name cannot be what refuses them. The FIFO would block a
    // reader, the link leads to a device without end, and the folder has no bytes to read.
    const QString fifo = dir.filePath(QStringLiteral("fifo.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.jpg"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    const QUrl cases[] = {
        file(QStringLiteral("fifo.jpg")),
        file(QStringLiteral("zero.jpg")),
        file(QStringLiteral("folder.jpg")),
        QUrl(QStringLiteral("https://example.com/picture.jpg")),
        QUrl(QStringLiteral("picture.jpg")),
    };
    for (const QUrl& url : cases) {
        // A blocking read of the FIFO would never return; let the test fail instead of hanging.
        auto read = std::async(std::launch::async,
                               [url] { return failureOf([&] { Photo::fileData(url); }); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A future from std::async waits for its task when destroyed, so leaving the test with
            // a blocked reader would hang after all. Opening and closing the writing end releases
            // the reader. O_NONBLOCK makes this open fail at once if nobody is reading, hence the
            // check of the descriptor.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            FAIL() << "reading blocked: " << qPrintable(url.toString());
        }
        EXPECT_EQ(read.get(), chooseFile) << qPrintable(url.toString());
    }
}

TEST_F(PhotoFileData, MissingFileIsASystemError) {
    try {
        Photo::fileData(file(QStringLiteral("missing.jpg")));
        // Reached only if the call returned. A missing file must raise the system's kind of error,
        // not the request to choose a picture, and its description must be filled but must not
        // reveal the file name.
        FAIL() << "no error";
    } catch (const SystemError& e) {
        EXPECT_FALSE(e.description.isEmpty());
        EXPECT_FALSE(e.description.contains(QStringLiteral("missing.jpg")));
    }
}

TEST_F(PhotoFileData, NameWithANulCharacterNamesNoFile) {
    // The system would read the name only up to the NUL, so "pic" would pass for "pic\0.jpg".
    write(QStringLiteral("pic"), QByteArrayLiteral("\x89PNG\r\n\x1a\nbytes"));
    const QUrl named =
        QUrl(QUrl::fromLocalFile(dir.path()).toString() + QStringLiteral("/pic%00.jpg"));
    // Confirms that %00 really became a NUL in the local path. Otherwise the call would fail just
    // because no such file exists, and the test would prove nothing about NULs.
    ASSERT_TRUE(named.toLocalFile().contains(QChar(0)));
    EXPECT_THROW(Photo::fileData(named), SystemError);
}

TEST_F(PhotoFileData, FileChangingWhileReadStaysWithinTheLimit) {
    // A writer grows the file past the limit and cuts it back while it is read; every read
    // either returns at most 32 MiB or is refused, and nothing crashes.
    const QString path = dir.filePath(QStringLiteral("changing.jpg"));
    write(QStringLiteral("changing.jpg"), {});
    // Shared by both threads, hence atomic: the test sets done to stop the writer, and the writer
    // counts in cuts how often it has emptied the file.
    std::atomic<bool> done = false;
    std::atomic<int> cuts = 0;
    std::thread writer([&] {
        const QByteArray chunk(4 * 1024 * 1024, 'z');
        QFile out(path);
        if (!out.open(QIODevice::ReadWrite))
            return;
        while (!done) {
            // The file grows in steps of 4 MiB and is cut once it exceeds 32 + 4 = 36 MiB, so it
            // reaches 40 before dropping to zero. Sizes both under and over the limit thus occur
            // in each cycle.
            if (out.size() > Photo::fileLimit + chunk.size()) {
                out.resize(0);
                ++cuts;
            }
            out.seek(out.size());
            out.write(chunk);
            // Hands the data to the system at once, so that the reading side sees the file grow.
            out.flush();
        }
    });
    // Three cuts are enough, and the bound of 1000 reads ends the loop even if the writer could
    // not open the file. Use EXPECT rather than ASSERT in here: returning early would skip the
    // join below, and destroying a thread that was not joined ends the program.
    for (int i = 0; i < 1000 && cuts < 3; ++i) {
        const QString note = failureOf([&] {
            EXPECT_LE(Photo::fileData(QUrl::fromLocalFile(path)).size(), Photo::fileLimit);
        });
        EXPECT_TRUE(note.isEmpty() || note == chooseFile) << qPrintable(note);
    }
    // Has to come before the join, or the writer would loop on and the join would not return. The
    // join in turn must come before the end of the test, because the thread uses its local
    // variables by reference.
    done = true;
    writer.join();
}
} // namespace
