/*
 * Checks how a key press turns into what the shell does, in two steps: MenuPolicy::key maps a Qt
 * key code to a MenuInput, and MenuPolicy::action maps that input, the current route and an
 * editing flag to a MenuAction. Both tests walk a table of expectations and call the functions
 * directly, with no shell, window or event loop in between.
 */
#include "shell/menu_policy.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

using A = MenuAction;
using I = MenuInput;

TEST(MenuPolicyTest, KeyCodesBecomeInputs) {
    // The function is called with the key code alone, so optionRight, which needs a modifier, has
    // no row. Both Return keys share one input, as do Backspace and Delete.
    const struct {
        int key;
        MenuInput input;
    } cases[] = {
        {Qt::Key_Return, I::returnKey},
        {Qt::Key_Enter, I::returnKey},
        {Qt::Key_Space, I::space},
        {Qt::Key_Backspace, I::deleteKey},
        {Qt::Key_Delete, I::deleteKey},
        {Qt::Key_Escape, I::escape},
        {Qt::Key_Left, I::left},
        {Qt::Key_Right, I::right},
        {Qt::Key_Up, I::up},
        {Qt::Key_Down, I::other},
        {Qt::Key_Tab, I::other},
        {Qt::Key_A, I::other},
        {Qt::Key_R, I::other},
        {Qt::Key_PageDown, I::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuPolicy::key(c.key), c.input) << "key " << c.key;
}

TEST(MenuPolicyTest, InputsBecomeActionsByScreenAndEditing) {
    // On home and on another screen, each without and with a text field being edited.
    const struct {
        MenuInput input;
        // The expected action in four situations. Escape closes on home and goes back elsewhere,
        // editing or not, while left gives previous on home without editing and none in the other
        // three.
        MenuAction home, homeEditing, elsewhere, elsewhereEditing;
    } cases[] = {
        {I::insideClick, A::none, A::none, A::none, A::none},
        {I::statusItemClick, A::none, A::none, A::none, A::none},
        {I::outsideClick, A::close, A::close, A::close, A::close},
        {I::deactivate, A::close, A::close, A::close, A::close},
        {I::escape, A::close, A::close, A::back, A::back},
        {I::left, A::previous, A::none, A::none, A::none},
        {I::right, A::next, A::none, A::none, A::none},
        {I::space, A::apply, A::none, A::none, A::none},
        {I::returnKey, A::moreLikeThis, A::none, A::none, A::none},
        {I::up, A::togglePictureInfo, A::none, A::none, A::none},
        {I::optionRight, A::rollWallpaper, A::none, A::none, A::none},
        {I::deleteKey, A::deletePicture, A::none, A::none, A::none},
        {I::other, A::none, A::none, A::none, A::none},
    };
    const Route home(Route::Case::home);
    // These routes share the two elsewhere columns; rename brings an item along, which must not
    // change the answer.
    const Route others[] = {Route(Route::Case::settings), Route(Route::Case::collections),
                            Route::rename(RenameItem{QStringLiteral("p1")}),
                            Route(Route::Case::trash)};
    for (const auto& c : cases) {
        const int input = int(c.input);
        EXPECT_EQ(MenuPolicy::action(c.input, home, false), c.home) << "input " << input;
        EXPECT_EQ(MenuPolicy::action(c.input, home, true), c.homeEditing) << "input " << input;
        for (const Route& other : others) {
            EXPECT_EQ(MenuPolicy::action(c.input, other, false), c.elsewhere)
                << "input " << input << " route " << int(other.kind);
            EXPECT_EQ(MenuPolicy::action(c.input, other, true), c.elsewhereEditing)
                << "input " << input << " route " << int(other.kind);
        }
    }
}

} // namespace
