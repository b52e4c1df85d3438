/*
 * Builds the OpenAI image request and turns its reply into picture bytes. request first settles
 * the provider: Google is handed to GeminiImages and local creation is refused, so the code after
 * the switch deals with OpenAI alone. One list of fields then feeds either a multipart edit, when
 * a reference is given, or a JSON generation. On the way back parse calls imageData, which checks
 * status, size and JSON shape before decoding, and gives the bytes to Photo::generated.
 */
#include "image_api.h"

#include "gemini_images.h"
#include "model/errors.h"
#include "model/photo.h"
#include "strict_base64.h"

#include <QUuid>

#include <nlohmann/json.hpp>

namespace ImageAPI {
namespace {
using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// A reply of 48 MiB or more is refused.
constexpr qsizetype replyMost = 48 * 1024 * 1024 - 1;

const QString unreadable = QStringLiteral("OpenAI hat kein lesbares Bild geliefert.");

// The status is ignored; the parameter is there to fit ReplyLimit, which lets the sender fail with
// the same text as imageData.
NoteError tooLarge(int) {
    return NoteError(unreadable);
}

QUrl openAIUrl(const QString& path) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(ServiceHosts::openAI));
    url.setPath(path);
    return url;
}

QByteArray line(const QByteArray& text) {
    return text + "\r\n";
}

// Each field is a delimiter line, a header, an empty line and the value; the picture follows last,
// and the closing delimiter ends in two more dashes. Name and type of the picture are fixed, so
// the reference has to be a JPEG already.
QByteArray multipart(const QList<std::pair<QByteArray, QByteArray>>& fields,
                     const QByteArray& reference, const QByteArray& boundary) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        body += line("--" + boundary);
        body += line("Content-Disposition: form-data; name=\"" + name + '"');
        body += line({});
        body += line(value);
    }
    body += line("--" + boundary);
    body += line(R"(Content-Disposition: form-data; name="image"; filename="reference.jpg")");
    body += line("Content-Type: image/jpeg");
    body += line({});
    // The line break after the bytes belongs to the next delimiter, not to the picture.
    body += line(reference);
    body += line("--" + boundary + "--");
    return body;
}

QString statusMessage(int code) {
    switch (code) {
    case 400:
    case 422:
        return QStringLiteral("OpenAI hat die Anfrage abgelehnt. Versuche ein anderes Motiv oder "
                              "eine kleinere Auflösung.");
    case 401:
        return QStringLiteral(
            "Der API-Schlüssel wurde abgelehnt. Bitte prüfe ihn in den Einstellungen.");
    case 402:
    case 429:
        return QStringLiteral("API-Limit erreicht. Prüfe dein Guthaben und die Limits bei OpenAI.");
    case 403:
    case 404:
        return QStringLiteral("Kein Zugriff auf dieses Modell. Prüfe dein API-Projekt oder "
                              "wechsle das Modell.");
    default:
        break;
    }
    return QStringLiteral("OpenAI meldet einen Fehler (HTTP ") + QString::number(code) +
           QStringLiteral("). Bitte später erneut versuchen.");
}
} // namespace

HttpRequest request(const QString& key, const QString& text,
                    const std::optional<QByteArray>& reference, const Preferences& prefs,
                    double ratio, const QString& boundary) {
    switch (prefs.selectedProvider.value_or(ImageProvider::openAI)) {
    case ImageProvider::local:
        throw NoteError(QStringLiteral("Für die lokale Erstellung wird Draw Things verwendet."));
    case ImageProvider::google:
        return GeminiImages::request(key, text, reference, prefs, ratio, {}, false);
    case ImageProvider::openAI:
        break;
    }
    requireAccepted(ImageProvider::openAI, key);

    HttpRequest out;
    out.method = "POST";
    out.url = openAIUrl(reference ? QStringLiteral("/v1/images/edits")
                                  : QStringLiteral("/v1/images/generations"));
    // A limit on silence; totalLimit raises the whole exchange to 600 s, since 480 s is below its
    // default minimum.
    out.timeout = std::chrono::seconds(480);
    out.replyLimit = ReplyLimit{replyMost, tooLarge};
    out.headers = {{"Authorization", "Bearer " + key.toLatin1()}};

    const bool high = prefs.highQuality;
    QByteArray quality = "medium";
    if (high)
        quality = prefs.model == QLatin1String("gpt-image-2") ? "high" : "max";
    // Both body formats are made from this list in this order, so equal input gives equal fields.
    // Compression is added later, for JPEG only.
    QList<std::pair<QByteArray, QByteArray>> fields = {
        {"model", prefs.model.toUtf8()},
        {"prompt", text.toUtf8()},
        {"size", size(prefs.definition, ratio).toUtf8()},
        {"quality", quality},
        {"output_format", high ? "png" : "jpeg"},
    };

    if (reference) {
        if (!high)
            fields.emplace_back("output_compression", "98");
        // A fresh boundary is 7 + 36 = 43 characters, within the 70 that multipart allows; a
        // passed one makes the body repeatable.
        const QByteArray separator =
            boundary.isEmpty()
                ? "Halvea-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper()
                : boundary.toUtf8();
        out.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + separator);
        out.body = multipart(fields, *reference, separator);
        return out;
    }
    ordered form = ordered::object();
    for (const auto& [name, value] : fields)
        form[name.toStdString()] = value.toStdString();
    // A number here, where the form above needs text.
    if (!high)
        form["output_compression"] = 98;
    out.headers.emplace_back("Content-Type", "application/json");
    out.body = QByteArray::fromStdString(form.dump());
    return out;
}

QByteArray imageData(const QByteArray& body, int code) {
    if (code < 200 || code > 299)
        throw NoteError(statusMessage(code));
    if (body.size() > replyMost)
        throw tooLarge(code);
    // With exceptions off, a malformed reply becomes a discarded value, which is no object and
    // fails the next test.
    const json reply = json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!reply.is_object())
        throw NoteError(unreadable);
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_array() || data->empty())
        throw NoteError(unreadable);
    // Every item must carry text, although only the first is decoded; front() has an element
    // because an empty list was refused above.
    for (const json& item : *data) {
        const auto encoded = item.is_object() ? item.find("b64_json") : item.end();
        if (!item.is_object() || encoded == item.end() || !encoded->is_string())
            throw NoteError(unreadable);
    }
    const auto bytes =
        decodeStrictBase64(QByteArray::fromStdString(data->front()["b64_json"].get<std::string>()));
    if (!bytes)
        throw NoteError(unreadable);
    return *bytes;
}

QByteArray parse(const QByteArray& body, int code) {
    return Photo::generated(imageData(body, code));
}

} // namespace ImageAPI
