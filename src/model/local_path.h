#pragma once

#include <QByteArray>
#include <QUrl>

// Local file addresses in the file system's own bytes. A name that is not valid UTF-8 does not
// survive a QString (its bytes become U+FFFD and encode back to others); in a URL it stays
// percent-encoded, so a file listed or chosen by URL is opened under its own name.
namespace LocalPath {
// The path of a local file URL, byte for byte.
QByteArray bytes(const QUrl& file);
// The file URL of a path given in bytes.
QUrl url(const QByteArray& path);
} // namespace LocalPath
