// What the desktop shows, asked again after Halvea restarted: where the desktop keeps no note of
// its own wallpaper, Halvea's note in the profile stands in, and the controller's guard still
// keeps the picture on the desktop out of the system trash.
#include "desktop_session.h"
#include "model/files.h"
#include "support/print_qt.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct Row {
    const char* name;
    std::function<std::optional<QString>(DesktopSession&)> start;
    // The desktop notes its wallpaper itself: Halvea's own note is taken away before the
    // restart, so that the read-back can only come from the desktop.
    bool desktopNotes;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const Row rows[] = {
    {"X11_feh", [](DesktopSession& s) { return startX11(s, {}); }, true},
    {"X11_xwallpaper", startXwallpaper, false},
    {"LXQt", startLxqt, true},
    {"LXDE", startLxde, true},
};

class RestartTest : public ::testing::TestWithParam<Row> {};

TEST_P(RestartTest, AfterARestartThePictureOnTheDesktopStaysOutOfTheTrash) {
    const Row& row = GetParam();
    DesktopSession session;
    REQUIRE_DESKTOP(row.start(session));

    // A profile whose trash holds the picture that is about to go on the desktop.
    const QString profile = session.folder(QStringLiteral("Brisel"));
    const Files files(profile, profile, false, true);
    files.prepare();
    Picture picture;
    picture.id = QStringLiteral("4F1C0A2B-8E3D-4C5A-9B7F-1D2E3F4A5B6C");
    picture.title = QStringLiteral("Rot");
    picture.file = picture.id + QStringLiteral(".png");
    CollectionState state = CollectionState::empty();
    state.removed = QList<RemovedPicture>{{picture, 0, false}};
    files.write(state);
    const QString file = files.url(picture);
    ASSERT_TRUE(QFile::copy(session.picture(QStringLiteral("rot"), QColor(200, 30, 40)), file));

    {
        Probe first(session, probeEnvironment(session), profile);
        ASSERT_EQ(first.set(QStringLiteral("all"), file), QStringLiteral("ok"));
    }
    if (row.desktopNotes) {
        ASSERT_TRUE(QFile::remove(files.desktopNoteFile()));
    }

    Probe later(session, probeEnvironment(session), profile);
    // pcmanfm writes its settings a moment after it took the picture.
    const QString expected = QUrl::fromLocalFile(file).toString();
    QString shown = later.read(0);
    for (QDeadlineTimer deadline(30000); shown != expected && !deadline.hasExpired();
         shown = later.read(0))
        QThread::msleep(100);
    EXPECT_EQ(shown, expected);

    EXPECT_EQ(later.ask(QStringLiteral("discard\t") + picture.id),
              QStringLiteral("refused\tDieses Bild ist noch als Hintergrund gesetzt. Wähle "
                             "zuerst ein anderes."));
    EXPECT_TRUE(QFileInfo::exists(file));
}

std::string rowName(const ::testing::TestParamInfo<Row>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Desktops, RestartTest, ::testing::ValuesIn(rows), rowName);

} // namespace
