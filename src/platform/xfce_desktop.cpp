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
QCoro::Task<QStringList> lastImages(QString program, DesktopScreen screen) {
    auto listing =
        ExternalProgram::run(program, {QStringLiteral("-c"), channel, QStringLiteral("-l")});
    const ExternalProgram::Result listed = co_await std::move(listing);
    const QStringList lines =
        listed.exitCode == 0 ? QString::fromUtf8(listed.output).split(u'\n', Qt::SkipEmptyParts)
                             : QStringList();
    const QStringList monitors = {monitorOf(screen),
                                  QStringLiteral("monitor") + QString::number(screen.index)};
    for (const QString& monitor : monitors) {
        const QRegularExpression pattern(
            QStringLiteral("^/backdrop/screen[0-9]+/%1/workspace[0-9]+/last-image$")
                .arg(QRegularExpression::escape(monitor)));
        QStringList found;
        for (const QString& line : lines) {
            if (pattern.match(line.trimmed()).hasMatch())
                found << line.trimmed();
        }
        if (!found.isEmpty())
            co_return found;
    }
    co_return QStringList();
}

// The number of workspaces the window manager keeps; one where it cannot say.
QCoro::Task<int> workspaceCount(QString program) {
    auto reading = ExternalProgram::run(program, {QStringLiteral("-c"), QStringLiteral("xfwm4"),
                                                  QStringLiteral("-p"),
                                                  QStringLiteral("/general/workspace_count")});
    const ExternalProgram::Result read = co_await std::move(reading);
    bool number = false;
    const int count = QString::fromUtf8(read.output).trimmed().toInt(&number);
    // A count past 32 is taken for a misreading.
    co_return read.exitCode == 0 && number&& count >= 1 && count <= 32 ? count : 1;
}

} // namespace

QCoro::Task<void> XfceDesktop::setWallpaper(QString file, DesktopScreen screen) {
    const QString program = xfconfQuery();
    const QString path = QFileInfo(file).absoluteFilePath();
    auto listing = lastImages(program, screen);
    QStringList properties = co_await std::move(listing);
    if (properties.isEmpty()) {
        // The desktop reads the property of the workspace it shows: one for each.
        auto counting = workspaceCount(program);
        const int workspaces = co_await std::move(counting);
        for (int i = 0; i < workspaces; ++i)
            properties << QStringLiteral("/backdrop/screen0/") + monitorOf(screen) +
                              QStringLiteral("/workspace%1/last-image").arg(i);
    }
    for (const QString& property : std::as_const(properties)) {
        const QString style =
            property.left(property.lastIndexOf(u'/')) + QStringLiteral("/image-style");
        auto styling =
            ExternalProgram::check(program, {QStringLiteral("-c"), channel, QStringLiteral("-p"),
                                             style, QStringLiteral("-n"), QStringLiteral("-t"),
                                             QStringLiteral("int"), QStringLiteral("-s"), zoomed});
        co_await std::move(styling);
        auto setting =
            ExternalProgram::check(program, {QStringLiteral("-c"), channel, QStringLiteral("-p"),
                                             property, QStringLiteral("-n"), QStringLiteral("-t"),
                                             QStringLiteral("string"), QStringLiteral("-s"), path});
        co_await std::move(setting);
    }
}

QCoro::Task<std::optional<QUrl>> XfceDesktop::wallpaper(DesktopScreen screen) const {
    try {
        const QString program = xfconfQuery();
        auto listing = lastImages(program, screen);
        const QStringList properties = co_await std::move(listing);
        if (properties.isEmpty())
            co_return std::nullopt;
        auto reading = ExternalProgram::check(
            program, {QStringLiteral("-c"), channel, QStringLiteral("-p"), properties.first()});
        const QByteArray read = co_await std::move(reading);
        QString value = QString::fromUtf8(read);
        if (value.endsWith(u'\n'))
            value.chop(1);
        if (!value.startsWith(u'/'))
            co_return std::nullopt;
        co_return QUrl::fromLocalFile(value);
    } catch (...) {
    }
    co_return std::nullopt;
}
