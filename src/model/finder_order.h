#pragma once

#include <QCollator>
#include <QList>
#include <QString>

// Names in the order the file manager lists them: numbers by their value, letter case ignored,
// in the user's language.
namespace FinderOrder {
bool less(const QString& a, const QString& b);
// Sorts names into that order, stable for names that compare equal. Each name's collation key is
// made once: comparing two names directly runs the whole collation again.
void sort(QList<QString>& names);
// Equal apart from letter case, in the user's language.
bool sameIgnoringCase(const QString& a, const QString& b);
} // namespace FinderOrder
