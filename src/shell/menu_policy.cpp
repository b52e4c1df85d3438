/*
 * Translates input in two steps: key() reduces a Qt key code to a MenuInput, and action() picks
 * the MenuAction for it from the shown route and the editing state. isPictureAction() then tells
 * the caller which results go to the picture handler. No state is kept between calls.
 */
#include "shell/menu_policy.h"

#include <Qt>

MenuInput MenuPolicy::key(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return MenuInput::returnKey;
    case Qt::Key_Space:
        return MenuInput::space;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return MenuInput::deleteKey;
    case Qt::Key_Escape:
        return MenuInput::escape;
    case Qt::Key_Left:
        return MenuInput::left;
    case Qt::Key_Right:
        return MenuInput::right;
    case Qt::Key_Up:
        return MenuInput::up;
    default:
        return MenuInput::other;
    }
}

MenuAction MenuPolicy::action(MenuInput input, const Route& route, bool editing) {
    const bool home = route.kind == Route::Case::home;
    // Left on home gives previous, but none while a field is edited, so Menubar::handle() reports
    // it as not consumed and the field receives the key.
    const auto player = [&](MenuAction action) {
        return home && !editing ? action : MenuAction::none;
    };
    switch (input) {
    case MenuInput::outsideClick:
    case MenuInput::deactivate:
        return MenuAction::close;
    case MenuInput::escape:
        return home ? MenuAction::close : MenuAction::back;
    case MenuInput::left:
        return player(MenuAction::previous);
    case MenuInput::right:
        return player(MenuAction::next);
    case MenuInput::space:
        return player(MenuAction::apply);
    case MenuInput::returnKey:
        return player(MenuAction::moreLikeThis);
    case MenuInput::up:
        return player(MenuAction::togglePictureInfo);
    case MenuInput::optionRight:
        return player(MenuAction::rollWallpaper);
    case MenuInput::deleteKey:
        return player(MenuAction::deletePicture);
    case MenuInput::insideClick:
    case MenuInput::statusItemClick:
    case MenuInput::other:
        break;
    }
    return MenuAction::none;
}

bool MenuPolicy::isPictureAction(MenuAction action) {
    // Relies on the declaration order of MenuAction: a picture action must stand between previous
    // and deletePicture, and close, back and none outside that range.
    return action >= MenuAction::previous && action <= MenuAction::deletePicture;
}
