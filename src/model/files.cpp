/*
 * Lays out the collection's folder on disk and moves data in and out of it: a JSON store, a backup
 * of it, a desktop note and a folder of pictures. StoreJson converts the state, FileContents does
 * the reading and replacing, and system faults surface as SystemError. Methods that write call
 * prepare() first, so the folders exist before a file is placed. Picture file names are checked
 * when the store is read, because url() and forDesktop() join them to a folder as they stand.
 */
#include "files.h"

#include "errors.h"
#include "file_contents.h"
#include "store_json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <limits>
#include <sys/stat.h>

namespace {

// These names are the link to existing data: under another store name, read() would find nothing
// and start afresh.
const QString storeName = QStringLiteral("Brisel.json");
const QString backupName = QStringLiteral("Vor-1.9.json");
const QString desktopNoteName = QStringLiteral("Hintergrund.json");
const QString picturesName = QStringLiteral("Bilder");

[[noreturn]] void failWith(int code) {
    throw SystemError::fromCode(code);
}

// The whole content of a regular file, or nothing when `missingIsNone` and no file is there.
std::optional<QByteArray> readRegularFile(const QString& path, bool missingIsNone) {
    using S = FileContents::Status;
    // The reader computes limit - size + 1, so the limit stays one below the maximum to keep that
    // sum from overflowing.
    FileContents contents = FileContents::read(path, std::numeric_limits<qint64>::max() - 1);
    switch (contents.status) {
    case S::read:
        return std::move(contents.bytes);
    case S::missing:
        if (missingIsNone)
            return std::nullopt;
        failWith(ENOENT);
    case S::directory:
        failWith(EISDIR);
    case S::notRegular:
    case S::tooLarge:
        break;
    }
    // Reached for FIFOs, devices and the like, which have no errno of their own here.
    failWith(EINVAL);
}

// Whether anything is at `path`; only "no such file" means no. Any other fault of the lookup
// is thrown, so a store that can't be examined is never taken for a missing one.
bool exists(const QString& path) {
    // stat follows links, so a link whose target is gone counts as missing.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return true;
    const int code = errno;
    if (code == ENOENT)
        return false;
    failWith(code);
}

// mkdir -p that keeps the system's reason for a failure. Existing folders are looked at before
// anything is made, so a read-only or foreign ancestor is no failure.
void makeFolders(const QString& path) {
    // Makes the path absolute and removes "..", doubled and trailing slashes, so that each slash
    // ends one real component.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Starts behind the root slash: for /a/b the loop examines /a, then /a/b, where no further
    // slash is found and it returns.
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        const QByteArray local = QFile::encodeName(slash < 0 ? clean : clean.left(slash));
        struct stat info {};
        bool present = ::stat(local.constData(), &info) == 0;
        if (!present) {
            if (errno != ENOENT)
                failWith(errno);
            // After a successful mkdir `info` is still blank, so the type is set by hand. EEXIST
            // means the entry appeared since the first stat; a second one then fills `info` for
            // the folder check below.
            if (::mkdir(local.constData(), 0777) == 0)
                info.st_mode = S_IFDIR;
            else if (errno != EEXIST || ::stat(local.constData(), &info) != 0)
                failWith(errno);
        }
        if (!S_ISDIR(info.st_mode))
            failWith(ENOTDIR);
        if (slash < 0)
            return;
        from = slash + 1;
    }
}

// Looks beside the executable first: a program in /usr/bin finds /usr/share/halvea/examples.
// Without that folder it uses the path fixed at build time.
QString examplesFolder() {
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/halvea/examples");
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return QStringLiteral(HALVEA_SOURCE_EXAMPLES);
}

bool isFile(const QString& path) {
    return QFileInfo(path).isFile();
}

} // namespace

// Accepts a name that stays inside its folder: "a.b.jpg" passes, while "", "..", ".a.jpg" and
// "x/a.jpg" don't. Refusing a leading dot covers "." and ".." along with hidden files.
bool isBareFileName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// Touches no disk; the folders are made by prepare().
Files::Files(QString root, QString assets, bool isTrial, bool startEmpty)
    : m_root(std::move(root)), m_assets(std::move(assets)), m_isTrial(isTrial),
      m_startEmpty(startEmpty) {}

// Starting empty is on for both profiles, so a first run here shows no examples.
Files Files::production(bool trial) {
    return Files(productionRoot(trial), examplesFolder(), trial, true);
}

// The trial profile gets a sibling folder of its own, so its writes don't reach the regular
// collection.
QString Files::productionRoot(bool trial) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = trial ? QStringLiteral("Brisel-Testprofil") : QStringLiteral("Brisel");
    return base + QLatin1Char('/') + folder;
}

QString Files::storeFile() const {
    return m_root + QLatin1Char('/') + storeName;
}
QString Files::backupFile() const {
    return m_root + QLatin1Char('/') + backupName;
}
QString Files::desktopNoteFile() const {
    return m_root + QLatin1Char('/') + desktopNoteName;
}
QString Files::picturesFolder() const {
    return m_root + QLatin1Char('/') + picturesName;
}

void Files::prepare() const {
    makeFolders(picturesFolder());
}

CollectionState Files::read() const {
    // Only a missing store leads to a new state. Any other fault throws, so an unreadable
    // collection isn't mistaken for a first run and then overwritten.
    const std::optional<QByteArray> bytes = readRegularFile(storeFile(), true);
    if (!bytes)
        return m_startEmpty || m_isTrial ? CollectionState::empty() : CollectionState();
    CollectionState state = StoreJson::decode(*bytes);
    // Works on the decoded state in memory; read() writes nothing back, so the outcome reaches the
    // disk with a later write().
    migrateGoogleChoice(state.preferences, state.pendingBatch
                                               ? std::optional(state.pendingBatch->model)
                                               : std::nullopt);
    const auto refuse = [] {
        return NoteError(QStringLiteral("Die Sammlung enthält einen ungültigen Dateinamen."));
    };
    // One bad name refuses the whole collection instead of dropping that picture silently.
    for (const Picture& picture : std::as_const(state.pictures))
        if (!isBareFileName(picture.file))
            throw refuse();
    if (state.removed)
        for (const RemovedPicture& entry : std::as_const(*state.removed))
            if (!isBareFileName(entry.picture.file))
                throw refuse();
    return state;
}

void Files::write(const CollectionState& state) const {
    prepare();
    // Encoding comes before any file is touched, so a failure in it leaves store and backup as
    // they were.
    const QByteArray bytes = StoreJson::encode(state);
    // The backup is taken once, from the store found before it is replaced, and later writes leave
    // it alone. If copying fails, the exception keeps the old store in place. A very first write
    // has nothing to back up.
    if (exists(storeFile()) && !exists(backupFile()))
        FileContents::write(backupFile(), *readRegularFile(storeFile(), false));
    FileContents::write(storeFile(), bytes);
}

// Clears what interrupted writes left in the root folder; the pictures folder isn't searched. The
// temporary file of a running write matches too, so no write may be in progress.
void Files::removeStaleTemporaries() const {
    // QSaveFile writes "<name>.XXXXXX" beside its target, six random letters or digits.
    static const QRegularExpression temporary(QStringLiteral("^[A-Za-z0-9]{6}$"));
    const QDir folder(m_root);
    for (const QString& target : {storeName, backupName, desktopNoteName}) {
        // The wildcard takes any six characters and the expression then narrows them:
        // Brisel.json.Ab12Cd is removed, Brisel.json.a-b_c1 stays.
        const QStringList found = folder.entryList({target + QStringLiteral(".??????")},
                                                   QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QString& name : found)
            if (temporary.match(name.mid(target.size() + 1)).hasMatch())
                QFile::remove(folder.filePath(name));
    }
}

QString Files::store(const QByteArray& bytes) const {
    prepare();
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // A fresh UUID means that storing the same bytes twice gives two files. Data without the PNG
    // signature is named .jpg and written unchanged.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         (bytes.startsWith(png) ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    FileContents::write(picturesFolder() + QLatin1Char('/') + name, bytes);
    // The bare name, as Picture::file expects it, not the full path.
    return name;
}

// A file in the pictures folder wins. Only examples fall back to the assets; for other origins the
// path is returned even when no file is there.
QString Files::url(const Picture& picture) const {
    const QString inFolder = picturesFolder() + QLatin1Char('/') + picture.file;
    if (picture.type == Picture::Origin::example && !QFileInfo::exists(inFolder))
        return m_assets + QLatin1Char('/') + picture.file;
    return inFolder;
}

QString Files::forDesktop(const Picture& picture) const {
    prepare();
    const QString target = picturesFolder() + QLatin1Char('/') + picture.file;
    // As the target is missing here, url() yields the assets path. The copy happens once, after
    // which the desktop is given a path inside the data folder.
    if (picture.type == Picture::Origin::example && !exists(target))
        FileContents::write(target, *readRegularFile(url(picture), false));
    if (isFile(target))
        return target;
    throw NoteError(QStringLiteral("Diese Bilddatei fehlt. Bitte importiere sie erneut."));
}

QString Files::resolvedPath(const QString& path) {
    // Resolves links, but is empty for a path that doesn't exist; such a path is only tidied as
    // text.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
