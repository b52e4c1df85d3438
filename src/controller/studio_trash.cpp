/*
 * Deletes pictures in two stages. removePicture() only moves the entry from the pictures to the
 * removed list and leaves the file on disk, so restorePicture() can put it back; moveToMacTrash()
 * then gives up the entry and the file. Each stage copies the state, edits it, saves, and returns
 * to the copy if saving fails. Before a file may leave, its place, its name, other entries using
 * it and the wallpaper on every screen are checked.
 */
#include "controller/studio.h"
#include "model/errors.h"
#include "model/files.h"
#include "platform/desktop.h"
#include "platform/trash.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace {

// The pointer leads into state.removed and is dead once dropEntries() has replaced that list.
const RemovedPicture* entryOf(const CollectionState& state, const QString& id) {
    if (!state.removed)
        return nullptr;
    for (const RemovedPicture& entry : *state.removed)
        if (entry.picture.id == id)
            return &entry;
    return nullptr;
}

void dropEntries(CollectionState& state, const QString& id) {
    QList<RemovedPicture> rest = state.removed.value_or(QList<RemovedPicture>());
    rest.removeIf([&id](const RemovedPicture& entry) { return entry.picture.id == id; });
    // Stored even when empty.
    state.removed = rest;
}

// Only a file that Halvea named itself, in its own pictures folder and used by no other entry,
// may leave; anything else could take a file away that something still shows.
bool mayDiscard(const CollectionState& state, const Files& files, const Picture& picture) {
    // Both paths are cleaned so that dots or doubled slashes do not upset the comparison. The
    // folder has to be the direct parent; a subfolder is refused.
    const QString path = QDir::cleanPath(files.url(picture));
    if (QFileInfo(path).path() != QDir::cleanPath(files.picturesFolder()))
        return false;
    // Only the plain 8-4-4-4-12 form, as Halvea writes it.
    const QString base = QFileInfo(path).completeBaseName();
    // The length matters because fromString() also reads the braced form, which has 38 characters.
    if (base.size() != 36 || QUuid::fromString(base).isNull())
        return false;
    const auto sameFile = [&picture](const Picture& other) { return other.file == picture.file; };
    if (std::any_of(state.pictures.cbegin(), state.pictures.cend(), sameFile))
        return false;
    // state.removed must hold a list here, which a prior hit from entryOf() ensures. The picture's
    // own entry is in that list, so it is left out by id.
    return std::none_of(state.removed->cbegin(), state.removed->cend(),
                        [&](const RemovedPicture& entry) {
                            return entry.picture.id != picture.id && sameFile(entry.picture);
                        });
}

} // namespace

void Studio::removePicture(const QString& id) {
    if (!busy.isEmpty() || readOnly_ || route_.kind != Route::Case::home)
        return;
    const auto found = std::find_if(state.pictures.cbegin(), state.pictures.cend(),
                                    [&id](const Picture& picture) { return picture.id == id; });
    if (found == state.pictures.cend())
        return;
    const qsizetype index = found - state.pictures.cbegin();

    stopSlideshow();
    // Copied after the slideshow stopped, so a rollback keeps the picture it ended on. wasShown
    // has to be read before the entry is taken out, as current() could not return it afterwards.
    const CollectionState kept = state;
    const bool wasShown = current().id == id;

    RemovedPicture entry{state.pictures.takeAt(index), index, false};
    // erase() returns how many ids it removed, so wasSource records whether the picture had been
    // chosen as an AI source. restorePicture() needs that for the undo.
    if (state.preferences.sourceIDs)
        entry.wasSource = state.preferences.sourceIDs->erase(id) > 0;
    if (!state.removed)
        state.removed = QList<RemovedPicture>();
    state.removed->prepend(entry);
    state.usedPictures.removeAll(id);
    state.usedDirections.removeAll(id);
    if (state.trail)
        state.trail = state.trail->removing(id);

    if (wasShown || kept.current == id) {
        // The picture that followed it in the selection, or the new last one.
        const QList<Picture> before = kept.inScope();
        const auto at = std::find_if(before.cbegin(), before.cend(),
                                     [&id](const Picture& picture) { return picture.id == id; });
        // The old position now belongs to the follower. Removing B from A, B, C, D gives position
        // 1, which is C; removing D gives min(3, 2) = 2, again C, the new last one.
        const qsizetype position = at == before.cend() ? 0 : at - before.cbegin();
        const QList<Picture> scope = state.inScope();
        if (!scope.isEmpty())
            state.visit(scope.at(std::min(position, scope.size() - 1)));
        else if (!state.pictures.isEmpty())
            state.visit(state.pictures.first());
    }
    // With no pictures left, current and trail would point at something that no longer exists.
    if (state.pictures.isEmpty()) {
        state.current.clear();
        state.trail = std::nullopt;
    }

    bool paused = false;
    if (state.preferences.daily) {
        try {
            // Judged on the shortened lists: losing this picture may leave too few to play or no
            // AI source.
            validate();
        } catch (const HalveaError&) {
            state.preferences.daily = false;
            paused = true;
        }
    }

    if (!save()) {
        state = kept;
        return;
    }
    // The shuffle history is not part of state, so a rollback would not bring it back. It is
    // changed only after saving worked.
    shuffleHistory.removeAll(id);
    notice(paused ? QStringLiteral("Bild gelöscht. Wechsel pausiert.")
                  : QStringLiteral("Bild gelöscht."),
           id);
}

// undo tells the undo of a fresh deletion from a restore in the trash list. An id that is already
// back among the pictures is refused, so no duplicate arises.
void Studio::restorePicture(const QString& id, bool undo) {
    if (!busy.isEmpty() || readOnly_)
        return;
    const RemovedPicture* found = entryOf(state, id);
    if (!found || state.picture(id))
        return;
    // A copy, because found points into the list that dropEntries() is about to replace.
    const RemovedPicture entry = *found;
    const CollectionState kept = state;

    dropEntries(state, id);
    // The old index may lie past the end by now: index 5 with 3 pictures left is clamped to 3,
    // which appends.
    state.pictures.insert(std::clamp<qint64>(entry.index, 0, state.pictures.size()), entry.picture);
    // Only the undo of the deletion makes it a source again, never the trash list.
    if (entry.wasSource && undo && undoID == id && state.preferences.sourceIDs)
        state.preferences.sourceIDs->insert(id);
    if (kept.pictures.isEmpty() || undo)
        state.visit(entry.picture);

    if (!save()) {
        state = kept;
        return;
    }
    if (route_.kind == Route::Case::trash && state.removed->isEmpty())
        goBack();
    notice(QStringLiteral("Bild wiederhergestellt."));
}

QCoro::Task<void> Studio::moveToMacTrash(QString id) {
    // Asked before the screens are read and again afterwards, since route, lock and entry can all
    // change during the wait.
    const auto allowed = [this, &id] {
        return route_.kind == Route::Case::trash && busy.isEmpty() && !readOnly_ &&
               entryOf(state, id);
    };
    if (!allowed())
        co_return;
    const Picture picture = entryOf(state, id)->picture;
    // A built-in example is never moved to the trash.
    if (picture.type == Picture::Origin::example)
        co_return;

    const QString file = files.url(picture);
    if (!mayDiscard(state, files, picture)) {
        report(NoteError(QStringLiteral("Diese Datei wird noch verwendet.")));
        co_return;
    }
    bool onDesktop = desktopID == id;
    // Both sides are resolved before comparing, so two paths to the same file count as equal.
    const QString target = Files::resolvedPath(file);
    QPointer<Studio> self(this);
    // The layer stays alive while it is asked, even should the controller go meanwhile.
    const std::shared_ptr<Desktop> layer = platform_.desktop;
    for (const DesktopScreen& screen : layer->screens()) {
        auto reading = layer->wallpaper(screen);
        const std::optional<QUrl> shown = co_await std::move(reading);
        // desktopID alone is not enough: each screen is asked for its own wallpaper, and one match
        // blocks the move.
        if (shown && shown->isLocalFile() && Files::resolvedPath(shown->toLocalFile()) == target)
            onDesktop = true;
    }
    // The desktop answered in its own time: what was checked may have changed.
    if (!self || !allowed() || !mayDiscard(state, files, picture))
        co_return;
    if (onDesktop || desktopID == id) {
        report(NoteError(QStringLiteral(
            "Dieses Bild ist noch als Hintergrund gesetzt. Wähle zuerst ein anderes.")));
        co_return;
    }

    const CollectionState kept = state;
    // The entry is dropped and saved before the file moves. If saving fails, the file has not been
    // touched.
    dropEntries(state, id);
    if (!save()) {
        state = kept;
        co_return;
    }
    // A file that is already gone is no failure: the entry goes all the same.
    if (QFileInfo::exists(file)) {
        try {
            platform_.trash->moveToTrash(file);
        } catch (...) {
            // The file could not be moved, so its entry returns and is saved again. The error is
            // reported last, so its text is the one left showing.
            state = kept;
            save();
            report(std::current_exception());
            co_return;
        }
    }
    if (state.removed->isEmpty())
        goBack();
    notice(QStringLiteral("In den Mac-Papierkorb verschoben."));
}
