#pragma once

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <optional>

class QMimeData;

// Picks a picture out of what the clipboard offers.
namespace ClipboardImage {
struct Source {
    enum class Kind { data, file };

    Kind kind = Kind::data;
    QByteArray data; // the picture bytes, for `data`
    QUrl file;       // a local picture file, for `file`

    bool operator==(const Source&) const = default;
};

// The picture data types looked at, in this order.
const QStringList& dataTypes();

// A local picture file named on the clipboard, else the first non-empty picture data of
// `dataTypes`, else nothing.
std::optional<Source> read(const QMimeData& mime);
} // namespace ClipboardImage
