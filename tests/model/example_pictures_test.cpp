/*
 * Loads each catalog example from the examples directory and checks its JPEG signature, its 16:9
 * shape and a stored width of at least 1920 pixels.
 */
#include "model/catalog.h"
#include "model/photo.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
TEST(ExamplePictures, EveryExampleShipsAWallpaperSizedLandscapeJpeg) {
    const QDir dir(QStringLiteral(HALVEA_EXAMPLES_DIR));
    for (const Picture& example : Catalog::examples()) {
        QByteArray bytes = Photo::fileData(QUrl::fromLocalFile(dir.filePath(example.file)));
        EXPECT_TRUE(Photo::hasJpegSignature(bytes)) << qPrintable(example.file);
        // At edge 400 a 16:9 picture comes out as 400 x 225, since 400 * 9 / 16 = 225.
        EXPECT_EQ(Photo::decode(bytes, 400, Photo::fileLimit).size(), QSize(400, 225))
            << qPrintable(example.file);
        QBuffer buffer(&bytes);
        EXPECT_GE(QImageReader(&buffer).size().width(), 1920) << qPrintable(example.file);
    }
}
} // namespace
