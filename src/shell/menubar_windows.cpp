#include "shell/menubar.h"

#include "controller/background.h"
#include "controller/studio.h"
#include "model/errors.h"
#include "model/photo.h"
#include "model/picture_import.h"
#include "screens/panel.h"
#include "shell/popover.h"
#include "shell/preview_window.h"
#include "shell/scheduler.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// The screen area that windows of the shell open in: the one of the status item, else the
// primary screen's.
QRect workArea(const StatusItem* item) {
    QScreen* screen = item ? item->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// How long after the popover closed by a click elsewhere a click on the tray leaves it closed.
constexpr double reopenPause = 0.35;

QList<Popover::Screen> screenList() {
    QList<Popover::Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const Popover::Screen entry{screen->geometry(), screen->availableGeometry()};
        if (screen == QGuiApplication::primaryScreen())
            screens.prepend(entry);
        else
            screens.append(entry);
    }
    return screens;
}

// Where the open panel starts: the user's pictures folder, else the home folder.
QString picturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// Hides the completion lists of the dialog's path fields: each is a window of its own, not the
// dialog's child, and a window manager kept one on screen after the dialog had closed.
void hideCompletions(QWidget* dialog) {
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
        if (QAbstractItemView* popup = completer->popup())
            popup->hide();
    }
}

QString pictureFilter() {
    QStringList patterns;
    for (const QString& extension : PictureImport::extensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return patterns.join(QLatin1Char(' '));
}

} // namespace

void Menubar::icon() {
    if (item_)
        item_->setLook(StatusLook::of(studio_->busy, studio_->problem, studio_->files.isTrial()));
}

void Menubar::fillStatusMenu() {
    menu_->clear();
    menu_->addAction(QStringLiteral("Halvea öffnen"), this, &Menubar::showMenu);
    menu_->addAction(QStringLiteral("Einstellungen …"), this, &Menubar::settings);
    menu_->addAction(studio_->files.isTrial() ? QStringLiteral("Zurück zu meinen Bildern")
                                              : QStringLiteral("Testprofil öffnen"),
                     this, &Menubar::toggleProfile);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Halvea beenden"), this, &Menubar::quit);
}

void Menubar::press(bool context) {
    if (!item_)
        return;
    if (context) {
        stopWatching();
        closePopover();
        item_->popUp(menu_);
        return;
    }
    if (popover_->isVisible()) {
        stopWatching();
        closePopover();
        return;
    }
    // A click on the tray takes the activation away, or reaches the tray's window of this
    // application, before its action arrives: the popover has closed already, and that click
    // closes, as it would on a popover that stayed open.
    const bool justClosed =
        closedAwayAt_ && parts_.scheduler->uptime() - *closedAwayAt_ < reopenPause;
    closedAwayAt_.reset();
    if (justClosed)
        return;
    lastClick_ = QCursor::pos();
    showMenu();
}

void Menubar::showMenu() {
    if (!item_ || popover_->isVisible() || picker_)
        return;
    if (previewWindow_)
        previewWindow_->hide();
    if (parts_.actions.refreshLogin)
        parts_.actions.refreshLogin(*studio_);
    // A desktop replaced for tests is not asked.
    if (!studio_->overrideDesktop && parts_.actions.readDesktop)
        parts_.actions.readDesktop(*studio_);
    popover_->setContentSize(Panel::size(*studio_));

    // A tray that does not tell its place (StatusNotifierItem) was clicked on the screen
    // under the cursor.
    const QRect anchor = item_->anchor();
    const QRect area = Popover::areaFor(screenList(), anchor, lastClick_.value_or(QCursor::pos()));
    // Without a click to go by (first run, a second launch), the popover opens at the top
    // right, where the status item would be.
    const QPoint click = lastClick_.value_or(QPoint(area.right(), area.top()));
    lastClick_.reset();
    popover_->open(anchor, click, area);
    popover_->activateWindow();
    openedAt_ = parts_.scheduler->uptime();
    closedAwayAt_.reset();

    if (popover_->isVisible()) {
        stopWatching();
        watchMenu();
    }
}

void Menubar::closePopover() {
    if (popover_->isVisible())
        popover_->hide();
}

void Menubar::settings() {
    if (studio_->busy.isEmpty())
        studio_->show(Route::Case::settings);
    showMenu();
}

void Menubar::toggleProfile() {
    if (picker_ || !studio_->busy.isEmpty())
        return;
    const Route::Case shown = studio_->route().kind;
    if (studio_->planned || (shown != Route::Case::home && shown != Route::Case::settings)) {
        showMenu();
        studio_->report(NoteError(QStringLiteral("Kehre zuerst zum Player zurück.")));
        return;
    }
    std::unique_ptr<Studio> other = parts_.open(!studio_->files.isTrial());
    if (other->readOnly()) {
        studio_->report(NoteError(QStringLiteral(
            "Das andere Profil konnte nicht geladen werden. Die Dateien bleiben erhalten.")));
        showMenu();
        return;
    }

    const bool online = studio_->online;
    stopWatching();
    closePopover();
    if (previewWindow_) {
        previewWindow_->hide();
        previewWindow_->deleteLater();
        previewWindow_ = nullptr;
    }
    studio_->keySession->clear();
    studio_->badge = nullptr;
    if (studio_->visionTask) {
        studio_->visionTask->cancel();
        studio_->visionTask.reset();
    }
    // The old controller may be the caller (its settings screen asked for the switch): it
    // goes once the event loop is back.
    studio_.release()->deleteLater();
    studio_ = std::move(other);
    studio_->online = online;
    bindStudio();
    icon();
    parts_.scheduler->after(0ms, this, [this] { showMenu(); });
}

void Menubar::file(bool folder) {
    if (picker_)
        return;
    auto* dialog = new QFileDialog;
    picker_ = dialog;
    dialog->setObjectName(folder ? QStringLiteral("picker.folder") : QStringLiteral("picker.file"));
    if (folder) {
        dialog->setWindowTitle(QStringLiteral("Ordner hinzufügen"));
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Hinzufügen"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setWindowTitle(QStringLiteral("Bild auswählen"));
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Öffnen"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(pictureFilter());
    }
    dialog->setDirectory(picturesFolder());
    stopWatching();
    closePopover();

    const QPointer<Menubar> self(this);
    connect(dialog, &QFileDialog::finished, this, [self, dialog, folder](int answer) {
        hideCompletions(dialog);
        dialog->deleteLater();
        if (!self)
            return;
        self->picker_ = nullptr;
        const QList<QUrl> chosen = dialog->selectedUrls();
        self->showMenu();
        if (answer != QDialog::Accepted || chosen.isEmpty())
            return;
        const ShellActions& actions = self->parts_.actions;
        if (folder && actions.importFolder)
            actions.importFolder(*self->studio_, chosen.first());
        else if (!folder && actions.prepareFile)
            actions.prepareFile(*self->studio_, chosen.first());
    });
    dialog->open();
    dialog->activateWindow();
    // Qt's own dialog can carry the folder panel's message; a desktop's native one cannot.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()); grid && folder) {
        auto* message = new QLabel(QStringLiteral("Halvea kopiert die Bilder dieses Ordners "
                                                  "einmalig. Unterordner bleiben unverändert."));
        message->setObjectName(QStringLiteral("picker.message"));
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

QCoro::Task<void> Menubar::preview(QString file) {
    const QPointer<Menubar> self(this);
    const QRect area = workArea(item_.get());
    const QRectF shownArea = area.isEmpty() ? QRectF(0, 0, 1280, 800) : QRectF(area);
    // Decoded no larger than the window can show: its size depends on the picture's aspect
    // only.
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int edge = int(std::ceil(std::max(shownArea.width(), shownArea.height()) * ratio));
    QImage picture;
    try {
        auto decoding = inBackground([file, edge] {
            return Photo::decode(Photo::fileData(QUrl::fromLocalFile(file)), edge,
                                 Photo::fileLimit);
        });
        picture = co_await std::move(decoding);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (picture.isNull()) {
        studio_->report(NoteError(QStringLiteral("Datei nicht lesbar.")));
        co_return;
    }

    stopWatching();
    closePopover();
    if (!previewWindow_)
        previewWindow_ = new PreviewWindow;
    previewWindow_->setWindowTitle(studio_->current().title);
    previewWindow_->setPicture(picture);
    const QSizeF size = PreviewWindow::contentSize(picture.size(), shownArea);
    previewWindow_->resize(int(std::lround(size.width())), int(std::lround(size.height())));
    const QPointF centre = shownArea.center();
    previewWindow_->move(int(std::lround(centre.x() - size.width() / 2)),
                         int(std::lround(centre.y() - size.height() / 2)));
    previewWindow_->show();
    previewWindow_->activateWindow();
}
