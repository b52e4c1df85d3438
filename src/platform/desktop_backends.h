#pragma once

#include "platform/desktop.h"
#include "platform/desktop_state.h"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>
#include <chrono>

// The desktops the wallpaper layer knows how to talk to.
enum class DesktopKind {
    gnome,
    cinnamon,
    mate,
    plasma,
    xfce,
    lxqt,
    lxde,
    sway,
    hyprland,
    wlroots,
    x11,
    portal
};

// What the session tells about itself.
struct DesktopFacts {
    QString currentDesktop; // XDG_CURRENT_DESKTOP, entries separated by ":"
    bool plasmaShellOnBus = false;
    bool gnomeShellOnBus = false;
    QString sessionType;             // "wayland", "x11" or empty
    bool swaySocket = false;         // SWAYSOCK is set: sway takes commands
    bool hyprlandInstance = false;   // HYPRLAND_INSTANCE_SIGNATURE is set
    bool waylandSetterFound = false; // swww or swaybg on PATH
    bool x11SetterFound = false;     // feh or xwallpaper on PATH

    // Read from the environment and the session bus.
    static DesktopFacts current();
};

// The first desktop entry that is known wins, where a wlroots compositor that takes commands of
// its own (sway, Hyprland) is told apart; then the owners on the bus; then the session type,
// where a program that sets the wallpaper for it is found; the desktop portal otherwise.
DesktopKind chooseDesktopKind(const DesktopFacts& facts);

// The wallpaper layer of one kind; `sessionType` as in DesktopFacts.
// `noteFile` keeps what Halvea set where the desktop can't be asked (see WallpaperNote).
std::unique_ptr<Desktop> makeDesktop(DesktopKind kind, const QString& sessionType = {},
                                     const QString& noteFile = {});

// The screens of the running application, primary first.
class ScreenListDesktop : public Desktop {
public:
    QList<DesktopScreen> screens() const override;
};

// GNOME and its family through GSettings: one picture for every screen.
class GSettingsDesktop : public ScreenListDesktop {
public:
    struct Keys {
        const char* schema;
        const char* pictureKey;     // the picture, as a file URI or, with `filename`, as a path
        const char* darkPictureKey; // the picture in dark mode; may be null
        const char* optionsKey;
        bool filename;
    };
    static const Keys gnome;
    static const Keys cinnamon;
    static const Keys mate;

    explicit GSettingsDesktop(const Keys& keys) : keys_(keys) {}

    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override;
    using Desktop::setWallpaper;
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override;
    bool setsSingleScreens() const override { return false; }

private:
    Keys keys_;
};

// KDE Plasma through the shell's scripting interface on the session bus.
class PlasmaDesktop : public ScreenListDesktop {
public:
    explicit PlasmaDesktop(QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override;
    using Desktop::setWallpaper;
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override;
    bool setsSingleScreens() const override { return true; }

    // The scripts sent to the shell; the path and the screen go in as JSON values.
    static QString setScript(const QString& file, const DesktopScreen& screen);
    static QString readScript(const DesktopScreen& screen);

private:
    QCoro::Task<QString> evaluate(QString script) const;
    QDBusConnection bus_;
};

// XFCE through xfconf-query.
class XfceDesktop : public ScreenListDesktop {
public:
    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override;
    using Desktop::setWallpaper;
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override;
    bool setsSingleScreens() const override { return true; }
};

// LXQt and LXDE: their file manager paints the desktop, over whatever feh or xwallpaper drew, and
// takes the picture for every screen.
class FileManagerDesktop : public ScreenListDesktop {
public:
    struct Program {
        const char* name;
        const char* modeArgument; // fills the screen, cutting off the overflow
        // The wallpaper its settings in the configuration folder name for a screen.
        std::optional<NotedPicture> (*noted)(const QString& configHome, int screen);
    };
    static const Program lxqt;
    static const Program lxde;

    explicit FileManagerDesktop(const Program& program, QString noteFile = {})
        : program_(program), note_(std::move(noteFile)) {}

    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override;
    using Desktop::setWallpaper;
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override;
    bool setsSingleScreens() const override { return false; }

private:
    Program program_;
    WallpaperNote note_;
};

// wlroots compositors: swww where its daemon runs, else one swaybg per output, which Halvea
// starts and ends.
class WlrootsDesktop : public ScreenListDesktop {
public:
    // The swaybg processes Halvea started are noted in `stateFile`, so that a later run still
    // ends them; by default in the session's runtime folder, which goes with the session.
    explicit WlrootsDesktop(QString stateFile = defaultStateFile());

    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override;
    using Desktop::setWallpaper;
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override;
    bool setsSingleScreens() const override { return true; }

    static QString defaultStateFile();

protected:
    // Whether the text reads as one plain word in a compositor's command language: nothing
    // there can quote, separate, expand or match it.
    static bool plainWord(const QString& text);

    // Ends the swaybg Halvea started for the output, once the compositor's own background
    // program has taken it over.
    void endStarted(const QString& output) const;

private:
    QString stateFile_;
};

// sway: its own background command, which outlasts a reload of its configuration. A path that
// its command language could read as more than a file name goes the wlroots way instead.
class SwayDesktop : public WlrootsDesktop {
public:
    using WlrootsDesktop::WlrootsDesktop;

    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override;
    using Desktop::setWallpaper;
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override;

private:
    QHash<QString, QString> set_; // picture by output, as set through sway
};

// Hyprland: hyprpaper where this session runs it, else the wlroots way.
class HyprlandDesktop : public WlrootsDesktop {
public:
    using WlrootsDesktop::WlrootsDesktop;

    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override;
    using Desktop::setWallpaper;
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override;
};

// Plain X11: feh, else xwallpaper; every screen at once.
class X11Desktop : public ScreenListDesktop {
public:
    explicit X11Desktop(QString noteFile = {}) : note_(std::move(noteFile)) {}

    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override;
    using Desktop::setWallpaper;
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override;
    bool setsSingleScreens() const override { return false; }

private:
    WallpaperNote note_;
};

// The xdg-desktop-portal Wallpaper interface; the picture goes as an open file descriptor.
class PortalDesktop : public ScreenListDesktop {
public:
    // What the user lacks when no portal sets wallpapers: on plain X11, where the portal is only
    // the last resort, feh or xwallpaper would do.
    enum class Lacking { portal, x11Setter };

    // The first use may ask the user for permission; the answer is awaited for as long as the
    // portal keeps the request open, which is looked at every `requestCheck`.
    explicit PortalDesktop(QDBusConnection bus = QDBusConnection::sessionBus(),
                           std::chrono::milliseconds requestCheck = std::chrono::seconds(30),
                           Lacking lacking = Lacking::portal, QString noteFile = {});

    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override;
    using Desktop::setWallpaper;
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override;
    bool setsSingleScreens() const override { return false; }

private:
    QDBusConnection bus_;
    std::chrono::milliseconds requestCheck_;
    Lacking lacking_;
    WallpaperNote note_;
};
