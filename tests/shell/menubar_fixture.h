#pragma once

#include "controller/studio_fixture.h"
#include "shell/menubar.h"
#include "shell/popover.h"
#include "shell/status_item.h"
#include "support/fake_reduced_motion.h"
#include "support/fake_scheduler.h"
#include "support/fake_system_events.h"
#include "support/fake_tray_presence.h"

#include <QCoreApplication>
#include <vector>

// The controller operations the shell starts, recorded instead of carried out.
struct RecordedActions {
    struct Check {
        Studio* studio;
        QDateTime now;
        bool online;
    };
    struct Key {
        MenuAction action;
        bool repeating;
        bool operator==(const Key&) const = default;
    };

    std::vector<Check> checks;
    std::vector<Key> keys;
    std::vector<bool> pastes; // the editing flag of each
    bool pasteTakes = true;   // what pasteImage answers
    std::vector<std::pair<QString, bool>> restores;
    int loginReads = 0;
    int desktopReads = 0;
    std::vector<QUrl> folders;
    std::vector<QUrl> files;

    ShellActions actions() {
        ShellActions made;
        made.checkDaily = [this](Studio& studio, QDateTime now) -> QCoro::Task<void> {
            checks.push_back({&studio, now, studio.online});
            co_return;
        };
        made.handlePictureKey = [this](Studio&, MenuAction action, bool repeating) {
            keys.push_back({action, repeating});
        };
        made.pasteImage = [this](Studio&, bool editing) {
            pastes.push_back(editing);
            return pasteTakes;
        };
        made.restorePicture = [this](Studio&, const QString& id, bool undo) {
            restores.emplace_back(id, undo);
        };
        made.refreshLogin = [this](Studio&) { ++loginReads; };
        made.readDesktop = [this](Studio&) -> QCoro::Task<void> {
            ++desktopReads;
            co_return;
        };
        made.importFolder = [this](Studio&, QUrl folder) -> QCoro::Task<void> {
            folders.push_back(folder);
            co_return;
        };
        made.prepareFile = [this](Studio&, QUrl file) -> QCoro::Task<void> {
            files.push_back(file);
            co_return;
        };
        return made;
    }
};

// A shell over two profiles in a temporary folder, with fakes for every outside source: the
// platform bundle of the controllers, the session events, the network and the timers. The
// status item is the window that stands in for a tray, or with `tray` set the tray item.
class MenubarTest : public StudioTest {
protected:
    std::shared_ptr<FakeSystemEvents> events = std::make_shared<FakeSystemEvents>();
    std::shared_ptr<FakeNetworkPath> network = std::make_shared<FakeNetworkPath>();
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::shared_ptr<FakeReducedMotion> motion = std::make_shared<FakeReducedMotion>();
    RecordedActions recorded;
    int quits = 0;
    bool tray = false; // whether a tray exists at launch
    std::shared_ptr<FakeTrayPresence> trayPresence = std::make_shared<FakeTrayPresence>();
    std::unique_ptr<Menubar> menubar;

    QString trialRoot() const { return temp.filePath(QStringLiteral("Brisel-Testprofil")); }
    Files trialFiles() const {
        return Files(trialRoot(), trialRoot() + QStringLiteral("-assets"), true, true);
    }

    void TearDown() override {
        menubar.reset();
        // Controllers replaced by a profile switch go with the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Menubar& make() {
        Menubar::Parts parts;
        parts.open = [this](bool trial) {
            return std::make_unique<Studio>(trial ? trialFiles() : files(), platform());
        };
        parts.actions = recorded.actions();
        parts.events = events;
        parts.network = network;
        parts.motion = motion;
        parts.scheduler = scheduler;
        trayPresence->set(tray);
        parts.tray = trayPresence;
        parts.statusItem = [](QMenu* menu, bool inTray) -> std::unique_ptr<StatusItem> {
            if (inTray)
                return std::make_unique<TrayItem>(menu);
            return std::make_unique<StatusWindow>();
        };
        parts.quit = [this] { ++quits; };
        menubar = std::make_unique<Menubar>(std::move(parts));
        return *menubar;
    }

    Menubar& launched() {
        make().launch();
        return *menubar;
    }

    // A launched shell over a stored collection, with its popover open.
    Menubar& opened() {
        CollectionState stored = CollectionState::empty();
        stored.pictures = {picture(QStringLiteral("p1")), picture(QStringLiteral("p2"))};
        stored.current = QStringLiteral("p1");
        writeStore(stored);
        launched().showMenu();
        return *menubar;
    }

    bool popoverShown() const { return menubar->popover()->isVisible(); }
    QWidget* statusWindow() const {
        return static_cast<StatusWindow*>(menubar->statusItem())->window();
    }
};
