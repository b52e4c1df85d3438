/*
 * Builds the image-to-image request for the server on this computer and reads the picture out of
 * its JSON reply. The guide goes in as a Base64 JPEG, the form's mode picks both the subject text
 * and the repaint strength, and the screen ratio picks the pixel size. On the way back, status,
 * size and JSON shape are checked before anything is decoded. A reply refused by these checks ends
 * in the same NoteError that the request hands over together with its reply limit.
 */
#include "local_images.h"

#include "model/art_input.h"
#include "model/errors.h"
#include "model/files.h"
#include "model/json_nesting.h"
#include "model/photo.h"
#include "strict_base64.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

constexpr int serverEdge = 1152;
constexpr int serverQuality = 96;

// A higher denoising strength lets the result drift further from the guide, so close stays nearest
// to it and free goes furthest.
double strength(Rendition mode) {
    switch (mode) {
    case Rendition::close:
        return 0.31;
    case Rendition::scene:
        return 0.67;
    case Rendition::free:
        return 0.83;
    }
    return 0.31;
}

QString subject(const ArtInput& input) {
    switch (input.mode) {
    case Rendition::scene:
        return input.motif();
    case Rendition::free:
        return input.customSubject();
    case Rendition::close:
        return {};
    }
    return {};
}

// Pasted bytes win and are returned as they are; otherwise the stored file is read and passed
// through Photo::reference. Without pasted data the guide must name a picture, because picture()
// is dereferenced unchecked.
QByteArray guideBytes(const ArtInput& input, const Files& files) {
    if (!input.guide)
        throw NoteError(QStringLiteral("Die Bildvorlage fehlt."));
    if (const QByteArray* pasted = input.guide->data())
        return *pasted;
    const QByteArray stored =
        Photo::fileData(QUrl::fromLocalFile(files.url(*input.guide->picture())));
    return Photo::reference(stored, Photo::fileLimit);
}

// The ignored parameter has a default so that parse can call this without an argument, while
// request passes the function itself to ReplyLimit.
NoteError noPicture(int = 0) {
    return NoteError(QStringLiteral(
        "Draw Things hat kein Bild geliefert. Prüfe das lokale Modell und den HTTP-Server."));
}

} // namespace

namespace LocalImages {

const QUrl& gateway() {
    static const QUrl address(QStringLiteral("http://127.0.0.1:7860/sdapi/v1/img2img"));
    return address;
}

HttpRequest request(const ArtInput& input, const Files& files, double ratio) {
    const QByteArray jpeg = Photo::jpegCopy(guideBytes(input, files), serverEdge, serverQuality);

    QList<int> numbers;
    // A size text such as "1152x720" yields 1152 and 720. A piece that is no number is dropped,
    // and value() below then gives 0 for the missing position.
    for (const QString& piece : size(ratio).split(QLatin1Char('x'))) {
        bool number = false;
        const int value = piece.toInt(&number);
        if (number)
            numbers.append(value);
    }
    const QString prompt = subject(input) + QStringLiteral(", ") + input.notes() +
                           QStringLiteral(", cinematic landscape wallpaper, rich texture");

    json body = json::object();
    body["init_images"] = json::array({jpeg.toBase64().toStdString()});
    body["prompt"] = prompt.toStdString();
    body["negative_prompt"] = "text, watermark, letters, border, logo";
    body["width"] = numbers.value(0);
    body["height"] = numbers.value(1);
    body["batch_size"] = 1;
    body["n_iter"] = 1;
    body["seed"] = -1;
    body["steps"] = 22;
    body["denoising_strength"] = strength(input.mode);

    HttpRequest request;
    request.method = "POST";
    request.url = gateway();
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = 900s;
    request.replyLimit = ReplyLimit{replyLimit, noPicture};
    return request;
}

QByteArray parse(const QByteArray& body, int code) {
    // Status and size come first, so an error page or an oversized body never reaches the JSON
    // parser.
    if (code < 200 || code > 299 || body.size() > replyLimit)
        throw noPicture();
    const json reply = JsonNesting::parse<json>(body);
    if (!reply.is_object() || !reply.contains("images"))
        throw noPicture();
    const json& images = reply["images"];
    if (!images.is_array() || images.empty())
        throw noPicture();
    // One entry that is no string refuses the reply, although just the first picture is used.
    for (const json& image : images)
        if (!image.is_string())
            throw noPicture();

    // A data address carries its media type before the last comma.
    const QList<QByteArray> pieces =
        QByteArray::fromStdString(images.front().get<std::string>()).split(',');
    // The last non-empty piece wins: "data:image/png;base64,AAAA" gives "AAAA", and plain Base64,
    // which has no comma, stays whole.
    QByteArray data;
    for (const QByteArray& piece : pieces)
        if (!piece.isEmpty())
            data = piece;
    // Strict like the other readers: a reply with anything but padded Base64 is no picture.
    const auto decoded = decodeStrictBase64(data);
    if (data.isEmpty() || !decoded)
        throw noPicture();
    return Photo::generated(*decoded);
}

} // namespace LocalImages
