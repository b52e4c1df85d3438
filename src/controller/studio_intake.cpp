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
#include <QUuid>

namespace {

// Raw clipboard data may be larger than a file: screenshots of large screens come uncompressed.
constexpr qint64 clipboardLimit = 134'217'728; // 128 MiB

QString newID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// What opening a picture file yields: the guide for the draft, and what keeping it stores.
struct OpenedFile {
    QByteArray guide;
    QByteArray stored;
    QString hash;
};

} // namespace

bool Studio::pasteImage(bool editing) {
    if (!busy.isEmpty())
        return false;
    const Route shown = route_;
    if (shown.kind != Route::Case::collections && shown.kind != Route::Case::home &&
        shown.kind != Route::Case::add)
        return false;

    const QMimeData* content = platform_.pasteboard->content();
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
        const QByteArray bytes = Photo::fileData(file);
        OpenedFile opened;
        opened.stored = Photo::generated(bytes);
        opened.guide = Photo::reference(bytes, Photo::fileLimit);
        opened.hash = PictureImport::importHash(bytes);
        return opened;
    };
    std::optional<OpenedFile> opened;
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
        artInput.localCopy = std::move(opened->stored);
        artInput.fileHash = std::move(opened->hash);
    }
    setBusy(QString());
}

void Studio::beginPaste(const QByteArray& bytes, const std::optional<QString>& title) {
    const auto taken = [this](const QString& name) {
        return std::any_of(state.pictures.cbegin(), state.pictures.cend(),
                           [&name](const Picture& picture) { return picture.title == name; });
    };
    qsizetype number = state.pictures.size() + 1;
    while (taken(QStringLiteral("Bild %1").arg(number)))
        ++number;
    QString name = title ? PictureImport::title(*title) : QString();
    if (name.isEmpty())
        name = QStringLiteral("Bild %1").arg(number);

    Direction plan;
    plan.id = newID();
    plan.group = QStringLiteral("Eigene");
    plan.name = name;
    planned = plan;
    makingVariation = false;

    ArtInput draft;
    draft.guide = PictureGuide::pasted(bytes);
    draft.mode = Rendition::close;
    draft.idea = state.nextScene(plan, std::nullopt, std::nullopt, QString());
    draft.fileTitle = title;
    artInput = std::move(draft);

    // The suggestion decodes the picture off the GUI thread and lands on this draft only; the
    // screen opens meanwhile.
    suggestLocal(bytes, plan, std::nullopt);
    show(Route::Case::render);
    considerAutomaticProfile();
}

void Studio::saveOriginal() {
    if (!busy.isEmpty() || readOnly_ || route_.kind != Route::Case::render || !planned ||
        !artInput.guide || !artInput.guide->data())
        return;

    const QByteArray bytes = artInput.localCopy.value_or(*artInput.guide->data());
    const QString hash = artInput.fileHash ? *artInput.fileHash : PictureImport::importHash(bytes);
    const CollectionState kept = state;

    // The trash is not searched: keeping a deleted picture again makes it a new one.
    for (const Picture& existing : std::as_const(state.pictures)) {
        if (existing.importHash != hash)
            continue;
        state.visit(existing);
        if (!save()) {
            state = kept;
            return;
        }
        show(Route::Case::home);
        notice(QStringLiteral("Das Bild ist bereits gespeichert."));
        return;
    }

    QString title = artInput.pasteName.trimmed();
    if (title.isEmpty())
        title = planned->name;
    title = PictureImport::title(title);
    if (title.isEmpty())
        title = QStringLiteral("Bild");

    Picture picture;
    try {
        picture.file = files.store(bytes);
    } catch (...) {
        report(std::current_exception());
        return;
    }
    picture.id = newID();
    picture.title = title;
    picture.credit = QStringLiteral("Eigene Datei");
    picture.group = canonicalGroup(artInput.group);
    picture.type = Picture::Origin::original;
    picture.date = referenceSeconds(platform_.clock->now());
    picture.importHash = hash;
    picture.profile = artInput.savedProfile();

    state.pictures.prepend(picture);
    state.visit(picture);
    if (!save()) {
        state = kept;
        QFile::remove(files.url(picture));
        return;
    }
    show(Route::Case::home);
    syncFilter();
    const std::optional<TextSet>& chosen = state.preferences.categories;
    if (chosen && !chosen->empty() && !chosen->contains(picture.group))
        notice(QStringLiteral("Gespeichert in «") + picture.group +
               QStringLiteral("». Diese Sammlung ist abgewählt."));
    else
        notice(QStringLiteral("Bild lokal gespeichert."));
}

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
    chooseCategories(std::nullopt);
}
