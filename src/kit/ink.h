#pragma once

#include <QColor>
#include <QPalette>

// The four fixed colours of the interface, and the palettes the popover and the preview
// window carry: light or dark by the user's appearance preference, never by the system's.
namespace Ink {
const QColor& bern();
const QColor& dark();
const QColor& cream();
const QColor& ivory();

// "Primary" is the foreground of the panel (cream on dark, dark on ivory); "secondary" is
// primary at the opacity of a caption.
QColor primary(bool darkScheme);
QColor secondary(bool darkScheme);
QPalette palette(bool darkScheme);

// The scheme of a palette made by palette(): dark when its window colour is.
bool isDark(const QPalette& palette);
// The colour at the given opacity.
QColor faded(QColor colour, double opacity);
} // namespace Ink
