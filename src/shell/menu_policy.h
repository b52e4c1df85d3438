#pragma once

#include "controller/menu_action.h"
#include "controller/route.h"

// The popover's clicks and keys, as the input policy sees them.
enum class MenuInput {
    insideClick,
    statusItemClick,
    outsideClick,
    deactivate,
    escape,
    left,
    right,
    space,
    returnKey,
    up,
    optionRight,
    deleteKey,
    other,
};

// From a key or click to what the shell does with it, by the shown screen and whether a text
// field is being edited. Picture actions come only on home and never while editing.
namespace MenuPolicy {
// A Qt key code (Qt::Key) pressed without modifiers.
MenuInput key(int qtKey);
MenuAction action(MenuInput input, const Route& route, bool editing);
// Whether the action is one that the controller's picture keys carry out.
bool isPictureAction(MenuAction action);
} // namespace MenuPolicy
