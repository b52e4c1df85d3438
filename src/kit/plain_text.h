#pragma once

#include <QString>

class QAbstractScrollArea;

// User text (a title, a collection name) in a tooltip, which Qt would read as rich text when it
// looks like markup.
QString plainTip(const QString& text);
// User text in a menu entry, where & would mark a shortcut.
QString menuEntry(const QString& text);

// A slim vertical scroll bar in the panel's colours for a scrolling area: a rounded handle in
// the secondary colour, shown as needed.
void slimScrollBar(QAbstractScrollArea* area);
// Its width, which a screen that sets the bar into its padding makes room for.
inline constexpr int slimScrollBarWidth = 9;
