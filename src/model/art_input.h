#pragma once

#include "collection_state.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <variant>

// How close a creation stays to its guide picture. Never stored; the values are what the
// creation screen shows.
enum class Rendition { close, scene, free };

template <> struct StoredValues<Rendition> {
    static constexpr std::array table{
        std::pair{Rendition::close, "Nah am Bild"},
        std::pair{Rendition::scene, "Neue Szene"},
        std::pair{Rendition::free, "Frei"},
    };
};

// The guide of a creation: a saved picture of the collection, or pasted or opened image bytes.
struct PictureGuide {
    std::variant<Picture, QByteArray> content;

    static PictureGuide saved(Picture picture) { return PictureGuide{std::move(picture)}; }
    static PictureGuide pasted(QByteArray data) { return PictureGuide{std::move(data)}; }
    // The saved picture, or null for pasted bytes.
    const Picture* picture() const { return std::get_if<Picture>(&content); }
    // The pasted bytes, or null for a saved picture.
    const QByteArray* data() const { return std::get_if<QByteArray>(&content); }

    bool operator==(const PictureGuide&) const = default;
};

// The English texts the generation prompts are built from.
namespace PromptTexts {
const QString& close();
const QString& series();
const QString& finish();
const QString& companion();
const QString& recordShop();
const QString& sceneLabel();
const QString& depicted();
const QString& priority();
const QString& fresh();
const QString& mix();
const QString& wishLabel();
const QString& prioritiesLabel();
// The motif of a scene with neither an own subject nor an idea.
const QString& defaultMotif();
} // namespace PromptTexts

namespace Brief {
// Close text, series text, a line break, finish text.
const QString& closePrompt();
// The scene prompt: a companion scene showing `motif`; `custom` when the user wrote the motif.
QString reinterpret(const Direction& direction, const QString& motif, bool custom);
} // namespace Brief

inline constexpr qsizetype subjectLimit = 500;
inline constexpr qsizetype notesLimit = 360;

// The creation form. A default-constructed form is a fresh one with a new token.
struct ArtInput {
    QUuid token = QUuid::createUuid();
    std::optional<Bildprofil> profile;
    QString group;
    bool manualGroup = false;
    bool rememberNotes = false;
    std::optional<PictureGuide> guide;
    QList<Picture> examples;
    std::optional<QList<QString>> mixPool;
    Rendition mode = Rendition::close;
    std::optional<SceneIdea> idea;
    QString subject;
    bool editingSubject = false;
    QString freeSubject;
    QString pasteName;
    std::optional<QString> fileTitle;
    std::optional<QByteArray> localCopy;
    std::optional<QString> fileHash;
    QString suggestion;
    QString emphasis;

    // The saved guide picture, if any, then the extra references.
    QList<Picture> mixPictures() const;
    bool isPaste() const;
    // The own motif of the mode, trimmed, at most 500 characters.
    QString customSubject() const;
    // The idea a picture made from this form shows, when it shows one.
    std::optional<QString> sceneID() const;
    QString motif() const;
    // The notes on what to keep, trimmed, at most 360 characters.
    QString notes() const;
    std::optional<Bildprofil> savedProfile() const;
    // The English generation prompt; `index` has no effect.
    QString prompt(const Direction& direction, int index = 0) const;

    bool operator==(const ArtInput&) const = default;
};
