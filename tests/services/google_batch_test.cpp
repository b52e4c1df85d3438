/*
 * Checks the batch order for one Gemini picture from both ends: how a direct generateContent
 * request becomes an order, and how the answers to it are read back. submit wraps the direct
 * request, reply turns an HTTP answer into a JSON object, status builds the poll from the name in
 * that object, and result yields nothing while the order is pending, the picture reply once it is
 * there, or a failure. The earlier tests call these functions directly, and the last one runs the
 * whole path against a fake server.
 */
#include "loopback_exchange.h"
#include "model/errors.h"
#include "services/gemini_images.h"
#include "services/google_batch.h"
#include "support/note_failure.h"
#include "support/picture_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// status checks the form of the key and refuses an empty one, a short one and one beginning with
// "sk-", so a replacement here must still pass that check.
const QString googleKey = QStringLiteral("AIzaSyTest0123456789abcdefghijkl");
const std::string noPicture =
    "Google hat kein Bild für den Sparauftrag geliefert. Es wird kein Ersatzbild bestellt.";
// Every refusal by submit carries this one text, so the tables tell their cases apart by the label
// and not by the message.
const std::string unfit = "Die Bildvorlage passt nicht in den Sparauftrag.";

// A direct Gemini image request as the image client sends it.
HttpRequest generation(QByteArray body = R"({"contents":[{"role":"user","parts":[{"text":"a)"
                                         R"( lighthouse/at dusk"}]}],"generationConfig":)"
                                         R"({"responseModalities":["IMAGE"]}})") {
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("https://generativelanguage.googleapis.com/v1beta/models/"
                                      "gemini-nano-banana-3:generateContent"));
    request.headers = {{"x-goog-api-key", googleKey.toUtf8()},
                       {"Content-Type", "application/json"}};
    // The order must contain these bytes unchanged, which is why the tests compare against the
    // body of the direct request and not against a literal of their own.
    request.body = std::move(body);
    request.timeout = 480s;
    return request;
}

// A JSON object padded with blanks to exactly `size` bytes.
QByteArray objectOfSize(qsizetype size) {
    // The object itself takes 7 bytes and blanks after it are still valid JSON, so only the length
    // can decide the outcome. A size below 7 cannot be met.
    QByteArray body = R"({"a":1})";
    body.append(QByteArray(size - body.size(), ' '));
    return body;
}

// One generateContent reply; the slash shows that it is written back unescaped.
const char* picture =
    R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":"iVBOR/w=="}}]}}]})";

} // namespace

TEST(GoogleBatchSubmit, WrapsTheRequestIntoAnOrderForTheDay) {
    const HttpRequest direct = generation();
    // The date is passed in as text, so the expected body does not depend on the day the test
    // runs.
    const HttpRequest order = GoogleBatch::submit(direct, QStringLiteral("2026-12-18"));

    // Host, version and model stay as they were; only the action after the colon changes from
    // generateContent to batchGenerateContent.
    EXPECT_EQ(order.url.toString(), QStringLiteral("https://generativelanguage.googleapis.com/"
                                                   "v1beta/models/gemini-nano-banana-3:"
                                                   "batchGenerateContent"));
    EXPECT_EQ(order.method, "POST");
    // The headers are carried over whole, so the key and the content type travel with the order.
    EXPECT_EQ(order.headers, direct.headers);
    EXPECT_EQ(order.timeout, 480s);
    // The body is compared as bytes, not as parsed JSON, so field order and spacing count too. The
    // date appears twice: in the display name and as the key in the metadata of the single
    // request.
    EXPECT_EQ(order.body,
              QByteArray(R"({"batch":{"display_name":"Halvea 2026-12-18","input_config":)"
                         R"({"requests":{"requests":[{"request":)") +
                  direct.body + R"(,"metadata":{"key":"2026-12-18"}}]}}}})");
}

TEST(GoogleBatchSubmit, RefusesWhatDoesNotFitAnOrder) {
    HttpRequest otherHost = generation();
    otherHost.url = QUrl(QStringLiteral("https://api.openai.com/v1beta/models/x:generateContent"));
    HttpRequest lookalike = generation();
    lookalike.url =
        QUrl(QStringLiteral("https://generativelanguage.googleapis.com.example/v1beta/models/"
                            "x:generateContent"));
    HttpRequest noAddress = generation();
    noAddress.url = QUrl();
    // Changes only the address and keeps the valid method, headers and body, so a refusal can come
    // from nothing but the address.
    const auto at = [](const char* address) {
        HttpRequest request = generation();
        request.url = QUrl(QString::fromLatin1(address));
        return request;
    };

    // The address rows show that scheme and host must match exactly. With a user name, the real
    // host is what follows the @, here evil.example, although the text begins with Google's host.
    // The body rows show that valid JSON is not enough: it must be an object, and it must be
    // shorter than the limit.
    const struct {
        const char* what;
        HttpRequest request;
    } cases[] = {
        {"another host", otherHost},
        {"a host that only begins like Google's", lookalike},
        {"no address", noAddress},
        {"plain HTTP to Google's host",
         at("http://generativelanguage.googleapis.com/v1beta/models/x:generateContent")},
        {"another scheme",
         at("ftp://generativelanguage.googleapis.com/v1beta/models/x:generateContent")},
        {"Google's host as a user name",
         at("https://generativelanguage.googleapis.com@evil.example/v1beta/models/"
            "x:generateContent")},
        {"Google's host with a trailing dot",
         at("https://generativelanguage.googleapis.com./v1beta/models/x:generateContent")},
        {"no body", generation({})},
        {"a JSON list", generation("[1,2]")},
        {"a JSON text", generation(R"("text")")},
        {"a body of 19 MiB", generation(objectOfSize(GoogleBatch::bodyLimit))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            failureOfUtf8([&] { GoogleBatch::submit(c.request, QStringLiteral("2026-12-18")); }),
            unfit)
            << c.what;

    // The limit is exclusive: a body of exactly bodyLimit bytes is refused above, and one byte
    // less is the longest that passes.
    EXPECT_NO_THROW(GoogleBatch::submit(generation(objectOfSize(GoogleBatch::bodyLimit - 1)),
                                        QStringLiteral("2026-12-18")));
    // A body that is no JSON at all is a fault of the builder and passes unchanged.
    EXPECT_THROW(GoogleBatch::submit(generation("{not json"), QStringLiteral("2026-12-18")),
                 nlohmann::json::parse_error);
}

TEST(GoogleBatchStatus, PollsAWellFormedOperation) {
    // The name mixes lower case, upper case, a hyphen, an underscore and digits, so a check that
    // drops one of these groups fails here.
    const HttpRequest poll = GoogleBatch::status(QStringLiteral("batches/a-Z_09"), googleKey);
    EXPECT_EQ(poll.method, "GET");
    EXPECT_EQ(poll.url.toString(),
              QStringLiteral("https://generativelanguage.googleapis.com/v1beta/batches/a-Z_09"));
    // A poll has no body, so the key is its only header; a Content-Type would make the lists
    // differ.
    EXPECT_EQ(poll.headers,
              (QList<std::pair<QByteArray, QByteArray>>{{"x-goog-api-key", googleKey.toUtf8()}}));
    EXPECT_EQ(poll.timeout, 90s);
    EXPECT_TRUE(poll.body.isEmpty());
}

TEST(GoogleBatchStatus, ChecksTheNameBeforeItReachesTheAddress) {
    const QString batches = QStringLiteral("batches/");
    // After the prefix, 190 characters are accepted and 191 are not, and at least one is needed.
    // The name becomes part of the address, so a slash, a question mark or a blank could change
    // which resource is asked for. The row ending in a line break matters because a pattern closed
    // with a dollar sign would still match it.
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {batches + QString(190, QLatin1Char('a')), true},
        {batches + QStringLiteral("x"), true},
        {batches + QString(191, QLatin1Char('a')), false},
        {batches, false},
        {batches + QStringLiteral("abc/def"), false},
        {batches + QStringLiteral("abc/../../v1/files"), false},
        {batches + QStringLiteral("ab c"), false},
        {batches + QStringLiteral("abc\n"), false},
        {batches + QStringLiteral("abc?key=1"), false},
        {batches + QStringLiteral("äbc"), false},
        {QStringLiteral("operations/abc"), false},
        {QStringLiteral(" batches/abc"), false},
        {QStringLiteral("Batches/abc"), false},
    };
    for (const auto& c : cases) {
        // The key is valid throughout this loop, so the name alone decides. An empty message means
        // that nothing was thrown.
        const std::string message = failureOfUtf8([&] { GoogleBatch::status(c.name, googleKey); });
        EXPECT_EQ(message, c.valid ? "" : "Ungültiger Sparauftrag.") << c.name.toStdString();
    }

    // Now the name is valid and the key is at fault. The message is the same as for a bad name, so
    // callers cannot tell the two apart by it.
    for (const QString& key :
         {QStringLiteral("sk-test0123456789abcdef"), QStringLiteral("short"), QString()})
        EXPECT_EQ(failureOfUtf8([&] { GoogleBatch::status(QStringLiteral("batches/abc"), key); }),
                  "Ungültiger Sparauftrag.")
            << key.toStdString();
}

TEST(GoogleBatchReply, ReadsOnlyAJsonObjectOfASuccessfulReply) {
    EXPECT_EQ(GoogleBatch::reply(R"({"name":"batches/abc"})", 200),
              json({{"name", "batches/abc"}}));
    // 299 is the last code that counts as success, and an empty object is a valid reply; reply
    // does not ask for a name.
    EXPECT_EQ(GoogleBatch::reply("{}", 299), json::object());

    // The codes 199 and 300 sit just outside the accepted range, and 0 is refused as well. The
    // other rows have code 200 and fail on the body: a list, nothing, no JSON, or text after the
    // object. The last body is well-formed but a million levels deep, and it has to end as an
    // ordinary failure instead of exhausting the stack.
    const struct {
        QByteArray body;
        int code;
    } cases[] = {
        {R"({"name":"batches/abc"})", 404},
        {R"({"name":"batches/abc"})", 300},
        {R"({"error":{}})", 199},
        {"[]", 200},
        {"", 200},
        {"<html>", 200},
        {"{}", 0},
        {R"({"name":"batches/abc"} trailing)", 200},
        {R"({"x":)" + QByteArray(1000000, '[') + QByteArray(1000000, ']') +
             R"(,"name":"batches/abc"})",
         200},
    };
    // The message names the HTTP code even when only the body is at fault, so a bad body with code
    // 200 still reports HTTP 200. The label is cut to 40 bytes to keep the two-million-byte body
    // out of the output.
    for (const auto& c : cases)
        EXPECT_EQ(failureOfUtf8([&] { GoogleBatch::reply(c.body, c.code); }),
                  "Google-Sparauftrag konnte nicht abgerufen werden (HTTP " +
                      std::to_string(c.code) + ").")
            << c.body.left(40).toStdString() << " " << c.code;
}

TEST(GoogleBatchResult, ReadsEveryStateAndResultShape) {
    // ordered_json keeps the fields in the order they were read, so writing this value out again
    // can give exactly the bytes of the original text. A sorting JSON type would break the
    // comparison at the end.
    const json response = json::parse(picture);
    // Pending stands for an empty result without a failure: the order may be polled again. Fails
    // stands for an order that ended without a picture.
    struct Pending {};
    struct Fails {};
    using Outcome = std::variant<Pending, Fails, json>;
    // An order counts as finished when done is the boolean true, when its state has a known ending
    // in capitals, or when a response is present. An error field wins over all of these, even if
    // it is null or stands beside a usable response. The state may have a BATCH_STATE_ or
    // JOB_STATE_ prefix or none, and may sit in the metadata or on the operation itself.
    const struct {
        const char* what;
        // The braces need care: a list whose elements are all pairs starting with a text becomes
        // an object, anything else an array. Three opening braces around "response" therefore give
        // an array holding one object, and two give just the object.
        json operation;
        Outcome expected;
    } cases[] = {
        {"running", {{"metadata", {{"state", "BATCH_STATE_RUNNING"}}}}, Pending{}},
        {"nothing at all", json::object(), Pending{}},
        {"done as text",
         {{"done", "true"}, {"metadata", {{"state", "BATCH_STATE_RUNNING"}}}},
         Pending{}},
        {"done false", {{"done", false}}, Pending{}},
        {"lower-case ending", {{"metadata", {{"state", "batch_state_failed"}}}}, Pending{}},
        {"state not text", {{"metadata", {{"state", 4}}}}, Pending{}},
        {"failed", {{"metadata", {{"state", "BATCH_STATE_FAILED"}}}}, Fails{}},
        {"cancelled", {{"metadata", {{"state", "JOB_STATE_CANCELLED"}}}}, Fails{}},
        {"expired", {{"metadata", {{"state", "EXPIRED"}}}}, Fails{}},
        {"error while pending", {{"error", {{"code", 13}}}}, Fails{}},
        {"error of null", {{"error", nullptr}}, Fails{}},
        {"done with an error",
         {{"done", true},
          {"error", {{"code", 3}}},
          {"response", {{"inlinedResponses", {{{"response", response}}}}}}},
         Fails{}},
        {"succeeded without a result",
         {{"metadata", {{"state", "BATCH_STATE_SUCCEEDED"}}}},
         Fails{}},
        {"done without a result", {{"done", true}, {"response", json::object()}}, Fails{}},
        {"empty list",
         {{"done", true}, {"response", {{"inlinedResponses", json::array()}}}},
         Fails{}},
        {"element is no object",
         {{"done", true}, {"response", {{"inlinedResponses", json::array({1})}}}},
         Fails{}},
        {"response is no object",
         {{"done", true}, {"response", {{"inlinedResponses", {{{"response", "x"}}}}}}},
         Fails{}},
        {"a failed result only",
         {{"done", true}, {"response", {{"inlinedResponses", {{{"error", {{"code", 8}}}}}}}}},
         Fails{}},
        {"nested under the same key",
         {{"done", true},
          {"metadata", {{"state", "BATCH_STATE_SUCCEEDED"}}},
          {"response",
           {{"inlinedResponses",
             {{"inlinedResponses", {{{"response", response}, {"metadata", {{"key", "d"}}}}}}}}}}},
         response},
        {"list directly under the container",
         {{"done", true}, {"response", {{"inlinedResponses", {{{"response", response}}}}}}},
         response},
        {"response key alone counts as finished",
         {{"response", {{"output", {{"inlined_responses", {{{"response", response}}}}}}}}},
         response},
        {"snake case nested",
         {{"done", true},
          {"response",
           {{"inlined_responses", {{"inlined_responses", {{{"response", response}}}}}}}}},
         response},
        {"other key",
         {{"done", true}, {"response", {{"responses", {{{"response", response}}}}}}},
         response},
        {"only the first result",
         {{"done", true},
          {"response",
           {{"inlinedResponses",
             {{{"response", response}}, {{"response", {{"candidates", json::array()}}}}}}}}},
         response},
        {"state and result on the operation itself",
         {{"state", "BATCH_STATE_SUCCEEDED"}, {"inlinedResponses", {{{"response", response}}}}},
         response},
        {"result in the status object",
         {{"metadata",
           {{"state", "JOB_STATE_SUCCEEDED"},
            {"output",
             {{"inlinedResponses", {{"inlinedResponses", {{{"response", response}}}}}}}}}}},
         response},
        {"status object that is no object",
         {{"metadata", "x"}, {"state", "SUCCEEDED"}, {"responses", {{{"response", response}}}}},
         response},
    };
    for (const auto& c : cases) {
        // Declared anew for each row, so a picture from an earlier row cannot make a later one
        // pass.
        std::optional<QByteArray> got;
        const std::string message = failureOfUtf8([&] { got = GoogleBatch::result(c.operation); });
        // Both halves are needed: a failure would also leave the value empty, and only the missing
        // message shows that the order is still open.
        if (std::holds_alternative<Pending>(c.expected)) {
            EXPECT_TRUE(message.empty() && !got) << c.what;
        } else if (std::holds_alternative<Fails>(c.expected)) {
            EXPECT_EQ(message, noPicture) << c.what;
        } else {
            // Reading an empty optional is undefined, so this has to stop the test before the next
            // line does so.
            ASSERT_TRUE(got.has_value()) << c.what << ": " << message;
            EXPECT_EQ(*got, QByteArray(picture)) << c.what;
        }
    }
}

TEST(GoogleBatchExchange, PlacesPollsAndCollectsAnOrderThroughTheSender) {
    // A real encoded picture, so that the last step can compare what comes out with the bytes that
    // went in.
    const QByteArray made =
        PictureFixtures::encoded(PictureFixtures::bands(16, 9, {Qt::darkCyan, Qt::red}), "png");
    const json inline_ = {
        {"candidates",
         {{{"content",
            {{"parts",
              {{{"inlineData",
                 {{"mimeType", "image/png"}, {"data", made.toBase64().toStdString()}}}}}}}},
           {"finishReason", "STOP"}}}}};
    // Uses the doubly nested form, an inlinedResponses object that holds a list of the same name.
    const json finished = {
        {"name", "batches/order-1"},
        {"done", true},
        {"metadata", {{"state", "BATCH_STATE_SUCCEEDED"}}},
        {"response", {{"inlinedResponses", {{"inlinedResponses", {{{"response", inline_}}}}}}}}};
    FakeHttpServer server;
    // The replies are played in this order: the first answers the placing of the order with a
    // pending state, the second answers the poll with the finished result.
    server.play({FakeHttpServer::Reply::with(200, R"({"name":"batches/order-1","metadata":)"
                                                  R"({"state":"BATCH_STATE_PENDING"}})"),
                 FakeHttpServer::Reply::with(200, QByteArray::fromStdString(finished.dump()))});

    Preferences prefs;
    // Provider and model decide the address that the direct request gets, and through it the model
    // name expected in the target further down.
    prefs.selectedProvider = ImageProvider::google;
    prefs.googleChoice = GoogleImageModel::three;
    const HttpRequest direct = GeminiImages::request(googleKey, QStringLiteral("a lighthouse"),
                                                     QByteArray("guide"), prefs, 1.6, {}, false);
    // The order must be built while the request still has Google's address, since submit refuses
    // any other host. Only LoopbackExchange::send swaps in the fake server afterwards.
    const HttpRequest order = GoogleBatch::submit(direct, QStringLiteral("2026-12-18"));
    const HttpReply placed = LoopbackExchange::send(order, server);
    const json operation = GoogleBatch::reply(placed.body, placed.status);
    // Looking up a missing key in a constant JSON object is undefined, so the name must be known
    // to exist before it is read.
    ASSERT_TRUE(operation.contains("name"));
    const QString name = QString::fromStdString(operation["name"].get<std::string>());
    // The reply that confirms the order already goes through result and must count as pending, not
    // as a failure.
    EXPECT_EQ(GoogleBatch::result(operation), std::nullopt);

    // The poll uses the name taken from the first reply, so the path /batches/order-1 checked
    // below proves that it was handed on.
    const HttpReply polled = LoopbackExchange::send(GoogleBatch::status(name, googleKey), server);
    const std::optional<QByteArray> result =
        GoogleBatch::result(GoogleBatch::reply(polled.body, polled.status));
    ASSERT_TRUE(result.has_value());
    // What result returns has the form of a direct generateContent reply, so the usual Gemini
    // parser reads it with code 200 and gives back the very bytes encoded above.
    EXPECT_EQ(GeminiImages::parse(*result, 200), made);

    // Exactly one order and one poll; the indexes 0 and 1 below rely on this count.
    ASSERT_EQ(server.requests().size(), 2);
    const FakeHttpServer::Request& sent = server.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1beta/models/gemini-nano-banana-3:batchGenerateContent");
    EXPECT_EQ(sent.header("x-goog-api-key"), googleKey.toUtf8());
    // Here the embedded request is compared as parsed JSON, at the one place in the nested order
    // where it belongs.
    EXPECT_EQ(
        json::parse(
            sent.body.toStdString())["batch"]["input_config"]["requests"]["requests"][0]["request"],
        json::parse(direct.body.toStdString()));
    const FakeHttpServer::Request& poll = server.requests()[1];
    EXPECT_EQ(poll.method, "GET");
    EXPECT_EQ(poll.target, "/v1beta/batches/order-1");
    EXPECT_EQ(poll.header("x-goog-api-key"), googleKey.toUtf8());
    EXPECT_TRUE(poll.body.isEmpty());
}
