#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

// Starting the desktop's helper programs: always by an argument vector, never through a shell.
// Every wait is awaited; none holds the caller's thread.
namespace ExternalProgram {

// The absolute path of a program on PATH; empty when there is none.
QString find(const QString& name);

struct Result {
    int exitCode = -1;
    QByteArray output;
};

// Runs the program to its end (at most `timeoutMs`). Throws SystemError when it cannot start,
// crashes or times out; a non-zero exit is returned, not thrown.
QCoro::Task<Result> run(QString program, QStringList arguments, int timeoutMs = 15000);

// Like run, but a non-zero exit throws SystemError with the program's first line of errors.
QCoro::Task<QByteArray> check(QString program, QStringList arguments, int timeoutMs = 15000);

// Starts a program that is meant to keep running, in a session of its own so that it outlives
// Halvea, and gives its process id. One that ends within `settleMs` has failed: that throws
// SystemError with its exit status.
QCoro::Task<qint64> startLasting(QString program, QStringList arguments, int settleMs = 500);

} // namespace ExternalProgram
