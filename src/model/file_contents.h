#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a file named by a user, the clipboard or the store. The file is opened without
// blocking (a FIFO in its place can't stall the caller), checked to be a regular file, never
// mapped, and read to at most `limit` + 1 bytes however it changes meanwhile.
struct FileContents {
    enum class Status { read, missing, directory, notRegular, tooLarge };
    Status status = Status::read;
    QByteArray bytes; // only with `read`

    // Throws SystemError for any other fault of opening, examining or reading the file.
    static FileContents read(const QString& path, qint64 limit);
    // The same for a path in the file system's own bytes.
    static FileContents read(const QByteArray& path, qint64 limit);

    // Replaces the file in one step (QSaveFile), so a crash leaves the old file or the new one.
    // Throws SystemError with the system's description, never the path.
    static void write(const QString& path, const QByteArray& bytes);
};
