#include "local_path.h"

QByteArray LocalPath::bytes(const QUrl& file) {
    return QByteArray::fromPercentEncoding(file.path(QUrl::FullyEncoded).toLatin1());
}

QUrl LocalPath::url(const QByteArray& path) {
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    // Valid UTF-8 decodes to text; every other byte keeps its percent-encoding.
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}
