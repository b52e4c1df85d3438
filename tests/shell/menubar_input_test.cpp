/*
 * Drives a launched shell with inputs, key events, clicks and lost activation, and checks what it
 * takes for itself and what it lets through to the focused widget. Keys enter through press() at
 * the popover's window; one the shell takes shows in the recorded actions or the popover's state,
 * one it passes on in the catcher's count or the field's text. focusInPopover() builds that
 * content and has to run before press() or any use of catcher and line. The later tests also move
 * the fake scheduler, because the effect of a click or a lost activation depends on the time
 * passed.
 */
#include "menubar_fixture.h"

#include "controller/studio.h"
#include "kit/kit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace {

using A = MenuAction;
using I = MenuInput;
using Key = RecordedActions::Key;

// Counts the keys that reach the popover's content.
class KeyCatcher final : public QWidget {
public:
    KeyCatcher() { setFocusPolicy(Qt::StrongFocus); }
    int received = 0;

protected:
    // Accepting the event ends its way here; an ignored key would travel on to the parent widgets.
    void keyPressEvent(QKeyEvent* event) override {
        ++received;
        event->accept();
    }
};

class MenubarInputTest : public MenubarTest {
protected:
    // The popover shown with a content that can take the focus: a key catcher, or a text field
    // being edited.
    QWidget* focusInPopover(bool field) {
        // The first call in a test opens the shell. A later one keeps it and replaces the content,
        // so catcher and line then point at new widgets and the count starts again at 0.
        Menubar& shell = menubar ? *menubar : opened();
        if (!popoverShown())
            shell.showMenu();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        catcher = new KeyCatcher;
        line = new QLineEdit(QStringLiteral("abc"));
        column->addWidget(catcher);
        column->addWidget(line);
        shell.popover()->setContent(content);
        QWidget* focused = field ? static_cast<QWidget*>(line) : catcher;
        // The window is activated before the widget asks for the focus, and the turn of the event
        // loop lets the resulting events arrive before the first key is sent.
        shell.popover()->activateWindow();
        focused->setFocus();
        QCoreApplication::processEvents();
        return focused;
    }

    // Sends a key as the window system does: to the popover's window first.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        // windowHandle() is null until the popover has a native window, so the popover must have
        // been shown before. A key that nothing intercepts goes from this window to the focused
        // widget.
        QWindow* window = menubar->popover()->windowHandle();
        // A line edit inserts the text of the event, not its key code, so a plain space has to
        // carry one; the other keys carry none and insert nothing.
        const QString text = key == Qt::Key_Space && !modifiers ? QStringLiteral(" ") : QString();
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text, repeat);
        QCoreApplication::sendEvent(window, &down);
    }

    // Both are owned by the content widget through its layout. They are null until
    // focusInPopover() has run, and change with each call.
    KeyCatcher* catcher = nullptr;
    QLineEdit* line = nullptr;
};

TEST_F(MenubarInputTest, HandleActsByScreenEditingAndRepeat) {
    const struct {
        Route::Case route;
        MenuInput input;
        bool editing;
        bool repeating;
        bool consumed;
        // The action and repeat flag expected at handlePictureKey, or nullopt where none should
        // arrive. The input can still be consumed then, as Escape is.
        std::optional<Key> forwarded;
        bool staysOpen;
        // Closing leaves the route alone: deactivate on add ends on add with the popover gone,
        // while Escape there ends on settings with the popover still open.
        Route::Case after;
    } cases[] = {
        {Route::Case::home, I::left, false, false, true, Key{A::previous, false}, true,
         Route::Case::home},
        {Route::Case::home, I::left, false, true, true, Key{A::previous, true}, true,
         Route::Case::home},
        {Route::Case::home, I::space, false, true, true, Key{A::apply, true}, true,
         Route::Case::home},
        {Route::Case::home, I::deleteKey, false, false, true, Key{A::deletePicture, false}, true,
         Route::Case::home},
        {Route::Case::home, I::left, true, false, false, std::nullopt, true, Route::Case::home},
        {Route::Case::home, I::returnKey, true, true, false, std::nullopt, true, Route::Case::home},
        {Route::Case::home, I::escape, false, false, true, std::nullopt, false, Route::Case::home},
        {Route::Case::home, I::escape, true, true, true, std::nullopt, false, Route::Case::home},
        {Route::Case::home, I::other, false, false, false, std::nullopt, true, Route::Case::home},
        {Route::Case::home, I::insideClick, false, false, false, std::nullopt, true,
         Route::Case::home},
        {Route::Case::home, I::outsideClick, false, false, true, std::nullopt, false,
         Route::Case::home},
        {Route::Case::add, I::left, false, false, false, std::nullopt, true, Route::Case::add},
        {Route::Case::add, I::escape, false, false, true, std::nullopt, true,
         Route::Case::settings},
        {Route::Case::add, I::escape, true, true, true, std::nullopt, true, Route::Case::settings},
        {Route::Case::add, I::deactivate, false, false, true, std::nullopt, false,
         Route::Case::add},
    };
    Menubar& shell = opened();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "route " << int(c.route) << " input " << int(c.input)
                                        << " editing " << c.editing << " repeat " << c.repeating);
        // Undoes the route that the row before left behind.
        shell.studio().show(Route::Case::home);
        if (c.route == Route::Case::add) {
            // The add screen is entered by way of settings, which is where Escape is expected to
            // lead back to.
            shell.studio().show(Route::Case::settings);
            shell.studio().show(Route::Case::add);
        }
        // Brings the popover back after a row that closed it; on an open popover the call does
        // nothing.
        shell.showMenu();
        recorded.keys.clear();

        EXPECT_EQ(shell.handle(c.input, c.editing, c.repeating), c.consumed);
        // The list was emptied above, so its last entry can come from this row alone.
        EXPECT_EQ(recorded.keys.empty() ? std::nullopt : std::optional<Key>(recorded.keys.back()),
                  c.forwarded);
        EXPECT_EQ(popoverShown(), c.staysOpen);
        // The watch is tied to the popover: it has to end in the rows that close it and go on in
        // the others.
        EXPECT_EQ(shell.watching(), c.staysOpen);
        EXPECT_EQ(shell.studio().route(), Route(c.after));
    }
}

TEST_F(MenubarInputTest, KeysOfTheHomeScreenAreSwallowedOrPassedOn) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Key> forwarded; // none: the key reaches the screen
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, Key{A::previous, false}},
        {Qt::Key_Right, Qt::NoModifier, Key{A::next, false}},
        {Qt::Key_Space, Qt::NoModifier, Key{A::apply, false}},
        {Qt::Key_Return, Qt::NoModifier, Key{A::moreLikeThis, false}},
        {Qt::Key_Enter, Qt::KeypadModifier, Key{A::moreLikeThis, false}},
        {Qt::Key_R, Qt::ControlModifier, Key{A::moreLikeThis, false}},
        {Qt::Key_Up, Qt::NoModifier, Key{A::togglePictureInfo, false}},
        {Qt::Key_Right, Qt::AltModifier, Key{A::rollWallpaper, false}},
        {Qt::Key_Backspace, Qt::NoModifier, Key{A::deletePicture, false}},
        {Qt::Key_Delete, Qt::NoModifier, Key{A::deletePicture, false}},
        {Qt::Key_Down, Qt::NoModifier, std::nullopt},
        {Qt::Key_Left, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_Left, Qt::ControlModifier, std::nullopt},
        {Qt::Key_Left, Qt::AltModifier, std::nullopt},
        {Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier, std::nullopt},
        {Qt::Key_Right, Qt::MetaModifier, std::nullopt},
        {Qt::Key_A, Qt::ControlModifier, std::nullopt},
    };
    focusInPopover(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers);
        recorded.keys.clear();
        catcher->received = 0;
        press(c.key, c.modifiers);
        EXPECT_EQ(recorded.keys.empty() ? std::nullopt : std::optional<Key>(recorded.keys.back()),
                  c.forwarded);
        // Exactly one side gets the key: a forwarded one must not arrive at the catcher, any other
        // must arrive there once. Alt+Right is taken as rollWallpaper, for example, while
        // Alt+Shift+Right goes through.
        EXPECT_EQ(catcher->received, c.forwarded ? 0 : 1);
        EXPECT_TRUE(popoverShown());
    }

    // A held key repeats the stepping.
    recorded.keys.clear();
    // The repeat flag has to travel with the action, so that the receiver can tell a held key from
    // a new press.
    press(Qt::Key_Right, Qt::NoModifier, true);
    EXPECT_EQ(recorded.keys, (std::vector<Key>{{A::next, true}}));

    press(Qt::Key_Escape);
    EXPECT_FALSE(popoverShown());
}

TEST_F(MenubarInputTest, AFieldBeingEditedKeepsItsKeysButNotEscape) {
    focusInPopover(true);
    // Starting at the end of "abc", Left moves the cursor from 3 to 2, Space makes "ab c" with the
    // cursor at 3, and Return and Ctrl+R leave the text alone. Backspace then takes the space out
    // again.
    line->setCursorPosition(3);
    for (const int key : {Qt::Key_Left, Qt::Key_Space, Qt::Key_Return})
        press(key);
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QStringLiteral("ab c"));
    press(Qt::Key_Backspace);
    EXPECT_EQ(line->text(), QStringLiteral("abc"));
    EXPECT_TRUE(recorded.keys.empty());

    // Escape goes back on another screen and closes on home.
    menubar->studio().show(Route::Case::settings);
    // The first Escape is used up by the way back to home; closing takes a second one.
    press(Qt::Key_Escape);
    EXPECT_EQ(menubar->studio().route(), Route(Route::Case::home));
    EXPECT_TRUE(popoverShown());
    press(Qt::Key_Escape);
    EXPECT_FALSE(popoverShown());
}

// On the player, Space and Return are the player's, unless the keyboard moved to a button.
TEST_F(MenubarInputTest, AButtonReachedByTheKeyboardTakesSpaceAndReturn) {
    focusInPopover(false);
    auto* button = new Press(new QLabel(QStringLiteral("Los")), false, false, 7);
    // Placed in the catcher's layout, the button belongs to the popover's window and can receive
    // the keys sent there.
    catcher->parentWidget()->layout()->addWidget(button);
    QCoreApplication::processEvents();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    const struct {
        // The focus reason is what separates the rows. Focus by Tab means the user moved to the
        // button, so the key is the button's; focus that came with the activation of the window
        // leaves Space and Return with the player.
        Qt::FocusReason reason;
        int key;
        int clicks;
        std::vector<Key> player;
    } cases[] = {
        {Qt::TabFocusReason, Qt::Key_Space, 1, {}},
        {Qt::TabFocusReason, Qt::Key_Return, 1, {}},
        {Qt::ActiveWindowFocusReason, Qt::Key_Space, 0, {{A::apply, false}}},
        {Qt::ActiveWindowFocusReason, Qt::Key_Return, 0, {{A::moreLikeThis, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        clicks = 0;
        recorded.keys.clear();
        // Setting the focus on a widget that already has it brings no new focus event, so the
        // reason of the next row would not get through.
        button->clearFocus();
        button->setFocus(c.reason);
        press(c.key);
        // A Qt button clicks when Space is released, not when it is pressed, so the release has to
        // follow.
        QKeyEvent up(QEvent::KeyRelease, c.key, Qt::NoModifier,
                     c.key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QCoreApplication::sendEvent(menubar->popover()->windowHandle(), &up);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(recorded.keys, c.player);
    }
}

TEST_F(MenubarInputTest, ControlVPastesAPictureAndLeavesTheRestToTheField) {
    focusInPopover(false);
    // The answer of pasteImage decides what becomes of the key: true swallows it, false passes it
    // on to the focused widget.
    recorded.pasteTakes = true;
    catcher->received = 0;
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(recorded.pastes, (std::vector<bool>{false}));
    EXPECT_EQ(catcher->received, 0);

    // A held key is never a second picture.
    press(Qt::Key_V, Qt::ControlModifier, true);
    // The repeat does not reach pasteImage, so the count stays at 1 and the key goes through to
    // the catcher.
    EXPECT_EQ(recorded.pastes.size(), 1u);
    EXPECT_EQ(catcher->received, 1);

    // No picture while a field edits: the field gets the key and pastes the text.
    focusInPopover(true);
    recorded.pasteTakes = false;
    recorded.pastes.clear();
    // Removes the "abc" the field starts with, so that the text afterwards is the pasted one
    // alone.
    line->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("Strand"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(recorded.pastes, (std::vector<bool>{true}));
    EXPECT_EQ(line->text(), QStringLiteral("Strand"));
}

TEST_F(MenubarInputTest, ControlZRestoresThePictureTheNoticeOffers) {
    focusInPopover(false);
    Studio& studio = menubar->studio();

    press(Qt::Key_Z, Qt::ControlModifier); // nothing offered
    EXPECT_TRUE(recorded.restores.empty());
    EXPECT_EQ(catcher->received, 1);

    // The id given with the notice is what Ctrl+Z hands to restorePicture, here p2 with the undo
    // flag set.
    studio.notice(QStringLiteral("Bild gelöscht."), QStringLiteral("p2"));
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(recorded.restores.size(), 1u);
    EXPECT_EQ(recorded.restores[0], std::make_pair(QStringLiteral("p2"), true));
    // Still the 1 from the press without an offer: the second Ctrl+Z was swallowed.
    EXPECT_EQ(catcher->received, 1);

    // Not while a field edits: that is the field's own undo.
    focusInPopover(true);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(recorded.restores.size(), 1u);
}

// The key reaches the popover's window as any other, also while a field edits.
TEST_F(MenubarInputTest, ControlQInThePopoverQuits) {
    for (const bool field : {false, true}) {
        focusInPopover(field);
        press(Qt::Key_Q, Qt::ControlModifier);
    }
    // The fixture's quit callback counts and lets the application run on, so the second round
    // still finds a shell.
    EXPECT_EQ(quits, 2);
    // catcher and line are the widgets of the second round, in which the field had the focus.
    EXPECT_EQ(catcher->received, 0);
    EXPECT_EQ(line->text(), QStringLiteral("abc"));
}

TEST_F(MenubarInputTest, ClicksCloseThePopoverOnlyOutsideIt) {
    Menubar& shell = opened();
    Studio& studio = shell.studio();
    const QRect popover = shell.popover()->frameGeometry();

    // A right click inside stops the slideshow and keeps the popover.
    studio.previewID = QStringLiteral("p2");
    QTest::mouseClick(shell.popover()->windowHandle(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_FALSE(studio.previewID);
    EXPECT_TRUE(popoverShown());

    // A menu over the popover belongs to it, wherever it lies.
    QMenu menu;
    menu.addAction(QStringLiteral("Eintrag"));
    menu.popup(QPoint(0, 0));
    QTest::mousePress(menu.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popoverShown());
    menu.hide();

    // Another window of the application, beside the popover.
    QWidget other;
    // The window ends 100 pixels short of the popover: with the popover's left edge at 500 it
    // covers 300 to 399.
    other.setGeometry(popover.left() - 200, popover.top(), 100, 100);
    other.show();
    QTest::mousePress(other.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(popoverShown());
    EXPECT_FALSE(shell.watching());
}

TEST_F(MenubarInputTest, LosingTheActivationClosesOnlyOnceThePopoverHasSettled) {
    Menubar& shell = opened();
    QEvent away(QEvent::WindowDeactivate);

    // Time counts from the opening. After 0.3 s a lost activation is still ignored, after 0.4 s it
    // closes the popover, so the limit lies between the two.
    scheduler->advance(0.3);
    QCoreApplication::sendEvent(shell.popover(), &away);
    EXPECT_TRUE(popoverShown());

    scheduler->advance(0.1);
    QCoreApplication::sendEvent(shell.popover(), &away);
    EXPECT_FALSE(popoverShown());

    // The click on the tray that took the activation away does not open it again...
    shell.press(false);
    EXPECT_FALSE(popoverShown());
    // ...a later one does.
    scheduler->advance(1);
    shell.press(false);
    EXPECT_TRUE(popoverShown());
}

// An XEmbed tray shows its icon in a window of this application: the press there reaches the
// popover's watch before the tray's own action, whether or not the popover has the focus.
// Either way the popover closes, and the tray's action must not open it again.
TEST_F(MenubarInputTest, OnATrayTheClickThatClosedThePopoverDoesNotReopenIt) {
    // Has to be set before opened(), because make() passes it to the tray presence and so settles
    // the kind of status item. statusWindow() cannot be used in this test, since it casts the item
    // to a StatusWindow.
    tray = true;
    Menubar& shell = opened();
    auto* icon = shell.statusItem()->findChild<QSystemTrayIcon*>();
    ASSERT_TRUE(icon);
    QWidget trayWindow(nullptr, Qt::FramelessWindowHint);
    const QRect popover = shell.popover()->frameGeometry();
    // Plays the tray's window: it belongs to this application but lies beside the popover, so a
    // press on it is a press outside.
    trayWindow.setGeometry(popover.right() + 50, popover.top(), 24, 24);
    trayWindow.show();

    const std::function<void()> away[] = {
        [&] { QTest::mousePress(trayWindow.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5)); },
        [&] {
            QEvent deactivate(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(shell.popover(), &deactivate);
        },
    };
    for (const auto& click : away) {
        // Takes the popover past its settling time, without which the lost activation in the
        // second round would be ignored.
        scheduler->advance(1);
        ASSERT_TRUE(popoverShown());
        click();
        EXPECT_FALSE(popoverShown());
        // No time passes between the closing and this action, just as when one click causes both.
        Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
        EXPECT_FALSE(popoverShown());

        // A click later opens it, and a plain click on the open popover's icon closes it.
        scheduler->advance(0.4);
        Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
        EXPECT_TRUE(popoverShown());
        scheduler->advance(1);
        Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
        EXPECT_FALSE(popoverShown());
        // Opens the popover for the next round, which asserts at its start that it is shown. No
        // time has passed here either: a closing by the icon itself does not hold back the next
        // click.
        Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    }
}

} // namespace
