/*
 * Checks how the Gemini client builds its image request and how it takes the picture out of a
 * reply. The request tests call GeminiImages::request with settings from google, then compare the
 * whole request, parse its JSON or expect a refusal. The reply tests assemble JSON by hand with
 * image and replyWith and pass it to GeminiImages::imageData, which returns the decoded bytes
 * without requiring a complete picture. No network is involved, so the short marker bytes in place
 * of pictures are enough.
 */
#include "model/errors.h"
#include "services/gemini_images.h"
#include "support/note_failure.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>

namespace {
const QString key = QStringLiteral("AIzaTestKey0123456789");

// The definition defaults to large, which is why the first request below expects the size 4K
// without naming it.
Preferences google(GoogleImageModel model, Definition definition = Definition::large) {
    Preferences prefs;
    prefs.selectedProvider = ImageProvider::google;
    prefs.googleChoice = model;
    prefs.definition = definition;
    return prefs;
}

// Compares the body as text, not as parsed JSON, so the order of keys and parts counts: the
// reference comes first, then the examples in the given order, then a single text part.
TEST(GeminiRequest, ReferenceThenExamplesThenGuidedText) {
    const HttpRequest request = GeminiImages::request(
        key, QStringLiteral("Ein Leuchtturm / im Nebel"), QByteArray("R1"),
        google(GoogleImageModel::three), 1.6, {QByteArray("E1"), QByteArray("E2")}, false);

    // UjE=, RTE= and RTI= are the Base64 forms of R1, E1 and E2, which makes the order of the
    // pictures visible. The \n inside the raw strings is a JSON escape of two characters, and the
    // slash in the prompt must stay unescaped. The ratio 1.6 is sent as 3:2.
    const QByteArray expected =
        R"({"contents":[{"role":"user","parts":[)"
        R"({"inlineData":{"mimeType":"image/jpeg","data":"UjE="}},)"
        R"({"inlineData":{"mimeType":"image/jpeg","data":"RTE="}},)"
        R"({"inlineData":{"mimeType":"image/jpeg","data":"RTI="}},)"
        R"({"text":"The first image is the primary reference. Use the other images only to )"
        R"(identify shared visual qualities:\npalette, drawing technique, texture, light, era )"
        R"(and atmosphere. Never combine multiple scenes or copy\nspecific objects, text or )"
        R"(layouts from those examples. The written scene request takes priority.\n)"
        R"(Ein Leuchtturm / im Nebel"}]}],)"
        R"("generationConfig":{"responseModalities":["IMAGE"],)"
        R"("imageConfig":{"aspectRatio":"3:2","imageSize":"4K"}}})";
    HttpRequest want;
    want.method = "POST";
    want.url = QUrl(QStringLiteral("https://generativelanguage.googleapis.com/v1beta/models/"
                                   "gemini-nano-banana-3:generateContent"));
    want.headers = {{"x-goog-api-key", key.toLatin1()}, {"Content-Type", "application/json"}};
    want.body = expected;
    want.timeout = std::chrono::seconds(480);
    // The reply limit is checked with the readers.
    want.replyLimit = request.replyLimit;
    // The body is part of the whole-request comparison as well; checking it alone first shows
    // whether a mismatch lies in the JSON or in the other fields.
    EXPECT_EQ(request.body, want.body);
    EXPECT_EQ(request, want);
    // The prompt is attached directly to the guidance, so the guidance has to end with its own
    // line break. The length pins the constant itself, apart from the copy written into the
    // expected body.
    EXPECT_EQ(std::strlen(GeminiImages::guidance), 304u);
}

// Takes the last part because the pictures come before the text and their number varies with the
// examples.
std::string textPart(const HttpRequest& request) {
    const auto body = nlohmann::json::parse(request.body.toStdString());
    return body["contents"][0]["parts"].back()["text"].get<std::string>();
}

// The guidance explains how to treat additional pictures, so it appears when there are examples
// and mix is off. In the other cases the text part is the bare prompt.
TEST(GeminiRequest, GuidanceOnlyForExtraReferencesWithoutMix) {
    const Preferences prefs = google(GoogleImageModel::three);
    const QString prompt = QStringLiteral("Szene");
    const struct {
        QList<QByteArray> examples;
        bool mix;
        bool guided;
    } cases[] = {
        {{QByteArray("E1")}, false, true},
        {{QByteArray("E1")}, true, false},
        {{QByteArray("E1"), QByteArray("E2")}, true, false},
        {{}, false, false},
    };
    for (const auto& c : cases) {
        const HttpRequest request =
            GeminiImages::request(key, prompt, QByteArray("R"), prefs, 1.6, c.examples, c.mix);
        EXPECT_EQ(textPart(request),
                  (c.guided ? std::string(GeminiImages::guidance) : "") + "Szene")
            << c.examples.size() << c.mix;
    }
}

// Runs with another model than the first test and a ratio of 1.0, so it also shows that the aspect
// ratio stays 1:1 whichever size is asked for.
TEST(GeminiRequest, SizeLabelFollowsTheDefinition) {
    const std::pair<Definition, const char*> cases[] = {
        {Definition::small, "1K"}, {Definition::standard, "2K"}, {Definition::large, "4K"}};
    for (const auto& [definition, label] : cases) {
        const HttpRequest request =
            GeminiImages::request(key, QStringLiteral("p"), QByteArray("R"),
                                  google(GoogleImageModel::two, definition), 1.0, {}, false);
        const auto body = nlohmann::json::parse(request.body.toStdString());
        EXPECT_EQ(body["generationConfig"]["imageConfig"]["imageSize"], label);
        EXPECT_EQ(body["generationConfig"]["imageConfig"]["aspectRatio"], "1:1");
    }
}

// Without examples and with mix off, the limits on additional pictures do not apply, so all three
// models must be accepted and differ in their URL.
TEST(GeminiRequest, GuideOnlyGoesToTheChosenModelWithoutChecks) {
    for (const auto model :
         {GoogleImageModel::three, GoogleImageModel::pro, GoogleImageModel::two}) {
        const HttpRequest request = GeminiImages::request(key, QStringLiteral("p"), QByteArray("R"),
                                                          google(model), 1.6, {}, false);
        EXPECT_EQ(request.url, endpoint(model));
    }
}

// Each entry breaks a condition for additional pictures, and they all lead to the same text. The
// permitted counterpart, two examples with a reference on Nano Banana 3, is the request in the
// first test.
TEST(GeminiRequest, ExtraPicturesOnlyForNanoBanana3) {
    const QString refused =
        QStringLiteral("Wähle für Nano Banana 3 höchstens zwei weitere Vorlagen.");
    // Starts from settings that would be accepted and changes the provider alone, so the refusal
    // cannot come from the model. The next copy clears the provider altogether, which must not be
    // taken for Google.
    Preferences openAI = google(GoogleImageModel::three);
    openAI.selectedProvider = ImageProvider::openAI;
    Preferences none = openAI;
    none.selectedProvider.reset();
    const QList<QByteArray> one = {QByteArray("E1")};
    const struct {
        const char* what;
        Preferences prefs;
        // An unset reference differs from an empty one: std::nullopt is refused here together with
        // an example, whereas the size test below passes an empty QByteArray and gets a request.
        std::optional<QByteArray> reference;
        QList<QByteArray> examples;
        // Asking for a mix is enough to bring these rules into play: the first entry has no
        // examples at all and is still refused.
        bool mix;
    } cases[] = {
        {"mix without examples", google(GoogleImageModel::three), QByteArray("R"), {}, true},
        {"extras with pro", google(GoogleImageModel::pro), QByteArray("R"), one, false},
        {"mix with two", google(GoogleImageModel::two), QByteArray("R"), one, true},
        {"OpenAI as provider", openAI, QByteArray("R"), one, false},
        {"no provider selected", none, QByteArray("R"), one, false},
        {"no reference", google(GoogleImageModel::three), std::nullopt, one, false},
        {"three examples",
         google(GoogleImageModel::three),
         QByteArray("R"),
         {QByteArray("1"), QByteArray("2"), QByteArray("3")},
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] {
                      GeminiImages::request(key, QStringLiteral("p"), c.reference, c.prefs, 1.6,
                                            c.examples, c.mix);
                  }),
                  refused)
            << c.what;
}

TEST(GeminiRequest, RefusesBodiesOf19MiB) {
    const Preferences prefs = google(GoogleImageModel::three);
    // 19 * 1024 * 1024 bytes, the first size that is refused; a body one byte shorter still
    // passes.
    const qsizetype limit = 19922944;
    // Measures the request with an empty prompt and an empty reference, so what remains is the
    // fixed JSON around them. No examples are passed, so no guidance text is counted either.
    const qsizetype overhead =
        GeminiImages::request(key, {}, QByteArray(), prefs, 1.6, {}, false).body.size();
    // A reference whose Base64 nearly fills the limit; the prompt makes up the exact size.
    const QByteArray reference(3 * ((limit - overhead - 1000) / 4), 'x');
    // The reference length is a multiple of three, so its Base64 has no padding and takes exactly
    // four characters for every three bytes. Rounding down to whole groups leaves base 1000 to
    // 1003 bytes below the limit, which keeps the prompt length in sized positive.
    const qsizetype base = overhead + reference.size() / 3 * 4;
    // The letter p takes one byte in UTF-8 and needs no JSON escape, so each character of the
    // prompt lengthens the body by exactly one byte.
    const auto sized = [&](qsizetype total) {
        return GeminiImages::request(key, QString(total - base, QLatin1Char('p')), reference, prefs,
                                     1.6, {}, false);
    };
    EXPECT_EQ(sized(limit - 1).body.size(), limit - 1);
    EXPECT_EQ(failureOf([&] { sized(limit); }),
              QStringLiteral("Die Vorlagen sind zusammen zu gross. Wähle eine kleinere Datei oder "
                             "weniger Vorlagen."));
}

// Builds one part of a reply. The extra text lands after the inlineData object but still inside
// the part, so it must bring its own leading comma, as in ,"thought":true.
QByteArray image(const char* mime, const QByteArray& bytes, const char* extra = "") {
    return QByteArray(R"({"inlineData":{"mimeType":")") + mime + R"(","data":")" +
           bytes.toBase64() + R"("})" + extra + "}";
}

// Expects the parts already separated by commas and adds the brackets itself. The result starts
// with its opening brace, which callers drop with mid(1) when they put promptFeedback in front:
// {"promptFeedback":{}, followed by the rest is again one object.
QByteArray replyWith(const QByteArray& parts, const char* finish = "STOP") {
    return R"({"candidates":[{"finishReason":")" + QByteArray(finish) +
           R"(","content":{"role":"model","parts":[)" + parts + "]}}]}";
}

// Surrounds the wanted picture with things to skip: thoughts, text, types that do not start with a
// lower-case image/, data without a type, and a second candidate. A finish reason such as
// MAX_TOKENS does not stop a picture that is there from being used.
TEST(GeminiReply, FindsTheAnswerImage) {
    const QByteArray png = "\x89PNG\r\n\x1a\n-answer";
    // Shares the PNG signature with the answer and differs only after it, so a reader that picks
    // the wrong part returns bytes that fail the comparison.
    const QByteArray thought = "\x89PNG\r\n\x1a\n-thought";
    const struct {
        const char* what;
        QByteArray body;
    } cases[] = {
        {"thought, text, PNG after an unknown finish reason",
         replyWith(image("image/png", thought, R"(,"thought":true)") + R"(,{"text":"Hier"},)" +
                       image("image/png", png),
                   "MAX_TOKENS")},
        {"thought false counts", replyWith(image("image/png", png, R"(,"thought":false)"))},
        {"non-image and lower-case-only types skipped",
         replyWith(image("text/plain", "x") + "," + image("IMAGE/PNG", "y") + "," +
                   R"({"inlineData":{"data":"QUJD"}},)" + image("image/png", png))},
        {"empty prompt feedback is no block",
         R"({"promptFeedback":{},)" + replyWith(image("image/png", png)).mid(1)},
        {"null block reason is no block",
         R"({"promptFeedback":{"blockReason":null},)" + replyWith(image("image/png", png)).mid(1)},
        {"only the first candidate", R"({"candidates":[{"content":{"parts":[)" +
                                         image("image/png", png) + R"(]}},{"content":{"parts":[)" +
                                         image("image/png", thought) + "]}}]}"},
        {"snake_case keys",
         R"({"prompt_feedback":{},"candidates":[{"finish_reason":"STOP","content":{"parts":[)"
         R"({"inline_data":{"mime_type":"image/png","data":")" +
             png.toBase64() + R"("}}]}}],"usage_metadata":{}})"},
        {"unknown fields ignored",
         R"({"modelVersion":"x","candidates":[{"index":0,"content":{"parts":[)" +
             image("image/png", png) + "]}}]}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeminiImages::imageData(c.body, 200), png) << c.what;
}

// Separates three outcomes: a refusal by the service, a valid reply without a usable picture, and
// a reply whose structure is wrong. An image part with bad or missing data ends the search with
// noImage, even though a good PNG follows it.
TEST(GeminiReply, ExplainsWhyThereIsNoImage) {
    // Stands for broken JSON and for known fields of the wrong type, such as a thought given as
    // "yes" instead of true. The types are checked beyond the first candidate too: a number as
    // data in the second one spoils the whole reply. An unknown field is otherwise ignored, but a
    // million nested arrays inside one make the reply unreadable.
    const QString unreadable = QStringLiteral("Die Bildantwort von Google lässt sich nicht lesen.");
    // Any block reason that is a string counts, even an empty one and even next to a complete
    // picture; null or an absent reason does not.
    const QString blocked = QStringLiteral("Google hat für diese Anfrage kein Bild freigegeben. "
                                           "Versuche eine andere Vorlage oder Beschreibung.");
    const QString noImage =
        QStringLiteral("Google hat kein fertiges Bild geliefert. Prüfe die Bildbeschreibung.");
    const QByteArray png = "\x89PNG-answer";
    QList<std::pair<QByteArray, QString>> cases = {
        {R"({"promptFeedback":{"blockReason":"OTHER"}})", blocked},
        {R"({"promptFeedback":{"blockReason":""},)" + replyWith(image("image/png", png)).mid(1),
         blocked},
        {R"({"candidates":[{"finishReason":"OTHER"}]})", noImage},
        {replyWith(R"({"inlineData":{"mimeType":"image/png","data":"QUJ\nD"}},)" +
                   image("image/png", png))
             .replace("QUJ\nD", "QUJ\\nD"),
         noImage},
        {replyWith(R"({"inlineData":{"mimeType":"image/png"}},)" + image("image/png", png)),
         noImage},
        {replyWith(image("image/png", png, R"(,"thought":true)")), noImage},
        {replyWith(R"({"text":"Kein Bild"})"), noImage},
        {R"({"candidates":[]})", noImage},
        {R"({"candidates":[{}]})", noImage},
        {R"({"candidates":[{"content":{}}]})", noImage},
        {R"({})", noImage},
        {replyWith(image("image/png", png, R"(,"thought":"yes")")), unreadable},
        {R"({"candidates":{"content":{}}})", unreadable},
        {R"({"candidates":[null]})", unreadable},
        {R"({"promptFeedback":{"blockReason":3}})", unreadable},
        {R"({"candidates":[{"finishReason":1}]})", unreadable},
        {R"({"candidates":[{}, {"content":{"parts":[{"inlineData":{"data":7}}]}}]})", unreadable},
        {R"([])", unreadable},
        {"{\"candidates\":", unreadable},
        {R"({"candidates":[],"x":)" + QByteArray(1000000, '[') + QByteArray(1000000, ']') + '}',
         unreadable},
    };
    // These finish reasons outweigh the picture: the reply contains a complete image part and must
    // still be reported as blocked. OTHER is not among them and leads to noImage when there is no
    // content.
    for (const char* reason : {"SAFETY", "IMAGE_SAFETY", "IMAGE_PROHIBITED_CONTENT",
                               "PROHIBITED_CONTENT", "RECITATION", "IMAGE_RECITATION", "BLOCKLIST"})
        cases.append({replyWith(image("image/png", png), reason), blocked});
    // The output is cut to 120 bytes because one of the bodies is more than two million characters
    // long.
    for (const auto& [body, text] : cases)
        EXPECT_EQ(failureOf([&] { GeminiImages::imageData(body, 200); }), text)
            << body.left(120).constData();
}
} // namespace
