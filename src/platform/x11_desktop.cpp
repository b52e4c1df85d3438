#include "platform/desktop_backends.h"

#include "model/errors.h"
#include "model/file_contents.h"
#include "platform/external_program.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The words of one line of shell script, with its quoting undone ('…', "…", \x).
QStringList shellWords(const QString& line) {
    QStringList words;
    QString word;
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
            i = end;
        } else if (c == u'"') {
            for (++i; i < line.size() && line.at(i) != u'"'; ++i) {
                if (line.at(i) == u'\\' && i + 1 < line.size() &&
                    QStringLiteral("\"\\$`").contains(line.at(i + 1)))
                    ++i;
                word += line.at(i);
            }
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

// The picture feh noted in ~/.fehbg, the script it writes to restore the background: the first
// absolute path of its feh line.
std::optional<QString> fehPicture() {
    FileContents script;
    try {
        script = FileContents::read(QDir::home().filePath(QStringLiteral(".fehbg")), 64 * 1024);
    } catch (const SystemError&) {
        return std::nullopt;
    }
    if (script.status != FileContents::Status::read)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(script.bytes).split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QStringList words = shellWords(*line);
        if (words.isEmpty() || QFileInfo(words.first()).fileName() != QStringLiteral("feh"))
            continue;
        for (const QString& word : words.mid(1)) {
            if (word.startsWith(u'/'))
                return word;
        }
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<void> X11Desktop::setWallpaper(QString file, DesktopScreen) {
    const QString path = QFileInfo(file).absoluteFilePath();
    if (const QString feh = ExternalProgram::find(QStringLiteral("feh")); !feh.isEmpty()) {
        auto setting = ExternalProgram::check(feh, {QStringLiteral("--bg-fill"), path});
        co_await std::move(setting);
    } else if (const QString xwallpaper = ExternalProgram::find(QStringLiteral("xwallpaper"));
               !xwallpaper.isEmpty()) {
        auto setting = ExternalProgram::check(xwallpaper, {QStringLiteral("--zoom"), path});
        co_await std::move(setting);
    } else {
        throw NoteError(
            QStringLiteral("Zum Setzen des Hintergrundbilds fehlt feh oder xwallpaper."));
    }
    lastSet_ = path;
}

// The root window holds only pixels. feh notes what it shows; otherwise what Halvea set last is
// all that is known.
QCoro::Task<std::optional<QUrl>> X11Desktop::wallpaper(DesktopScreen) const {
    if (!ExternalProgram::find(QStringLiteral("feh")).isEmpty()) {
        if (const std::optional<QString> shown = fehPicture())
            co_return QUrl::fromLocalFile(*shown);
    }
    if (lastSet_.isEmpty())
        co_return std::nullopt;
    co_return QUrl::fromLocalFile(lastSet_);
}
