/*
 * Exercises the listing of picture files in a folder and the choice of one picture source from
 * clipboard contents. The folder tests create real files in a temporary directory, pass it as a
 * local URL and compare the returned names in order. The clipboard test fills a QMimeData for each
 * row of a table and compares the optional result. Failures of the listing arrive as exceptions:
 * NoteError for a URL that is not local, SystemError for a folder that cannot be read.
 */
#include "model/clipboard_image.h"
#include "model/errors.h"
#include "model/picture_import.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A failed ASSERT leaves only this helper, so the calling test carries on with the failure already
// recorded. The QFile destructor closes the file, which puts the byte on disk before the folder is
// listed.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write("x");
}

// Keeps the order of the URLs but drops the directory, whose random temporary path could not be
// written into an expected list.
QStringList names(const QList<QUrl>& urls) {
    QStringList list;
    for (const QUrl& url : urls)
        list.append(url.fileName());
    return list;
}

TEST(FolderContents, ListsRegularPicturesInFileManagerOrder) {
    QTemporaryDir dir;
    // Comparing raw characters would put "Bild 10.jpg" first, because "B" sorts before "b" and "1"
    // before "2". The expected order ignores case and compares 2 with 10 as numbers.
    for (const char* name : {"Bild 10.jpg", "bild 2.png", "notes.txt", ".x.jpg", "target.png"})
        touch(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target.png")),
                            dir.filePath(QStringLiteral("link.jpg"))));
    // A directory with a picture extension must not pass as a picture.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub.jpg")));
    // Leaves link.jpg dangling and also takes target.png itself out of the expected list.
    QFile::remove(dir.filePath(QStringLiteral("target.png")));

    const QList<QUrl> files = PictureImport::folderContents(QUrl::fromLocalFile(dir.path()));
    EXPECT_EQ(names(files),
              (QStringList{QStringLiteral("bild 2.png"), QStringLiteral("Bild 10.jpg")}));
    // Stops here on a wrong count, since indexing an empty list below would be out of range.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toLocalFile(), dir.filePath(QStringLiteral("bild 2.png")));
}

TEST(FolderContents, OrdersNumbersByValueAndTakesEveryExtensionInAnyCase) {
    QTemporaryDir dir;
    // Of these 13 names, f.bmp, f.pdf and noext are to be left out. Text order would give 10, 100,
    // 9 for the "a" files; by value it is 9, 10, 100. Equal stems are ordered by extension, as
    // with c.gif before c.webp.
    for (const char* name : {"b.JPEG", "a 100.heic", "a 9.AVIF", "a 10.tif", "c.webp", "c.gif",
                             "d.jfif", "d.jpe", "e.tiff", "e.heif", "f.bmp", "f.pdf", "noext"})
        touch(dir.filePath(QString::fromUtf8(name)));
    const QStringList expected{
        QStringLiteral("a 9.AVIF"), QStringLiteral("a 10.tif"), QStringLiteral("a 100.heic"),
        QStringLiteral("b.JPEG"),   QStringLiteral("c.gif"),    QStringLiteral("c.webp"),
        QStringLiteral("d.jfif"),   QStringLiteral("d.jpe"),    QStringLiteral("e.heif"),
        QStringLiteral("e.tiff"),
    };
    EXPECT_EQ(names(PictureImport::folderContents(QUrl::fromLocalFile(dir.path()))), expected);
}

TEST(FolderContents, FailsForNonLocalOrMissingFolders) {
    // A try block instead of EXPECT_THROW, because the message shown to the user is compared too.
    try {
        PictureImport::folderContents(QUrl(QStringLiteral("smb://server/share")));
        FAIL() << "no error";
    } catch (const NoteError& e) {
        EXPECT_EQ(e.message, QStringLiteral("Wähle einen lokalen Ordner."));
    }
    QTemporaryDir dir;
    EXPECT_THROW(
        PictureImport::folderContents(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone")))),
        SystemError);
    // Up to the NUL the name is the temporary folder itself, which must not be listed instead.
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("a.jpg"))).open(QIODevice::WriteOnly));
    EXPECT_THROW(PictureImport::folderContents(
                     QUrl::fromLocalFile(dir.path() + QChar(0) + QStringLiteral("gone"))),
                 SystemError);
}

TEST(PictureTypes, OfferThePictureTypesFirst) {
    const QStringList types = PictureImport::types();
    ASSERT_GE(types.size(), 7);
    // Only the first seven positions are fixed; further types may follow them.
    EXPECT_EQ(types.mid(0, 7),
              (QStringList{QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                           QStringLiteral("image/heic"), QStringLiteral("image/heif"),
                           QStringLiteral("image/webp"), QStringLiteral("image/tiff"),
                           QStringLiteral("image/gif")}));
    // Twelve is the ten extensions listed in the mixed-case test above plus jpg and png.
    EXPECT_EQ(PictureImport::extensions().size(), 12);
}

TEST(ClipboardRead, PrefersPictureFilesThenDataInOrder) {
    using Source = ClipboardImage::Source;
    const QByteArray png = QByteArrayLiteral("png bytes");
    const QByteArray tiff = QByteArrayLiteral("tiff bytes");
    const QUrl picture = QUrl::fromLocalFile(QStringLiteral("/home/u/Bild.JPG"));
    // In the rows with both formats, the one stored first is not always the one expected: TIFF is
    // stored before PNG, yet PNG wins. An empty PNG counts as absent, so the TIFF bytes are taken
    // instead.
    const struct {
        const char* name;
        QList<QUrl> urls;
        QList<std::pair<const char*, QByteArray>> data;
        std::optional<Source> expected;
    } cases[] = {
        {"picture file", {picture}, {{"image/png", png}}, Source{Source::Kind::file, {}, picture}},
        {"text file and png",
         {QUrl::fromLocalFile(QStringLiteral("/home/u/notes.txt"))},
         {{"image/png", png}},
         Source{Source::Kind::data, png, {}}},
        {"remote file", {QUrl(QStringLiteral("https://example.com/a.jpg"))}, {}, std::nullopt},
        {"file with host", {QUrl(QStringLiteral("file://server/a.jpg"))}, {}, std::nullopt},
        {"png and tiff",
         {},
         {{"image/tiff", tiff}, {"image/png", png}},
         Source{Source::Kind::data, png, {}}},
        {"empty png and tiff",
         {},
         {{"image/png", {}}, {"image/tiff", tiff}},
         Source{Source::Kind::data, tiff, {}}},
        {"gif before tiff",
         {},
         {{"image/tiff", tiff}, {"image/gif", QByteArrayLiteral("gif")}},
         Source{Source::Kind::data, QByteArrayLiteral("gif"), {}}},
        {"only text", {}, {{"text/plain", QByteArrayLiteral("hello")}}, std::nullopt},
        {"bmp", {}, {{"image/bmp", QByteArrayLiteral("BM")}}, std::nullopt},
        {"nothing", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        QMimeData mime;
        // Rows without files leave the URL list unset rather than setting an empty one.
        if (!c.urls.isEmpty())
            mime.setUrls(c.urls);
        for (const auto& [type, bytes] : c.data)
            mime.setData(QString::fromUtf8(type), bytes);
        EXPECT_EQ(ClipboardImage::read(mime), c.expected) << c.name;
    }
}
} // namespace
