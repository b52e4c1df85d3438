/*
 * Turns clipboard content into at most one picture source, preferring a local file to raw image
 * data. A file is judged by its URL and extension alone and isn't opened here.
 */
#include "clipboard_image.h"

#include "picture_import.h"

#include <QFileInfo>
#include <QMimeData>

const QStringList& ClipboardImage::dataTypes() {
    static const QStringList list{
        QStringLiteral("image/png"),  QStringLiteral("image/jpeg"), QStringLiteral("image/heic"),
        QStringLiteral("image/heif"), QStringLiteral("image/webp"), QStringLiteral("image/avif"),
        QStringLiteral("image/gif"),  QStringLiteral("image/tiff"),
    };
    return list;
}

std::optional<ClipboardImage::Source> ClipboardImage::read(const QMimeData& mime) {
    if (mime.hasFormat(QStringLiteral("text/uri-list"))) {
        const QList<QUrl> urls = mime.urls();
        if (!urls.isEmpty()) {
            const QUrl& url = urls.first();
            if (url.isLocalFile() && url.host().isEmpty() &&
                PictureImport::extensions().contains(QFileInfo(url.path()).suffix().toLower()))
                return Source{Source::Kind::file, {}, url};
        }
    }
    for (const QString& type : dataTypes()) {
        if (!mime.hasFormat(type))
            continue;
        const QByteArray bytes = mime.data(type);
        // A format can be announced and still deliver no bytes; the next type then gets its turn.
        if (!bytes.isEmpty())
            return Source{Source::Kind::data, bytes, {}};
    }
    return std::nullopt;
}
