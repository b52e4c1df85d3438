#pragma once

#include <QString>

namespace Wording {
// The text as Linux shows it: the few phrases that name macOS things or key glyphs are
// replaced; every other text passes unchanged.
QString forLinux(QString text);
} // namespace Wording
