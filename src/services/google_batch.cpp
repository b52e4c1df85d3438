/*
 * Wraps one Gemini image request as a batch order, polls it and digs the picture reply out of the
 * answer. submit and status only build requests; what comes back for either goes through reply,
 * which accepts nothing but a JSON object, and result then reads that object as pending, failed or
 * finished. No order is remembered here, so the caller has to keep the operation name and the key
 * between polls.
 */
#include "google_batch.h"

#include "model/errors.h"
#include "model/image_provider.h"
#include "model/json_nesting.h"

#include <QRegularExpression>

#include <string_view>

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

NoteError unfit() {
    return NoteError(QStringLiteral("Die Bildvorlage passt nicht in den Sparauftrag."));
}

// Has the signature of ReplyLimit::tooLarge, so the sender raises the same failure for an overlong
// reply as reply() does.
NoteError notFetched(int code) {
    return NoteError(QStringLiteral("Google-Sparauftrag konnte nicht abgerufen werden (HTTP ") +
                     QString::number(code) + QStringLiteral(")."));
}

// Submit and poll replies alike.
constexpr ReplyLimit readLimit{GoogleBatch::replyLimit - 1, notFetched};

NoteError noPicture() {
    return NoteError(QStringLiteral(
        "Google hat kein Bild für den Sparauftrag geliefert. Es wird kein Ersatzbild bestellt."));
}

// The whole text must match: no trailing line break may slip into the URL path.
bool isOperationName(const QString& name) {
    // The prefix holds the only slash, and the class admits neither dots, percent signs nor
    // question marks, so a name cannot add path segments or a query.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("batches/[A-Za-z0-9_-]{1,190}")));
    return pattern.match(name).hasMatch();
}

// The size test comes first: with an empty state, 0 - 6 for FAILED would wrap around as an
// unsigned position.
bool endsWith(const std::string& text, std::string_view word) {
    return text.size() >= word.size() &&
           text.compare(text.size() - word.size(), word.size(), word) == 0;
}

// Points into the given object without copying, so the result lives no longer than that object. A
// missing key and a non-object both give null; a key holding JSON null does not.
const json* member(const json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isObject(const json* value) {
    return value && value->is_object();
}

QByteArray written(const json& value) {
    return QByteArray::fromStdString(value.dump());
}

} // namespace

namespace GoogleBatch {

HttpRequest submit(const HttpRequest& generation, const QString& day) {
    // The key travels along: only over HTTPS, and only to Google.
    if (!generation.url.isValid() || generation.url.scheme() != QLatin1String("https") ||
        generation.url.host() != QLatin1String(ServiceHosts::google) || generation.body.isEmpty() ||
        generation.body.size() >= bodyLimit)
        throw unfit();
    // A body that is no JSON at all is our own builder's fault and passes unchanged.
    const json request = json::parse(generation.body.cbegin(), generation.body.cend());
    if (!request.is_object())
        throw unfit();

    const std::string key = day.toStdString();
    json order = json::object();
    order["request"] = request;
    order["metadata"] = json{{"key", key}};
    json batch = json::object();
    batch["display_name"] = "Halvea " + key;
    // The nesting ends as batch.input_config.requests.requests[0], which holds request and
    // metadata. json::array is spelled out so that the single order stays a list element.
    batch["input_config"] = json{{"requests", json{{"requests", json::array({order})}}}};

    HttpRequest wrapped = generation;
    QByteArray address = generation.url.toEncoded();
    address.replace(":generateContent", ":batchGenerateContent");
    wrapped.url = QUrl::fromEncoded(address, QUrl::StrictMode);
    wrapped.body = written(json{{"batch", batch}});
    wrapped.replyLimit = readLimit;
    return wrapped;
}

HttpRequest status(const QString& name, const QString& key) {
    if (!isOperationName(name) || !accepts(ImageProvider::google, key))
        throw NoteError(QStringLiteral("Ungültiger Sparauftrag."));
    HttpRequest request;
    request.method = "GET";
    request.url.setScheme(QStringLiteral("https"));
    request.url.setHost(QString::fromLatin1(ServiceHosts::google));
    request.url.setPath(QStringLiteral("/v1beta/") + name);
    request.headers = {{"x-goog-api-key", key.toUtf8()}};
    request.timeout = 90s;
    request.replyLimit = readLimit;
    return request;
}

json reply(const QByteArray& body, int code) {
    if (code >= 200 && code <= 299 && body.size() < replyLimit) {
        json value = JsonNesting::parse<json>(body);
        if (value.is_object())
            return value;
    }
    throw notFetched(code);
}

std::optional<QByteArray> result(const json& operation) {
    const json* metadata = member(operation, "metadata");
    const json& statusObject = isObject(metadata) ? *metadata : operation;
    const json* stateValue = member(statusObject, "state");
    const std::string state =
        stateValue && stateValue->is_string() ? stateValue->get<std::string>() : std::string();

    // Checked before the signs of completion, so an operation with done set and an error is a
    // failure, not a result.
    if (member(operation, "error"))
        throw noPicture();
    for (const char* ending : {"FAILED", "CANCELLED", "EXPIRED"})
        if (endsWith(state, ending))
            throw noPicture();

    const json* done = member(operation, "done");
    const json* response = member(operation, "response");
    // One sign is enough: done false together with a state ending in SUCCEEDED counts as finished,
    // and so does a response without any state.
    const bool finished = (done && done->is_boolean() && done->get<bool>()) ||
                          endsWith(state, "SUCCEEDED") || response;
    if (!finished)
        return std::nullopt;

    // Steps down one wrapper at a time. For response.inlinedResponses.inlinedResponses[0] the
    // container ends at the outer inlinedResponses object; if that is already the array, isObject
    // skips it and the loop below finds it from response.
    const json* container = isObject(response) ? response : &statusObject;
    if (const json* output = member(*container, "output"); isObject(output))
        container = output;
    if (const json* nested = member(*container, "inlinedResponses"); isObject(nested))
        container = nested;
    else if (const json* snake = member(*container, "inlined_responses"); isObject(snake))
        container = snake;

    const json* list = nullptr;
    for (const char* key : {"inlinedResponses", "inlined_responses", "responses"})
        if ((list = member(*container, key)))
            break;
    if (!list || !list->is_array() || list->empty())
        throw noPicture();
    for (const json& element : *list)
        if (!element.is_object())
            throw noPicture();
    const json* first = member(list->front(), "response");
    if (!isObject(first))
        throw noPicture();
    return written(*first);
}

} // namespace GoogleBatch
