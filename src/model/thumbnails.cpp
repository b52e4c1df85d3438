/*
 * Serves thumbnails from a cache keyed by path and size, and decodes a missing one outside the
 * lock while its key sits in `decoding_`, so calls for other keys can go on meanwhile.
 */
#include "thumbnails.h"

#include "photo.h"

#include <exception>

Thumbnails::Thumbnails() : cache_(costLimit) {}

QImage Thumbnails::image(const QUrl& file, bool large) {
    const QString key = file.path() + (large ? QStringLiteral("-true") : QStringLiteral("-false"));
    {
        QMutexLocker lock(&mutex_);
        for (;;) {
            if (const QImage* cached = cache_.object(key))
                return *cached;
            if (!decoding_.contains(key))
                break;
            // Another thread decodes this one; take its result rather than decode it again.
            decoded_.wait(&mutex_);
        }
        decoding_.insert(key);
    }

    QImage image;
    try {
        image = Photo::decode(Photo::fileData(file), large ? 1080 : 400, Photo::fileLimit);
    } catch (const std::exception&) {
        // Goes on rather than returning: the key must still be removed and the waiting threads
        // woken.
        image = QImage();
    }

    QMutexLocker lock(&mutex_);
    decoding_.remove(key);
    // The cost is four bytes per pixel: 1080 by 720 counts as 3110400.
    if (!image.isNull())
        cache_.insert(key, new QImage(image), qsizetype(image.width()) * image.height() * 4);
    decoded_.wakeAll();
    return image;
}
