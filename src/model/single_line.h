#pragma once

#include <QString>

// Whether a name fits the one line it is shown on: no control character and no line or
// paragraph separator. Picture titles and collection names both keep to it.
bool isSingleLine(const QString& name);
