#pragma once

#include <QList>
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
} // namespace PictureImport
