#pragma once

#include <QByteArray>

#include <optional>

// Standard Base64 with padding; any other character, a line break included, makes the text
// invalid (none).
std::optional<QByteArray> decodeStrictBase64(const QByteArray& text);
