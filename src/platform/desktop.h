#pragma once

#include <QCoroTask>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// One screen as the desktop knows it.
struct DesktopScreen {
    QString name;   // the output's name ("DP-1", "eDP-1"); may be empty
    QRect geometry; // logical position and size in the desktop's coordinates
    QSize pixels;   // size in device pixels
    int index = 0;  // position in the list; 0 is the primary screen

    // Width over height of the device pixels; 0 for an empty size.
    double aspect() const {
        return pixels.height() > 0 ? double(pixels.width()) / pixels.height() : 0.0;
    }

    bool operator==(const DesktopScreen&) const = default;
};

// The desktop wallpaper of the running session. Setting and reading back may wait for a
// program, the session bus or the user (a permission dialog): they are awaited and never hold
// the caller's thread. The layer must outlive every call it is awaited in.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The screens, primary first; empty while the system lists none (locked, no output).
    virtual QList<DesktopScreen> screens() const = 0;

    // Sets the picture file (an absolute path) on one screen, filling it and cutting off the
    // overflow. Where the desktop cannot set single screens, every screen gets it.
    // Throws NoteError when the desktop or a program it needs is missing, SystemError with the
    // system's description when the desktop refuses.
    virtual QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) = 0;

    // The picture the screen shows, as far as the desktop tells; none when it shows no picture
    // or cannot say. Never throws.
    virtual QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const = 0;

    // False where one setting always reaches every screen (GNOME and its family, plain X11).
    virtual bool setsSingleScreens() const = 0;

    // Sets the targets in order; the first refusal ends it and screens already set keep the
    // picture. Where single screens cannot be set, the first target sets them all.
    QCoro::Task<void> setWallpaper(QString file, QList<DesktopScreen> targets) {
        for (const DesktopScreen& screen : std::as_const(targets)) {
            auto setting = setWallpaper(file, screen);
            co_await std::move(setting);
            if (!setsSingleScreens())
                co_return;
        }
    }
};

// The wallpaper layer of this session, chosen once from the desktop it runs in. Where the
// desktop can't tell its wallpaper, what Halvea set is kept in `noteFile` for later runs.
std::unique_ptr<Desktop> makeSystemDesktop(const QString& noteFile);
