/*
 * Works out which picture is on the desktop from files, for desktops that can't be asked. Three
 * readers take it from feh's script and from the settings of pcmanfm-qt and pcmanfm, each with the
 * time its file was written. WallpaperNote keeps what was set through remember, in memory and in a
 * small JSON file, and shown weighs that against a reader's finding by time. Files that are
 * missing, too large or unreadable count as no answer, not as an error.
 */
#include "platform/desktop_state.h"

#include "model/errors.h"
#include "model/file_contents.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>

namespace {

// Far beyond any file these desktops write; a larger one is not theirs.
constexpr qint64 noteLimit = 256 * 1024;

// The picture a noted path names: an absolute path, or one below the home folder.
std::optional<QString> notedPath(QString path, const QString& home) {
    // Only the tilde is dropped, its slash stays: "~/a.jpg" becomes the home folder plus "/a.jpg".
    if (path.startsWith(QStringLiteral("~/")))
        path = home + path.mid(1);
    // Also turns away the empty string that a missing setting yields.
    if (!path.startsWith(u'/') || path.contains(QChar(u'\0')))
        return std::nullopt;
    return QDir::cleanPath(path);
}

// The bytes of a regular file of at most `noteLimit`; none for anything else.
std::optional<QByteArray> readNote(const QString& path) {
    try {
        FileContents contents = FileContents::read(path, noteLimit);
        if (contents.status == FileContents::Status::read)
            return std::move(contents.bytes);
    } catch (const SystemError&) {
    }
    return std::nullopt;
}

// The words of one line of shell script, with its quoting undone ('…', "…", \x).
QStringList shellWords(const QString& line) {
    QStringList words;
    QString word;
    // Kept apart from `word` so that a quoted empty string still counts as a word.
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t') {
            if (inWord)
                words << std::exchange(word, QString());
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == u'\'') {
            const qsizetype end = line.indexOf(u'\'', i + 1);
            if (end < 0)
                return {}; // unfinished: not a line feh wrote
            word += line.mid(i + 1, end - i - 1);
            // The loop's own step then passes the closing quote. The word goes on until a blank,
            // so 'it'\''s' comes out as the single word it's.
            i = end;
        } else if (c == u'"') {
            // Between double quotes a backslash vanishes only before one of the four characters
            // listed below; elsewhere it stays part of the word.
            for (++i; i < line.size() && line.at(i) != u'"'; ++i) {
                if (line.at(i) == u'\\' && i + 1 < line.size() &&
                    QStringLiteral("\"\\$`").contains(line.at(i + 1)))
                    ++i;
                word += line.at(i);
            }
            // No closing quote: the empty list makes fehPicture skip the line.
            if (i >= line.size())
                return {};
        } else if (c == u'\\' && i + 1 < line.size()) {
            word += line.at(++i);
        } else {
            word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// The most recently written of the file `name` in the profile folders below `folder`.
std::optional<QFileInfo> newestProfileFile(const QString& folder, const QString& name) {
    std::optional<QFileInfo> newest;
    const QStringList profiles =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    // The comparison is strict, so of files written at the same moment the first profile by name
    // wins. A missing folder lists no profiles and gives none.
    for (const QString& profile : profiles) {
        const QFileInfo file(folder + u'/' + profile + u'/' + name);
        if (file.isFile() && (!newest || file.lastModified() > newest->lastModified()))
            newest = file;
    }
    return newest;
}

} // namespace

std::optional<NotedPicture> fehPicture(const QString& home) {
    const QFileInfo script(home + QStringLiteral("/.fehbg"));
    const std::optional<QByteArray> bytes = readNote(script.filePath());
    if (!bytes)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(*bytes).split(u'\n', Qt::SkipEmptyParts);
    // Read from the end, so the last feh command counts. Comparing the file name alone accepts
    // both "feh" and "/usr/bin/feh".
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QStringList words = shellWords(*line);
        if (words.isEmpty() || QFileInfo(words.first()).fileName() != QStringLiteral("feh"))
            continue;
        // The first absolute path is taken as the picture, even when the command lists several; a
        // command without one sends the search on to earlier lines.
        for (const QString& word : words.mid(1)) {
            if (word.startsWith(u'/'))
                return NotedPicture{QDir::cleanPath(word), script.lastModified()};
        }
    }
    return std::nullopt;
}

std::optional<NotedPicture> pcmanfmQtPicture(const QString& configHome) {
    const std::optional<QFileInfo> file = newestProfileFile(
        configHome + QStringLiteral("/pcmanfm-qt"), QStringLiteral("settings.conf"));
    // Written by QSettings: read by it, with its quoting and escapes.
    if (!file || file->size() > noteLimit)
        return std::nullopt;
    // QSettings opens the file itself, past readNote, which is why the size is checked separately
    // above.
    const QSettings settings(file->filePath(), QSettings::IniFormat);
    const std::optional<QString> path =
        notedPath(settings.value(QStringLiteral("Desktop/Wallpaper")).toString(), QDir::homePath());
    if (!path)
        return std::nullopt;
    return NotedPicture{*path, file->lastModified()};
}

std::optional<NotedPicture> pcmanfmPicture(const QString& configHome, int screen) {
    const QString folder = configHome + QStringLiteral("/pcmanfm");
    std::optional<QFileInfo> file =
        newestProfileFile(folder, QStringLiteral("desktop-items-%1.conf").arg(screen));
    // A screen without a file of its own takes the settings of screen 0.
    if (!file && screen != 0)
        file = newestProfileFile(folder, QStringLiteral("desktop-items-0.conf"));
    if (!file)
        return std::nullopt;
    const std::optional<QByteArray> bytes = readNote(file->filePath());
    if (!bytes)
        return std::nullopt;
    // A key file whose values pcmanfm writes as they are, without escapes; the desktop's
    // settings are the group "*", the others name the icons on it.
    bool desktopGroup = false;
    for (const QString& line : QString::fromUtf8(*bytes).split(u'\n')) {
        if (line.startsWith(u'[')) {
            desktopGroup = line.trimmed() == QStringLiteral("[*]");
            continue;
        }
        // Splits at the first equals sign, so "wallpaper=/a=b.jpg" keeps the path "/a=b.jpg".
        const qsizetype equals = line.indexOf(u'=');
        if (!desktopGroup || equals < 0 ||
            line.left(equals).trimmed() != QStringLiteral("wallpaper"))
            continue;
        const std::optional<QString> path =
            notedPath(line.mid(equals + 1).trimmed(), QDir::homePath());
        // The first wallpaper entry decides: if it names no usable path, the search ends here.
        if (!path)
            return std::nullopt;
        return NotedPicture{*path, file->lastModified()};
    }
    return std::nullopt;
}

WallpaperNote::WallpaperNote(QString file) : file_(std::move(file)) {}

// `started` is the moment the setting began, so a settings file the desktop writes while carrying
// it out counts as newer in shown.
void WallpaperNote::remember(const QString& picture, const QDateTime& started) {
    set_ = picture;
    setAt_ = started;
    if (file_.isEmpty())
        return;
    try {
        // A failed write costs only the note for later runs; this run answers from memory.
        FileContents::write(file_, QJsonDocument(QJsonObject{{QStringLiteral("picture"), picture}})
                                       .toJson(QJsonDocument::Compact));
    } catch (const SystemError&) {
    }
}

// Asks in turn this run's picture, the desktop's own record and the note of an earlier run. With a
// picture set at 10:00, a record from 9:59 loses to it, while one from 10:00 or later wins.
std::optional<QUrl> WallpaperNote::shown(const std::optional<NotedPicture>& desktops) const {
    if (!set_.isEmpty() && !(desktops && desktops->written >= setAt_))
        return QUrl::fromLocalFile(set_);
    if (desktops)
        return QUrl::fromLocalFile(desktops->path);
    if (file_.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = readNote(file_);
    if (!bytes)
        return std::nullopt;
    const QString earlier =
        QJsonDocument::fromJson(*bytes).object().value(QStringLiteral("picture")).toString();
    // The noted picture may have been deleted since. Broken JSON ends here too, as it yields an
    // empty string.
    if (!earlier.startsWith(u'/') || !QFileInfo(earlier).isFile())
        return std::nullopt;
    return QUrl::fromLocalFile(QDir::cleanPath(earlier));
}
