#include "menubar_fixture.h"

#include <QPointer>
#include <QSystemTrayIcon>

namespace {

// At login the application may start before the panel that holds the tray, and a panel may
// restart: the item follows the tray.
TEST_F(MenubarTest, ATrayThatComesLaterTakesTheItemOverAndTheWindowReturnsWhenItGoes) {
    Menubar& shell = launched();
    shell.studio().setBusy(QStringLiteral("Am Tapezieren …"));
    const StatusLook busy = shell.statusItem()->look();
    ASSERT_EQ(busy.symbol, QStringLiteral("sparkles"));

    QPointer<QWidget> square = statusWindow();
    ASSERT_TRUE(square && square->isVisible());

    trayPresence->set(true);
    EXPECT_FALSE(square) << "the window that stood in for the tray is still there";
    ASSERT_TRUE(shell.statusItem());
    auto* icon = shell.statusItem()->findChild<QSystemTrayIcon*>();
    ASSERT_TRUE(icon) << "no tray icon after the tray came up";
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(shell.statusItem()->look(), busy);
    EXPECT_EQ(icon->toolTip(), busy.tooltip);
    EXPECT_EQ(icon->contextMenu(), shell.statusMenu());
    // The tray's item is the one the shell listens to.
    Q_EMIT shell.statusItem()->pressed(false);
    EXPECT_TRUE(popoverShown());
    Q_EMIT shell.statusItem()->pressed(false);
    EXPECT_FALSE(popoverShown());

    trayPresence->set(false);
    ASSERT_TRUE(shell.statusItem());
    EXPECT_FALSE(shell.statusItem()->findChild<QSystemTrayIcon*>());
    square = statusWindow();
    ASSERT_TRUE(square);
    EXPECT_TRUE(square->isVisible());
    EXPECT_EQ(shell.statusItem()->look(), busy);
    Q_EMIT shell.statusItem()->pressed(false);
    EXPECT_TRUE(popoverShown());
}

} // namespace
