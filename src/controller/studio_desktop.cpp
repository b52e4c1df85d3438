#include "controller/studio.h"
#include "controller/background.h"
#include "model/errors.h"
#include "model/files.h"
#include "model/photo.h"
#include "platform/desktop.h"

#include <QDir>
#include <QFileInfo>

QCoro::Task<void> Studio::desktop(Picture picture, bool updatePreview) {
    QPointer<Studio> self(this);
    // Only a picture that decodes reaches the desktop; reading and decoding stay off the GUI
    // thread.
    auto prepare = [profile = files, picture] {
        const QString path = profile.forDesktop(picture);
        Photo::decode(Photo::fileData(QUrl::fromLocalFile(path)), 16, Photo::fileLimit);
        return path;
    };
    auto preparing = inBackground(std::move(prepare));
    const QString file = co_await std::move(preparing);
    if (!self)
        co_return;

    if (overrideDesktop) {
        overrideDesktop(file);
    } else {
        // The layer stays alive while it is awaited, even should the controller go meanwhile.
        const std::shared_ptr<Desktop> layer = platform_.desktop;
        const QList<DesktopScreen> screens = layer->screens();
        if (screens.isEmpty())
            throw NoteError(QStringLiteral(
                "Kein Bildschirm verfügbar. Öffne Halvea nach dem Entsperren erneut."));
        auto setting =
            layer->setWallpaper(file, state.preferences.screens ? screens : screens.first(1));
        co_await std::move(setting);
        if (!self)
            co_return;
    }

    // The desktop may have taken long (a permission dialog): a picture that has left the
    // collection meanwhile is shown, but no longer ours to record.
    const std::optional<Picture> stored = state.picture(picture.id);
    if (!stored)
        co_return;
    if (updatePreview)
        state.visit(*stored);
    state.lastSet = picture.id;
    desktopID = picture.id;
    save(); // reports its own failure and announces the change either way
}

QCoro::Task<void> Studio::readDesktop() {
    // While a test sets the desktop, the session's own wallpaper says nothing about it.
    if (overrideDesktop)
        co_return;
    QPointer<Studio> self(this);
    const std::shared_ptr<Desktop> layer = platform_.desktop;
    const QList<DesktopScreen> screens = layer->screens();
    std::optional<QUrl> shown;
    if (!screens.isEmpty()) {
        auto reading = layer->wallpaper(screens.first());
        shown = co_await std::move(reading);
    }
    if (self)
        refreshDesktop(shown);
}

void Studio::refreshDesktop(const std::optional<QUrl>& shown) {
    const auto before = desktopID;
    desktopID = std::nullopt;
    if (shown && shown->isLocalFile()) {
        const QString target = Files::resolvedPath(shown->toLocalFile());
        const QString name = QFileInfo(target).fileName();
        for (const Picture& picture : std::as_const(state.pictures)) {
            if (picture.file != name)
                continue;
            if (Files::resolvedPath(files.url(picture)) == target) {
                desktopID = picture.id;
                break;
            }
        }
    }
    if (desktopID != before)
        Q_EMIT changed();
}

QCoro::Task<void> Studio::setNow() {
    if (route_.kind != Route::Case::home || !busy.isEmpty() || state.inScope().isEmpty())
        co_return;
    stopSlideshow();
    auto setting = succeeded(desktop(current(), false));
    if (co_await std::move(setting))
        notice(QStringLiteral("Früsch tapeziert."));
}
