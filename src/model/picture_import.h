#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Which files count as pictures, and the importable files of a folder.
namespace PictureImport {
// The twelve lower-case file extensions of importable pictures.
const QStringList& extensions();

// The MIME types an open dialog offers: the seven picture types first, then the type of each
// extension where one is known for it.
QStringList types();

// The regular picture files directly inside a local folder, in file-manager order (numbers by
// value, letter case ignored); hidden files, symbolic links and folders are left out.
QList<QUrl> folderContents(const QUrl& folder);

// What finds a picture's content again: SHA-256 of the bytes exactly as read, before any
// re-encoding, in standard Base64 with padding (44 characters).
QString importHash(const QByteArray& bytes);

// A picture title made of a name: trimmed of white space and line breaks and cut to 60
// characters; empty when nothing remains.
QString title(const QString& name);
} // namespace PictureImport
