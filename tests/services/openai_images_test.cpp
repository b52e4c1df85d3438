#include "model/errors.h"
#include "services/image_api.h"
#include "support/note_failure.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
const QString key = QStringLiteral("sk-test-0123456789abcdef");

Preferences openAI(const char* model, bool highQuality, Definition definition = Definition::small) {
    Preferences prefs;
    prefs.selectedProvider = ImageProvider::openAI;
    prefs.model = QLatin1String(model);
    prefs.highQuality = highQuality;
    prefs.definition = definition;
    return prefs;
}

// The text field of that name in a multipart body.
QByteArray formField(const QByteArray& body, const QByteArray& name) {
    const QByteArray start = "name=\"" + name + "\"\r\n\r\n";
    const qsizetype at = body.indexOf(start);
    if (at < 0)
        return "<missing>";
    const qsizetype from = at + start.size();
    return body.mid(from, body.indexOf("\r\n", from) - from);
}

TEST(OpenAIRequest, EditIsAMultipartFormByteForByte) {
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 pixels\r\n--Halvea-FIXED\r\n\x00\xFF\xD9", 32);
    const HttpRequest request =
        ImageAPI::request(key, QStringLiteral("Ein Hafen\nim Morgenlicht"), jpeg,
                          openAI("gpt-image-2", false), 1.5, QStringLiteral("Halvea-FIXED"));

    const QByteArray expected =
        "--Halvea-FIXED\r\n"
        "Content-Disposition: form-data; name=\"model\"\r\n\r\n"
        "gpt-image-2\r\n"
        "--Halvea-FIXED\r\n"
        "Content-Disposition: form-data; name=\"prompt\"\r\n\r\n"
        "Ein Hafen\nim Morgenlicht\r\n"
        "--Halvea-FIXED\r\n"
        "Content-Disposition: form-data; name=\"size\"\r\n\r\n"
        "1536x1024\r\n"
        "--Halvea-FIXED\r\n"
        "Content-Disposition: form-data; name=\"quality\"\r\n\r\n"
        "medium\r\n"
        "--Halvea-FIXED\r\n"
        "Content-Disposition: form-data; name=\"output_format\"\r\n\r\n"
        "jpeg\r\n"
        "--Halvea-FIXED\r\n"
        "Content-Disposition: form-data; name=\"output_compression\"\r\n\r\n"
        "98\r\n"
        "--Halvea-FIXED\r\n"
        "Content-Disposition: form-data; name=\"image\"; "
        "filename=\"reference.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n" +
        jpeg +
        "\r\n"
        "--Halvea-FIXED--\r\n";
    HttpRequest want;
    want.method = "POST";
    want.url = QUrl(QStringLiteral("https://api.openai.com/v1/images/edits"));
    want.headers = {{"Authorization", "Bearer sk-test-0123456789abcdef"},
                    {"Content-Type", "multipart/form-data; boundary=Halvea-FIXED"}};
    want.body = expected;
    want.timeout = std::chrono::seconds(480);
    // The reply limit is checked with the readers.
    want.replyLimit = request.replyLimit;
    EXPECT_EQ(request.body, want.body);
    EXPECT_EQ(request, want);
}

TEST(OpenAIRequest, QualityFormatAndCompressionFollowTheSettings) {
    const struct {
        const char* model;
        bool high;
        const char* quality;
        const char* format;
        const char* compression;
    } cases[] = {
        {"gpt-image-2", true, "high", "png", "<missing>"},
        {"gpt-image-2.6-sunburst", true, "max", "png", "<missing>"},
        {"some-other-model", true, "max", "png", "<missing>"},
        {"gpt-image-2", false, "medium", "jpeg", "98"},
        {"gpt-image-2.6-sunburst", false, "medium", "jpeg", "98"},
    };
    for (const auto& c : cases) {
        const HttpRequest request = ImageAPI::request(key, QStringLiteral("p"), QByteArray("jpg"),
                                                      openAI(c.model, c.high), 1.6);
        EXPECT_EQ(formField(request.body, "model"), c.model);
        EXPECT_EQ(formField(request.body, "quality"), c.quality) << c.model << c.high;
        EXPECT_EQ(formField(request.body, "output_format"), c.format) << c.model << c.high;
        EXPECT_EQ(formField(request.body, "output_compression"), c.compression)
            << c.model << c.high;
    }
}

TEST(OpenAIRequest, EveryRequestGetsAFreshBoundary) {
    const Preferences prefs = openAI("gpt-image-2", true);
    const HttpRequest first =
        ImageAPI::request(key, QStringLiteral("p"), QByteArray("a"), prefs, 1.6);
    const HttpRequest second =
        ImageAPI::request(key, QStringLiteral("p"), QByteArray("a"), prefs, 1.6);
    static const QRegularExpression form(QStringLiteral(
        "^multipart/form-data; boundary=(Halvea-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
        "[0-9A-F]{12})$"));
    const auto a = form.match(QString::fromLatin1(first.header("Content-Type").value_or("")));
    const auto b = form.match(QString::fromLatin1(second.header("Content-Type").value_or("")));
    ASSERT_TRUE(a.hasMatch());
    ASSERT_TRUE(b.hasMatch());
    EXPECT_NE(a.captured(1), b.captured(1));
    // The image part is last, followed by the closing line.
    EXPECT_TRUE(
        first.body.endsWith(QByteArray("\r\na\r\n--" + a.captured(1).toLatin1() + "--\r\n")));
}

TEST(OpenAIRequest, WithoutReferenceItIsAJsonGeneration) {
    const HttpRequest low = ImageAPI::request(key, QStringLiteral("Ein Weg / ein Tor"),
                                              std::nullopt, openAI("gpt-image-2", false), 1.5);
    EXPECT_EQ(low.url, QUrl(QStringLiteral("https://api.openai.com/v1/images/generations")));
    EXPECT_EQ(low.header("Content-Type"), "application/json");
    EXPECT_EQ(low.body, R"({"model":"gpt-image-2","prompt":"Ein Weg / ein Tor","size":"1536x1024",)"
                        R"("quality":"medium","output_format":"jpeg","output_compression":98})");
    const HttpRequest high =
        ImageAPI::request(key, QStringLiteral("p"), std::nullopt, openAI("gpt-image-2", true), 1.5);
    EXPECT_EQ(high.body, R"({"model":"gpt-image-2","prompt":"p","size":"1536x1024",)"
                         R"("quality":"high","output_format":"png"})");
}

TEST(OpenAIRequest, RoutesByProvider) {
    Preferences none = openAI("gpt-image-2", true);
    none.selectedProvider.reset();
    EXPECT_EQ(ImageAPI::request(key, QStringLiteral("p"), QByteArray("a"), none, 1.6).url.host(),
              QLatin1String("api.openai.com"));

    Preferences google = none;
    google.selectedProvider = ImageProvider::google;
    google.googleChoice = GoogleImageModel::pro;
    const HttpRequest gemini = ImageAPI::request(QStringLiteral("AIzaTestKey0123456789"),
                                                 QStringLiteral("p"), QByteArray("a"), google, 1.6);
    EXPECT_EQ(gemini.url, endpoint(GoogleImageModel::pro));
    EXPECT_EQ(gemini.body.count("inlineData"), 1);

    Preferences local = none;
    local.selectedProvider = ImageProvider::local;
    EXPECT_EQ(failureOf([&] {
                  ImageAPI::request(key, QStringLiteral("p"), QByteArray("a"), local, 1.6);
              }),
              QStringLiteral("Für die lokale Erstellung wird Draw Things verwendet."));
}

TEST(OpenAIReply, ReadsTheFirstImage) {
    const QByteArray image = "\x89PNG\r\n\x1a\n-bytes";
    const QByteArray body =
        R"({"created":1,"data":[{"b64_json":")" + image.toBase64() + R"("},{"b64_json":"QUJD"}]})";
    EXPECT_EQ(ImageAPI::imageData(body, 200), image);
    EXPECT_EQ(ImageAPI::imageData(body, 201), image);
}

TEST(OpenAIReply, RefusesWhatItCannotRead) {
    const QString unreadable = QStringLiteral("OpenAI hat kein lesbares Bild geliefert.");
    const QByteArray cases[] = {
        R"({"data":[]})",
        R"({"data":[{"url":"https://example.org/a.png"}]})",
        R"({"data":[{"b64_json":"QUJD"},{"url":"x"}]})",
        R"({"data":[{"b64_json":42}]})",
        R"({"data":{"b64_json":"QUJD"}})",
        R"({"images":[{"b64_json":"QUJD"}]})",
        R"([{"b64_json":"QUJD"}])",
        "not json",
    };
    for (const QByteArray& body : cases)
        EXPECT_EQ(failureOf([&] { ImageAPI::imageData(body, 200); }), unreadable)
            << body.left(60).constData();
}
} // namespace
