#include "shell/menubar.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "shell/popover.h"
#include "shell/scheduler.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace {

// Activation lost this soon after opening is part of opening the window, not a move away.
constexpr double settleTime = 0.35;

// Whether the widget in focus is a text field that is being edited.
bool editing(const QWidget* focus) {
    if (!focus)
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(focus))
        return !text->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(focus))
        return !rich->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(focus))
        return !spin->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(focus))
        return combo->isEditable();
    return false;
}

// Menus, tooltips and other pop-ups lie over the popover and belong to it.
bool popupLevel(const QWindow* window) {
    const Qt::WindowType type = window->type();
    return type == Qt::Popup || type == Qt::ToolTip;
}

} // namespace

bool Menubar::handle(MenuInput input, bool editingText, bool repeating) {
    const MenuAction action = MenuPolicy::action(input, studio_->route(), editingText);
    if (MenuPolicy::isPictureAction(action)) {
        if (parts_.actions.handlePictureKey)
            parts_.actions.handlePictureKey(*studio_, action, repeating);
        return true;
    }
    switch (action) {
    case MenuAction::close:
        // The click that took the popover away may be the one on the tray icon, whose own
        // action follows: it must not open it again.
        if (input == MenuInput::outsideClick || input == MenuInput::deactivate)
            closedAwayAt_ = parts_.scheduler->uptime();
        stopWatching();
        closePopover();
        return true;
    case MenuAction::back:
        studio_->goBack();
        return true;
    default:
        return false;
    }
}

void Menubar::watchMenu() {
    qApp->installEventFilter(this);
    watching_ = true;
}

void Menubar::stopWatching() {
    stopSlideshow();
    if (studio_->showsPictureInfo) {
        studio_->showsPictureInfo = false;
        Q_EMIT studio_->changed();
    }
    if (watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
}

void Menubar::resigned() {
    if (!popover_->isVisible())
        return;
    if (parts_.scheduler->uptime() - openedAt_ < settleTime) {
        handle(MenuInput::other, false, false);
        return;
    }
    handle(MenuInput::deactivate, false, false);
}

bool Menubar::eventFilter(QObject* watched, QEvent* event) {
    // Every key and click reaches the window first, before the widget it is meant for; the
    // window level sees each exactly once and may still swallow it.
    if (!watching_ || !popover_->isVisible() || !watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return watched == popover_->windowHandle() && key(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
        click(static_cast<QWindow*>(watched), static_cast<QMouseEvent*>(event));
        return false;
    default:
        return false;
    }
}

bool Menubar::key(QKeyEvent* event) {
    // The key goes to the popover's focus widget.
    const bool editingText = editing(popover_->focusWidget());
    const bool repeating = event->isAutoRepeat();
    const Qt::KeyboardModifiers looked =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const MenuInput input = MenuPolicy::key(event->key());

    // A control the keyboard moved to presses itself with Space or Return.
    if (looked == Qt::NoModifier &&
        (input == MenuInput::space || input == MenuInput::returnKey) &&
        popover_->focusWidget() && showsKeyboardFocus(popover_->focusWidget()))
        return false;
    if (looked == Qt::NoModifier)
        return handle(input, editingText, repeating);
    if (looked == Qt::AltModifier)
        return input == MenuInput::right && handle(MenuInput::optionRight, editingText, repeating);
    if (looked != Qt::ControlModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Q:
        // Quits also while a field edits: the field has no use for it.
        quit();
        return true;
    case Qt::Key_R:
        return handle(MenuInput::returnKey, editingText, repeating);
    case Qt::Key_Z:
        if (editingText || !studio_->undoID || studio_->message.isEmpty())
            return false;
        if (parts_.actions.restorePicture)
            parts_.actions.restorePicture(*studio_, *studio_->undoID, true);
        return true;
    case Qt::Key_V:
        // A held key is never taken for a second picture; it pastes into the field.
        return !repeating && parts_.actions.pasteImage &&
               parts_.actions.pasteImage(*studio_, editingText);
    default:
        return false;
    }
}

void Menubar::click(QWindow* window, QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        stopSlideshow();
    const QWindow* own = popover_->windowHandle();
    MenuInput input;
    if (item_ && item_->owns(window))
        input = MenuInput::statusItemClick;
    else if (window == own || window->transientParent() == own || popupLevel(window))
        input = MenuInput::insideClick;
    else
        input = popover_->frameGeometry().contains(event->globalPosition().toPoint())
                    ? MenuInput::insideClick
                    : MenuInput::outsideClick;
    handle(input, false, false);
}
