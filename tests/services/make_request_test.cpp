/*
 * Feeds ImageAPI::makeRequest with combinations of guide, example pictures, mix pool, provider and
 * key, and checks either the failure text or the shape of the request that comes back. Nothing is
 * sent: the request is only inspected, so the tests need picture files in a temporary profile but
 * no server. The fixture writes those files before each test, and one helper turns each call into
 * a single string, so that a row of a table needs just one expected value. Because several rows
 * break more than one rule, they also pin the order in which the rules are checked.
 */
#include "model/art_input.h"
#include "model/errors.h"
#include "model/files.h"
#include "model/photo.h"
#include "services/gemini_images.h"
#include "services/image_api.h"
#include "support/note_failure.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {
// Each key is accepted for its own provider and refused for the other, so swapping the two is
// enough to provoke a key failure.
const QString openAIKey = QStringLiteral("sk-test-0123456789abcdef");
const QString googleKey = QStringLiteral("AIzaTestKey0123456789");

// These texts are compared whole with the message of the thrown error, so a change of wording in
// the checked code has to be made here too.
const QString missingGuide = QStringLiteral("Die Bildvorlage fehlt.");
const QString badMix = QStringLiteral("Prüfe die Bilder im Mix.");
const QString badExtras =
    QStringLiteral("Bitte prüfe die zusätzlichen Vorlagen für Nano Banana 3.");
const QString localText = QStringLiteral("Für die lokale Erstellung wird Draw Things verwendet.");

// ARGB32 keeps the alpha channel, which the fully transparent "glass" picture depends on. With an
// opaque format there would be no transparency left to test.
QByteArray png(QColor colour, QSize size = {40, 30}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// An empty `service` stands for a profile in which no provider was selected. `highQuality` is set
// explicitly so that the cases don't depend on its default.
Preferences provider(std::optional<ImageProvider> service,
                     GoogleImageModel model = GoogleImageModel::three) {
    Preferences prefs;
    prefs.selectedProvider = service;
    prefs.googleChoice = model;
    prefs.highQuality = false;
    return prefs;
}

// A profile with a few picture files in a temporary folder.
class MakeRequest : public ::testing::Test {
protected:
    // A failed ASSERT in here keeps the test body from running, so no test works on a half-filled
    // profile.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        files.prepare();
        // "text" gets the name of a PNG but holds no image, so it can be read and then fails to
        // decode. "glass" is transparent black and larger than the others, to show both the
        // scaling and the background of side pictures.
        const std::pair<const char*, QByteArray> stored[] = {
            {"a", png(Qt::red)},
            {"b", png(Qt::green)},
            {"c", png(Qt::blue)},
            {"d", png(Qt::yellow)},
            {"e", png(Qt::cyan)},
            {"glass", png(QColor(0, 0, 0, 0), {2000, 1000})},
            {"text", QByteArray("no picture at all")},
        };
        // Each QFile goes out of scope at the end of its turn, which closes it and flushes the
        // bytes before a test reads them.
        for (const auto& [id, bytes] : stored) {
            QFile file(files.picturesFolder() + QLatin1Char('/') + QLatin1String(id) +
                       QStringLiteral(".png"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    }

    // The file name follows the id unless `file` is given. Thus picture("f", "a") is a second id
    // over a.png, and picture("", "b") has a readable file but no id.
    static Picture picture(const char* id, const char* file = nullptr) {
        Picture p;
        p.id = QLatin1String(id);
        p.file = QLatin1String(file ? file : id) + QStringLiteral(".png");
        return p;
    }

    // What a call produced: the failure text, or a short description of the request.
    QString outcome(const Direction& direction, const ArtInput& input, const Preferences& prefs,
                    const QString& key = {}) {
        // An empty `key` means "the fitting one": Google's for the Google provider, OpenAI's for
        // the rest, including local and no selection. An empty key itself can therefore not be
        // tested through this helper.
        const QString usedKey = !key.isEmpty()                                    ? key
                                : prefs.selectedProvider == ImageProvider::google ? googleKey
                                                                                  : openAIKey;
        try {
            return describe(ImageAPI::makeRequest(direction, input, 0, prefs, 1.6, files, usedKey),
                            input, direction);
        } catch (const NoteError& error) {
            return error.message;
        } catch (const SystemError& error) {
            // The prefix keeps a system failure from being mistaken for a NoteError with the same
            // text.
            return QStringLiteral("system: ") + error.description;
        }
    }

    // Reduces a request to the provider, the endpoint or model, the number of images and the kind
    // of text. The prompt is computed again with the same index 0 that outcome() passes to
    // makeRequest; with different indexes the texts might not match.
    static QString describe(const HttpRequest& request, const ArtInput& input,
                            const Direction& direction) {
        // Only the path is reported for OpenAI, since that body is not the JSON document which the
        // lines below take apart.
        if (request.url.host() == QLatin1String("api.openai.com"))
            return QStringLiteral("openai ") + request.url.path();
        // The text is expected as the last part and every part before it counts as an image: a
        // guide with two extras gives four parts, hence "3 images".
        const auto body = nlohmann::json::parse(request.body.toStdString());
        const auto& parts = body["contents"][0]["parts"];
        const QString text = QString::fromStdString(parts.back()["text"].get<std::string>());
        const QString prompt = input.prompt(direction, 0);
        const QString kind = text == prompt ? QStringLiteral("prompt")
                             : text == QString::fromUtf8(GeminiImages::guidance) + prompt
                                 ? QStringLiteral("guided")
                                 : QStringLiteral("other text");
        return QStringLiteral("gemini ") + request.url.path().section(QLatin1Char('/'), -1) +
               QLatin1Char(' ') + QString::number(parts.size() - 1) + QStringLiteral(" images ") +
               kind;
    }

    // Whether `pool` is set decides how the examples are judged. Without it they are extra
    // references; with it, even as an empty list, the input is a mix. The same guide and example
    // pass as "2 images guided" without a pool and fail as a bad mix with an empty one.
    static ArtInput draft(std::optional<PictureGuide> guide, QList<Picture> examples = {},
                          std::optional<QList<QString>> pool = std::nullopt) {
        ArtInput input;
        input.guide = std::move(guide);
        input.examples = std::move(examples);
        input.mixPool = std::move(pool);
        return input;
    }

    // Must stay declared before `files`, whose initialiser uses its path: members are initialised
    // in the order of declaration.
    QTemporaryDir dir;
    Files files{dir.path() + QStringLiteral("/profile"), dir.path() + QStringLiteral("/assets"),
                false, false};
};

// Some rows break two rules to fix which one is reported. "required guide missing in a mix" is
// also a mix without a guide, yet the required guide wins. "mix with local" and "extras with
// local" report the pictures, not the local provider.
TEST_F(MakeRequest, DraftsAndProvidersInTheOrderOfChecks) {
    const auto saved = [](const Picture& p) { return PictureGuide::saved(p); };
    // The escape \xD8 ends at the "p" because that is no hex digit. A following text that began
    // with a digit or a letter from a to f would be read as part of the escape.
    const PictureGuide pasted = PictureGuide::pasted(QByteArray("\xFF\xD8pasted-jpeg"));
    const Picture a = picture("a"), b = picture("b"), c3 = picture("c"), d = picture("d");
    // Its id is in the pool, so the dislike is the only reason for the mix to be refused. The same
    // picture is accepted as an extra reference.
    Picture disliked = picture("e");
    disliked.disliked = true;
    // A different id, also in the pool, over the guide's file: only a comparison of files can
    // refuse this mix.
    const Picture sameFile = picture("f", "a");
    const QList<QString> pool = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                 QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};
    Direction free;
    Direction bound;
    // This direction accepts only picture "a" as its guide; neither another saved picture nor a
    // pasted one will do. The direction above leaves the guide open.
    bound.reference = QStringLiteral("a");

    using P = ImageProvider;
    using M = GoogleImageModel;
    const Preferences openAI = provider(P::openAI), none = provider(std::nullopt),
                      three = provider(P::google), pro = provider(P::google, M::pro),
                      two = provider(P::google, M::two), local = provider(P::local);
    const QString edits = QStringLiteral("openai /v1/images/edits");
    // Ends with a space because the rows append the image count and the kind of text.
    const QString three3 = QStringLiteral("gemini gemini-nano-banana-3:generateContent ");
    const auto gemini = [](const char* text) { return QString::fromUtf8(text); };
    const struct {
        const char* what;
        Direction direction;
        ArtInput input;
        Preferences prefs;
        QString expected;
    } cases[] = {
        {"required guide pasted", bound, draft(pasted), three, missingGuide},
        {"required guide pasted, OpenAI", bound, draft(pasted), openAI, missingGuide},
        {"required guide another picture", bound, draft(saved(b)), openAI, missingGuide},
        {"required guide missing in a mix", bound, draft(std::nullopt, {b}, pool), three,
         missingGuide},
        {"required guide present", bound, draft(saved(a)), openAI, edits},
        {"mix with OpenAI", free, draft(saved(a), {b}, pool), openAI, badMix},
        {"mix with no provider", free, draft(saved(a), {b}, pool), none, badMix},
        {"mix with pro", free, draft(saved(a), {b}, pool), pro, badMix},
        {"mix with local", free, draft(saved(a), {b}, pool), local, badMix},
        {"mix with pasted guide", free, draft(pasted, {b, c3}, pool), three, badMix},
        {"mix without guide", free, draft(std::nullopt, {b, c3}, pool), three, badMix},
        {"mix of one", free, draft(saved(a), {}, pool), three, badMix},
        {"mix of four", free, draft(saved(a), {b, c3, d}, pool), three, badMix},
        {"mix repeating an id", free, draft(saved(a), {b, b}, pool), three, badMix},
        {"mix sharing a file", free, draft(saved(a), {sameFile}, pool), three, badMix},
        {"mix outside its pool", free, draft(saved(a), {b}, QList<QString>{QStringLiteral("a")}),
         three, badMix},
        {"mix with empty pool", free, draft(saved(a), {b}, QList<QString>{}), three, badMix},
        {"mix with a disliked picture", free, draft(saved(a), {disliked}, pool), three, badMix},
        {"mix of two", free, draft(saved(a), {b}, pool), three,
         three3 + QStringLiteral("2 images prompt")},
        {"mix of three", bound, draft(saved(a), {b, c3}, pool), three,
         three3 + QStringLiteral("3 images prompt")},
        {"no guide", free, draft(std::nullopt), openAI, missingGuide},
        {"no guide, extras", free, draft(std::nullopt, {b}), three, missingGuide},
        {"guide only, OpenAI", free, draft(saved(a)), openAI, edits},
        {"guide only, none selected", free, draft(saved(a)), none, edits},
        {"pasted guide only, OpenAI", free, draft(pasted), openAI, edits},
        {"guide only, three", free, draft(saved(a)), three,
         three3 + QStringLiteral("1 images prompt")},
        {"guide only, pro", free, draft(saved(a)), pro,
         gemini("gemini gemini-3-pro-image:generateContent 1 images prompt")},
        {"guide only, two", free, draft(pasted), two,
         gemini("gemini gemini-3.1-flash-image:generateContent 1 images prompt")},
        {"guide only, local", free, draft(saved(a)), local, localText},
        {"extras with OpenAI", free, draft(saved(a), {b}), openAI, badExtras},
        {"extras with none selected", free, draft(saved(a), {b}), none, badExtras},
        {"extras with pro", free, draft(saved(a), {b}), pro, badExtras},
        {"extras with local", free, draft(saved(a), {b}), local, badExtras},
        {"three extras", free, draft(saved(a), {b, c3, d}), three, badExtras},
        {"extras repeating an id", free, draft(saved(a), {b, b}), three, badExtras},
        {"extra that is the guide", free, draft(saved(a), {a}), three, badExtras},
        {"pasted guide and an extra without id", free, draft(pasted, {picture("", "b")}), three,
         badExtras},
        {"two extras", free, draft(saved(a), {b, c3}), three,
         three3 + QStringLiteral("3 images guided")},
        {"pasted guide with one extra", free, draft(pasted, {b}), three,
         three3 + QStringLiteral("2 images guided")},
        {"disliked extra", free, draft(saved(a), {disliked}), three,
         three3 + QStringLiteral("2 images guided")},
    };
    // EXPECT lets the remaining rows run after a failure, and `what` names the row that failed.
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.direction, c.input, c.prefs), c.expected) << c.what;
}

TEST_F(MakeRequest, PictureFailuresPassThroughInOrder) {
    const Picture gone = picture("gone");
    const Picture text = picture("text");
    // Takes the text from the reader itself instead of spelling it out, with the same "system: "
    // prefix as outcome(), so that the two can be compared whichever error type is thrown.
    const QString unreadable = [&]() -> QString {
        try {
            Photo::fileData(QUrl::fromLocalFile(files.url(gone)));
        } catch (const NoteError& error) {
            return error.message;
        } catch (const SystemError& error) {
            return QStringLiteral("system: ") + error.description;
        }
        // Reached only if reading the missing file did not fail; the assertion below then stops
        // the test.
        return QString();
    }();
    // Uses the same bytes that SetUp stores as text.png, so the failure should be the one
    // makeRequest passes on.
    const QString undecodable =
        failureOf([] { Photo::decode(QByteArray("no picture at all"), 1280, 33554432); });
    ASSERT_FALSE(unreadable.isEmpty());
    ASSERT_FALSE(undecodable.isEmpty());
    const Preferences three = provider(ImageProvider::google);
    const Preferences openAI = provider(ImageProvider::openAI);
    // Holds the guide and both faulty pictures, so that the mix rules are met and the failure
    // comes from reading or decoding the file.
    const QList<QString> pool = {QStringLiteral("a"), QStringLiteral("gone"),
                                 QStringLiteral("text")};
    const struct {
        const char* what;
        ArtInput input;
        Preferences prefs;
        QString expected;
    } cases[] = {
        // The guide is read before the extra references are checked.
        {"unreadable guide before bad extras", draft(PictureGuide::saved(gone), {picture("b")}),
         openAI, unreadable},
        {"unreadable guide", draft(PictureGuide::saved(gone)), openAI, unreadable},
        {"unreadable extra", draft(PictureGuide::saved(picture("a")), {gone}), three, unreadable},
        {"undecodable extra", draft(PictureGuide::saved(picture("a")), {text}), three, undecodable},
        {"unreadable mix picture", draft(PictureGuide::saved(picture("a")), {gone}, pool), three,
         unreadable},
        {"undecodable mix picture", draft(PictureGuide::saved(picture("a")), {text}, pool), three,
         undecodable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(Direction{}, c.input, c.prefs), c.expected) << c.what;
}

TEST_F(MakeRequest, KeysAreCheckedLast) {
    const ArtInput guided = draft(PictureGuide::saved(picture("a")));
    EXPECT_EQ(outcome(Direction{}, guided, provider(ImageProvider::openAI), googleKey),
              QStringLiteral("Prüfe den gespeicherten OpenAI-Schlüssel."));
    EXPECT_EQ(outcome(Direction{}, guided, provider(ImageProvider::google), openAIKey),
              QStringLiteral("Prüfe den gespeicherten Google-Schlüssel."));
    // Both the extra reference and the key are wrong for OpenAI here. The expected text is the one
    // about the references, which shows that the key is looked at later.
    EXPECT_EQ(outcome(Direction{}, draft(PictureGuide::saved(picture("a")), {picture("b")}),
                      provider(ImageProvider::openAI), googleKey),
              badExtras);
}

TEST_F(MakeRequest, SendsThePastedGuideUnchangedAndSidePicturesAsSmallJpegOnWhite) {
    const QByteArray pastedBytes("\xFF\xD8pasted-jpeg");
    const HttpRequest edit =
        ImageAPI::makeRequest(Direction{}, draft(PictureGuide::pasted(pastedBytes)), 0,
                              provider(ImageProvider::openAI), 1.6, files, openAIKey);
    // The blank line before and the line break after the bytes belong to the search, so the part
    // must hold exactly the pasted data, with nothing added at either end.
    EXPECT_TRUE(edit.body.contains(QByteArray("\r\n\r\n" + pastedBytes + "\r\n")));

    const HttpRequest mixed = ImageAPI::makeRequest(
        Direction{}, draft(PictureGuide::pasted(pastedBytes), {picture("glass")}), 0,
        provider(ImageProvider::google), 1.6, files, googleKey);
    const auto body = nlohmann::json::parse(mixed.body.toStdString());
    const auto& parts = body["contents"][0]["parts"];
    // Guide, side picture and text. This has to be an ASSERT, since indexing a constant JSON array
    // past its end is undefined.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(QByteArray::fromBase64(
                  QByteArray::fromStdString(parts[0]["inlineData"]["data"].get<std::string>())),
              pastedBytes);
    const QByteArray side = QByteArray::fromBase64(
        QByteArray::fromStdString(parts[1]["inlineData"]["data"].get<std::string>()));
    EXPECT_TRUE(Photo::hasJpegSignature(side));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(side, "JPEG"));
    // The longer side is brought down to 1280 with the proportions kept: 2000 x 1000 times 0.64
    // gives 1280 x 640. The pixel read below is the centre of that picture, and its limit of 250
    // instead of an exact 255 leaves room for JPEG's losses.
    EXPECT_EQ(decoded.size(), QSize(1280, 640));
    // The transparent picture arrives white.
    EXPECT_GT(qGray(decoded.pixel(640, 320)), 250);
}
} // namespace
