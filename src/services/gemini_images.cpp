/*
 * Builds the HTTP request for a Gemini image and turns the reply into picture bytes; sending is
 * left to the caller. On the way out, images and prompt become one JSON body that is measured
 * before it is returned. On the way back, the status is judged first, then the size, the JSON, the
 * types of the known fields and at last the content. Failures leave as NoteError with a German
 * text for the user. No state is kept between calls.
 */
#include "gemini_images.h"

#include "model/errors.h"
#include "model/json_nesting.h"
#include "model/photo.h"
#include "strict_base64.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace GeminiImages {

// Goes in front of the prompt only when extra examples are sent outside a mix. It speaks of the
// first image as the primary one, so it depends on the order of parts in request().
const char guidance[] =
    "The first image is the primary reference. Use the other images only to identify shared "
    "visual qualities:\n"
    "palette, drawing technique, texture, light, era and atmosphere. Never combine multiple "
    "scenes or copy\n"
    "specific objects, text or layouts from those examples. The written scene request takes "
    "priority.\n";

namespace {
using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// Compared with the finished JSON, in which base64 makes images a third larger: 19,922,944 bytes
// hold a little under 15 million bytes of JPEG in total.
constexpr qsizetype requestLimit = 19 * 1024 * 1024;
// Applied twice: handed to the HTTP layer with the request, and checked again in imageData for the
// body it is given.
constexpr qsizetype replyMost = 108 * 1024 * 1024;
constexpr qsizetype keyCheckLimit = 128000;

const QString unreadable = QStringLiteral("Die Bildantwort von Google lässt sich nicht lesen.");
const QString blocked = QStringLiteral("Google hat für diese Anfrage kein Bild freigegeben. "
                                       "Versuche eine andere Vorlage oder Beschreibung.");
const QString noImage =
    QStringLiteral("Google hat kein fertiges Bild geliefert. Prüfe die Bildbeschreibung.");

// Used as the callback of ReplyLimit, which supplies the status code. The code is ignored, so an
// oversized reply reads to the user like an unreadable one.
NoteError tooLarge(int) {
    return NoteError(unreadable);
}

QString imageSize(Definition definition) {
    switch (definition) {
    case Definition::small:
        return QStringLiteral("1K");
    case Definition::standard:
        return QStringLiteral("2K");
    case Definition::large:
        break;
    }
    return QStringLiteral("4K");
}

// The type is fixed, so the bytes passed in must already be JPEG.
ordered imagePart(const QByteArray& jpeg) {
    return {{"inlineData", {{"mimeType", "image/jpeg"}, {"data", jpeg.toBase64().toStdString()}}}};
}

// The reply's keys may come in snake_case; they are read as camelCase.
std::string camelKey(const std::string& key) {
    // An underscore is dropped and raises the next letter: inline_data becomes inlineData. Only a
    // to z are raised, so a_1 becomes a1, and a key without underscores comes out unchanged.
    std::string out;
    bool upper = false;
    for (const char c : key) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

// Renames keys at every depth but leaves values alone, so a reason such as IMAGE_SAFETY keeps its
// underscores. If an object holds both inlineData and inline_data, the latter wins: keys are
// visited in sorted order, a capital sorts before the underscore, and the later assignment
// overwrites.
json camelKeys(const json& value) {
    if (value.is_object()) {
        json out = json::object();
        for (const auto& [key, inner] : value.items())
            out[camelKey(key)] = camelKeys(inner);
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const json& inner : value)
            out.push_back(camelKeys(inner));
        return out;
    }
    return value;
}

// Thrown by the shape helpers below and turned into the user's message in imageData, so it does
// not leave this namespace.
struct Unreadable {};

// An optional field: absent or null is none; any other type than the expected one makes the
// whole reply unreadable.
const json* field(const json& object, const char* key, json::value_t type) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    if (found->type() != type)
        throw Unreadable{};
    // Points into the reply itself and is valid only as long as that JSON value lives.
    return &*found;
}

// An optional array as in field, whose elements must also be objects because callers look up
// fields in them. An empty array is returned as such, not as null.
const json* list(const json& object, const char* key) {
    const json* items = field(object, key, json::value_t::array);
    if (items)
        for (const json& item : *items)
            if (!item.is_object())
                throw Unreadable{};
    return items;
}

// Checks every field the reply record knows, in every candidate and part.
void checkShape(const json& reply) {
    // Runs before imageOf and calls field mostly for its exception, ignoring the result. A wrong
    // type in the second candidate therefore rejects the reply even when the first holds a usable
    // picture.
    if (!reply.is_object())
        throw Unreadable{};
    if (const json* feedback = field(reply, "promptFeedback", json::value_t::object))
        field(*feedback, "blockReason", json::value_t::string);
    if (const json* candidates = list(reply, "candidates")) {
        for (const json& candidate : *candidates) {
            field(candidate, "finishReason", json::value_t::string);
            const json* content = field(candidate, "content", json::value_t::object);
            const json* parts = content ? list(*content, "parts") : nullptr;
            if (!parts)
                continue;
            for (const json& part : *parts) {
                field(part, "thought", json::value_t::boolean);
                if (const json* blob = field(part, "inlineData", json::value_t::object)) {
                    field(*blob, "mimeType", json::value_t::string);
                    field(*blob, "data", json::value_t::string);
                }
            }
        }
    }
}

// Matches exact, case-sensitive names. Any other reason, STOP for example, does not end the
// search, and the parts are still examined.
bool blockingFinish(const std::string& reason) {
    static constexpr std::string_view reasons[] = {"SAFETY",
                                                   "IMAGE_SAFETY",
                                                   "IMAGE_PROHIBITED_CONTENT",
                                                   "PROHIBITED_CONTENT",
                                                   "RECITATION",
                                                   "IMAGE_RECITATION",
                                                   "BLOCKLIST"};
    for (const auto r : reasons)
        if (reason == r)
            return true;
    return false;
}

// Looks at the first candidate only and takes its first usable image part. Refusals are tested
// before the parts, so a blocked reply gets its own message instead of the one for a missing
// picture. checkShape has already vetted the types, so field here just tells present from absent.
QByteArray imageOf(const json& reply) {
    // The presence of a blockReason is enough, whatever it says. The first test must stay in
    // front: operator[] on a const object requires the key to exist.
    if (field(reply, "promptFeedback", json::value_t::object) &&
        field(reply["promptFeedback"], "blockReason", json::value_t::string))
        throw NoteError(blocked);
    const json* candidates = list(reply, "candidates");
    if (!candidates || candidates->empty())
        throw NoteError(noImage);
    const json& first = candidates->front();
    if (const json* reason = field(first, "finishReason", json::value_t::string))
        if (blockingFinish(reason->get<std::string>()))
            throw NoteError(blocked);
    const json* content = field(first, "content", json::value_t::object);
    const json* parts = content ? list(*content, "parts") : nullptr;
    if (!parts)
        throw NoteError(noImage);
    for (const json& part : *parts) {
        const json* thought = field(part, "thought", json::value_t::boolean);
        // Pictures made while the model was thinking are passed over; only a part of the answer
        // itself counts.
        if (thought && thought->get<bool>())
            continue;
        const json* blob = field(part, "inlineData", json::value_t::object);
        const json* type = blob ? field(*blob, "mimeType", json::value_t::string) : nullptr;
        // A null type covers a text part without a blob as well as a blob without a type. Both are
        // skipped, as is a blob of another kind.
        if (!type || !type->get<std::string>().starts_with("image/"))
            continue;
        // Once a part claims to be an image, it decides the result: missing data or invalid base64
        // ends in an error, and later parts are not tried.
        const json* data = field(*blob, "data", json::value_t::string);
        if (!data)
            throw NoteError(noImage);
        const auto bytes = decodeStrictBase64(QByteArray::fromStdString(data->get<std::string>()));
        if (!bytes)
            throw NoteError(noImage);
        return *bytes;
    }
    throw NoteError(noImage);
}

QString statusMessage(const QByteArray& body, int code) {
    switch (code) {
    case 400:
        // Status 400 stands for a rejected key as well as for a bad request, and only the marker
        // in the body tells them apart. Bodies of 128000 bytes or more are not searched and get
        // the general message.
        if (body.size() < keyCheckLimit && body.contains("API_KEY_INVALID"))
            return QStringLiteral("Google hat den API-Schlüssel abgelehnt. Prüfe den Schlüssel in "
                                  "Google AI Studio.");
        return QStringLiteral(
            "Google konnte den Auftrag nicht verarbeiten. Prüfe Motiv und Bildvorlage.");
    case 401:
        return QStringLiteral(
            "Google hat den API-Schlüssel abgelehnt. Prüfe ihn in Google AI Studio.");
    case 402:
    case 403:
        return QStringLiteral("Kein Zugriff auf Nano Banana. Prüfe Abrechnung und API-Freigabe "
                              "des Google-Projekts.");
    case 404:
        return QStringLiteral("Nano Banana ist in diesem Google-Projekt nicht verfügbar.");
    case 429:
        return QStringLiteral("Google-Limit erreicht. Prüfe das Kontingent in Google AI Studio.");
    default:
        break;
    }
    return QStringLiteral("Google meldet einen Fehler (HTTP ") + QString::number(code) +
           QStringLiteral("). Bitte später erneut versuchen.");
}
} // namespace

HttpRequest request(const QString& key, const QString& text,
                    const std::optional<QByteArray>& reference, const Preferences& prefs,
                    double ratio, const QList<QByteArray>& examples, bool mix) {
    if (mix || !examples.isEmpty()) {
        // Extra examples need Google with model three and a reference, and there may be two at
        // most, so three images in total. A mix without examples fails the first condition, while
        // a plain request with neither skips this block.
        const bool allowed =
            (!mix || !examples.isEmpty()) && prefs.selectedProvider == ImageProvider::google &&
            prefs.googleModel() == GoogleImageModel::three && reference && examples.size() <= 2;
        if (!allowed)
            throw NoteError(
                QStringLiteral("Wähle für Nano Banana 3 höchstens zwei weitere Vorlagen."));
    }
    requireAccepted(ImageProvider::google, key);

    // The order matters: the reference comes first, the examples follow, and the text closes the
    // list.
    ordered parts = ordered::array();
    if (reference)
        parts.push_back(imagePart(*reference));
    for (const QByteArray& example : examples)
        parts.push_back(imagePart(example));
    const std::string prompt = text.toStdString();
    parts.push_back({{"text", !examples.isEmpty() && !mix ? guidance + prompt : prompt}});
    const ordered body = {
        {"contents", ordered::array({{{"role", "user"}, {"parts", std::move(parts)}}})},
        {"generationConfig",
         {{"responseModalities", ordered::array({"IMAGE"})},
          {"imageConfig",
           {{"aspectRatio", GeminiImages::aspect(ratio).toStdString()},
            {"imageSize", imageSize(prefs.definition).toStdString()}}}}},
    };

    HttpRequest out;
    out.method = "POST";
    out.url = endpoint(prefs.googleModel());
    out.timeout = std::chrono::seconds(480);
    out.replyLimit = ReplyLimit{replyMost, tooLarge};
    out.headers = {{"x-goog-api-key", key.toLatin1()}, {"Content-Type", "application/json"}};
    out.body = QByteArray::fromStdString(body.dump());
    // Measured on the serialised body, since base64 and JSON escapes count towards the size. A
    // body of exactly the limit is refused too.
    if (out.body.size() >= requestLimit)
        throw NoteError(QStringLiteral("Die Vorlagen sind zusammen zu gross. Wähle eine kleinere "
                                       "Datei oder weniger Vorlagen."));
    return out;
}

QByteArray imageData(const QByteArray& body, int code) {
    // Comes before the JSON is parsed, because an error reply is explained by its code and need
    // not be valid JSON.
    if (code < 200 || code > 299)
        throw NoteError(statusMessage(body, code));
    if (body.size() > replyMost)
        throw tooLarge(code);
    const json parsed = JsonNesting::parse<json>(body);
    if (parsed.is_discarded())
        throw NoteError(unreadable);
    // Only Unreadable is translated here. The NoteErrors from imageOf pass through, so a refusal
    // or a missing picture keeps its own text.
    try {
        const json reply = camelKeys(parsed);
        checkShape(reply);
        return imageOf(reply);
    } catch (const Unreadable&) {
        throw NoteError(unreadable);
    }
}

QByteArray parse(const QByteArray& body, int code) {
    // Photo::generated is reached only with bytes decoded from a 2xx reply; every earlier failure
    // has already thrown.
    return Photo::generated(imageData(body, code));
}

} // namespace GeminiImages
