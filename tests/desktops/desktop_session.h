#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

// Whether the desktop a test needs could start; the reason (which program, what it said) when
// not. Under CI=true that fails the test, elsewhere it skips it.
#define REQUIRE_DESKTOP(reason)                                                                    \
    do {                                                                                           \
        if (const std::optional<QString> why = (reason)) {                                         \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                FAIL() << "desktop did not start: " << why->toStdString();                         \
            GTEST_SKIP() << "desktop did not start: " << why->toStdString();                       \
        }                                                                                          \
    } while (false)

// One desktop session of a test's own: a home, a runtime folder, a session bus and a display,
// none shared with the user or with another test. Every process started in it, and every
// process those start (bus activation, setters that detach), carries the session's mark in its
// environment and is ended with the session.
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The environment of every program of the session.
    QProcessEnvironment env;
    QString root;
    QString home;

    // A folder of its own inside the session, world-readable, so that a compositor running as
    // another user reads the pictures too.
    QString folder(const QString& name) const;
    // A solid-colour picture of the test's.
    QString picture(const QString& name, const QColor& colour) const;
    // A folder for PATH that holds only the named programs (links to the installed ones).
    QString binWith(const QString& name, const QStringList& programs) const;

    // Starts a program that keeps running; its output goes to a log the reasons quote.
    QProcess* start(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment);
    QProcess* start(const QString& program, const QStringList& arguments) {
        return start(program, arguments, env);
    }
    struct Ran {
        int exitCode = -1;
        QByteArray output;
        QByteArray errors;
        bool finished = false;
    };
    // Runs a program to its end, for at most `timeoutMs`.
    Ran run(const QString& program, const QStringList& arguments, int timeoutMs = 30000) const {
        return run(program, arguments, env, timeoutMs);
    }
    Ran run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment, int timeoutMs = 30000) const;

    // What a started program has written so far.
    QByteArray log(QProcess* process) const;
    // The reason a started program gives for not coming up: its name and its last words.
    QString reason(QProcess* process, const QString& what) const;
    // Waits until `ready` holds or the program ended; the reason when it did not come up.
    std::optional<QString> awaitReady(QProcess* process, const QString& what,
                                      const std::function<bool()>& ready, int timeoutMs = 60000);

    // The session bus; with `system` also a private system bus.
    std::optional<QString> startBus(bool system = false);
    // An X server of the session's own; DISPLAY names it.
    std::optional<QString> startXvfb(int width = 800, int height = 600);
    // sway headless with two outputs, run as an unprivileged user; WAYLAND_DISPLAY and SWAYSOCK
    // name its sockets by absolute path.
    std::optional<QString> startSway();

    // GNOME Shell headless on Wayland with one 1280 × 720 monitor, on a private system bus as
    // well, out of its overview; WAYLAND_DISPLAY names it. With `x11` also its Xwayland, which
    // DISPLAY and XAUTHORITY name.
    std::optional<QString> startGnomeShell(bool x11);
    // The whole screen as GNOME Shell photographs it.
    QImage gnomeScreenshot();

    // Ends every process of the session, the session's bus included.
    void endAll();

private:
    QTemporaryDir dir_;
    QString mark_;
    QList<QProcess*> processes_;
    QStringList logs_;
};

// The colour at the centre of an image; invalid for a null image.
QColor centreColour(const QImage& image);
// Whether two colours agree within `tolerance` per channel.
bool sameColour(const QColor& a, const QColor& b, int tolerance = 6);
// Decodes the dump `xwd -root` writes (ZPixmap, 24 or 32 bits per pixel).
QImage readXwd(const QByteArray& bytes);
// "rgb(r, g, b)" for messages.
QString describe(const QColor& colour);

// The production desktop layer, driven in a program of its own inside the session (see
// desktop_probe.cpp), on the profile in the folder `profile` where one is named.
class Probe {
public:
    Probe(DesktopSession& session, const QProcessEnvironment& environment,
          const QString& profile = {});
    ~Probe();

    bool running() const;
    QString reason() const;

    // The answer to one command; empty when the probe gave none in time.
    QString ask(const QString& command, int timeoutMs = 90000);

    // "ok" or the failure text.
    QString set(const QString& target, const QString& file);
    // The URL the desktop names for the screen; empty when none.
    QString read(int screen);
    // The screens' names, primary first.
    QStringList screens();

private:
    DesktopSession& session_;
    QProcess* process_ = nullptr;
};

// Whether the X display shows a window of the class that covers the whole screen: the desktop
// program has drawn its desktop then. Its bus name comes earlier, and a picture set before the
// window exists is not shown.
bool desktopWindowShown(const DesktopSession& session, const QString& windowClass);
// Starts a program of the session and waits for its readiness sign; the reason when it does not
// come up.
std::optional<QString> startAndAwait(DesktopSession& session, const QString& what,
                                     const QString& program, const QStringList& arguments,
                                     const std::function<bool()>& ready,
                                     const QProcessEnvironment& environment);
// The session's bus and X server; `desktop`, where given, is the desktop its programs are told.
std::optional<QString> startX11(DesktopSession& session, const QString& desktop);
// Plain X11 with xwallpaper and without feh; LXQt's and LXDE's desktops drawn by their file
// managers.
std::optional<QString> startXwallpaper(DesktopSession& session);
std::optional<QString> startLxqt(DesktopSession& session);
std::optional<QString> startLxde(DesktopSession& session);
// The session's environment for the probe, with Qt on the session's display.
QProcessEnvironment probeEnvironment(const DesktopSession& session);
