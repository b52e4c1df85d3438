// Sets and reads the wallpaper through the production desktop layer, inside a desktop session
// that a desktop test started, and answers one line per command read from standard input:
//
//   screens               -> screens <JSON array of {name, x, y, width, height}>
//   set <target> <file>   -> ok | error <text>        (target: a screen's position, or "all")
//   read <position>       -> url <URL> | none
//   discard <id>          -> refused <problem> | moved <notice>
//                            (the controller moves the trash entry's file to the system trash)
//
// Fields are separated by tabs. Qt talks to the session's own display (xcb or wayland), so the
// screens are the outputs that the desktop has. The profile is the folder named by the first
// argument, which outlives the probe, or else one of its own.
#include "controller/studio.h"
#include "model/errors.h"
#include "model/files.h"
#include "platform/desktop.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void answer(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString screenList(const Desktop& desktop) {
    QJsonArray list;
    for (const DesktopScreen& screen : desktop.screens())
        list.append(QJsonObject{{QStringLiteral("name"), screen.name},
                                {QStringLiteral("x"), screen.geometry.x()},
                                {QStringLiteral("y"), screen.geometry.y()},
                                {QStringLiteral("width"), screen.geometry.width()},
                                {QStringLiteral("height"), screen.geometry.height()}});
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Never throws: QCoro::waitFor would not return from a task that does.
QCoro::Task<QString> set(Desktop& desktop, QString target, QString file) {
    const QList<DesktopScreen> screens = desktop.screens();
    QList<DesktopScreen> targets;
    if (target == QStringLiteral("all"))
        targets = screens;
    else if (const int position = target.toInt(); position >= 0 && position < screens.size())
        targets << screens.at(position);
    if (targets.isEmpty())
        co_return QStringLiteral("error\tno such screen: ") + target;
    try {
        auto setting = desktop.setWallpaper(file, targets);
        co_await std::move(setting);
    } catch (const HalveaError& error) {
        co_return QStringLiteral("error\t") + error.errorDescription();
    } catch (const std::exception& error) {
        co_return QStringLiteral("error\t") + QString::fromUtf8(error.what());
    }
    co_return QStringLiteral("ok");
}

QCoro::Task<QString> read(const Desktop& desktop, int position) {
    const QList<DesktopScreen> screens = desktop.screens();
    if (position < 0 || position >= screens.size())
        co_return QStringLiteral("none");
    auto reading = desktop.wallpaper(screens.at(position));
    const std::optional<QUrl> shown = co_await std::move(reading);
    co_return shown ? QStringLiteral("url\t") + shown->toString() : QStringLiteral("none");
}

QCoro::Task<QString> discard(const Files& files, const Platform& platform, QString id) {
    Studio studio(files, platform);
    studio.show(Route::Case::trash);
    auto discarding = studio.moveToMacTrash(id);
    co_await std::move(discarding);
    co_return studio.problem.isEmpty() ? QStringLiteral("moved\t") + studio.message
                                       : QStringLiteral("refused\t") + studio.problem;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir own;
    const QString profile = argc > 1 ? QString::fromLocal8Bit(argv[1]) : own.path();
    const Files files(profile, profile, false, true);
    const Platform platform = Platform::system(files);
    Desktop& desktop = *platform.desktop;

    std::string input;
    while (std::getline(std::cin, input)) {
        const QStringList fields = QString::fromStdString(input).split(u'\t');
        const QString command = fields.value(0);
        if (command == QStringLiteral("screens"))
            answer(QStringLiteral("screens\t") + screenList(desktop));
        else if (command == QStringLiteral("set") && fields.size() == 3)
            answer(QCoro::waitFor(set(desktop, fields.at(1), fields.at(2))));
        else if (command == QStringLiteral("read") && fields.size() == 2)
            answer(QCoro::waitFor(read(desktop, fields.at(1).toInt())));
        else if (command == QStringLiteral("discard") && fields.size() == 2)
            answer(QCoro::waitFor(discard(files, platform, fields.at(1))));
        else
            answer(QStringLiteral("error\tunknown command"));
    }
    return 0;
}
