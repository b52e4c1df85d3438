/*
 * Tests the thumbnail cache through image() alone, which takes a file's URL and a flag for the
 * large or the small form. The fixture writes pictures to a temporary directory; deleting a file
 * then tells cached results from fresh decodes, since only the cache can still answer. Keys and
 * sizes show what was shared, shrunk, refused or pushed out.
 */
#include "model/thumbnails.h"
#include "support/picture_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>
#include <gtest/gtest.h>

using namespace PictureFixtures;

namespace {
class ThumbnailsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Thumbnails thumbnails;

    QUrl write(const QString& name, const QImage& picture) const {
        // The local QFile closes when the function returns, so the bytes are written out before
        // the URL is used.
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoded(picture, "jpeg"));
        return QUrl::fromLocalFile(file.fileName());
    }
    void remove(const QUrl& url) const { ASSERT_TRUE(QFile::remove(url.toLocalFile())); }
};

TEST_F(ThumbnailsTest, DecodesOncePerFileAndForm) {
    const QUrl url = write(QStringLiteral("a.jpg"), bands(1620, 1080, {Qt::red, Qt::blue}));
    const QImage large = thumbnails.image(url, true);
    const QImage small = thumbnails.image(url, false);
    // The longer edge shrinks to 1080 or 400: 1080 × 400 / 1620 is 266.7, rounded to 267.
    EXPECT_EQ(large.size(), QSize(1080, 720));
    EXPECT_EQ(small.size(), QSize(400, 267));

    // With the file gone, both forms still come from the cache, as the same pictures.
    remove(url);
    EXPECT_EQ(thumbnails.image(url, true).cacheKey(), large.cacheKey());
    EXPECT_EQ(thumbnails.image(url, false).cacheKey(), small.cacheKey());
}

TEST_F(ThumbnailsTest, FailureIsNotCached) {
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("later.jpg")));
    EXPECT_TRUE(thumbnails.image(url, false).isNull());
    write(QStringLiteral("later.jpg"), bands(40, 30, {Qt::green}));
    EXPECT_EQ(thumbnails.image(url, false).size(), QSize(40, 30));

    // BMP data under a .jpg name: the content decides, not the extension.
    QFile bmp(dir.filePath(QStringLiteral("b.jpg")));
    ASSERT_TRUE(bmp.open(QIODevice::WriteOnly));
    bmp.write(encoded(bands(40, 30, {Qt::green}), "bmp"));
    bmp.close();
    EXPECT_TRUE(thumbnails.image(QUrl::fromLocalFile(bmp.fileName()), true).isNull());
}

TEST_F(ThumbnailsTest, ThreadsAskingAtOnceShareOneDecode) {
    const QUrl url = write(QStringLiteral("c.jpg"), bands(2400, 1600, {Qt::yellow, Qt::cyan}));
    QList<int> runs(12);
    // Equal keys mean shared image data; a second decode would have given another key.
    const QList<qint64> keys = QtConcurrent::blockingMapped(
        runs, [&](int) { return thumbnails.image(url, true).cacheKey(); });
    for (const qint64 key : keys)
        EXPECT_EQ(key, keys.first());
}

TEST_F(ThumbnailsTest, KeepsAt32MiBOfPixels) {
    // Each large square costs 1080 × 1080 × 4 bytes; eight of them exceed 32 MiB.
    QList<QUrl> urls;
    // Seven squares take 32,659,200 bytes and fit in 33,554,432; the eighth brings 37,324,800, so
    // the first must go.
    for (int i = 0; i < 8; ++i) {
        urls.append(write(QStringLiteral("%1.jpg").arg(i), bands(1080, 1080, {Qt::gray})));
        ASSERT_FALSE(thumbnails.image(urls.last(), true).isNull());
    }
    for (const QUrl& url : urls)
        remove(url);
    EXPECT_TRUE(thumbnails.image(urls.first(), true).isNull());
    EXPECT_FALSE(thumbnails.image(urls.last(), true).isNull());
}
} // namespace
