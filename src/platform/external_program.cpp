#include "platform/external_program.h"

#include "model/errors.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace ExternalProgram {

QString find(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

namespace {

struct Finished {
    Result result;
    QByteArray errors;
};

Finished runProcess(const QString& program, const QStringList& arguments, int timeoutMs) {
    const QString name = QFileInfo(program).fileName();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs))
        throw SystemError(name + QStringLiteral(" konnte nicht gestartet werden."));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        throw SystemError(name + QStringLiteral(" hat nicht rechtzeitig geantwortet."));
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw SystemError(name + QStringLiteral(" ist abgestürzt."));
    return {{process.exitCode(), process.readAllStandardOutput()}, process.readAllStandardError()};
}

} // namespace

Result run(const QString& program, const QStringList& arguments, int timeoutMs) {
    return runProcess(program, arguments, timeoutMs).result;
}

QByteArray check(const QString& program, const QStringList& arguments, int timeoutMs) {
    Finished done = runProcess(program, arguments, timeoutMs);
    if (done.result.exitCode == 0)
        return done.result.output;
    const QString name = QFileInfo(program).fileName();
    const QString firstLine =
        QString::fromLocal8Bit(done.errors).trimmed().section(u'\n', 0, 0).trimmed();
    if (firstLine.isEmpty())
        throw SystemError(name + QStringLiteral(" endete mit Fehlercode ") +
                          QString::number(done.result.exitCode) + u'.');
    throw SystemError(name + QStringLiteral(": ") + firstLine);
}

} // namespace ExternalProgram
