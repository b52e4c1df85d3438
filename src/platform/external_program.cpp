#include "platform/external_program.h"

#include "model/errors.h"

#include <QCoroFuture>
#include <QCoroProcess>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QTimer>
#include <chrono>
#include <unistd.h>

namespace ExternalProgram {

QString find(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

namespace {

struct Finished {
    Result result;
    QByteArray errors;
};

QString nameOf(const QString& program) {
    return QFileInfo(program).fileName();
}

SystemError exitFailure(const QString& program, int exitCode) {
    return SystemError(nameOf(program) + QStringLiteral(" endete mit Fehlercode ") +
                       QString::number(exitCode) + u'.');
}

// A program meant to keep running that ended on its own.
SystemError endedEarly(const QString& program, int exitCode) {
    if (exitCode == 0)
        return SystemError(nameOf(program) + QStringLiteral(" endete gleich nach dem Start."));
    return exitFailure(program, exitCode);
}

SystemError crashed(const QString& program) {
    return SystemError(nameOf(program) + QStringLiteral(" ist abgestürzt."));
}

// Whether the process changed its state within `limit`. A plain connection: QCoro's signal await
// binds a reference to QProcess's private-signal tag that Qt passes as null.
QCoro::Task<bool> stateChange(QProcess& process, std::chrono::milliseconds limit) {
    QPromise<bool> answer;
    answer.start();
    QFuture<bool> answered = answer.future();
    const auto settle = [&answer](bool changed) {
        if (answer.future().isFinished())
            return;
        answer.addResult(changed);
        answer.finish();
    };
    // Ends both connections when the wait is over, however it ends.
    QObject waiting;
    QObject::connect(&process, &QProcess::stateChanged, &waiting, [&] { settle(true); });
    QTimer::singleShot(limit, &waiting, [&] { settle(false); });
    co_return co_await answered;
}

// Waits until the process runs or has failed to start. (QCoro's waitForStarted would sit out
// the whole limit for a program that cannot start: that one never signals `started`.)
QCoro::Task<bool> started(QProcess& process, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (process.state() == QProcess::Starting) {
        const auto left = std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
        auto change = stateChange(process, left);
        if (!co_await std::move(change))
            co_return false;
    }
    co_return process.error() != QProcess::FailedToStart;
}

QCoro::Task<Finished> runProcess(QString program, QStringList arguments, int timeoutMs) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    auto starting = started(process, timeoutMs);
    if (!co_await std::move(starting))
        throw SystemError(nameOf(program) + QStringLiteral(" konnte nicht gestartet werden."));
    if (process.state() != QProcess::NotRunning) {
        auto finishing = qCoro(process).waitForFinished(timeoutMs);
        if (!co_await std::move(finishing)) {
            process.kill();
            auto ending = qCoro(process).waitForFinished(1000);
            co_await std::move(ending);
            throw SystemError(nameOf(program) +
                              QStringLiteral(" hat nicht rechtzeitig geantwortet."));
        }
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw crashed(program);
    co_return Finished{{process.exitCode(), process.readAllStandardOutput()},
                       process.readAllStandardError()};
}

} // namespace

QCoro::Task<Result> run(QString program, QStringList arguments, int timeoutMs) {
    auto running = runProcess(program, arguments, timeoutMs);
    Finished done = co_await std::move(running);
    co_return done.result;
}

QCoro::Task<QByteArray> check(QString program, QStringList arguments, int timeoutMs) {
    auto running = runProcess(program, arguments, timeoutMs);
    Finished done = co_await std::move(running);
    if (done.result.exitCode == 0)
        co_return done.result.output;
    const QString firstLine =
        QString::fromLocal8Bit(done.errors).trimmed().section(u'\n', 0, 0).trimmed();
    if (firstLine.isEmpty())
        throw exitFailure(program, done.result.exitCode);
    throw SystemError(nameOf(program) + QStringLiteral(": ") + firstLine);
}

QCoro::Task<qint64> startLasting(QString program, QStringList arguments, int settleMs) {
    // Owned by the running program: it goes once the program ends, and never while it runs,
    // since deleting a QProcess ends its program. At Halvea's exit it is left to the system.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    // Nobody reads its output once Halvea has gone, and a closed pipe would end it.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setsid(); });
    process->start();
    auto starting = started(*process, 15000);
    if (!co_await std::move(starting)) {
        delete process;
        throw SystemError(nameOf(program) + QStringLiteral(" konnte nicht gestartet werden."));
    }
    if (process->state() != QProcess::NotRunning) {
        auto settling = qCoro(*process).waitForFinished(settleMs);
        if (!co_await std::move(settling)) {
            const qint64 pid = process->processId();
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            co_return pid;
        }
    }
    const bool normal = process->exitStatus() == QProcess::NormalExit;
    const int exitCode = process->exitCode();
    delete process;
    throw normal ? endedEarly(program, exitCode) : crashed(program);
}

} // namespace ExternalProgram
