#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

// What the desktops note about their wallpaper in files of their own, for the read-back after a
// restart. These files are outside input: a path from them is only ever compared, never run or
// opened, and only an absolute one ("~/" standing for the home folder) is taken.

// A picture a desktop's file names, and when the file was written.
struct NotedPicture {
    QString path;
    QDateTime written;
};

// feh's ~/.fehbg, the script it writes to restore the background: the first absolute path of
// its feh line. The script is read, never run.
std::optional<NotedPicture> fehPicture(const QString& home);

// pcmanfm-qt's `Wallpaper` in <config>/pcmanfm-qt/<profile>/settings.conf. The running desktop
// writes its own profile's file as its wallpaper changes, so the most recently written profile
// is taken.
std::optional<NotedPicture> pcmanfmQtPicture(const QString& configHome);

// pcmanfm's `wallpaper` in <config>/pcmanfm/<profile>/desktop-items-<screen>.conf (the first
// screen's file where the screen has none of its own), the most recently written profile.
std::optional<NotedPicture> pcmanfmPicture(const QString& configHome, int screen);

// What Halvea itself set last on a desktop that notes it late or not at all. It is kept in a
// file of the profile, written in one step, so that a later run still knows it; without a file
// only the running one does. The desktops that need it set every screen at once, so one picture
// stands for all of them.
class WallpaperNote {
public:
    explicit WallpaperNote(QString file = {});

    // Notes the picture set by a setting that began at `started`. A note that can't be written
    // leaves the running one knowing it all the same.
    void remember(const QString& picture, const QDateTime& started);

    // The picture shown: the desktop's own note where it was written since Halvea's setting in
    // this run, else what Halvea set in this run; with neither, the desktop's note, else what an
    // earlier run set while that picture file still exists.
    std::optional<QUrl> shown(const std::optional<NotedPicture>& desktops) const;

private:
    QString file_;
    QString set_;
    QDateTime setAt_;
};
