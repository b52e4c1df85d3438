/*
 * Checks the file and folder panels that the studio opens: which directory they start in, and that
 * the path field's completion list does not stay on screen after its panel closes. The fixture
 * points HOME and XDG_CONFIG_HOME into the test's temporary directory, and the tests call opened()
 * only after that. Each test then asks the studio for a panel, reaches it through shell.picker()
 * and closes it again before asking for the next.
 */
#include "menubar_fixture.h"

#include "support/pump_until.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>

namespace {

// The open panels over a home of the test's own.
class OpenPanelTest : public MenubarTest {
protected:
    QString home() const { return temp.filePath(QStringLiteral("home")); }

    void SetUp() override {
        MenubarTest::SetUp();
        // The old values must be read before the qputenv calls below replace them, because
        // TearDown writes back whatever is held here.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            saved.emplace_back(name, qgetenv(name));
        QDir().mkpath(home() + QStringLiteral("/.config"));
        qputenv("HOME", home().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home() + QStringLiteral("/.config")).toLocal8Bit());
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            qputenv(name, value);
        MenubarTest::TearDown();
    }

    // Names the user's pictures folder the way xdg-user-dirs does.
    void picturesAt(const QString& folder) const {
        // The file is closed, and so flushed, when it goes out of scope, so the line is on disk
        // before a panel is opened.
        QFile dirs(home() + QStringLiteral("/.config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"$HOME/" + folder.toUtf8() + "\"\n");
    }

private:
    // The names are string literals, which live as long as the program, so plain pointers are
    // enough.
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(OpenPanelTest, ThePanelsOpenInThePicturesFolderElseAtHome) {
    Menubar& shell = opened();
    const struct {
        const char* name;
        QString named; // the pictures folder in user-dirs.dirs, none when empty
        bool exists;   // whether that folder exists
        QString expected;
    } cases[] = {
        {"named and there", QStringLiteral("Bilder"), true, home() + QStringLiteral("/Bilder")},
        {"named but gone", QStringLiteral("Fotos"), false, home()},
        {"not named, the default there", {}, true, home() + QStringLiteral("/Pictures")},
    };
    // Folders stay from one case to the next, but Pictures is first made in the third, so the
    // second finds neither Fotos nor Pictures and expects home.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(home() + QStringLiteral("/.config/user-dirs.dirs"));
        if (!c.named.isEmpty())
            picturesAt(c.named);
        if (c.exists)
            QDir().mkpath(home() + u'/' +
                          (c.named.isEmpty() ? QStringLiteral("Pictures") : c.named));
        for (const bool folder : {false, true}) {
            folder ? shell.studio().chooseFolder() : shell.studio().chooseFile();
            ASSERT_TRUE(shell.picker());
            EXPECT_EQ(shell.picker()->directory().absolutePath(), c.expected) << folder;
            shell.picker()->reject();
        }
    }
}

TEST_F(OpenPanelTest, NoPopupOfThePanelOutlivesIt) {
    Menubar& shell = opened();
    QDir().mkpath(home() + QStringLiteral("/Pictures/Berge"));
    QDir().mkpath(home() + QStringLiteral("/Pictures/Bern"));
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "chosen" : "cancelled");
        shell.studio().chooseFolder();
        QFileDialog* panel = shell.picker();
        ASSERT_TRUE(panel);
        // This is the object name inside Qt's own widget dialog; a native dialog has no such
        // child.
        auto* path = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(path && path->completer());
        // The completion list of the path field opens as the user types.
        const QString typed = accepted ? QStringLiteral("Berge") : QStringLiteral("Ber");
        path->setFocus();
        path->setText(typed);
        // setText does not emit textEdited, which starts completion on real typing, so the prefix
        // is set by hand. "Ber" matches both Berge and Bern.
        path->completer()->setCompletionPrefix(typed);
        QAbstractItemView* list = path->completer()->popup();
        // The completion rows may arrive late, so complete() is repeated until the list is visible
        // and filled.
        EXPECT_TRUE(pumpUntil([&] {
            path->completer()->complete();
            return list->isVisible() && list->model()->rowCount() > 0;
        }));
        const QPointer<QAbstractItemView> watched(list);
        // QFileDialog makes accept() protected; the call through QDialog is public and still
        // reaches the override.
        accepted ? static_cast<QDialog*>(panel)->accept() : panel->reject();
        ASSERT_FALSE(shell.picker());
        EXPECT_TRUE(!watched || !watched->isVisible());
        // Deferred deletions otherwise wait for the event loop, so the list is checked both before
        // and after they run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!watched || !watched->isVisible());
    }
}

} // namespace
