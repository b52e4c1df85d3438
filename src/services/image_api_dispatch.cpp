/*
 * Decides which pictures travel with a planned creation and hands them to the request builder that
 * can take them. makeRequest first matches the guide against the direction, then takes one of
 * three ways: a mix, a guide alone, or a guide with extra references. The checks in mixAllowed and
 * extrasAllowed run before the pictures they cover are read.
 */
#include "image_api.h"

#include "gemini_images.h"
#include "model/errors.h"
#include "model/photo.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QSet>

namespace ImageAPI {
namespace {
constexpr qint64 pictureLimit = 32 * 1024 * 1024;
constexpr int sideEdge = 1280;

NoteError missingGuide() {
    return NoteError(QStringLiteral("Die Bildvorlage fehlt."));
}

QByteArray readPicture(const Files& files, const Picture& picture) {
    return Photo::fileData(QUrl::fromLocalFile(files.url(picture)));
}

// Pictures that travel beside the guide: at most 1280 pixels, JPEG of quality 90 on white.
QByteArray sideJpeg(const QByteArray& bytes) {
    return Photo::jpegOnWhite(Photo::decode(bytes, sideEdge, pictureLimit), 90);
}

// Stops at the first repeated key; an empty list counts as distinct.
template <typename Key> bool distinct(const QList<Picture>& pictures, Key key) {
    QSet<QString> seen;
    for (const Picture& picture : pictures) {
        const QString value = key(picture);
        if (seen.contains(value))
            return false;
        seen.insert(value);
    }
    return true;
}

// Needs input.mixPool to be set, as it is dereferenced below. Two or three pictures fit because
// one becomes the reference and the remaining one or two the examples, of which the request takes
// at most two.
bool mixAllowed(const ArtInput& input, const Preferences& prefs) {
    if (!prefs.usesBanana3() || !input.guide || !input.guide->picture())
        return false;
    const QList<Picture> pictures = input.mixPictures();
    if (pictures.size() < 2 || pictures.size() > 3)
        return false;
    // Id and file are compared separately, so two entries with different ids cannot bring the same
    // file twice.
    if (!distinct(pictures, [](const Picture& p) { return p.id; }) ||
        !distinct(pictures, [](const Picture& p) { return p.file; }))
        return false;
    const QList<QString>& pool = *input.mixPool;
    for (const Picture& picture : pictures)
        if (!pool.contains(picture.id) || picture.disliked == true)
            return false;
    return true;
}

// Relies on the caller having checked input.guide. The guide's own picture may not return as an
// example.
bool extrasAllowed(const ArtInput& input, const Preferences& prefs) {
    if (!prefs.usesBanana3() || input.examples.size() > 2)
        return false;
    if (!distinct(input.examples, [](const Picture& p) { return p.id; }))
        return false;
    const QString guideID = input.guide->picture() ? input.guide->picture()->id : QString();
    for (const Picture& example : input.examples)
        if (example.id == guideID)
            return false;
    return true;
}
} // namespace

HttpRequest makeRequest(const Direction& direction, const ArtInput& input, int index,
                        const Preferences& prefs, double ratio, const Files& files,
                        const QString& key) {
    // A direction planned for one picture must not be made with another, so the ids have to agree.
    if (direction.reference) {
        const Picture* guide = input.guide ? input.guide->picture() : nullptr;
        if (!guide || guide->id != *direction.reference)
            throw missingGuide();
    }

    if (input.mixPool) {
        if (!mixAllowed(input, prefs))
            throw NoteError(QStringLiteral("Prüfe die Bilder im Mix."));
        QList<QByteArray> jpegs;
        for (const Picture& picture : input.mixPictures())
            jpegs.append(sideJpeg(readPicture(files, picture)));
        // takeFirst also removes the picture: of three, one is the reference and two stay in jpegs
        // as examples.
        const QByteArray first = jpegs.takeFirst();
        return GeminiImages::request(key, input.prompt(direction, index), first, prefs, ratio,
                                     jpegs, true);
    }

    if (!input.guide)
        throw missingGuide();
    // Read before the checks of the extra references, so a broken guide file is reported first.
    const QByteArray guide =
        input.guide->data()
            ? *input.guide->data()
            : Photo::reference(readPicture(files, *input.guide->picture()), pictureLimit);

    // Without extras the provider is still chosen in request(); with them the Gemini client is
    // called directly, as extrasAllowed insists on Banana 3.
    if (input.examples.isEmpty())
        return request(key, input.prompt(direction, index), guide, prefs, ratio);

    if (!extrasAllowed(input, prefs))
        throw NoteError(QStringLiteral("Bitte prüfe die zusätzlichen Vorlagen für Nano Banana 3."));
    QList<QByteArray> jpegs;
    for (const Picture& example : input.examples)
        jpegs.append(sideJpeg(readPicture(files, example)));
    return GeminiImages::request(key, input.prompt(direction, index), guide, prefs, ratio, jpegs,
                                 false);
}

} // namespace ImageAPI
