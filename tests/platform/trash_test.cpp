/*
 * Moves files to the trash inside a temporary home folder and reads the result back from disk.
 * HOME and XDG_DATA_HOME have to point there before moveToTrash runs, or the call would reach the
 * account's own trash. One test follows a file with spaces in its name, the other expects a
 * SystemError.
 */
#include "platform/trash.h"

#include "model/errors.h"
#include "platform_test_support.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The data folder does not exist yet, as on a fresh account.
TEST(SystemTrash, MovesTheFileIntoTheUsersTrash) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ScopedEnv homeVar("HOME", home.path().toUtf8());
    ScopedEnv data("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Bilder"))));
    const QString file = home.filePath(QStringLiteral("Bilder/A1B2 mit Leerzeichen.jpg"));
    writeFile(file, "bytes");

    SystemTrash().moveToTrash(file);

    EXPECT_FALSE(QFileInfo::exists(file));
    const QString trash = home.filePath(QStringLiteral(".local/share/Trash"));
    EXPECT_EQ(readFile(trash + QStringLiteral("/files/A1B2 mit Leerzeichen.jpg")), "bytes");
    EXPECT_TRUE(
        QFileInfo::exists(trash + QStringLiteral("/info/A1B2 mit Leerzeichen.jpg.trashinfo")));
}

TEST(SystemTrash, AMissingFileIsRefused) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ScopedEnv homeVar("HOME", home.path().toUtf8());
    ScopedEnv data("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    try {
        SystemTrash().moveToTrash(home.filePath(QStringLiteral("fehlt.jpg")));
        // Reached only when moveToTrash returns normally. Another exception type passes the catch
        // below and fails the test as well.
        FAIL() << "no failure";
    } catch (const SystemError& error) {
        EXPECT_FALSE(error.description.isEmpty());
    }
}

} // namespace
