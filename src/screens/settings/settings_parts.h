#pragma once

#include "kit/kit.h"
#include "platform/wording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

class Press;

// Small pieces the settings sections share.
namespace SettingsParts {

// Every static text of the screen passes the Linux wording.
inline QString say(const QString& text) {
    return Wording::forLinux(text);
}

// The column's text size.
inline constexpr double textSize = 12.5;

// A horizontal row without margins inside `parent`.
QHBoxLayout* row(QWidget* parent, int spacing = 6);
// A plain text of the column.
QLabel* text(const QString& words, QWidget* parent);
// A thin line across the column.
QWidget* divider(QWidget* parent);
// The platform's default push button: the text on a faint filled rounded rectangle.
Press* pushButton(const QString& words, QWidget* parent);
// A box filled with the secondary colour at 0.09, rounded by `radius`, inner margin 10.
QWidget* tintedBox(double radius, QWidget* parent);

// "CHF 1.25": cost units as francs with two decimals, a point as decimal mark.
QString francs(qint64 units);

} // namespace SettingsParts
