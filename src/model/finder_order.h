#pragma once

#include <QCollator>
#include <QString>

// Names in the order the file manager lists them: numbers by their value, letter case ignored,
// in the user's language.
namespace FinderOrder {
bool less(const QString& a, const QString& b);
// Equal apart from letter case, in the user's language.
bool sameIgnoringCase(const QString& a, const QString& b);
} // namespace FinderOrder
