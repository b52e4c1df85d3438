#include "controller/studio.h"
#include "model/files.h"
#include "platform/network_path.h"
#include "platform/platform.h"
#include "platform/qt_start.h"
#include "platform/reduced_motion.h"
#include "platform/single_instance.h"
#include "platform/system_events.h"
#include "platform/tray_presence.h"
#include "screens/shell_actions.h"
#include "shell/menubar.h"
#include "shell/popover.h"
#include "shell/scheduler.h"
#include "shell/status_item.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTimer>
#include <vector>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    // A second start hands over to the running one before anything else is built.
    SingleInstance instance(SingleInstance::defaultFolder(), Files::productionRoot(false));
    if (!instance.claim()) {
        const QCoreApplication core(argc, argv);
        return instance.askToShow(5s) ? 0 : 1;
    }

    // Qt keeps the arguments it is given for the whole run.
    QList<QByteArray> kept;
    std::vector<char*> pointers;
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    for (const QString& argument :
         QtStart::arguments(given, QProcessEnvironment::systemEnvironment()))
        kept << argument.toLocal8Bit();
    for (QByteArray& argument : kept)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int count = int(kept.size());

    QApplication app(count, pointers.data());
    // Before any window exists: Qt's dialogs take their texts when they are built.
    QtStart::germanTexts(app, QtStart::translationsFolder());
    QApplication::setApplicationName(QStringLiteral("Halvea"));
    QApplication::setApplicationVersion(QStringLiteral(HALVEA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("halvea"));
    QApplication::setQuitOnLastWindowClosed(false);
    instance.listen();

    Menubar::Parts parts;
    parts.open = [](bool trial) {
        Files files = Files::production(trial);
        Platform platform = Platform::system(files);
        return std::make_unique<Studio>(std::move(files), std::move(platform));
    };
    parts.actions = studioActions();
    parts.events = std::make_shared<SessionEvents>();
    parts.network = std::make_shared<SystemNetworkPath>();
    parts.motion = ReducedMotion::system();
    parts.scheduler = std::make_shared<QtScheduler>();
    // Asked of the session itself, not of Qt: Qt decides once whether a StatusNotifierItem
    // host exists, the first time it is asked.
    parts.tray = std::make_shared<SystemTrayPresence>();
    parts.statusItem = [](QMenu* menu, bool inTray) -> std::unique_ptr<StatusItem> {
        if (inTray)
            return std::make_unique<TrayItem>(menu);
        return std::make_unique<StatusWindow>();
    };
    parts.quit = [] { QCoreApplication::quit(); };

    Menubar menubar(std::move(parts));
    menubar.popover()->setShadow(Popover::compositing());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &menubar, &Menubar::teardown);
    QObject::connect(&instance, &SingleInstance::showRequested, &menubar, &Menubar::showMenu);
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &menubar, &Menubar::launch);
    return app.exec();
}
