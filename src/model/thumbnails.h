#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWaitCondition>

// The thumbnail cache of one profile: pictures decoded straight to edge 1080 (large) or 400
// (small), kept up to 32 MiB of pixels. Safe to use from any thread; a picture is decoded once
// per file and form, also when several threads ask for it at the same time.
class Thumbnails {
public:
    static constexpr qsizetype costLimit = 33'554'432;

    Thumbnails();
    Thumbnails(const Thumbnails&) = delete;
    Thumbnails& operator=(const Thumbnails&) = delete;

    // The thumbnail of a picture file; a null image when the file cannot be read or decoded, in
    // which case nothing is cached and the next call tries again.
    QImage image(const QUrl& file, bool large);

private:
    QMutex mutex_;
    QWaitCondition decoded_;
    QCache<QString, QImage> cache_;
    QSet<QString> decoding_;
};
