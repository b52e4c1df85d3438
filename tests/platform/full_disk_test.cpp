#include "controller/studio.h"
#include "model/errors.h"
#include "model/files.h"
#include "platform/login_item.h"
#include "platform_test_support.h"
#include "support/fake_platform.h"
#include "support/picture_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Writes `text` to a file of /proc; false when the system refuses.
bool writeProc(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

QString systemText(const char* step, int code) {
    return QString::fromLatin1(step) + QStringLiteral(": ") + qt_error_string(code);
}

// A mount namespace of this thread's own, so that nothing mounted here is seen outside: as root
// directly, else inside a user namespace (which needs a single-threaded process). The reason
// when neither is allowed.
std::optional<QString> privateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const int asRoot = errno;
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray gid = QByteArray::number(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return systemText("unshare", asRoot) + QStringLiteral("; as a user namespace: ") +
                   qt_error_string(errno);
        if (!writeProc("/proc/self/setgroups", "deny") ||
            !writeProc("/proc/self/uid_map", uid + ' ' + uid + " 1") ||
            !writeProc("/proc/self/gid_map", gid + ' ' + gid + " 1"))
            return systemText("user namespace map", errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return systemText("private mounts", errno);
    return std::nullopt;
}

// A small tmpfs, later filled to its last block. The machine may not allow mounting one; under
// CI that fails the test with the reason, elsewhere it is skipped with it.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        std::optional<QString> reason = privateMounts();
        if (!reason && ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs",
                               MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0)
            reason = systemText("mount tmpfs", errno);
        if (!reason)
            mounted = true;
        REQUIRE_COMPONENT(mounted, "a filesystem that can be filled up: " + reason->toStdString());
    }

    void TearDown() override {
        if (mounted)
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    }

    // Takes every free block, so the next write that needs one fails with ENOSPC.
    void fill() {
        const QByteArray filler = QFile::encodeName(disk + QStringLiteral("/Füllung"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray chunk(4096, 'x');
        for (qsizetype size = chunk.size(); size > 0; size /= 2)
            while (::write(fd, chunk.constData(), size_t(size)) == size) {
            }
        const int code = errno;
        ::close(fd);
        ASSERT_EQ(code, ENOSPC);
    }

    // Every file below the disk with its bytes, apart from the filler.
    QMap<QString, QByteArray> files() const {
        QMap<QString, QByteArray> found;
        QDirIterator it(disk, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral("/Füllung")))
                found.insert(path, readFile(path));
        }
        return found;
    }

    static QString noSpace() { return SystemError::fromCode(ENOSPC).errorDescription(); }

    QTemporaryDir temp;
    QString disk = temp.path();
    bool mounted = false;
    QString root = disk + QStringLiteral("/Brisel");
    Files profile{root, root + QStringLiteral("-assets"), false, true};
};

TEST_F(FullDiskTest, ASaveFailsWithItsTextAndLeavesStoreAndBackup) {
    const struct {
        const char* name;
        bool withBackup; // without one, the save fails copying the store to the backup
    } cases[] = {{"backup taken", true}, {"backup still to take", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        QFile::remove(disk + QStringLiteral("/Füllung"));
        CollectionState state = CollectionState::empty();
        state.preferences.minute = 480;
        profile.write(state);
        if (c.withBackup)
            profile.write(state);
        ASSERT_EQ(QFile::exists(profile.backupFile()), c.withBackup);

        Studio studio(profile, FakePlatform().bundle());
        ASSERT_FALSE(studio.readOnly());
        const QMap<QString, QByteArray> before = files();
        fill();

        studio.state.preferences.minute = 600;
        EXPECT_FALSE(studio.save());
        EXPECT_EQ(studio.problem, QStringLiteral("Speichern fehlgeschlagen. ") + noSpace());
        EXPECT_EQ(files(), before);
        EXPECT_EQ(profile.read().preferences.minute, 480);
    }
}

TEST_F(FullDiskTest, APictureFailsWithTheSystemsTextAndLeavesNoFile) {
    const QByteArray earlier = PictureFixtures::encoded(
        PictureFixtures::bands(12, 8, {Qt::darkBlue, Qt::white}), "png");
    const QString name = profile.store(earlier);
    const QMap<QString, QByteArray> before = files();
    ASSERT_EQ(before.value(profile.picturesFolder() + u'/' + name), earlier);
    fill();

    try {
        profile.store(earlier);
        ADD_FAILURE() << "a picture was stored on a full disk";
    } catch (const SystemError& fault) {
        EXPECT_EQ(fault.errorDescription(), noSpace());
    }
    EXPECT_EQ(files(), before);
}

TEST_F(FullDiskTest, TheAutostartEntryFailsWithTheSystemsTextAndStaysAsItWas) {
    const ScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(disk + QStringLiteral("/config")));
    AutostartLoginItem(QStringLiteral("/usr/bin/halvea")).setEnabled(true);
    const QMap<QString, QByteArray> before = files();
    ASSERT_TRUE(before.contains(AutostartLoginItem::entryPath()));
    fill();

    // Another program path makes another entry, which can't be written.
    try {
        AutostartLoginItem(QStringLiteral("/opt/Halvea/halvea")).setEnabled(true);
        ADD_FAILURE() << "an autostart entry was written on a full disk";
    } catch (const SystemError& fault) {
        EXPECT_EQ(fault.errorDescription(), noSpace());
    }
    EXPECT_EQ(files(), before);
}

} // namespace
