/*
 * Checks the image clients, the batch order and the picture analysis against shared tables, first
 * by calling their request builders and reply readers directly, then by sending their requests
 * over loopback. A Client bundles a reply reader with a function that wraps Base64 in that
 * service's JSON, so one loop can run the same picture through different reply formats. failureOf
 * turns a refusal into its text, and an empty result stands for success, so the user-facing German
 * messages are what the tables compare. In the loopback tests a FakeHttpServer must be given its
 * reply with play before the request goes out; afterwards it tells what arrived or how its stream
 * ended.
 */
#include "loopback_exchange.h"
#include "model/art_input.h"
#include "model/errors.h"
#include "model/files.h"
#include "model/photo.h"
#include "services/gemini_images.h"
#include "services/google_batch.h"
#include "services/image_api.h"
#include "services/local_images.h"
#include "services/profile_api.h"
#include "support/note_failure.h"
#include "support/picture_fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>

// What the services share, as tables over them: the key rule of the remote image clients, texts
// per status, strict Base64, the final picture check, the reply limits and the way through the
// sender.
namespace {
using json = nlohmann::ordered_json;

// Both keys have a shape that their own client accepts. Each also stands in the other client's
// list of refused keys, so changing a prefix here calls for the same change in those lists.
const QString openAIKey = QStringLiteral("sk-test-0123456789abcdef");
const QString googleKey = QStringLiteral("AIzaTestKey0123456789");

// Fills in the model settings of both providers, so the selected provider is the only thing that
// differs between calls and one helper serves both clients.
Preferences chosen(ImageProvider provider) {
    Preferences prefs;
    prefs.selectedProvider = provider;
    prefs.model = QStringLiteral("gpt-image-2");
    prefs.googleChoice = GoogleImageModel::three;
    return prefs;
}

// Encodes the same small two-colour picture anew on each call. Tests compare the result of one
// call with that of another, so the encoding has to give identical bytes every time.
QByteArray png() {
    return PictureFixtures::encoded(PictureFixtures::bands(16, 9, {Qt::darkCyan, Qt::red}), "png");
}

using Reader = std::function<QByteArray(const QByteArray& body, int code)>;

// One client's reply reader, and its reply carrying the given Base64 text as the picture.
struct Client {
    const char* name;
    Reader parse;
    // The text is spliced into the JSON as it stands, without escaping. A caller that wants a line
    // break in the decoded string must therefore pass a backslash and an n; a raw line break would
    // make the JSON itself invalid.
    std::function<QByteArray(const QByteArray& base64)> replyWith;
};

// The picture sits in b64_json of the first data entry. The raw string pieces open and close the
// quotes around the Base64, so the argument must come without quotes.
const Client openAI{"OpenAI", ImageAPI::parse, [](const QByteArray& base64) -> QByteArray {
                        return R"({"created":1,"data":[{"b64_json":")" + base64 + R"("}]})";
                    }};
// Carries the finish reason STOP and the type image/png, so that neither of them gives the reader
// a reason to pass over the picture and the Base64 alone decides.
const Client gemini{"Gemini", GeminiImages::parse, [](const QByteArray& base64) -> QByteArray {
                        return R"({"candidates":[{"finishReason":"STOP","content":{"parts":[)"
                               R"({"inlineData":{"mimeType":"image/png","data":")" +
                               base64 + R"("}}]}}]})";
                    }};
const Client local{"Draw Things", LocalImages::parse, [](const QByteArray& base64) -> QByteArray {
                       return R"({"images":[")" + base64 + R"("],"info":"x"})";
                   }};

// What each client says when a reply arrives with a good status but its Base64 cannot be used. The
// wording differs: OpenAI speaks of an unreadable picture, while the other two use their general
// text for a missing one.
const QString openAIUnreadable = QStringLiteral("OpenAI hat kein lesbares Bild geliefert.");
const QString geminiNoImage =
    QStringLiteral("Google hat kein fertiges Bild geliefert. Prüfe die Bildbeschreibung.");
const QString localNoPicture = QStringLiteral(
    "Draw Things hat kein Bild geliefert. Prüfe das lokale Modell und den HTTP-Server.");

// Tries the refused keys first, then builds one request with a good key and looks for that key in
// the URL, the body and the headers.
TEST(ImageClients, TheKeyGoesOnlyIntoItsHeaderAndOnlyWhenAccepted) {
    const struct {
        const char* name;
        // Takes the key as its only argument, so that the refused keys and the good one pass
        // through exactly the same call and a refusal can only stem from the key.
        std::function<HttpRequest(const QString& key)> build;
        QString key;
        // Covers an empty key, one that is too short, the other service's prefix and blanks
        // inside. The OpenAI list also has a carriage return and line feed, which inside a header
        // value would end that header and begin another one.
        QList<const char*> refused;
        QString text;
        std::pair<QByteArray, QByteArray> header;
    } cases[] = {
        {"OpenAI",
         [](const QString& key) {
             return ImageAPI::request(key, QStringLiteral("p"), QByteArray("a"),
                                      chosen(ImageProvider::openAI), 1.6);
         },
         openAIKey,
         {"", "sk-short", "AIzaTestKey0123456789", "sk-with space 0123456789",
          "sk-line\r\nX-Evil: 1 0123456789"},
         QStringLiteral("Prüfe den gespeicherten OpenAI-Schlüssel."),
         {"Authorization", "Bearer " + openAIKey.toLatin1()}},
        {"Gemini",
         [](const QString& key) {
             return GeminiImages::request(key, QStringLiteral("p"), QByteArray("R"),
                                          chosen(ImageProvider::google), 1.6, {}, false);
         },
         googleKey,
         {"", "AIzaShort", "sk-test-0123456789abcdef", "https://AIza0123456789",
          "AIza with space 0123456789"},
         QStringLiteral("Prüfe den gespeicherten Google-Schlüssel."),
         {"x-goog-api-key", googleKey.toLatin1()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One text covers all the bad keys of a client, so the message does not tell which rule
        // the key broke. The key is streamed out to name the failing entry.
        for (const char* bad : c.refused)
            EXPECT_EQ(failureOf([&] { c.build(QString::fromLatin1(bad)); }), c.text) << bad;

        const HttpRequest request = c.build(c.key);
        const QByteArray key = c.key.toLatin1();
        // The test keys consist of letters, digits and hyphens, which URL encoding leaves
        // unchanged. A plain search in the encoded URL would therefore find the key if it were
        // there.
        EXPECT_FALSE(request.url.toEncoded().contains(key));
        EXPECT_FALSE(request.body.contains(key));
        // Gathers every header whose value contains the key instead of looking up the expected
        // one. The comparison then fails for a missing header, a wrong name, a changed value and
        // also for a second header that repeats the key.
        QList<std::pair<QByteArray, QByteArray>> carrying;
        for (const auto& header : request.headers)
            if (header.second.contains(key))
                carrying.append(header);
        EXPECT_EQ(carrying, (QList<std::pair<QByteArray, QByteArray>>{c.header}));
    }
}

// Goes through statuses outside the 2xx range, including 0, 199 and 302, and expects the client's
// own text for each. Gemini is the client whose table entries vary the body under one status: for
// 400 the reason in the body selects between two texts.
TEST(ImageClients, ErrorStatusesHaveTheirOwnTexts) {
    const QByteArray invalidKey =
        R"({"error":{"code":400,"status":"INVALID_ARGUMENT","details":[{"reason":"API_KEY_INVALID"}]}})";
    // Trailing blanks leave the JSON valid and its content the same, so length is the only
    // difference from invalidKey. The expected text changes from the rejected key to the general
    // one for 400, which shows that an overlong error body is not searched for a reason.
    const QByteArray hugeInvalidKey = invalidKey + QByteArray(200000, ' ');
    const QByteArray picture = png().toBase64();
    const struct {
        const Client& client;
        int status;
        // An absent body and an empty one are different cases: {} leaves the optional unset and
        // brings in the picture reply, while "" is a set value and sends an empty body.
        std::optional<QByteArray> body;
        const char* text;
    } cases[] = {
        {openAI,
         400,
         {},
         "OpenAI hat die Anfrage abgelehnt. Versuche ein anderes Motiv oder eine kleinere "
         "Auflösung."},
        {openAI,
         422,
         {},
         "OpenAI hat die Anfrage abgelehnt. Versuche ein anderes Motiv oder eine kleinere "
         "Auflösung."},
        {openAI,
         401,
         {},
         "Der API-Schlüssel wurde abgelehnt. Bitte prüfe ihn in den Einstellungen."},
        {openAI, 402, {}, "API-Limit erreicht. Prüfe dein Guthaben und die Limits bei OpenAI."},
        {openAI, 429, {}, "API-Limit erreicht. Prüfe dein Guthaben und die Limits bei OpenAI."},
        {openAI,
         403,
         {},
         "Kein Zugriff auf dieses Modell. Prüfe dein API-Projekt oder wechsle das Modell."},
        {openAI,
         404,
         {},
         "Kein Zugriff auf dieses Modell. Prüfe dein API-Projekt oder wechsle das Modell."},
        {openAI, 0, {}, "OpenAI meldet einen Fehler (HTTP 0). Bitte später erneut versuchen."},
        {openAI, 302, {}, "OpenAI meldet einen Fehler (HTTP 302). Bitte später erneut versuchen."},
        {openAI, 500, {}, "OpenAI meldet einen Fehler (HTTP 500). Bitte später erneut versuchen."},
        {openAI, 199, {}, "OpenAI meldet einen Fehler (HTTP 199). Bitte später erneut versuchen."},
        {gemini, 400, invalidKey,
         "Google hat den API-Schlüssel abgelehnt. Prüfe den Schlüssel in Google AI Studio."},
        {gemini, 400, hugeInvalidKey,
         "Google konnte den Auftrag nicht verarbeiten. Prüfe Motiv und Bildvorlage."},
        {gemini, 400, R"({"error":{"code":400}})",
         "Google konnte den Auftrag nicht verarbeiten. Prüfe Motiv und Bildvorlage."},
        {gemini, 401, invalidKey,
         "Google hat den API-Schlüssel abgelehnt. Prüfe ihn in Google AI Studio."},
        {gemini, 402, "",
         "Kein Zugriff auf Nano Banana. Prüfe Abrechnung und API-Freigabe des Google-Projekts."},
        {gemini, 403, "",
         "Kein Zugriff auf Nano Banana. Prüfe Abrechnung und API-Freigabe des Google-Projekts."},
        {gemini, 404, "", "Nano Banana ist in diesem Google-Projekt nicht verfügbar."},
        {gemini, 429, "", "Google-Limit erreicht. Prüfe das Kontingent in Google AI Studio."},
        {gemini, 0, "", "Google meldet einen Fehler (HTTP 0). Bitte später erneut versuchen."},
        {gemini, 302, "", "Google meldet einen Fehler (HTTP 302). Bitte später erneut versuchen."},
        {gemini, 503, "", "Google meldet einen Fehler (HTTP 503). Bitte später erneut versuchen."},
        {local,
         500,
         {},
         "Draw Things hat kein Bild geliefert. Prüfe das lokale Modell und den "
         "HTTP-Server."},
        {local,
         302,
         {},
         "Draw Things hat kein Bild geliefert. Prüfe das lokale Modell und den "
         "HTTP-Server."},
        {local,
         0,
         {},
         "Draw Things hat kein Bild geliefert. Prüfe das lokale Modell und den "
         "HTTP-Server."},
    };
    for (const auto& c : cases) {
        // Without a body of its own, the reply carries a picture: the status alone decides.
        const QByteArray body = c.body.value_or(c.client.replyWith(picture));
        // The table holds UTF-8 literals with umlauts, so they are converted with fromUtf8 before
        // they are compared with the message.
        EXPECT_EQ(failureOf([&] { c.client.parse(body, c.status); }), QString::fromUtf8(c.text))
            << c.client.name << ' ' << c.status;
    }
}

// Each client first has to read the untouched picture and then refuse each altered text, so a
// refusal cannot be blamed on the JSON around it.
TEST(ImageClients, RefuseBase64ThatIsNotStrict) {
    const QByteArray picture = png().toBase64();
    const struct {
        const char* what;
        // The doubled backslash leaves a JSON escape in the reply, which becomes a real line break
        // only once the JSON is decoded. Eight characters are two whole Base64 groups, so a
        // decoder that skips foreign characters would still recover the full picture. The short
        // texts break single rules: QUI lacks the = that completes two bytes, and QUJD is already
        // a whole group for ABC, so QUJD= has one sign too many.
        QByteArray base64;
    } cases[] = {
        {"padding left off", "QUI"},
        {"a line break inside", picture.left(8) + "\\n" + picture.mid(8)},
        {"a line break and carriage return inside", picture.left(8) + "\\r\\n" + picture.mid(8)},
        {"a blank inside", picture.left(8) + " " + picture.mid(8)},
        {"a character outside the alphabet", "QU*D"},
        {"the URL-safe alphabet", "QU-_"},
        {"nothing but foreign characters", "!!!!"},
        {"padding on a whole group", "QUJD="},
    };
    const std::pair<const Client*, QString> clients[] = {
        {&openAI, openAIUnreadable}, {&gemini, geminiNoImage}, {&local, localNoPicture}};
    for (const auto& [client, text] : clients) {
        EXPECT_EQ(client->parse(client->replyWith(picture), 200), png()) << client->name;
        for (const auto& c : cases)
            EXPECT_EQ(failureOf([&] { client->parse(client->replyWith(c.base64), 200); }), text)
                << client->name << ": " << c.what;
    }
}

// A PNG has to come back byte for byte, without being encoded again, and status 201 counts as
// success just like 200. Bytes that decode from Base64 but are no picture must fail with the
// picture check's own message, not with the client's text for bad Base64.
TEST(ImageClients, ParseKeepsAPngAndPassesPictureFailuresOn) {
    for (const Client* client : {&openAI, &gemini, &local}) {
        EXPECT_EQ(client->parse(client->replyWith(png().toBase64()), 201), png()) << client->name;
        for (const QByteArray& bytes : {QByteArray("ABC"), QByteArray("not a picture")}) {
            // The expected text is taken from Photo::generated itself, so this test holds even
            // when that wording changes.
            const QString notAPicture = failureOf([&] { Photo::generated(bytes); });
            // Were the bytes accepted, failureOf would return an empty text, and the comparison
            // below would then pass for a client that accepts them too.
            ASSERT_FALSE(notAPicture.isEmpty());
            EXPECT_EQ(failureOf([&] { client->parse(client->replyWith(bytes.toBase64()), 200); }),
                      notAPicture)
                << client->name << ": " << bytes.constData();
        }
    }
}

// An empty profile: pasted guides never touch it.
struct NoFiles {
    // Must stay ahead of files: members are initialised in the order of declaration, and files
    // takes its paths from dir. Destruction runs the other way round, so the directory is still
    // there while files is torn down.
    QTemporaryDir dir;
    Files files{dir.path(), dir.path(), false, false};
};

// The temporary profile is gone once this returns, so the finished request must carry everything
// it needs by itself.
HttpRequest localRequest() {
    NoFiles none;
    ArtInput input;
    input.guide = PictureGuide::pasted(png());
    input.mode = Rendition::scene;
    input.subject = QStringLiteral("Ein Hafen");
    // The ratio is written with floating-point numbers because 16 / 9 in integers would give 1.
    return LocalImages::request(input, none.files, 16.0 / 9.0);
}

HttpRequest geminiRequest() {
    return GeminiImages::request(googleKey, QStringLiteral("a lighthouse"), QByteArray("guide"),
                                 chosen(ImageProvider::google), 1.6, {}, false);
}

// The ideas stay a JSON array although they are a braced pair of strings: nlohmann makes an object
// only of a list whose elements are themselves pairs that start with a string. The outer list
// meets that condition and becomes the object.
const json analysisAnswer = {{"summary", "Ein nebliger Hafen im Morgenlicht"},
                             {"ideas", {"Fischer flicken Netze am Kai", "Ein Leuchtturm im Sturm"}},
                             {"category", "Fotografie"}};
// The answer is dumped to a string and placed in the text field, so the reply is JSON within JSON
// and has to be parsed twice. The outer dump escapes the inner quotes.
QByteArray googleAnalysisReply() {
    return QByteArray::fromStdString(
        json{{"candidates", {{{"content", {{"parts", {{{"text", analysisAnswer.dump()}}}}}}}}}}
            .dump());
}
// Holds the same answer as the Google reply, but as the content of a chat message, so both
// analysis readers must arrive at the same ideas.
QByteArray openAIAnalysisReply() {
    return QByteArray::fromStdString(json{
        {"choices", {{{"message", {{"role", "assistant"}, {"content", analysisAnswer.dump()}}}}}}}
                                         .dump());
}

// Joins the ideas with a bar, which occurs in neither of them, so a single comparison checks their
// number, order and wording. The result is a QByteArray so that it fits the same table column as
// picture bytes.
QByteArray ideasOf(const QByteArray& body, ImageProvider service) {
    return ProfileAPI::parse(body, service).ideas.join(QLatin1Char('|')).toUtf8();
}

// A body padded with trailing blanks to exactly `size` bytes.
QByteArray padded(const QByteArray& body, qsizetype size) {
    // Blanks after the closing brace are JSON whitespace, so the body stays valid and only its
    // length changes. The size must not be smaller than the body.
    return body + QByteArray(size - body.size(), ' ');
}

// Ties three places to one number per case: what the reader accepts, the limit written into the
// request and the point where the sender gives up. If one of them moves alone, its case fails.
TEST(ServiceReplies, EachReaderTakesItsLimitAndTheSenderCutsOffALongerReply) {
    // A reply at the limit is parsed whole, some ten seconds per 100 MB under AddressSanitizer;
    // there only the small limits are read that far, and the plain build reads every one. A byte
    // over is refused before any parsing, so each reader still shows where it stops.
#ifdef __SANITIZE_ADDRESS__
    constexpr qint64 mostParsedWhole = 10'000'000;
#else
    // With this value each limit qualifies. With the bound of 10'000'000 only the two analysis
    // limits of 2'000'000 do, since the next larger one is 50'331'647.
    constexpr qint64 mostParsedWhole = std::numeric_limits<qint64>::max();
#endif
    const QString batchText =
        QStringLiteral("Google-Sparauftrag konnte nicht abgerufen werden (HTTP 200).");
    const QString analysisText =
        QStringLiteral("Kein brauchbarer Steckbrief. Du kannst den lokalen Vorschlag bearbeiten.");
    const struct {
        const char* what;
        std::function<HttpRequest()> request;
        // Reads a 2xx body as the reader of that request does; none where an earlier case
        // already read with the same reader.
        std::function<void(const QByteArray&)> read;
        // A body that the reader accepts before padding. QUJD decodes to ABC, which is no picture
        // but is enough for imageData, as that only takes the bytes out; the Draw Things case
        // reads with parse and so needs a real PNG.
        QByteArray readable;
        // The largest size still accepted, not the first one refused: a body of 2'000'000 bytes
        // passes for an analysis, and one of 2'000'001 fails.
        qint64 most;
        // Expected from the reader and from the sender alike, so the user sees the same message
        // whichever of the two notices the excess.
        QString text;
    } cases[] = {
        {"OpenAI image",
         [] {
             return ImageAPI::request(openAIKey, QStringLiteral("p"), QByteArray("a"),
                                      chosen(ImageProvider::openAI), 1.6);
         },
         [](const QByteArray& body) { ImageAPI::imageData(body, 200); }, openAI.replyWith("QUJD"),
         50'331'647, QStringLiteral("OpenAI hat kein lesbares Bild geliefert.")},
        {"Gemini image", geminiRequest,
         [](const QByteArray& body) { GeminiImages::imageData(body, 200); },
         gemini.replyWith("QUJD"), 113'246'208,
         QStringLiteral("Die Bildantwort von Google lässt sich nicht lesen.")},
        {"batch order",
         [] { return GoogleBatch::submit(geminiRequest(), QStringLiteral("2026-12-18")); },
         [](const QByteArray& body) { GoogleBatch::reply(body, 200); }, R"({"a":1})", 115'343'359,
         batchText},
        {"batch poll",
         [] { return GoogleBatch::status(QStringLiteral("batches/abc"), googleKey); },
         nullptr,
         {},
         115'343'359,
         batchText},
        {"Draw Things", localRequest, [](const QByteArray& body) { LocalImages::parse(body, 200); },
         local.replyWith(png().toBase64()), 104'857'599,
         QStringLiteral("Draw Things hat kein Bild geliefert. Prüfe das lokale Modell und den "
                        "HTTP-Server.")},
        {"Google analysis",
         [] { return ProfileAPI::request(png(), ImageProvider::google, googleKey); },
         [](const QByteArray& body) { ProfileAPI::parse(body, ImageProvider::google); },
         googleAnalysisReply(), 2'000'000, analysisText},
        {"OpenAI analysis",
         [] { return ProfileAPI::request(png(), ImageProvider::openAI, openAIKey); },
         [](const QByteArray& body) { ProfileAPI::parse(body, ImageProvider::openAI); },
         openAIAnalysisReply(), 2'000'000, analysisText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An entry with nullptr gives an empty std::function, which tests as false here; calling
        // it would throw.
        if (c.read) {
            if (c.most <= mostParsedWhole) {
                EXPECT_EQ(failureOf([&] { c.read(padded(c.readable, c.most)); }), QString());
            }
            EXPECT_EQ(failureOf([&] { c.read(padded(c.readable, c.most + 1)); }), c.text);
        }

        const HttpRequest request = c.request();
        // Reading the limit from an empty optional would be undefined, so the test stops here if
        // the request has none.
        ASSERT_TRUE(request.replyLimit.has_value());
        EXPECT_EQ(request.replyLimit->most, c.most);

        FakeHttpServer server;
        // The surplus of 256 MiB leaves the server with plenty still to send when the client
        // reaches its limit, so that an early hang-up can be told from a stream that was delivered
        // to its end.
        server.play(FakeHttpServer::Reply::stream(200, c.most + 256 * 1024 * 1024));
        const auto outcome =
            LoopbackExchange::exchange(LoopbackExchange::redirected(request, server));
        const auto* refusal = std::get_if<NoteError>(&outcome);
        // The exchange yields either a reply or a NoteError. The pointer is null for a reply, so
        // this has to hold before the message is read.
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, c.text);
        // The client can return before the server has noticed the closed connection. Waiting for
        // the end of the stream keeps cutByPeer from being read too early.
        ASSERT_TRUE(LoopbackExchange::runUntil([&] { return server.streamed().ended; }));
        EXPECT_TRUE(server.streamed().cutByPeer);
    }
}

// Follows a request to the server and its reply back into the reader. It compares the path, the
// key header and the body with what was built, so a change made on the way shows up here.
TEST(ServiceReplies, EachRequestArrivesAsBuiltAndItsReplyIsRead) {
    const QByteArray picture = png();
    const struct {
        const char* what;
        HttpRequest request;
        // The Draw Things reply puts data:image/png;base64, in front of the picture, unlike the
        // bare Base64 used in the other tests, so its reader has to cope with both forms.
        QByteArray reply;
        QByteArray target;
        // The header that carries the key; none for the local server.
        const char* keyHeader;
        std::function<QByteArray(const QByteArray&)> read;
        QByteArray expected;
    } cases[] = {
        {"OpenAI image edit",
         ImageAPI::request(openAIKey, QStringLiteral("Ein Hafen"), QByteArray("guide"),
                           chosen(ImageProvider::openAI), 1.6),
         openAI.replyWith(picture.toBase64()), "/v1/images/edits", "Authorization",
         [](const QByteArray& body) { return ImageAPI::parse(body, 200); }, picture},
        {"Gemini image", geminiRequest(), gemini.replyWith(picture.toBase64()),
         "/v1beta/models/gemini-nano-banana-3:generateContent", "x-goog-api-key",
         [](const QByteArray& body) { return GeminiImages::parse(body, 200); }, picture},
        {"Draw Things", localRequest(),
         local.replyWith("data:image/png;base64," + picture.toBase64()), "/sdapi/v1/img2img",
         nullptr, [](const QByteArray& body) { return LocalImages::parse(body, 200); }, picture},
        {"Google analysis", ProfileAPI::request(png(), ImageProvider::google, googleKey),
         googleAnalysisReply(), "/v1beta/models/gemini-3.1-flash-lite:generateContent",
         "x-goog-api-key",
         [](const QByteArray& body) { return ideasOf(body, ImageProvider::google); },
         "Fischer flicken Netze am Kai|Ein Leuchtturm im Sturm"},
        {"OpenAI analysis", ProfileAPI::request(png(), ImageProvider::openAI, openAIKey),
         openAIAnalysisReply(), "/v1/chat/completions", "Authorization",
         [](const QByteArray& body) { return ideasOf(body, ImageProvider::openAI); },
         "Fischer flicken Netze am Kai|Ein Leuchtturm im Sturm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHttpServer server;
        server.play(
            FakeHttpServer::Reply::with(200, c.reply, {{"Content-Type", "application/json"}}));
        const HttpReply reply = LoopbackExchange::send(c.request, server);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(c.read(reply.body), c.expected);

        // Rules out a repeated request as well as a missing one, and makes the access to the first
        // entry below valid.
        ASSERT_EQ(server.requests().size(), 1);
        const FakeHttpServer::Request& sent = server.requests()[0];
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, c.target);
        if (c.keyHeader) {
            // Without this check a header missing on both sides would compare as equal, because
            // two empty optionals are equal.
            ASSERT_TRUE(c.request.header(c.keyHeader).has_value());
            EXPECT_EQ(sent.header(c.keyHeader), c.request.header(c.keyHeader));
        } else {
            EXPECT_EQ(sent.header("Authorization"), std::nullopt);
            EXPECT_EQ(sent.header("x-goog-api-key"), std::nullopt);
        }
        EXPECT_EQ(sent.body, c.request.body);
    }
}
} // namespace
