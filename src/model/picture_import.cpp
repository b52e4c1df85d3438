/*
 * Lists the picture files of a folder as sorted URLs and supplies the small helpers an import
 * needs around that. One extension list drives both the folder scan and the MIME types, so a
 * format added there reaches both. The scan goes by a file's name and kind and never opens it, so
 * a listed file may still fail to decode. Nothing is kept between calls except that constant list.
 */
#include "picture_import.h"
#include "finder_order.h"

#include "errors.h"
#include "graphemes.h"
#include "local_path.h"
#include "picture_trail.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

struct DirectoryCloser {
    // Runs on every way out of the scan, including a throw in the middle of the loop.
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Only the part after the last dot counts: "a.b.JPG" gives "jpg". Without a dot the result is
// empty, which matches no listed extension.
QString lowerExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}
} // namespace

const QStringList& PictureImport::extensions() {
    static const QStringList list{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("jpe"),
        QStringLiteral("jfif"), QStringLiteral("png"),  QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("webp"), QStringLiteral("tiff"),
        QStringLiteral("tif"),  QStringLiteral("gif"),  QStringLiteral("avif"),
    };
    return list;
}

QStringList PictureImport::types() {
    QStringList list{
        QStringLiteral("image/jpeg"), QStringLiteral("image/png"),  QStringLiteral("image/heic"),
        QStringLiteral("image/heif"), QStringLiteral("image/webp"), QStringLiteral("image/tiff"),
        QStringLiteral("image/gif"),
    };
    const QMimeDatabase database;
    for (const QString& extension : extensions()) {
        // MatchExtension looks at the name alone, so the file "x.jpg" need not exist.
        const QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + extension,
                                                        QMimeDatabase::MatchExtension);
        if (!type.isDefault())
            list.append(type.name());
    }
    // Several extensions share a type, such as jpg and jpeg; the first occurrence stays, so the
    // fixed types keep their place in front.
    list.removeDuplicates();
    return list;
}

QList<QUrl> PictureImport::folderContents(const QUrl& folder) {
    if (!folder.isLocalFile())
        throw NoteError(QStringLiteral("Wähle einen lokalen Ordner."));
    const QByteArray path = LocalPath::bytes(folder);
    // Up to a NUL the name would stand for another folder; no folder has such a name.
    if (path.contains('\0'))
        throw SystemError::fromCode(ENOENT);
    const std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(path.constData()));
    if (!dir)
        throw SystemError::fromCode(errno);

    // Each name as shown, and as the file system has it: a name that is not valid UTF-8 opens
    // only under its own bytes.
    QList<std::pair<QString, QByteArray>> names;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared each time because calls in the loop body may have set it.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                throw SystemError::fromCode(errno);
            break;
        }
        if (entry->d_name[0] == '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (!extensions().contains(lowerExtension(name)))
            continue;
        // lstat: a symbolic link is left out even when it points at a picture.
        struct stat info {};
        // A file that vanished since it was listed fails here and is skipped, so it does not end
        // the whole scan.
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        // The bytes are copied because the next readdir may overwrite the entry.
        names.append({name, QByteArray(entry->d_name)});
    }

    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return FinderOrder::less(a.first, b.first);
    });

    // The root folder already ends in a slash: "/" and "a.png" must give "/a.png".
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    QList<QUrl> files;
    files.reserve(names.size());
    for (const auto& name : std::as_const(names))
        files.append(LocalPath::url(prefix + name.second));
    return files;
}

// The 32 hash bytes make ten groups of three, giving 40 characters, and two left over, giving
// three more and one "=".
QString PictureImport::importHash(const QByteArray& bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64());
}

QString PictureImport::title(const QString& name) {
    return Graphemes::prefix(name.trimmed(), titleLimit);
}
