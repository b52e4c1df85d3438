#include "model/errors.h"
#include "model/photo.h"
#include "services/image_api.h"
#include "support/note_failure.h"

#include <QBuffer>
#include <QImage>

#include <QRegularExpression>
#include <functional>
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

TEST(OpenAIRequest, TheKeyGoesOnlyIntoItsHeaderAndOnlyWhenAccepted) {
    const Preferences prefs = openAI("gpt-image-2", false);
    for (const char* bad : {"", "sk-short", "AIzaTestKey0123456789", "sk-with space 0123456789",
                            "sk-line\r\nX-Evil: 1 0123456789"}) {
        EXPECT_EQ(failureOf([&] {
                      ImageAPI::request(QString::fromLatin1(bad), QStringLiteral("p"),
                                        QByteArray("a"), prefs, 1.6);
                  }),
                  QStringLiteral("Prüfe den gespeicherten OpenAI-Schlüssel."))
            << bad;
    }
    const HttpRequest request =
        ImageAPI::request(key, QStringLiteral("p"), QByteArray("a"), prefs, 1.6);
    EXPECT_FALSE(request.url.toEncoded().contains("sk-test"));
    EXPECT_FALSE(request.body.contains("sk-test"));
    int carrying = 0;
    for (const auto& [name, value] : request.headers)
        carrying += value.contains("sk-test") ? 1 : 0;
    EXPECT_EQ(carrying, 1);
}

// A JSON body padded with trailing blanks to an exact size.
QByteArray padded(const QByteArray& json, qsizetype size) {
    return json + QByteArray(size - json.size(), ' ');
}

TEST(OpenAIReply, ReadsTheFirstImage) {
    const QByteArray image = "\x89PNG\r\n\x1a\n-bytes";
    const QByteArray body =
        R"({"created":1,"data":[{"b64_json":")" + image.toBase64() + R"("},{"b64_json":"QUJD"}]})";
    EXPECT_EQ(ImageAPI::imageData(body, 200), image);
    EXPECT_EQ(ImageAPI::imageData(body, 201), image);
    EXPECT_EQ(ImageAPI::imageData(padded(body, 50331647), 200), image);
}

TEST(OpenAIReply, RefusesWhatItCannotRead) {
    const QString unreadable = QStringLiteral("OpenAI hat kein lesbares Bild geliefert.");
    const QByteArray cases[] = {
        R"({"data":[]})",
        R"({"data":[{"b64_json":"QUJD\nREVG"}]})",
        R"({"data":[{"b64_json":"QUJ"}]})",
        R"({"data":[{"b64_json":"QU*D"}]})",
        R"({"data":[{"url":"https://example.org/a.png"}]})",
        R"({"data":[{"b64_json":"QUJD"},{"url":"x"}]})",
        R"({"data":[{"b64_json":42}]})",
        R"({"data":{"b64_json":"QUJD"}})",
        R"({"images":[{"b64_json":"QUJD"}]})",
        R"([{"b64_json":"QUJD"}])",
        "not json",
        padded(R"({"data":[{"b64_json":"QUJD"}]})", 50331648),
    };
    for (const QByteArray& body : cases)
        EXPECT_EQ(failureOf([&] { ImageAPI::imageData(body, 200); }), unreadable)
            << body.left(60).constData();
}

TEST(OpenAIReply, ErrorStatusesHaveTheirOwnTexts) {
    const std::pair<int, const char*> cases[] = {
        {400, "OpenAI hat die Anfrage abgelehnt. Versuche ein anderes Motiv oder eine kleinere "
              "Auflösung."},
        {422, "OpenAI hat die Anfrage abgelehnt. Versuche ein anderes Motiv oder eine kleinere "
              "Auflösung."},
        {401, "Der API-Schlüssel wurde abgelehnt. Bitte prüfe ihn in den Einstellungen."},
        {402, "API-Limit erreicht. Prüfe dein Guthaben und die Limits bei OpenAI."},
        {429, "API-Limit erreicht. Prüfe dein Guthaben und die Limits bei OpenAI."},
        {403, "Kein Zugriff auf dieses Modell. Prüfe dein API-Projekt oder wechsle das Modell."},
        {404, "Kein Zugriff auf dieses Modell. Prüfe dein API-Projekt oder wechsle das Modell."},
        {0, "OpenAI meldet einen Fehler (HTTP 0). Bitte später erneut versuchen."},
        {302, "OpenAI meldet einen Fehler (HTTP 302). Bitte später erneut versuchen."},
        {500, "OpenAI meldet einen Fehler (HTTP 500). Bitte später erneut versuchen."},
        {199, "OpenAI meldet einen Fehler (HTTP 199). Bitte später erneut versuchen."},
    };
    const QByteArray valid = R"({"data":[{"b64_json":"QUJD"}]})";
    for (const auto& [status, text] : cases)
        EXPECT_EQ(failureOf([&] { ImageAPI::imageData(valid, status); }), QString::fromUtf8(text))
            << status;
}
} // namespace

namespace {
QByteArray smallPng() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

TEST(OpenAIReply, ParseKeepsAPngAndPassesPictureFailuresOn) {
    const QByteArray png = smallPng();
    EXPECT_EQ(ImageAPI::parse(R"({"data":[{"b64_json":")" + png.toBase64() + R"("}]})", 200), png);
    const QString notAPicture = failureOf([] { Photo::generated("ABC"); });
    ASSERT_FALSE(notAPicture.isEmpty());
    EXPECT_EQ(failureOf([] { ImageAPI::parse(R"({"data":[{"b64_json":"QUJD"}]})", 200); }),
              notAPicture);
}
} // namespace
