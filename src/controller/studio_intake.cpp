/*
 * Brings single pictures into the collection from the clipboard or a file, by way of a draft the
 * user sees before it is stored. Both ways set the busy text, decode in the background and meet in
 * beginPaste, which fills planned and artInput and opens the render screen. saveOriginal later
 * reads those two, writes the file and records the picture. A separate path fills an empty
 * collection with examples.
 */
#include "controller/background.h"
#include "controller/studio.h"
#include "model/catalog.h"
#include "model/errors.h"
#include "model/files.h"
#include "model/photo.h"
#include "model/picture_import.h"
#include "platform/clock.h"
#include "platform/pasteboard.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace {

// Raw clipboard data may be larger than a file: screenshots of large screens come uncompressed.
constexpr qint64 clipboardLimit = 134'217'728; // 128 MiB

// The same form as the ids of a folder import: upper case, without braces.
QString newID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// What opening a picture file yields: the guide for the draft, and what keeping it stores.
struct OpenedFile {
    QByteArray guide;
    QByteArray stored;
    // Taken from the file's own bytes, not from the stored ones, which may be remade. A folder
    // import hashes the same way, so each recognises the other's files.
    QString hash;
};

} // namespace

// Returns whether the key press was used up. That is also true when no image was found and the
// user has been told so; false leaves the key to others.
bool Studio::pasteImage(bool editing) {
    if (!busy.isEmpty())
        return false;
    const Route shown = route_;
    if (shown.kind != Route::Case::collections && shown.kind != Route::Case::home &&
        shown.kind != Route::Case::add)
        return false;

    const QMimeData* content = platform_.pasteboard->content();
    // Read before the task starts, so the background work never touches the pasteboard.
    std::optional<ClipboardImage::Source> source =
        content ? ClipboardImage::read(*content) : std::nullopt;
    if (!source) {
        // Leaves the key to the text field, which pastes text.
        if (editing)
            return false;
        report(NoteError(QStringLiteral("Kein Bild in der Zwischenablage. Kopiere ein Bild oder "
                                        "markiere mit ⌃⇧⌘4 einen Bildausschnitt.")));
        return true;
    }

    problem.clear();
    message.clear();
    setProgress(QStringLiteral("Bild wird eingefügt …"));
    // Runs on by itself; preparePaste releases the busy lock on every way out.
    preparePaste(std::move(*source), shown);
    return true;
}

QCoro::Task<void> Studio::preparePaste(ClipboardImage::Source source, Route shown) {
    QPointer<Studio> self(this);
    auto load = [source = std::move(source)] {
        const QByteArray bytes = source.kind == ClipboardImage::Source::Kind::file
                                     ? Photo::fileData(source.file)
                                     : source.data;
        // Its result isn't used, so it can stop the paste only by throwing, and it does so before
        // the guide is made.
        Photo::requireWhole(bytes);
        return Photo::reference(bytes, clipboardLimit);
    };
    std::optional<QByteArray> guide;
    try {
        auto loading = inBackground(std::move(load));
        guide = co_await std::move(loading);
    } catch (...) {
        // Whatever went wrong, the user is told the one thing that helps: a smaller picture.
    }
    if (!self)
        co_return;
    // A result for a screen the user has left is dropped, a failure too.
    if (route_ == shown) {
        if (guide)
            beginPaste(*guide, std::nullopt);
        else
            report(NoteError(QStringLiteral("Dieses Bild lässt sich nicht einfügen. Kopiere "
                                            "einen kleineren Ausschnitt mit ⌃⇧⌘4.")));
    }
    // Reached for a result, a failure and a dropped result alike. It comes last, so the lock still
    // holds while the draft is set up.
    setBusy(QString());
}

QCoro::Task<void> Studio::prepareFile(QUrl file) {
    if (!busy.isEmpty() || readOnly_ || !file.isLocalFile())
        co_return;
    QPointer<Studio> self(this);
    const Route shown = route_;
    problem.clear();
    message.clear();
    setProgress(QStringLiteral("Bild wird geöffnet …"));

    auto open = [file] {
        // One read serves all three results, so guide, stored bytes and hash belong together even
        // if the file changes meanwhile.
        const QByteArray bytes = Photo::fileData(file);
        OpenedFile opened;
        opened.stored = Photo::generated(bytes);
        opened.guide = Photo::reference(bytes, Photo::fileLimit);
        opened.hash = PictureImport::importHash(bytes);
        return opened;
    };
    std::optional<OpenedFile> opened;
    // Kept instead of reported in the handler, so that the controller is tested first and both
    // outcomes reach the same release of the lock.
    std::exception_ptr failure;
    try {
        auto opening = inBackground(std::move(open));
        opened = co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Shown wherever the user is now: the file was chosen on purpose.
        report(failure);
    } else if (route_ == shown) {
        beginPaste(opened->guide, QFileInfo(file.toLocalFile()).completeBaseName());
        // Has to follow beginPaste, which replaces artInput as a whole and would discard these two
        // values.
        artInput.localCopy = std::move(opened->stored);
        artInput.fileHash = std::move(opened->hash);
    }
    setBusy(QString());
}

// Starts a new draft. A file passes its base name as the title, the clipboard passes none and gets
// a numbered name.
void Studio::beginPaste(const QByteArray& bytes, const std::optional<QString>& title) {
    const auto taken = [this](const QString& name) {
        return std::any_of(state.pictures.cbegin(), state.pictures.cend(),
                           [&name](const Picture& picture) { return picture.title == name; });
    };
    // With three pictures the search starts at "Bild 4" and moves to "Bild 5" if that title is
    // taken. It ends because the titles are finite.
    qsizetype number = state.pictures.size() + 1;
    while (taken(QStringLiteral("Bild %1").arg(number)))
        ++number;
    // A file name can come out empty too, and then the number serves as well.
    QString name = title ? PictureImport::title(*title) : QString();
    if (name.isEmpty())
        name = QStringLiteral("Bild %1").arg(number);

    Direction plan;
    plan.id = newID();
    plan.group = QStringLiteral("Eigene");
    plan.name = name;
    // saveOriginal refuses to run without a plan and takes its name when the user typed none.
    planned = plan;
    makingVariation = false;

    ArtInput draft;
    draft.guide = PictureGuide::pasted(bytes);
    draft.mode = Rendition::close;
    draft.idea = state.nextScene(plan, std::nullopt, std::nullopt, QString());
    draft.fileTitle = title;
    // Replacing the whole draft also drops the stored copy and hash of a file opened earlier, so
    // they can't be saved with this picture.
    artInput = std::move(draft);

    // The suggestion decodes the picture off the GUI thread and lands on this draft only; the
    // screen opens meanwhile.
    suggestLocal(bytes, plan, std::nullopt);
    show(Route::Case::render);
    considerAutomaticProfile();
}

QCoro::Task<void> Studio::saveOriginal() {
    if (!busy.isEmpty() || readOnly_ || route_.kind != Route::Case::render || !planned ||
        !artInput.guide || !artInput.guide->data())
        co_return;

    QPointer<Studio> self(this);
    // A file brings its own copy to store; a paste has only the guide. What the save needs from
    // the draft is read before the await, so later edits don't reach it.
    const QByteArray bytes = artInput.localCopy.value_or(*artInput.guide->data());
    QString title = artInput.pasteName.trimmed();
    if (title.isEmpty())
        title = planned->name;
    // Cleaning can empty a typed title, hence the second test below.
    title = PictureImport::title(title);
    if (title.isEmpty())
        title = QStringLiteral("Bild");
    const QString group = canonicalGroup(artInput.group);
    const std::optional<Bildprofil> profile = artInput.savedProfile();

    // The trash is not searched: keeping a deleted picture again makes it a new one.
    QSet<QString> known;
    // Collected here, so that the task works on its own set and never reads the live state.
    for (const Picture& existing : std::as_const(state.pictures))
        if (existing.importHash)
            known.insert(*existing.importHash);

    struct Stored {
        QString hash;
        // None for content the collection already holds.
        std::optional<QString> file;
    };
    Stored stored;
    try {
        // Up to 32 MB hashed and written with a sync: the lock keeps the collection as it is
        // meanwhile.
        const BusyGuard lock(*this, QStringLiteral("Bild wird gespeichert …"));
        auto storing = inBackground(
            [bytes, hash = artInput.fileHash, known = std::move(known), place = files,
             unrecorded = unrecorded_] {
                // The hash of an opened file is reused; for a paste it is computed here, away from
                // the GUI thread.
                Stored out{hash ? *hash : PictureImport::importHash(bytes), std::nullopt};
                if (!known.contains(out.hash)) {
                    out.file = place.store(bytes);
                    // From here until forget() the file is on disk while no saved picture names
                    // it.
                    unrecorded->add(*out.file);
                }
                return out;
            },
            &importLane_);
        stored = co_await std::move(storing);
    } catch (...) {
        if (self)
            report(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;

    const CollectionState kept = state;
    // Known content leads to the picture already held. The title, group and profile of the draft
    // are not applied to it.
    if (!stored.file) {
        for (const Picture& existing : std::as_const(state.pictures)) {
            // A picture without a hash never matches.
            if (existing.importHash != stored.hash)
                continue;
            state.visit(existing);
            if (!save()) {
                state = kept;
                co_return;
            }
            show(Route::Case::home);
            notice(QStringLiteral("Das Bild ist bereits gespeichert."));
            co_return;
        }
        co_return;
    }

    Picture picture;
    picture.file = *stored.file;
    picture.id = newID();
    picture.title = title;
    picture.credit = QStringLiteral("Eigene Datei");
    picture.group = group;
    picture.type = Picture::Origin::original;
    picture.date = referenceSeconds(platform_.clock->now());
    picture.importHash = stored.hash;
    picture.profile = profile;

    state.pictures.prepend(picture);
    state.visit(picture);
    const bool saved = save();
    // Done whatever the save gave: the picture is now recorded, or its file is removed just below.
    unrecorded_->forget({picture});
    if (!saved) {
        // A failed save takes back both halves, the entry in memory and the file on disk.
        state = kept;
        QFile::remove(files.url(picture));
        co_return;
    }
    show(Route::Case::home);
    // With only "Ferien" chosen, a new picture in "Eigene" gives way to the first one in scope, if
    // there is one, and the notice says why it isn't showing.
    syncFilter();
    const std::optional<TextSet>& chosen = state.preferences.categories;
    // An empty set selects everything, so it needs no such notice.
    if (chosen && !chosen->empty() && !chosen->contains(picture.group))
        notice(QStringLiteral("Gespeichert in «") + picture.group +
               QStringLiteral("». Diese Sammlung ist abgewählt."));
    else
        notice(QStringLiteral("Bild lokal gespeichert."));
}

// The trash must be empty too: a user who has deleted all pictures is not given the examples.
void Studio::useExamples() {
    if (!busy.isEmpty() || readOnly_ || !state.pictures.isEmpty() ||
        (state.removed && !state.removed->isEmpty()))
        return;
    const CollectionState kept = state;
    state.pictures = Catalog::examples();
    state.restoreTrail();
    if (!save()) {
        state = kept;
        return;
    }
    // Without a picture this opens the choice of collections, not the grouping of one picture.
    chooseCategories(std::nullopt);
}
