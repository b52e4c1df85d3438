/*
 * Builds the shell, starts it and takes it down again. The constructor opens the normal profile;
 * launch() places the status item, ties controller and popover together in bindStudio() and then
 * starts the event sources. Network reports, ticks and delayed wake-ups meet in startCheck(),
 * while sleep goes to suspend(). A profile switch replaces studio_, so bindStudio() must run again
 * for the new one.
 */
#include "shell/menubar.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "platform/clock.h"
#include "platform/network_path.h"
#include "platform/reduced_motion.h"
#include "platform/system_events.h"
#include "platform/tray_presence.h"
#include "screens/panel.h"
#include "shell/popover.h"
#include "shell/preview_window.h"
#include "shell/scheduler.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds tickPeriod = 20s;
constexpr std::chrono::milliseconds tickTolerance = 4s;
constexpr std::chrono::milliseconds wakeDelay = 3s;
constexpr std::chrono::milliseconds firstRunDelay = 450ms;

} // namespace

Menubar::Menubar(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), studio_(parts_.open(false)), popover_(new Popover),
      menu_(new QMenu) {
    menu_->setObjectName(QStringLiteral("status.menu"));
    connect(parts_.motion.get(), &ReducedMotion::changed, this, [this](bool reduced) {
        if (auto* panel = qobject_cast<Panel*>(popover_->content()))
            panel->setReduceMotion(reduced);
    });
}

Menubar::~Menubar() {
    teardown();
    // Cut before the deletes, so that a popover going away cannot call back into a Menubar that is
    // half taken down. The item was built with menu_ and goes before it.
    popover_->disconnect(this);
    item_.reset();
    delete menu_;
    delete popover_;
    delete previewWindow_;
    delete picker_;
}

void Menubar::launch() {
    if (launched_)
        return;
    launched_ = true;

    // A tray that comes up later, at login beside the application, takes the item over; the
    // window comes back when it goes.
    parts_.tray->start();
    placeItem(parts_.tray->available());
    connect(parts_.tray.get(), &TrayPresence::changed, this, &Menubar::placeItem);

    connect(popover_, &Popover::deactivated, this, &Menubar::resigned);
    connect(popover_, &Popover::hidden, this, &Menubar::stopWatching);
    connect(popover_, &Popover::hidden, this, &Menubar::forgetTypedKey);

    bindStudio();

    // An AI day waits for the network's first report.
    studio_->online = false;
    Q_EMIT studio_->changed();
    // Connected before start(), so the first report is not missed; the flag is set before the
    // check that follows it.
    connect(parts_.network.get(), &NetworkPath::updated, this, [this](bool satisfied) {
        studio_->online = satisfied;
        Q_EMIT studio_->changed();
        startCheck();
    });
    parts_.network->start();

    timer_ = parts_.scheduler->every(tickPeriod, tickTolerance, this, [this] { tick(); });

    connect(parts_.events.get(), &SystemEvents::woke, this, &Menubar::wake);
    connect(parts_.events.get(), &SystemEvents::sleeping, this, &Menubar::suspend);
    parts_.events->start();

    // Asked before the first check can run: a first run has no store yet.
    const bool firstRun = !QFileInfo::exists(studio_->files.storeFile());
    startCheck();
    if (firstRun)
        parts_.scheduler->after(firstRunDelay, this, [this] { showMenu(); });
}

void Menubar::teardown() {
    if (!launched_)
        return;
    // Cleared first, so the destructor's call after an earlier teardown returns at once.
    launched_ = false;
    stopWatching();
    studio_->keySession->clear();
    if (timer_) {
        parts_.scheduler->stop(*timer_);
        timer_.reset();
    }
    parts_.network->cancel();
    disconnect(parts_.network.get(), nullptr, this, nullptr);
    parts_.events->stop();
    disconnect(parts_.events.get(), nullptr, this, nullptr);
    disconnect(parts_.tray.get(), nullptr, this, nullptr);
}

void Menubar::placeItem(bool inTray) {
    // inTray_ starts as false, so without the test of item_ a desktop with no tray would get no
    // item at launch.
    if (item_ && inTray_ == inTray)
        return;
    inTray_ = inTray;
    // The old item goes with its window or tray icon.
    item_ = parts_.statusItem(menu_, inTray);
    connect(item_.get(), &StatusItem::pressed, this, &Menubar::press);
    icon();
    item_->show();
}

void Menubar::bindStudio() {
    // The callbacks live in the controller, which a profile switch hands to deleteLater(); the
    // guarded pointer turns them into no-ops once the Menubar is gone.
    const QPointer<Menubar> self(this);
    studio_->chooseFile = [self] {
        if (self)
            self->file(false);
    };
    studio_->chooseFolder = [self] {
        if (self)
            self->file(true);
    };
    studio_->badge = [self] {
        if (self)
            self->icon();
    };
    studio_->enlarge = [self](const QString& file) {
        if (self)
            auto shown = self->preview(file);
    };
    studio_->switchProfile = [self] {
        if (self)
            self->toggleProfile();
    };

    auto* panel = new Panel(*studio_, parts_.actions, [self] {
        if (self)
            self->quit();
    });
    connect(panel, &Panel::sizeChanged, popover_, &Popover::setContentSize);
    // The motion signal reports only later changes, so a new panel needs the present value.
    panel->setReduceMotion(parts_.motion->reduced());
    popover_->setContent(panel);

    disconnect(appearance_);
    // Forgets the last palette, so applyAppearance() sets one even when both profiles use the same
    // appearance.
    dark_.reset();
    appearance_ = connect(studio_.get(), &Studio::changed, this, &Menubar::applyAppearance);
    applyAppearance();

    popover_->setContentSize(Panel::size(*studio_));
    fillStatusMenu();
}

void Menubar::applyAppearance() {
    const bool dark = studio_->state.preferences.darkAppearance.value_or(false);
    // An empty dark_ equals neither true nor false, so the first call gets past this test.
    if (dark_ == dark)
        return;
    dark_ = dark;
    popover_->setPalette(Ink::palette(dark));
}

void Menubar::startCheck() {
    if (!parts_.actions.checkDaily)
        return;
    // Not awaited: the check reports its own failures and returns at once while busy.
    parts_.actions.checkDaily(*studio_, studio_->platform().clock->now());
}

void Menubar::tick() {
    startCheck();
}

void Menubar::wake() {
    parts_.scheduler->after(wakeDelay, this, [this] { startCheck(); });
}

void Menubar::forgetTypedKey() {
    // The cast gives null while the popover has no panel, as before the first bindStudio().
    if (auto* panel = qobject_cast<Panel*>(popover_->content()))
        panel->forgetTypedKey();
}

void Menubar::suspend() {
    forgetTypedKey();
    studio_->keySession->clear();
    stopSlideshow();
    // Hiding takes every typed secret with it; nobody sees the panel of a sleeping machine.
    stopWatching();
    closePopover();
}

void Menubar::quit() {
    if (parts_.quit)
        parts_.quit();
}

void Menubar::stopSlideshow() {
    // Read before the stop, which may clear it. stopWatching() comes through here on every close,
    // and without a running slideshow no changed() is sent from here.
    const bool running = studio_->previewID.has_value();
    studio_->stopSlideshow();
    if (running)
        Q_EMIT studio_->changed();
}
