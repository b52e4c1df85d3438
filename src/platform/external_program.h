#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Starting the desktop's helper programs: always by an argument vector, never through a shell.
namespace ExternalProgram {

// The absolute path of a program on PATH; empty when there is none.
QString find(const QString& name);

struct Result {
    int exitCode = -1;
    QByteArray output;
};

// Runs the program to its end (at most `timeoutMs`). Throws SystemError when it cannot start,
// crashes or times out; a non-zero exit is returned, not thrown.
Result run(const QString& program, const QStringList& arguments, int timeoutMs = 15000);

// Like run, but a non-zero exit throws SystemError with the program's first line of errors.
QByteArray check(const QString& program, const QStringList& arguments, int timeoutMs = 15000);

} // namespace ExternalProgram
