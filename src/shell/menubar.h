#pragma once

#include "screens/shell_actions.h"
#include "shell/menu_policy.h"
#include "shell/status_item.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class NetworkPath;
class Popover;
class PreviewWindow;
class QFileDialog;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWindow;
class ReducedMotion;
class Scheduler;
class Studio;
class SystemEvents;
class TrayPresence;

// The application around the controller: it owns the Studio of the open profile, the status
// item, the popover that holds the interface and the large preview window, starts the daily
// check from launch, a 20-second tick, wake-ups and network changes, turns the popover's keys
// and clicks into actions, and switches between the normal and the test profile.
class Menubar : public QObject {
    Q_OBJECT
public:
    // What the shell is built from; production code fills it with the system's own parts.
    struct Parts {
        // Builds the controller of the normal (false) or the test profile (true).
        std::function<std::unique_ptr<Studio>(bool trial)> open;
        ShellActions actions;
        std::shared_ptr<SystemEvents> events;
        std::shared_ptr<NetworkPath> network;
        std::shared_ptr<ReducedMotion> motion;
        std::shared_ptr<Scheduler> scheduler;
        // Whether the desktop has a tray, now and later.
        std::shared_ptr<TrayPresence> tray;
        // The item in the desktop's tray (`inTray`), or the window that stands in for it.
        std::function<std::unique_ptr<StatusItem>(QMenu* statusMenu, bool inTray)> statusItem;
        // Ends the application; the teardown follows from there.
        std::function<void()> quit;
    };

    // Builds the normal profile's controller and the popover; starts nothing.
    explicit Menubar(Parts parts, QObject* parent = nullptr);
    ~Menubar() override;

    // ---- lifecycle ------------------------------------------------------------------
    // Shows the status item and starts every trigger of the daily check.
    void launch();
    // Ends everything launch() started; run once when the application quits.
    void teardown();
    // Connects the current controller to the shell.
    void bindStudio();
    void tick();
    void wake();
    void suspend();
    // Empties a typed but unsaved API key of the settings.
    void forgetTypedKey();
    void quit();

    // ---- status item, popover and windows ---------------------------------------------
    void icon();
    // A click on the status item: a plain one toggles the popover, a right one shows the
    // status menu.
    void press(bool context);
    void showMenu();
    void settings();
    void toggleProfile();
    void file(bool folder);
    // Shows a picture file large; an unreadable file is reported on the controller.
    QCoro::Task<void> preview(QString file);

    // ---- input ------------------------------------------------------------------------
    // Carries out what the input means on the shown screen; true when it was consumed.
    bool handle(MenuInput input, bool editing, bool repeating);

    // ---- what the tests look at ---------------------------------------------------------
    Studio& studio() const { return *studio_; }
    Popover* popover() const { return popover_; }
    StatusItem* statusItem() const { return item_.get(); }
    PreviewWindow* previewWindow() const { return previewWindow_; }
    QFileDialog* picker() const { return picker_; }
    QMenu* statusMenu() const { return menu_; }
    bool watching() const { return watching_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startCheck();
    // Shows the status item in the tray, or in the window that stands in for it.
    void placeItem(bool inTray);
    // Ends a running slideshow and lets the screens know.
    void stopSlideshow();
    void stopWatching();
    void watchMenu();
    void closePopover();
    void resigned();
    void applyAppearance();
    void fillStatusMenu();
    bool key(QKeyEvent* event);
    void click(QWindow* window, QMouseEvent* event);

    Parts parts_;
    std::unique_ptr<Studio> studio_;
    Popover* popover_;
    QMenu* menu_;
    std::unique_ptr<StatusItem> item_;
    bool inTray_ = false;
    std::optional<int> timer_;
    PreviewWindow* previewWindow_ = nullptr;
    QFileDialog* picker_ = nullptr;
    QMetaObject::Connection appearance_;
    std::optional<bool> dark_;
    bool watching_ = false;
    bool launched_ = false;
    double openedAt_ = 0;
    // When the popover last closed by a click elsewhere or a loss of activation; a click on
    // the tray that caused it then does not open it again at once.
    std::optional<double> closedAwayAt_;
    // Where the click that opens the popover was, for a tray that does not tell its place.
    std::optional<QPoint> lastClick_;
};
