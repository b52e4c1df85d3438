// Writes the starting corpus of every fuzz target into DIR/<reader>/, made from the same picture
// generators and reply shapes the tests use, so no binary sample needs to be kept in the tree.
#include "readers.h"

#include "model/collection_state.h"
#include "model/store_fixture.h"
#include "model/store_json.h"
#include "support/picture_fixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <map>

namespace {

using json = nlohmann::ordered_json;
using namespace FuzzReaders;
using Step = ServiceIssue::Step;

// The ordered JSON type keeps keys in the order they were added, so a seed's bytes follow the way
// it is written here.
QByteArray text(const json& value) {
    return QByteArray::fromStdString(value.dump());
}

// At 12 by 8 pixels the encoded samples stay small, which leaves the fuzzer short inputs to
// mutate.
QImage sample() {
    return PictureFixtures::bands(12, 8, {Qt::darkBlue, Qt::white, Qt::darkGreen});
}

QByteArray png() {
    return PictureFixtures::encoded(sample(), "png");
}

QByteArray jpeg() {
    return PictureFixtures::encoded(sample(), "jpeg", 90);
}

// One small picture of every kind the decoder meets, and a few it must refuse.
QList<QByteArray> pictures() {
    QImage clear = sample();
    clear.setPixelColor(0, 0, Qt::transparent);
    // An encoder that yields nothing leaves an empty entry here. It keeps its place in the list,
    // and main() skips it without renumbering the others.
    QList<QByteArray> out{
        png(),
        jpeg(),
        PictureFixtures::encoded(clear, "png"),
        PictureFixtures::encoded(sample(), "webp", 80),
        PictureFixtures::encoded(sample(), "tiff"),
        PictureFixtures::encoded(sample(), "bmp"),
        PictureFixtures::gif(sample()),
        PictureFixtures::withExifOrientation(jpeg(), 6),
        PictureFixtures::pngHeader(32768, 3663),
        PictureFixtures::jpegHeader(4000, 3000),
    };
    // A HEIF sample that can't be made is not added at all, unlike the empty entries above. These
    // come last, so the ten before them keep their numbers: HEVC is normally 11 and AV1 12, but
    // without HEVC the AV1 sample becomes 11.
    for (const auto codec : {PictureFixtures::HeifCodec::hevc, PictureFixtures::HeifCodec::av1})
        if (const std::optional<QByteArray> heif = PictureFixtures::heif(sample(), codec, 6))
            out << *heif;
    return out;
}

// Starts from whole stores, then adds near misses: the golden store with one key cut out, the same
// store with a type name in different case, and valid JSON whose top level is an array instead of
// an object.
QList<QByteArray> stores() {
    return {goldenStore,
            StoreJson::encode(CollectionState()),
            StoreJson::encode(CollectionState::empty()),
            replaced(goldenStore, R"(,"nextIsAI":false})", "}"),
            replaced(goldenStore, R"("type":"created")", R"("type":"Created")"),
            "[]"};
}

// Each type named here must be in Input::clipboardTypes(), or building the seed aborts. The offers
// cover a local picture with percent escapes in its path, a text file beside picture data, a file
// URI with a server name, two picture types at once, an empty PNG ahead of a filled TIFF, and
// plain text alone.
QList<QByteArray> clipboards() {
    const QString uriList = QStringLiteral("text/uri-list");
    const QString pngType = QStringLiteral("image/png");
    const QString tiffType = QStringLiteral("image/tiff");
    const QByteArray tiff = PictureFixtures::encoded(sample(), "tiff");
    return {
        Input::clipboard({{uriList, "file:///home/anna/Bilder/Hafen%20am%20Abend.JPG\r\n"}}),
        Input::clipboard({{uriList, "file:///home/anna/notizen.txt\r\n"}, {pngType, png()}}),
        Input::clipboard({{uriList, "file://server/freigabe/bild.png\r\n"}}),
        Input::clipboard({{pngType, png()}, {tiffType, tiff}}),
        Input::clipboard({{pngType, {}}, {tiffType, tiff}}),
        Input::clipboard({{QStringLiteral("text/plain"), "Hafen"}}),
    };
}

// The bodies put the cause in different places: code, type, status, message, a reason in the
// details, or plain text that isn't JSON.
QList<QByteArray> issues() {
    const QByteArray bodies[] = {
        R"({"error":{"code":"insufficient_quota","type":"rate_limit_error"}})",
        R"({"error":{"code":400,"message":"API Key Not Valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})",
        R"({"error":{"code":400,"status":"INVALID_ARGUMENT","details":[{"reason":"API_KEY_INVALID"}]}})",
        R"({"error":{"type":"organization_usage_limit_exceeded"}})",
        R"({"error":{"message":"You exceeded your current quota, please check your plan."}})",
        R"({"error":{"code":"Rate_Limit_Reached"}})",
        R"({"error":{"status":"credit_balance_exhausted"}})",
        "Too Many Requests",
    };
    QList<QByteArray> out;
    // Each body is used twice, with different status, provider, step and wait, so eight bodies
    // give 16 seeds; the one added after the loop makes 17. The wait of 30 is stored as byte 30,
    // the missing one as 0.
    for (const QByteArray& body : bodies) {
        out << Input::issue(429, ImageProvider::openAI, Step::generation, 30, body);
        out << Input::issue(403, ImageProvider::google, Step::analysis, std::nullopt, body);
    }
    // Reuses the second body for the key step, which the loop doesn't cover.
    out << Input::issue(401, ImageProvider::openAI, Step::key, std::nullopt, bodies[1]);
    return out;
}

QList<QByteArray> openAIReplies() {
    const auto data = [](const QByteArray& picture) {
        // Braces decide the JSON shape: the innermost pair becomes an object and the braces around
        // it an array, giving {"created":1,"data":[{"b64_json":"..."}]}. Dropping one level would
        // change the reply's structure.
        return text({{"created", 1}, {"data", {{{"b64_json", picture.toBase64().toStdString()}}}}});
    };
    // Two replies carry a picture, as PNG and as WebP. The others have an empty list, a link in
    // place of the data, and an error with status 400.
    return {Input::reply(200, data(png())),
            Input::reply(200, data(PictureFixtures::encoded(sample(), "webp", 80))),
            Input::reply(200, R"({"data":[]})"),
            Input::reply(200, R"({"data":[{"url":"https://example.com/a.png"}]})"),
            Input::reply(400, R"({"error":{"code":"moderation_blocked"}})")};
}

// The MIME type is taken as given and not compared with the bytes, so a caller passing anything
// but PNG has to name it, as the JPEG seed does.
json geminiPart(const QByteArray& picture, const char* mime = "image/png") {
    return {{"inlineData", {{"mimeType", mime}, {"data", picture.toBase64().toStdString()}}}};
}

// `parts` must already be a JSON array. Callers build it with json::array, since a bare braced
// list can turn into an object when its elements look like key and value pairs. The token counts
// are the same in each reply.
json geminiReply(const json& parts, const char* finish = "STOP") {
    return {{"candidates",
             {{{"finishReason", finish}, {"content", {{"role", "model"}, {"parts", parts}}}}}},
            {"usageMetadata", {{"promptTokenCount", 1000}, {"candidatesTokenCount", 1300}}}};
}

QList<QByteArray> geminiReplies() {
    // A text part marked as thought goes ahead of the picture, so the first seed doesn't have its
    // picture in the first part.
    const json thought = {{"text", "Hier"}, {"thought", true}};
    // The third reply is spelled out by hand because it uses snake_case keys such as inline_data,
    // where geminiReply() writes camelCase. The rest cover a blocked prompt, a text answer without
    // a picture, a JSON error and a body that isn't JSON.
    return {
        Input::reply(200, text(geminiReply(json::array({thought, geminiPart(png())})))),
        Input::reply(200, text(geminiReply(json::array({geminiPart(jpeg(), "image/jpeg")}), "MAX_TOKENS"))),
        Input::reply(200, R"({"prompt_feedback":{},"candidates":[{"finish_reason":"STOP",)"
                          R"("content":{"parts":[{"inline_data":{"mime_type":"image/png","data":")" +
                              png().toBase64() + R"("}}]}}]})"),
        Input::reply(200, R"({"promptFeedback":{"blockReason":"OTHER"}})"),
        Input::reply(200, text(geminiReply(json::array({json{{"text", "Kein Bild"}}}), "IMAGE_SAFETY"))),
        Input::reply(400, R"({"error":{"code":400,"status":"INVALID_ARGUMENT",)"
                          R"("details":[{"reason":"API_KEY_INVALID"}]}})"),
        Input::reply(500, "Internal error"),
    };
}

QList<QByteArray> batchReplies() {
    const json inner = geminiReply(json::array({geminiPart(png())}));
    // The same finished answer is placed in both envelopes below: under
    // response.inlinedResponses.inlinedResponses with a done flag, and under
    // output.inlined_responses with a state. Its inner reply carries a PNG, so readBatch() can go
    // on to the Gemini parser.
    const json list = json::array({json{{"response", inner}}});
    const json done = {{"name", "batches/order-1"},
                       {"metadata", {{"state", "BATCH_STATE_SUCCEEDED"}}},
                       {"done", true},
                       {"response", {{"inlinedResponses", {{"inlinedResponses", list}}}}}};
    // Beside the two finished orders there is a pending one, a failed state, an order that is done
    // but holds an error, and a 404.
    return {
        Input::reply(200, R"({"name":"batches/order-1","metadata":{"state":"BATCH_STATE_PENDING"}})"),
        Input::reply(200, text(done)),
        Input::reply(200, text({{"name", "batches/order-1"},
                                {"output", {{"inlined_responses", list}}},
                                {"state", "JOB_STATE_SUCCEEDED"}})),
        Input::reply(200, R"({"name":"batches/order-1","metadata":{"state":"BATCH_STATE_FAILED"}})"),
        Input::reply(200, R"({"name":"batches/order-1","done":true,"error":{"code":3}})"),
        Input::reply(404, R"({"error":{}})"),
    };
}

QList<QByteArray> localReplies() {
    const QByteArray encoded = png().toBase64();
    // The picture comes once as bare base64 and once behind a data URL prefix, the latter with
    // status 201 and a second entry in the list.
    return {
        Input::reply(200, R"({"images":[")" + encoded + R"("],"parameters":{},"info":"x"})"),
        Input::reply(201, R"({"images":["data:image/png;base64,)" + encoded + R"(","AAAA"]})"),
        Input::reply(200, R"({"images":[]})"),
        Input::reply(500, R"({"detail":"Not Found"})"),
    };
}

QList<QByteArray> analyses() {
    const json answer = {{"summary", "Ein nebliger Hafen im Morgenlicht"},
                         {"ideas", {"Fischer flicken Netze am Kai", "Ein Leuchtturm im Sturm"}},
                         {"category", "Fotografie"}};
    // The answer is dumped to a string first, because services return it as text inside their own
    // JSON; text() then escapes it a second time.
    const std::string whole = answer.dump();
    const auto choice = [](const std::string& content) {
        return json{{"choices", json::array({json{{"message", {{"content", content}}}}})}};
    };
    json openAI = choice(whole);
    openAI["usage"] = {{"completion_tokens", 300}, {"prompt_tokens", 1200}};
    // The answer is cut after 20 bytes, at {"summary":"Ein nebl, so neither half is valid JSON and
    // only the two joined give the whole. The thought part in front holds a complete object of its
    // own with a different summary. The cut falls between ASCII characters, so both halves remain
    // valid UTF-8.
    const json parts = json::array({json{{"text", "{\"summary\":\"Gedanke\"}"}, {"thought", true}},
                                    json{{"text", whole.substr(0, 20)}},
                                    json{{"text", whole.substr(20)}}});
    const json google = {{"candidates", json::array({json{{"content", {{"parts", parts}}}}})}};
    // The third seed wraps the answer in a Markdown code fence; the last has no candidates at all.
    return {Input::analysis(ImageProvider::openAI, text(openAI)),
            Input::analysis(ImageProvider::google, text(google)),
            Input::analysis(ImageProvider::openAI, text(choice("```json\n" + whole + "\n```"))),
            Input::analysis(ImageProvider::google, R"({"candidates":[]})")};
}

QList<QByteArray> usages() {
    using M = GoogleImageModel;
    const ImageProvider openAI = ImageProvider::openAI;
    const ImageProvider google = ImageProvider::google;
    // The model fills its bits even in the OpenAI seeds, since the byte has no value for none. In
    // the third seed the details add up to the total, 40 + 1260 = 1300. The last has a fractional
    // token count, 10.5.
    return {
        Input::usage(openAI, false, false, M::three,
                     R"({"usage":{"output_tokens":4160,"input_tokens":500,)"
                     R"("input_tokens_details":{"text_tokens":100}}})"),
        Input::usage(openAI, true, false, M::three,
                     R"({"usage":{"completion_tokens":300,"prompt_tokens":1200}})"),
        Input::usage(google, false, true, M::pro,
                     R"({"usageMetadata":{"promptTokenCount":1000,"candidatesTokenCount":1300,)"
                     R"("candidatesTokensDetails":[{"modality":"TEXT","tokenCount":40},)"
                     R"({"modality":"IMAGE","tokenCount":1260}]}})"),
        Input::usage(google, true, false, M::two,
                     R"({"usageMetadata":{"promptTokenCount":1200,"candidatesTokenCount":300,)"
                     R"("thoughtsTokenCount":100}})"),
        Input::usage(google, false, false, M::three,
                     R"({"usageMetadata":{"promptTokenCount":10.5,"candidatesTokenCount":100}})"),
    };
}

} // namespace

// The HEVC encoder behind the HEIC sample keeps a few buffers to the end; they are not ours.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // Must be set before the application object is built, which is when Qt picks its platform
    // plugin; without it the tool would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Keys must equal the names in FuzzReaders::all(). The map holds functions, not finished
    // lists, so pictures are made only when a reader's turn comes, with the application object in
    // place. Both photo readers share one set.
    const std::map<std::string, std::function<QList<QByteArray>()>> seeds{
        {"store", stores},
        {"photo_decode", pictures},
        {"photo_generated", pictures},
        {"clipboard", clipboards},
        {"service_issue", issues},
        {"openai_images", openAIReplies},
        {"gemini_images", geminiReplies},
        {"google_batch", batchReplies},
        {"local_images", localReplies},
        {"analysis", analyses},
        {"pricing_usage", usages},
    };
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // Going through the readers rather than the seeds makes a reader without seeds fail the run.
    // Folders finished before a failure stay on disk.
    for (const Reader& reader : FuzzReaders::all()) {
        const auto found = seeds.find(reader.name);
        if (found == seeds.end()) {
            std::fprintf(stderr, "no seeds for %s\n", reader.name);
            return 1;
        }
        const QString folder = root.filePath(QString::fromLatin1(reader.name));
        // Clears the folder so seeds of an earlier run don't linger once the list gets shorter.
        // Anything else kept in there, such as inputs the fuzzer has added, goes too.
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder))
            return 1;
        int number = 0;
        for (const QByteArray& seed : found->second()) {
            // Counted before the empty check, so a left-out seed leaves a gap and the following
            // ones keep their file names.
            ++number;
            // A picture kind this machine's Qt can't write is left out.
            if (seed.isEmpty()) {
                std::fprintf(stderr, "seed %d of %s is empty, left out\n", number, reader.name);
                continue;
            }
            // Padded to two digits: 3 becomes seed-03, 17 stays seed-17.
            QFile file(folder + QStringLiteral("/seed-%1").arg(number, 2, 10, QLatin1Char('0')));
            // A short write counts as a failure too, since a truncated seed would still look like
            // a usable input.
            if (!file.open(QIODevice::WriteOnly) || file.write(seed) != seed.size()) {
                std::fprintf(stderr, "seed %d of %s not written\n", number, reader.name);
                return 1;
            }
        }
        // Printed once the reader's folder is complete, so standard output lists the finished
        // readers while problems go to standard error.
        std::printf("%s\n", reader.name);
    }
    return 0;
}
