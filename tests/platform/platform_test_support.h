#pragma once

#include "model/errors.h"
#include "platform/desktop.h"
#include "support/print_qt.h"
#include "support/require_component.h"
#include "support/run_task.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A D-Bus daemon of the test's own, so that the names a test registers never meet those of
// tests running beside it.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        process_.setProgram(daemon);
        process_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address")});
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (process_.waitForStarted(60000) && process_.waitForReadyRead(60000))
            address = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : std::as_const(names_))
            QDBusConnection::disconnectFromBus(name);
        process_.terminate();
        process_.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool running() const { return !address.isEmpty(); }

    // A new connection to this daemon.
    QDBusConnection connect() {
        static int count = 0;
        const QString name = QStringLiteral("private bus connection %1").arg(++count);
        names_ << name;
        return QDBusConnection::connectToBus(address, name);
    }

    QString address;

private:
    QProcess process_;
    QStringList names_;
};

// Serves a stand-in D-Bus service from a thread and a connection of its own, so that the
// blocking calls of the code under test travel over the bus.
template <typename Service> class ServiceHost {
public:
    ServiceHost(PrivateBus& bus, const QString& name, const QString& path)
        : name_(name), path_(path), bus_(bus.connect()) {
        service_ = new Service;
        service_->moveToThread(&thread_);
        thread_.start();
        registered = bus_.registerObject(path, service_, QDBusConnection::ExportAllSlots) &&
                     bus_.registerService(name);
    }
    ~ServiceHost() {
        bus_.unregisterService(name_);
        bus_.unregisterObject(path_);
        call([this] { delete service_; });
        thread_.quit();
        thread_.wait();
    }
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    // Runs f on the service's thread and returns its result.
    template <typename F> auto call(F f) {
        using R = decltype(f());
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(service_, f, Qt::BlockingQueuedConnection);
        } else {
            R result{};
            QMetaObject::invokeMethod(
                service_, [&] { result = f(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

    Service* service() const { return service_; }
    bool registered = false;

private:
    QString name_;
    QString path_;
    QDBusConnection bus_;
    QThread thread_;
    Service* service_ = nullptr;
};

// Sets the picture on the screens and waits for the layer to finish.
inline void setOn(Desktop& desktop, const QString& file, const DesktopScreen& screen) {
    runTask(desktop.setWallpaper(file, screen));
}
inline void setOn(Desktop& desktop, const QString& file, const QList<DesktopScreen>& screens) {
    runTask(desktop.setWallpaper(file, screens));
}

// What the layer reads back for the screen.
inline std::optional<QUrl> shownOn(const Desktop& desktop, const DesktopScreen& screen) {
    return runTask(desktop.wallpaper(screen));
}

// The description of the SystemError a call throws.
template <typename F> QString systemErrorOf(F&& f) {
    try {
        f();
    } catch (const SystemError& error) {
        return error.description;
    }
    return QStringLiteral("<no SystemError>");
}

// Counts the ticks of a 100-ms timer on the calling thread while it lives: a thread that is
// held up counts none meanwhile.
class TickCounter {
public:
    TickCounter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks; });
        timer_.start(100);
    }
    int ticks = 0;

private:
    QTimer timer_;
};

