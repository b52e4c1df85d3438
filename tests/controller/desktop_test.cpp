/*
 * Checks how a stored picture gets onto the desktop and how the controller records it. The fixture
 * writes a store, picture files and an example resource, then builds a Studio on a fake desktop
 * with two screens that the tests steer and read back. A set runs as a task: the fake is asked,
 * and after its answer lastSet, desktopID and the store are expected to change, while a failure or
 * a picture gone meanwhile leaves them alone. Other tests go from the file on a screen back to a
 * picture id, or start from setNow().
 */
#include "model/errors.h"
#include "studio_fixture.h"
#include "support/fake_desktop.h"
#include "support/picture_fixtures.h"
#include "support/pump_until.h"
#include "support/run_task.h"

#include <QFile>
#include <QTimer>

namespace {

const QString missingFile = QStringLiteral("Diese Bilddatei fehlt. Bitte importiere sie erneut.");
const QString noScreen =
    QStringLiteral("Kein Bildschirm verfügbar. Öffne Halvea nach dem Entsperren erneut.");

// The data is PNG although the fixture stores it under .jpg names, so the tests also count on a
// picture being accepted by content and not by suffix.
QByteArray pngBytes() {
    return PictureFixtures::encoded(PictureFixtures::bands(4, 2, {Qt::red, Qt::blue}), "png");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class DesktopTest : public StudioTest {
protected:
    // Tests call this again inside their loops, so it has to replace whatever an earlier round may
    // have changed: the store, the files, the fake desktop and the studio.
    void SetUp() override {
        CollectionState stored = CollectionState::empty();
        stored.pictures = {picture(QStringLiteral("a")), picture(QStringLiteral("b"))};
        Picture example = picture(QStringLiteral("ex"));
        example.type = Picture::Origin::example;
        example.file = QStringLiteral("example-1.jpg");
        stored.pictures.append(example);
        stored.current = QStringLiteral("a");
        // The store must be on disk before the Studio is built below, as the tests find these
        // three pictures in its state without a further load.
        writeStore(stored);
        for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")})
            writeFile(pictures() + name, pngBytes());
        // The example goes to the assets folder and not to the pictures folder, where a later test
        // expects it to be missing at first.
        writeFile(assets() + QStringLiteral("/example-1.jpg"), pngBytes());

        screens = std::make_shared<FakeDesktop>(2);
        Platform bundle = platform();
        bundle.desktop = screens;
        studio = std::make_unique<Studio>(files(), bundle);
    }

    QString pictures() const { return root() + QStringLiteral("/Bilder/"); }
    QString assets() const { return root() + QStringLiteral("-assets"); }
    // The reference points into the studio's own list, so it holds as long as that list is
    // unchanged and the studio exists. An unknown id throws and ends the test.
    const Picture& stored(const QString& id) const {
        for (const Picture& p : studio->state.pictures)
            if (p.id == id)
                return p;
        throw std::logic_error("no such picture");
    }

    // Runs desktop() and gives the failure text, empty on success.
    QString set(const QString& id, bool updatePreview) {
        try {
            runTask(studio->desktop(stored(id), updatePreview));
        } catch (const NoteError& note) {
            // The two exception types carry their text in different fields. Other exceptions pass
            // through and fail the test.
            return note.message;
        } catch (const SystemError& fault) {
            return fault.description;
        }
        return {};
    }

    std::shared_ptr<FakeDesktop> screens;
    std::unique_ptr<Studio> studio;
};

TEST_F(DesktopTest, SetsOneOrAllScreensInTheirOrder) {
    struct Case {
        bool allScreens;
        QList<int> order;
    };
    for (const Case& c : {Case{true, {0, 1}}, Case{false, {0}}}) {
        SCOPED_TRACE(c.allScreens);
        // The fake keeps its record from round to round; without this the second round would see
        // the screens 0, 1, 0 instead of just 0.
        screens->set.clear();
        studio->state.preferences.screens = c.allScreens;

        EXPECT_EQ(set(QStringLiteral("b"), false), QString());
        QList<int> order;
        for (const auto& [screen, file] : screens->set) {
            order.append(screen);
            EXPECT_EQ(file, pictures() + QStringLiteral("b.jpg"));
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(studio->state.lastSet, QStringLiteral("b"));
        EXPECT_EQ(studio->desktopID, QStringLiteral("b"));
        EXPECT_EQ(studio->state.current, QStringLiteral("a")) << "the shown picture stays";
        EXPECT_EQ(files().read().lastSet, QStringLiteral("b"));
    }
}

TEST_F(DesktopTest, UpdatePreviewMakesThePictureCurrent) {
    EXPECT_EQ(set(QStringLiteral("b"), true), QString());
    EXPECT_EQ(studio->state.current, QStringLiteral("b"));
    ASSERT_TRUE(studio->state.trail);
    EXPECT_EQ(studio->state.trail->ids.last(), QStringLiteral("b"));
}

TEST_F(DesktopTest, FailuresChangeNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString text;
    };
    // The lambdas capture by reference and run after SetUp(), so they act on the files, fake and
    // studio of the current round. An empty text means that some failure text is expected,
    // whatever its wording.
    const Case cases[] = {
        {"picture file deleted", [&] { QFile::remove(pictures() + QStringLiteral("b.jpg")); },
         missingFile},
        {"file is no picture",
         [&] { writeFile(pictures() + QStringLiteral("b.jpg"), QByteArrayLiteral("kein Bild")); },
         QString()},
        {"no screen", [&] { screens->list.clear(); }, noScreen},
        {"desktop refuses", [&] { screens->refuseScreen = 0; },
         QStringLiteral("Der Schreibtisch lehnt das Bild ab.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run this once. Running it again undoes the damage of the previous
        // case, such as a cleared screen list.
        SetUp();
        c.arrange();
        const CollectionState before = studio->state;
        const QByteArray storeBefore = storeBytes();

        // updatePreview is true so that a state change made too early would also show in current
        // and the trail.
        const QString failure = set(QStringLiteral("b"), true);
        EXPECT_FALSE(failure.isEmpty());
        if (!c.text.isEmpty()) {
            EXPECT_EQ(failure, c.text);
        }
        EXPECT_TRUE(screens->set.isEmpty()) << "the desktop was touched";
        EXPECT_EQ(studio->state, before);
        EXPECT_EQ(studio->desktopID, std::nullopt);
        EXPECT_EQ(storeBytes(), storeBefore);
    }
}

TEST_F(DesktopTest, ADesktopThatAnswersLateStillGetsThePictureRecorded) {
    screens->hold = true;
    const CollectionState before = studio->state;
    auto setting = studio->desktop(stored(QStringLiteral("b")), true);
    // Waits until the request has reached the fake. Checking earlier would prove little, as the
    // work before it could still be running.
    ASSERT_TRUE(pumpUntil([&] { return screens->waiting() == 1; }));
    EXPECT_EQ(studio->state, before) << "recorded before the desktop answered";
    EXPECT_EQ(studio->desktopID, std::nullopt);

    screens->release();
    runTask(std::move(setting));
    EXPECT_EQ(studio->state.lastSet, QStringLiteral("b"));
    EXPECT_EQ(studio->desktopID, QStringLiteral("b"));
    EXPECT_EQ(studio->state.current, QStringLiteral("b"));
    EXPECT_EQ(files().read().lastSet, QStringLiteral("b"));
}

TEST_F(DesktopTest, WhatChangedWhileTheDesktopWasBusyIsRespected) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    // When the answer arrives, the studio is gone in the first case and the picture in the second.
    // Neither may throw or write the store.
    const Case cases[] = {
        {"the controller closed", [&] { studio.reset(); }},
        {"the picture left the collection",
         [&] {
             studio->state.pictures.removeIf(
                 [](const Picture& p) { return p.id == QStringLiteral("b"); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        screens->hold = true;
        const QByteArray storeBefore = storeBytes();
        auto setting = studio->desktop(stored(QStringLiteral("b")), true);
        ASSERT_TRUE(pumpUntil([&] { return screens->waiting() == 1; }));
        c.meanwhile();
        screens->release();
        EXPECT_NO_THROW(runTask(std::move(setting)));
        // One entry for each of the two screens: the request was already on its way and isn't
        // taken back.
        EXPECT_EQ(screens->set.size(), 2) << "the desktop shows it all the same";
        EXPECT_EQ(storeBytes(), storeBefore);
        if (studio) {
            EXPECT_EQ(studio->desktopID, std::nullopt);
            EXPECT_NE(studio->state.lastSet, QStringLiteral("b"));
            EXPECT_EQ(studio->state.current, QStringLiteral("a"));
        }
    }
}

TEST_F(DesktopTest, ExampleIsCopiedIntoThePicturesFolderFirst) {
    ASSERT_FALSE(QFileInfo::exists(pictures() + QStringLiteral("example-1.jpg")));
    EXPECT_EQ(set(QStringLiteral("ex"), false), QString());
    EXPECT_TRUE(QFileInfo::exists(pictures() + QStringLiteral("example-1.jpg")));
    ASSERT_FALSE(screens->set.isEmpty());
    EXPECT_EQ(screens->set.first().second, pictures() + QStringLiteral("example-1.jpg"));
}

TEST_F(DesktopTest, OverrideReceivesTheFileInsteadOfTheDesktop) {
    QStringList given;
    studio->overrideDesktop = [&](const QString& file) { given.append(file); };
    screens->list.clear(); // no screen is needed then

    EXPECT_EQ(set(QStringLiteral("a"), false), QString());
    EXPECT_EQ(given, QStringList{pictures() + QStringLiteral("a.jpg")});
    EXPECT_TRUE(screens->set.isEmpty());
    EXPECT_EQ(studio->desktopID, QStringLiteral("a"));
}

TEST_F(DesktopTest, RefreshFindsThePictureBehindTheDesktopFile) {
    const QString link = temp.filePath(QStringLiteral("verweis"));
    // QFile::link takes the existing target first and the name of the new link second.
    ASSERT_TRUE(QFile::link(pictures(), link));
    const QString linkedExample = temp.filePath(QStringLiteral("beispiel.jpg"));
    ASSERT_TRUE(QFile::link(assets() + QStringLiteral("/example-1.jpg"), linkedExample));

    struct Case {
        const char* name;
        std::optional<QUrl> shown;
        std::optional<QString> id;
    };
    // The two foreign addresses end in a.jpg and b.jpg, like stored pictures, so matching by file
    // name alone would fail here. The linked cases need links to be resolved before paths are
    // compared.
    const Case cases[] = {
        {"direct path", QUrl::fromLocalFile(pictures() + QStringLiteral("b.jpg")),
         QStringLiteral("b")},
        {"through a linked folder", QUrl::fromLocalFile(link + QStringLiteral("/a.jpg")),
         QStringLiteral("a")},
        {"example reached through a link", QUrl::fromLocalFile(linkedExample),
         QStringLiteral("ex")},
        {"example in the resources",
         QUrl::fromLocalFile(assets() + QStringLiteral("/example-1.jpg")), QStringLiteral("ex")},
        {"a system wallpaper", QUrl::fromLocalFile(QStringLiteral("/usr/share/backgrounds/a.jpg")),
         std::nullopt},
        {"not a file address", QUrl(QStringLiteral("https://example.org/b.jpg")), std::nullopt},
        {"nothing shown", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects this id, so a refresh that leaves the old value in place fails, also
        // where the result is nullopt.
        studio->desktopID = QStringLiteral("stale");
        studio->refreshDesktop(c.shown);
        EXPECT_EQ(studio->desktopID, c.id);
    }
}

TEST_F(DesktopTest, SetNowActsOnlyOnTheHomeScreenWhileIdle) {
    struct Case {
        const char* name;
        Route route;
        QString busy;
        bool emptyScope;
        bool sets;
    };
    // The first case is the one that sets. Each of the others changes a single condition of it:
    // the route, the busy text or the selection.
    const Case cases[] = {
        {"home, idle", Route::Case::home, QString(), false, true},
        {"another screen", Route::Case::settings, QString(), false, false},
        {"busy", Route::Case::home, QStringLiteral("Am Tapeziere …"), false, false},
        {"empty selection", Route::Case::home, QString(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        studio->show(c.route);
        studio->busy = c.busy;
        if (c.emptyScope)
            studio->state.preferences.categories = TextSet{QStringLiteral("Leer")};

        runTask(studio->setNow());
        EXPECT_EQ(!screens->set.isEmpty(), c.sets);
        EXPECT_EQ(studio->message, c.sets ? QStringLiteral("Früsch tapeziert.") : QString());
        if (c.sets) {
            EXPECT_EQ(studio->desktopID, QStringLiteral("a"));
            EXPECT_EQ(studio->undoID, std::nullopt);
        }
    }
}

TEST_F(DesktopTest, SetNowReportsAFailure) {
    screens->list.clear();
    // setNow() doesn't throw its failure to the caller as desktop() does, but puts the text into
    // problem.
    runTask(studio->setNow());
    EXPECT_EQ(studio->problem, noScreen);
    EXPECT_TRUE(studio->message.isEmpty());
}

TEST_F(DesktopTest, ReadingTheDesktopFindsWhatTheFirstScreenShows) {
    screens->shown[0] = pictures() + QStringLiteral("b.jpg");
    runTask(studio->readDesktop());
    EXPECT_EQ(studio->desktopID, QStringLiteral("b"));

    // With an override in place the screen is ignored: it shows a.jpg from the next line on, yet
    // the id stays "b".
    studio->overrideDesktop = [](const QString&) {};
    screens->shown[0] = pictures() + QStringLiteral("a.jpg");
    runTask(studio->readDesktop());
    EXPECT_EQ(studio->desktopID, QStringLiteral("b")) << "a test's desktop is not the session's";

    // Emptying the std::function switches reading back on, and without any screen the old id has
    // to go.
    studio->overrideDesktop = nullptr;
    screens->list.clear();
    runTask(studio->readDesktop());
    EXPECT_EQ(studio->desktopID, std::nullopt);
}
