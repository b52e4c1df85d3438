#pragma once

#include "platform/desktop.h"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>

// The desktops the wallpaper layer knows how to talk to.
enum class DesktopKind { gnome, cinnamon, mate, plasma, xfce, wlroots, x11, portal };

// What the session tells about itself.
struct DesktopFacts {
    QString currentDesktop; // XDG_CURRENT_DESKTOP, entries separated by ":"
    bool plasmaShellOnBus = false;
    bool gnomeShellOnBus = false;
    QString sessionType;             // "wayland", "x11" or empty
    bool waylandSetterFound = false; // swww or swaybg on PATH
    bool x11SetterFound = false;     // feh or xwallpaper on PATH

    // Read from the environment and the session bus.
    static DesktopFacts current();
};

// The first desktop entry that is known wins; then the owners on the bus; then the session type,
// where a program that sets the wallpaper for it is found; the desktop portal otherwise.
DesktopKind chooseDesktopKind(const DesktopFacts& facts);

// The wallpaper layer of one kind.
std::unique_ptr<Desktop> makeDesktop(DesktopKind kind);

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

    void setWallpaper(const QString& file, const DesktopScreen& screen) override;
    using Desktop::setWallpaper;
    std::optional<QUrl> wallpaper(const DesktopScreen& screen) const override;
    bool setsSingleScreens() const override { return false; }

private:
    Keys keys_;
};

// KDE Plasma through the shell's scripting interface on the session bus.
class PlasmaDesktop : public ScreenListDesktop {
public:
    explicit PlasmaDesktop(QDBusConnection bus = QDBusConnection::sessionBus());

    void setWallpaper(const QString& file, const DesktopScreen& screen) override;
    using Desktop::setWallpaper;
    std::optional<QUrl> wallpaper(const DesktopScreen& screen) const override;
    bool setsSingleScreens() const override { return true; }

    // The scripts sent to the shell; the path and the screen go in as JSON values.
    static QString setScript(const QString& file, const DesktopScreen& screen);
    static QString readScript(const DesktopScreen& screen);

private:
    QString evaluate(const QString& script) const;
    QDBusConnection bus_;
};

// XFCE through xfconf-query.
class XfceDesktop : public ScreenListDesktop {
public:
    void setWallpaper(const QString& file, const DesktopScreen& screen) override;
    using Desktop::setWallpaper;
    std::optional<QUrl> wallpaper(const DesktopScreen& screen) const override;
    bool setsSingleScreens() const override { return true; }
};

// wlroots compositors: swww where its daemon runs, else one detached swaybg per output.
class WlrootsDesktop : public ScreenListDesktop {
public:
    ~WlrootsDesktop() override = default;
    void setWallpaper(const QString& file, const DesktopScreen& screen) override;
    using Desktop::setWallpaper;
    std::optional<QUrl> wallpaper(const DesktopScreen& screen) const override;
    bool setsSingleScreens() const override { return true; }

private:
    struct Started {
        qint64 pid;
        QString program;
        QString file;
    };
    QHash<QString, Started> swaybg_; // by output name
};

// Plain X11: feh, else xwallpaper; every screen at once.
class X11Desktop : public ScreenListDesktop {
public:
    void setWallpaper(const QString& file, const DesktopScreen& screen) override;
    using Desktop::setWallpaper;
    std::optional<QUrl> wallpaper(const DesktopScreen& screen) const override;
    bool setsSingleScreens() const override { return false; }

private:
    QString lastSet_;
};

// The xdg-desktop-portal Wallpaper interface; the picture goes as an open file descriptor.
class PortalDesktop : public ScreenListDesktop {
public:
    // The bus must be a connection of its own: the shared session connection delivers signals
    // only through the main thread's event loop, which stays blocked while the portal answers.
    explicit PortalDesktop(QDBusConnection bus = QDBusConnection::connectToBus(
                               QDBusConnection::SessionBus, QStringLiteral("halvea-portal")));

    void setWallpaper(const QString& file, const DesktopScreen& screen) override;
    using Desktop::setWallpaper;
    std::optional<QUrl> wallpaper(const DesktopScreen& screen) const override;
    bool setsSingleScreens() const override { return false; }

private:
    QDBusConnection bus_;
    QString lastSet_;
};
