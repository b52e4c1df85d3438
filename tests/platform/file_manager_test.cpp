/*
 * Checks that revealing a file asks the file manager over D-Bus, and that the containing folder is
 * opened when no file manager is there. The fixture connects a client to a private bus, and a test
 * may place FakeFileManager on that bus through a host. The reveal helper returns the folders
 * passed to the fallback, so an empty list means that the bus call was enough.
 */
#include "platform/file_manager.h"
#include "platform_test_support.h"

#include <QStringList>

namespace {

// The file manager's interface on the test's own bus: it records the items it is asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    // Starts as a text that is not empty, so an empty startup id can be told from a call that
    // never came.
    QString startup = QStringLiteral("<none>");

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        shown += uris;
        startup = startupId;
    }
};

using FileManagerHost = ServiceHost<FakeFileManager>;

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_COMPONENT(bus.running(), "dbus-daemon");
        client = bus.connect();
    }

    // Reveals the file and returns the folders opened instead.
    QList<QUrl> reveal(const QString& file) {
        QList<QUrl> opened;
        // The callback writes to a local by reference, so the task must be finished before this
        // function returns.
        runTask(FileManager::reveal(file, client, [&](const QUrl& folder) { opened << folder; }));
        return opened;
    }

    PrivateBus bus;
    // QDBusConnection has no default constructor, so this is a placeholder until SetUp. Declared
    // after the bus, the client is destroyed before it.
    QDBusConnection client{QString()};
    QTemporaryDir folder;
};

TEST_F(FileManagerTest, AsksTheFileManagerToShowTheFile) {
    FileManagerHost host(bus, QStringLiteral("org.freedesktop.FileManager1"),
                         QStringLiteral("/org/freedesktop/FileManager1"));
    ASSERT_TRUE(host.registered);
    const QString file = folder.filePath(QStringLiteral("Anna's Bild #1.jpg"));
    writeFile(file, "picture");
    EXPECT_TRUE(reveal(file).isEmpty());
    const QStringList shown = host.call([&] { return host.service()->shown; });
    // The # must travel as %23. A bare one would begin the URL's fragment, and the path read back
    // would end before "#1.jpg".
    EXPECT_EQ(shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(QUrl(shown.value(0)).toLocalFile(), file);
    EXPECT_EQ(host.call([&] { return host.service()->startup; }), QString());
}

TEST_F(FileManagerTest, WithoutAFileManagerOpensTheFolder) {
    const QString file = folder.filePath(QStringLiteral("Bild.jpg"));
    writeFile(file, "picture");
    EXPECT_EQ(reveal(file), QList<QUrl>{QUrl::fromLocalFile(folder.path())});
}

} // namespace

#include "file_manager_test.moc"
