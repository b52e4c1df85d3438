/*
 * Puts a PNG flavour and a file URL on the application's clipboard in one QMimeData and checks
 * that SystemPasteboard hands both back from there.
 */
#include "platform/pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

TEST(SystemPasteboard, ReadsWhatTheClipboardHolds) {
    auto* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);

    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG"));
    data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/bild.jpg"))});
    // The clipboard takes ownership of the data, so the test must not delete it.
    clipboard->setMimeData(data);

    SystemPasteboard pasteboard;
    const QMimeData* content = pasteboard.content();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->data(QStringLiteral("image/png")), QByteArrayLiteral("\x89PNG"));
    ASSERT_EQ(content->urls().size(), 1);
    EXPECT_EQ(content->urls().first().toLocalFile(), QStringLiteral("/tmp/bild.jpg"));
}
