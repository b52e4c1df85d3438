#include "file_contents.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Qt names the file in a few of its messages; the user sees the description, so it stays out.
QString withoutPath(QString text, const QString& path) {
    text.remove(QDir::toNativeSeparators(path));
    text.remove(path);
    return text.simplified();
}

// What a failed QFileDevice call left behind: errno when the call set it, Qt's text otherwise.
[[noreturn]] void failWith(const QFileDevice& file, int code) {
    if (code != 0)
        throw SystemError::fromCode(code);
    throw SystemError(withoutPath(file.errorString(), file.fileName()));
}

} // namespace

void FileContents::write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        failWith(file, errno);
    errno = 0;
    if (file.write(bytes) != bytes.size())
        failWith(file, errno);
    // QSaveFile keeps small writes in a buffer and commits even when writing that buffer out
    // failed, as on a full disk, which would put an empty file in place of the old one; it also
    // ignores a failed sync. Both are checked before the new file may replace the old.
    errno = 0;
    if (!file.flush())
        failWith(file, errno);
    if (::fsync(file.handle()) != 0)
        failWith(file, errno);
    errno = 0;
    if (!file.commit())
        failWith(file, errno);
}

FileContents FileContents::read(const QString& path, qint64 limit) {
    return read(QFile::encodeName(path), limit);
}

FileContents FileContents::read(const QByteArray& path, qint64 limit) {
    using S = Status;
    // The system would take the name only up to a NUL and read another file; no file has it.
    if (path.contains('\0'))
        return {S::missing, {}};
    const Descriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        const int code = errno;
        if (code == ENOENT)
            return {S::missing, {}};
        throw SystemError::fromCode(code);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw SystemError::fromCode(errno);
    if (S_ISDIR(info.st_mode))
        return {S::directory, {}};
    if (!S_ISREG(info.st_mode))
        return {S::notRegular, {}};
    if (info.st_size > limit)
        return {S::tooLarge, {}};

    // The size is only a hint: the file may grow or shrink while it is read.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(info.st_size) + 1);
    char chunk[65536];
    for (;;) {
        const qint64 room = limit - bytes.size() + 1;
        const ssize_t count =
            ::read(fd.get(), chunk, static_cast<size_t>(qMin<qint64>(sizeof chunk, room)));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError::fromCode(errno);
        }
        if (count == 0)
            break;
        bytes.append(chunk, count);
        if (bytes.size() > limit)
            return {S::tooLarge, {}};
    }
    return {S::read, std::move(bytes)};
}
