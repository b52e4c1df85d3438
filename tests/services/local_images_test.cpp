/*
 * Checks how a picture order for the local image server is built and how its reply is read,
 * without sending anything. request combines the guide picture, the texts of the form and the
 * screen ratio into one JSON body, and parse takes the first picture out of a reply or fails with
 * a fixed message. The helpers build the form, unpack the body and decode the picture in it, so
 * the tests judge what a server would receive.
 */
#include "model/art_input.h"
#include "model/errors.h"
#include "model/files.h"
#include "services/local_images.h"
#include "support/note_failure.h"
#include "support/picture_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

const std::string noPicture =
    "Draw Things hat kein Bild geliefert. Prüfe das lokale Modell und den HTTP-Server.";
// Begins with its own comma. The prompt is motif, comma, notes, then this text, and an empty part
// keeps its separator: no motif and no notes give ", , cinematic landscape wallpaper" and so on.
const std::string suffix = ", cinematic landscape wallpaper, rich texture";

QByteArray png(int width, int height) {
    return PictureFixtures::encoded(
        PictureFixtures::bands(width, height, {Qt::darkBlue, Qt::yellow}), "png");
}

// The default guide of 64 by 48 pixels lies below the size limit, so tests about other things are
// not affected by scaling.
ArtInput pastedForm(Rendition mode, QByteArray bytes = png(64, 48)) {
    ArtInput input;
    input.guide = PictureGuide::pasted(std::move(bytes));
    input.mode = mode;
    return input;
}

// An empty profile: pasted guides never touch it.
struct NoFiles {
    // The folder must be declared before files, because members are initialised in this order and
    // files takes its path. In reverse, the folder is removed only after files is gone.
    QTemporaryDir dir;
    Files files{dir.path(), dir.path(), false, false};
};

json bodyOf(const HttpRequest& request) {
    return json::parse(request.body.toStdString());
}

QImage sentPicture(const json& body) {
    // The entry is decoded as bare Base64, so a data address in front of it would spoil the
    // picture and fail the checks below.
    const QByteArray jpeg = QByteArray::fromBase64(
        QByteArray::fromStdString(body["init_images"][0].get<std::string>()));
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the format is recognised from the bytes themselves.
    EXPECT_EQ(reader.format(), "jpeg");
    return reader.read();
}

QByteArray imagesReply(const QByteArray& first) {
    // The text is inserted without escaping. That holds for Base64 and data addresses, which
    // contain neither quotes nor backslashes.
    return R"({"images":[")" + first + R"("],"parameters":{},"info":"x"})";
}

} // namespace

TEST(LocalImagesRequest, GoesToTheFixedLocalAddressWithoutAKey) {
    NoFiles none;
    const HttpRequest request = LocalImages::request(pastedForm(Rendition::scene), none.files, 1.6);
    EXPECT_EQ(request.url.toString(), QStringLiteral("http://127.0.0.1:7860/sdapi/v1/img2img"));
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.timeout, 900s);
    // The list is compared whole, so any additional header, such as one with a key, fails here.
    EXPECT_EQ(request.headers,
              (QList<std::pair<QByteArray, QByteArray>>{{"Content-Type", "application/json"}}));

    // Text in the form that looks like an address changes nothing about where it goes.
    ArtInput tricky = pastedForm(Rendition::free);
    tricky.freeSubject = QStringLiteral("http://evil.example:80/steal");
    tricky.emphasis = QStringLiteral("@evil.example/");
    EXPECT_EQ(LocalImages::request(tricky, none.files, 1.0).url, LocalImages::gateway());
}

TEST(LocalImagesRequest, BodyFollowsTheRendition) {
    NoFiles none;
    // Title and detail differ so that the prompt shows which one is used: the detail appears in
    // it, the title does not.
    const SceneIdea idea{.id = QStringLiteral("idea.1"),
                         .title = QStringLiteral("Hafen"),
                         .detail = QStringLiteral("A harbour at dawn")};
    // Close uses no motif at all, scene prefers the own subject and falls back to the idea, and
    // free takes only its own free motif. Values marked "ignored" would show up in the prompt if
    // the wrong field were read. Trimming affects the ends only, so the line break inside "warm
    // light\n and fog" stays. Notes are trimmed before they are cut: two blanks and 400 letters
    // leave 360 letters, while cutting first would leave 358.
    const struct {
        const char* what;
        Rendition mode;
        QString subject;
        QString freeSubject;
        QString emphasis;
        std::string prompt;
        double strength;
    } cases[] = {
        {"close with empty notes",
         Rendition::close,
         QStringLiteral("ignored"),
         QStringLiteral("ignored"),
         {},
         ", " + suffix,
         0.31},
        {"close keeps the notes",
         Rendition::close,
         {},
         {},
         QStringLiteral("Nebel"),
         ", Nebel" + suffix,
         0.31},
        {"scene shows the idea",
         Rendition::scene,
         {},
         {},
         QStringLiteral("  warm light\n and fog \n"),
         "A harbour at dawn, warm light\n and fog" + suffix,
         0.67},
        {"scene with an own motif",
         Rendition::scene,
         QStringLiteral("  Bahnhof  "),
         QStringLiteral("ignored"),
         {},
         "Bahnhof, " + suffix,
         0.67},
        {"free uses the own free motif", Rendition::free, QStringLiteral("ignored"),
         QStringLiteral("Leuchtturm"), QStringLiteral("Sturm"), "Leuchtturm, Sturm" + suffix, 0.83},
        {"free without a motif", Rendition::free, {}, {}, {}, ", " + suffix, 0.83},
        {"notes cut to 360 characters after trimming",
         Rendition::close,
         {},
         {},
         QStringLiteral("  ") + QString(400, QLatin1Char('n')),
         ", " + std::string(360, 'n') + suffix,
         0.31},
    };
    for (const auto& c : cases) {
        ArtInput input = pastedForm(c.mode);
        // The idea is set in every row, so close and free also prove that they leave it out.
        input.idea = idea;
        input.subject = c.subject;
        input.freeSubject = c.freeSubject;
        input.emphasis = c.emphasis;
        const json body = bodyOf(LocalImages::request(input, none.files, 1.6));

        EXPECT_EQ(body["prompt"], c.prompt) << c.what;
        EXPECT_EQ(body["denoising_strength"], c.strength) << c.what;
        EXPECT_EQ(body["negative_prompt"], "text, watermark, letters, border, logo") << c.what;
        EXPECT_EQ(body["batch_size"], 1) << c.what;
        EXPECT_EQ(body["n_iter"], 1) << c.what;
        EXPECT_EQ(body["seed"], -1) << c.what;
        EXPECT_EQ(body["steps"], 22) << c.what;
        ASSERT_EQ(body["init_images"].size(), 1u) << c.what;
        // The seven values and the picture list checked above, plus width and height, make ten
        // fields. A field added to the request needs this count raised.
        EXPECT_EQ(body.size(), 10u) << c.what;
    }
}

TEST(LocalImagesRequest, SizeFollowsTheScreenRatio) {
    NoFiles none;
    // The longer side is 1024 and the other follows the ratio in steps of 64, but never below 512.
    // For 1.5, 1024 / 1.5 is 682.67, which becomes 704; for 3.0 the result of 341 is raised to
    // 512. A ratio that is not a number gives 1024 by 512.
    const struct {
        double ratio;
        int width;
        int height;
    } cases[] = {
        {1.6, 1024, 640},  {1.5, 1024, 704}, {1.0, 1024, 1024}, {0.75, 768, 1024},
        {0.25, 512, 1024}, {3.0, 1024, 512}, {NAN, 1024, 512},  {16.0 / 9.0, 1024, 576},
    };
    for (const auto& c : cases) {
        const json body =
            bodyOf(LocalImages::request(pastedForm(Rendition::close), none.files, c.ratio));
        EXPECT_EQ(body["width"], c.width) << c.ratio;
        EXPECT_EQ(body["height"], c.height) << c.ratio;
        // 1024.0 would compare equal to 1024 above, so the type needs a check of its own.
        EXPECT_TRUE(body["width"].is_number_integer());
    }
}

TEST(LocalImagesRequest, SendsTheGuideAsAJpegOfAtMost1152Pixels) {
    NoFiles none;
    // A transparent corner arrives white.
    QImage clear = PictureFixtures::bands(3000, 2000, {Qt::black});
    // The fill below needs a format with an alpha channel, or the transparency would be lost
    // before the test begins.
    clear = clear.convertToFormat(QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage sent = sentPicture(bodyOf(LocalImages::request(
        pastedForm(Rendition::close, PictureFixtures::encoded(clear, "png")), none.files, 1.5)));
    // The longer side shrinks from 3000 to 1152, and 2000 * 1152 / 3000 gives 768.
    EXPECT_EQ(sent.size(), QSize(1152, 768));
    // JPEG has no transparency, and a transparent pixel has black underneath, so the picture must
    // be laid on white first. The bound is 245 and not 255 because JPEG is lossy.
    EXPECT_GT(qGray(sent.pixel(10, 10)), 245);

    const QImage small = sentPicture(
        bodyOf(LocalImages::request(pastedForm(Rendition::close, png(64, 48)), none.files, 1.5)));
    // A guide within the limit keeps its size; it is never enlarged.
    EXPECT_EQ(small.size(), QSize(64, 48));
}

TEST(LocalImagesRequest, ReadsASavedGuideFromItsFile) {
    NoFiles profile;
    // QFile creates no folders, so the pictures folder has to exist before the guide is written
    // into it.
    profile.files.prepare();
    QFile file(profile.files.picturesFolder() + QStringLiteral("/guide.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png(2400, 1200));
    // Closing writes out what is still buffered; otherwise request could read an incomplete file.
    file.close();

    ArtInput input;
    input.guide = PictureGuide::saved(
        Picture{.id = QStringLiteral("p1"), .file = QStringLiteral("guide.png")});
    EXPECT_EQ(sentPicture(bodyOf(LocalImages::request(input, profile.files, 1.6))).size(),
              QSize(1152, 576));

    input.guide = PictureGuide::saved(
        Picture{.id = QStringLiteral("p2"), .file = QStringLiteral("missing.png")});
    // A missing file must stop the request, but the kind of failure is left open here.
    EXPECT_ANY_THROW(LocalImages::request(input, profile.files, 1.6));
}

TEST(LocalImagesRequest, NeedsAGuide) {
    NoFiles none;
    // The guide is left unset on purpose; the mode is valid, so only the missing picture can cause
    // the failure.
    ArtInput input;
    input.mode = Rendition::scene;
    EXPECT_EQ(failureOfUtf8([&] { LocalImages::request(input, none.files, 1.6); }),
              "Die Bildvorlage fehlt.");
}

TEST(LocalImagesParse, ReadsThePictureOfTheReply) {
    const QByteArray picture = png(8, 6);
    const QByteArray base64 = picture.toBase64();
    // The last row shows that the payload cannot simply be taken from behind the last comma, since
    // nothing follows it there.
    const struct {
        const char* what;
        QByteArray first;
    } cases[] = {
        {"plain Base64", base64},
        {"a data address", "data:image/png;base64," + base64},
        {"a trailing comma", "data:image/png;base64," + base64 + ","},
    };
    for (const auto& c : cases) {
        QByteArray got;
        EXPECT_EQ(failureOfUtf8([&] { got = LocalImages::parse(imagesReply(c.first), 200); }), "")
            << c.what;
        EXPECT_EQ(got, picture) << c.what;
    }

    // Only the first picture counts.
    EXPECT_EQ(LocalImages::parse(R"({"images":[")" + base64 + R"(","AAAA"]})", 201), picture);

    // A WebP picture is stored as a JPEG.
    const QByteArray webp =
        PictureFixtures::encoded(PictureFixtures::bands(8, 6, {Qt::red}), "webp");
    // Makes sure that the encoder really produced WebP; with another format the conversion below
    // would not be tested.
    ASSERT_TRUE(webp.startsWith("RIFF"));
    EXPECT_TRUE(LocalImages::parse(imagesReply(webp.toBase64()), 200).startsWith("\xFF\xD8\xFF"));
}

TEST(LocalImagesParse, RefusesRepliesWithoutAPicture) {
    const QByteArray good = imagesReply(png(8, 6).toBase64());
    // All rows get code 200, so the body alone is to blame. In the last one, mid(1) drops the
    // opening brace of a good reply and appends the rest after the deep field, so a valid picture
    // is present and the nesting is the only reason to refuse.
    const struct {
        const char* what;
        QByteArray body;
    } cases[] = {
        {"an empty array", R"({"images":[]})"},
        {"no images", R"({"info":"x"})"},
        {"images of null", R"({"images":null})"},
        {"images as text", R"({"images":"iVBOR"})"},
        {"a number in the array", R"({"images":[1]})"},
        {"a list reply", R"([{"images":["iVBOR"]}])"},
        {"no JSON", "<html>busy</html>"},
        {"only commas", imagesReply(",,,")},
        {"an empty text", imagesReply("")},
        {"nesting a million levels deep",
         R"({"x":)" + QByteArray(1000000, '[') + QByteArray(1000000, ']') + "," + good.mid(1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOfUtf8([&] { LocalImages::parse(c.body, 200); }), noPicture) << c.what;
}
