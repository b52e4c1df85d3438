#include "platform/desktop_backends.h"

#include "model/errors.h"
#include "platform/external_program.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString channel = QStringLiteral("xfce4-desktop");
const QString zoomed = QStringLiteral("5"); // image-style "zoomed": fills, overflow cut off

QString xfconfQuery() {
    const QString program = ExternalProgram::find(QStringLiteral("xfconf-query"));
    if (program.isEmpty())
        throw NoteError(QStringLiteral("Zum Setzen des Hintergrundbilds fehlt xfconf-query."));
    return program;
}

// The monitor's part of a property path: XFCE names monitors after the output, older versions
// after their number.
QString monitorOf(const DesktopScreen& screen) {
    return QStringLiteral("monitor") +
           (screen.name.isEmpty() ? QString::number(screen.index) : screen.name);
}

// Every last-image property of the screen's monitor (one per workspace and X screen): under
// the output's name, else under the monitor's number. A channel that holds no properties yet
// fails to list; it has none to offer then.
QStringList lastImages(const QString& program, const DesktopScreen& screen) {
    const ExternalProgram::Result listed =
        ExternalProgram::run(program, {QStringLiteral("-c"), channel, QStringLiteral("-l")});
    const QStringList listing =
        listed.exitCode == 0 ? QString::fromUtf8(listed.output).split(u'\n', Qt::SkipEmptyParts)
                             : QStringList();
    const QStringList monitors = {monitorOf(screen),
                                  QStringLiteral("monitor") + QString::number(screen.index)};
    for (const QString& monitor : monitors) {
        const QRegularExpression pattern(
            QStringLiteral("^/backdrop/screen[0-9]+/%1/workspace[0-9]+/last-image$")
                .arg(QRegularExpression::escape(monitor)));
        QStringList found;
        for (const QString& line : listing) {
            if (pattern.match(line.trimmed()).hasMatch())
                found << line.trimmed();
        }
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

void XfceDesktop::setWallpaper(const QString& file, const DesktopScreen& screen) {
    const QString program = xfconfQuery();
    const QString path = QFileInfo(file).absoluteFilePath();
    QStringList properties = lastImages(program, screen);
    if (properties.isEmpty())
        properties << QStringLiteral("/backdrop/screen0/") + monitorOf(screen) +
                          QStringLiteral("/workspace0/last-image");
    for (const QString& property : std::as_const(properties)) {
        const QString style =
            property.left(property.lastIndexOf(u'/')) + QStringLiteral("/image-style");
        ExternalProgram::check(program, {QStringLiteral("-c"), channel, QStringLiteral("-p"), style,
                                         QStringLiteral("-n"), QStringLiteral("-t"),
                                         QStringLiteral("int"), QStringLiteral("-s"), zoomed});
        ExternalProgram::check(program, {QStringLiteral("-c"), channel, QStringLiteral("-p"),
                                         property, QStringLiteral("-n"), QStringLiteral("-t"),
                                         QStringLiteral("string"), QStringLiteral("-s"), path});
    }
}

std::optional<QUrl> XfceDesktop::wallpaper(const DesktopScreen& screen) const {
    try {
        const QString program = xfconfQuery();
        const QStringList properties = lastImages(program, screen);
        if (properties.isEmpty())
            return std::nullopt;
        QString value = QString::fromUtf8(ExternalProgram::check(
            program, {QStringLiteral("-c"), channel, QStringLiteral("-p"), properties.first()}));
        if (value.endsWith(u'\n'))
            value.chop(1);
        if (!value.startsWith(u'/'))
            return std::nullopt;
        return QUrl::fromLocalFile(value);
    } catch (...) {
        return std::nullopt;
    }
}
