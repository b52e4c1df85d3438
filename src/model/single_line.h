#pragma once

#include <QString>

// Whether a name fits the one line it is shown on: no control character and no line or
// paragraph separator. Picture titles and collection names both keep to it.
bool isSingleLine(const QString& name);

// The name on one line: each run of control characters and line or paragraph separators
// becomes one space.
QString onOneLine(const QString& name);
