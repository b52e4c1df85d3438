/*
 * Runs the user's actions on a Studio (daily change, settings, rotation, dislike, keep, resume,
 * login start) against a fake desktop, login item and clock. Most tests write a CollectionState to
 * disk, open a Studio on it, call one action and then compare memory, messages and often the file
 * read back. The store must be written before the Studio opens, and broken only afterwards, so
 * that loading works and just the later save fails. Time comes in as an argument or from the
 * fixture clock, so no result depends on the real date.
 */
#include "model/errors.h"
#include "studio_fixture.h"
#include "support/picture_fixtures.h"
#include "support/pump_until.h"
#include "support/run_task.h"

#include <QTimeZone>

namespace {

// The clock and the times passed in share this zone. The days used, 10 to 14 March 2026, lie
// before the switch to summer time, so local times are unambiguous.
const QTimeZone zurich("Europe/Zurich");

// A day in March 2026: at(10, 6, 59) is 2026-03-10 06:59, which is why the expected day strings
// start with 2026-03.
QDateTime at(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), zurich);
}

// Two playing pictures and the daily change off at 07:00.
CollectionState twoPictures() {
    CollectionState stored = CollectionState::empty();
    // The order matters: tests take "a" with first() and "b" with last().
    stored.pictures = {picture(QStringLiteral("a")), picture(QStringLiteral("b"))};
    stored.current = QStringLiteral("a");
    // Minutes after midnight: 7 * 60 = 420, shown as 07:00 in the messages.
    stored.preferences.minute = 420;
    return stored;
}

} // namespace

// Fixture for one Studio at a time, which a test replaces whenever it needs a fresh start from a
// new store.
class LibraryTest : public StudioTest {
protected:
    // Fixes "now" at 10 March 09:00, two hours after the stored minute. Actions that take no time,
    // such as configure, are judged by this clock.
    void SetUp() override {
        clock->setTimeZone(zurich);
        clock->set(at(10, 9, 0));
    }

    // Writes first, because the Studio takes its state from the store when it opens. In "studio =
    // with(...)" the new Studio is already open before the old one is destroyed.
    std::unique_ptr<Studio> with(const CollectionState& stored) {
        writeStore(stored);
        return open();
    }

    // Reaches into the live state, so a test can also set values behind the Studio's back. Needs
    // an open studio, and the reference dies with it when studio is reassigned.
    Preferences& prefs() { return studio->state.preferences; }

    // Empty until a test opens one. As a member of the derived fixture it is destroyed before
    // anything the base class owns.
    std::unique_ptr<Studio> studio;
};

// The message and lastRun must agree on the first day: if today no longer counts, lastRun holds
// today and the text says tomorrow.
TEST_F(LibraryTest, SwitchingOnNamesTheDayTheChangeBegins) {
    struct Case {
        const char* name;
        QDateTime now;
        std::optional<QString> lastRun;
        QString text;
        std::optional<QString> lastRunAfter;
    };
    // The minute itself counts as passed: at 06:59 the 07:00 change is still ahead and lastRun
    // stays empty, while at 07:00 today is marked as done. In the last case it is only 06:00, but
    // lastRun already names today, so the change begins tomorrow.
    const Case cases[] = {
        {"before the minute", at(10, 6, 59), std::nullopt,
         QStringLiteral("Heute um 07:00 Uhr beginnt der Wechsel."), std::nullopt},
        {"at the minute", at(10, 7, 0), std::nullopt,
         QStringLiteral("Morgen um 07:00 Uhr beginnt der Wechsel."), QStringLiteral("2026-03-10")},
        {"today already ran", at(10, 6, 0), QStringLiteral("2026-03-10"),
         QStringLiteral("Morgen um 07:00 Uhr beginnt der Wechsel."), QStringLiteral("2026-03-10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = twoPictures();
        stored.preferences.lastRun = c.lastRun;
        studio = with(stored);

        studio->enable(true, c.now);
        EXPECT_TRUE(prefs().daily);
        EXPECT_EQ(studio->message, c.text);
        EXPECT_EQ(prefs().lastRun, c.lastRunAfter);
        // Read back from disk, to show that the switch was saved and not just set in memory.
        EXPECT_TRUE(files().read().preferences.daily);
    }
}

TEST_F(LibraryTest, SwitchingOnFailsWhenTheRotationCannotRun) {
    CollectionState stored = twoPictures();
    // Leaves one picture, too few for the rotation.
    stored.pictures.removeLast();
    studio = with(stored);

    studio->enable(true, at(10, 8, 0));
    EXPECT_FALSE(prefs().daily);
    // At 08:00 the 07:00 change has passed, so a successful switch would have marked 2026-03-10.
    // An empty lastRun shows that the refusal left the day alone.
    EXPECT_EQ(prefs().lastRun, std::nullopt);
    EXPECT_EQ(studio->problem, QStringLiteral("Nimm mindestens zwei Bilder in den Wechsel auf."));
}

TEST_F(LibraryTest, SwitchingOnStoresTheEffectiveGoogleModel) {
    struct Case {
        std::optional<GoogleImageModel> choice;
        std::optional<bool> flash;
        GoogleImageModel stored;
        bool storedFlash;
    };
    // Without an explicit choice the model follows from the flash flag: false gives pro, true
    // gives two, and a missing flag gives three. Switching on writes the result down in both
    // fields, so the flag ends as true for two and false for the others.
    const Case cases[] = {
        {std::nullopt, false, GoogleImageModel::pro, false},
        {std::nullopt, std::nullopt, GoogleImageModel::three, false},
        {std::nullopt, true, GoogleImageModel::two, true},
    };
    for (const Case& c : cases) {
        CollectionState stored = twoPictures();
        stored.preferences.selectedProvider = ImageProvider::google;
        stored.preferences.googleChoice = c.choice;
        stored.preferences.googleFlash = c.flash;
        studio = with(stored);

        studio->enable(true, at(10, 6, 0));
        // An empty optional never equals a plain value, so this also proves that the choice was
        // filled in.
        EXPECT_EQ(prefs().googleChoice, c.stored);
        EXPECT_EQ(prefs().googleFlash, c.storedFlash);
    }
}

TEST_F(LibraryTest, SwitchingOffEndsAPauseAndAFailedSaveDecidesWhatStays) {
    CollectionState stored = twoPictures();
    stored.preferences.daily = true;
    // A pause until 12 March, which must not survive switching off.
    stored.preferences.resumeDay = QStringLiteral("2026-03-12");
    studio = with(stored);
    studio->enable(false, at(10, 9, 0));
    EXPECT_FALSE(prefs().daily);
    EXPECT_EQ(prefs().resumeDay, std::nullopt);
    EXPECT_EQ(studio->message, QStringLiteral("Täglicher Wechsel pausiert."));

    // Switching on must not stay on in memory when it could not be stored; switching off does.
    breakStore();
    studio->enable(true, at(10, 6, 0));
    EXPECT_FALSE(prefs().daily);
    EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")));
    // Set by hand, because the failed switch-on above left it off and there would be nothing to
    // switch off. This time the value must stay changed although the save fails.
    prefs().daily = true;
    studio->enable(false, at(10, 6, 0));
    EXPECT_FALSE(prefs().daily);
}

// One changed setting can drop the reference pictures, stop the daily change or mark today as
// done. Each row names the outcome for all three.
TEST_F(LibraryTest, ConfigureSettlesWhatDependsOnTheChangedValue) {
    const Picture reference = picture(QStringLiteral("ref"));
    struct Case {
        const char* name;
        Rotation mode;
        bool daily;
        std::function<bool(Studio&)> change;
        bool keepsReferences;
        bool dailyAfter;
        QString message;
        std::optional<QString> lastRun;
    };
    // Builds the change for a provider. The inner lambda copies value and pause, since it runs
    // long after this call has returned.
    const auto provider = [](ImageProvider value, bool pause) {
        return [value, pause](Studio& s) {
            return s.configure(&Preferences::selectedProvider, value, pause);
        };
    };
    // The clock stands at 09:00. Minute 480 is 08:00 and already past, so today is marked and no
    // second change follows; 600 is 10:00 and still ahead, so today stays open. With pause set,
    // the originals mode keeps running and marks today, while the mix mode stops with a message.
    // An empty message in a row means that none may appear.
    const Case cases[] = {
        {"OpenAI drops the references", Rotation::originals, false,
         provider(ImageProvider::openAI, false), false, false, {}, std::nullopt},
        {"Google's newest model keeps them", Rotation::originals, false,
         provider(ImageProvider::google, false), true, false, {}, std::nullopt},
        {"Google with the older flash flag drops them", Rotation::originals, false,
         [](Studio& s) {
             // Put straight into the state, so that the provider change itself has to work out the
             // model from the flag. A set flag without a choice means model two, which does not
             // keep references.
             s.state.preferences.googleChoice = std::nullopt;
             s.state.preferences.googleFlash = true;
             return s.configure(&Preferences::selectedProvider, ImageProvider::google);
         },
         false, false, {}, std::nullopt},
        {"a pause leaves a change of pictures on", Rotation::originals, true,
         provider(ImageProvider::openAI, true), false, true, {}, QStringLiteral("2026-03-10")},
        {"a pause stops an AI change", Rotation::mix, true, provider(ImageProvider::local, true),
         false, false, QStringLiteral("Neue KI-Einstellung. Bitte Wechsel erneut aktivieren."),
         std::nullopt},
        {"an earlier minute marks today", Rotation::originals, true,
         [](Studio& s) { return s.configure(&Preferences::minute, 480); }, true, true, {},
         QStringLiteral("2026-03-10")},
        {"a later minute leaves today open", Rotation::originals, true,
         [](Studio& s) { return s.configure(&Preferences::minute, 600); }, true, true, {},
         std::nullopt},
        {"a failing rotation check switches off without a word", Rotation::generated, true,
         provider(ImageProvider::openAI, false), false, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = twoPictures();
        stored.preferences.mode = c.mode;
        stored.preferences.daily = c.daily;
        stored.preferences.sourceIDs = TextSet{QStringLiteral("a")};
        studio = with(stored);
        // The references are given to the open Studio, so each new one needs them again.
        studio->artInput.examples = {reference};

        EXPECT_TRUE(c.change(*studio));
        EXPECT_EQ(!studio->artInput.examples.isEmpty(), c.keepsReferences);
        EXPECT_EQ(prefs().daily, c.dailyAfter);
        EXPECT_EQ(studio->message, c.message);
        // Holds for the failing rotation check too: the daily change goes off, but configure still
        // returns true and reports nothing.
        EXPECT_TRUE(studio->problem.isEmpty());
        EXPECT_EQ(prefs().lastRun, c.lastRun);
        // Compares the whole set of preferences, so side effects such as a cleared daily or a new
        // lastRun must have been saved as well.
        EXPECT_EQ(files().read().preferences, prefs());
    }

    // Goes on with the Studio of the last case. Unlike a failed switch-on, a failed save here
    // returns false but does not take the value back.
    breakStore();
    EXPECT_FALSE(studio->configure(&Preferences::minute, 300));
    EXPECT_EQ(prefs().minute, 300) << "the new value stays in memory";
}

TEST_F(LibraryTest, ToggleRotationTakesOutPutsBackAndPausesWhenTooFewRemain) {
    struct Case {
        const char* name;
        Rotation mode;
        int playing;
        bool refused;
        bool dailyAfter;
    };
    // The number counts the pictures before the toggle. In the originals mode 3 leaves 2 and goes
    // on, while 2 leaves 1 and pauses; in the mix mode 2 leaves 1 and goes on, while 1 leaves none
    // and pauses. The generated mode goes on with none. In the refused case the toggle brings the
    // picture back instead of taking it out.
    const Case cases[] = {
        {"a refused picture plays again", Rotation::originals, 3, true, true},
        {"the collection mode needs two", Rotation::originals, 2, false, false},
        {"the collection mode keeps going with two", Rotation::originals, 3, false, true},
        {"the alternating mode needs one", Rotation::mix, 1, false, false},
        {"the alternating mode keeps going with one", Rotation::mix, 2, false, true},
        {"the AI mode needs none", Rotation::generated, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = twoPictures();
        stored.pictures.clear();
        for (int i = 0; i < c.playing; ++i)
            stored.pictures.append(picture(QString::number(i)));
        stored.pictures.first().disliked = c.refused ? std::optional(true) : std::nullopt;
        stored.pictures.first().loved = false;
        stored.preferences.mode = c.mode;
        stored.preferences.daily = true;
        // Names the first picture, the one that is toggled below.
        stored.preferences.sourceIDs = TextSet{QStringLiteral("0")};
        studio = with(stored);

        // The argument is the test's own copy, so the change has to show up in the Studio's list.
        studio->toggleRotation(stored.pictures.first());
        const Picture& toggled = studio->state.pictures.first();
        EXPECT_EQ(toggled.rotate, c.refused);
        // The two flags are opposites after a toggle: a picture put back has rotate set and
        // skipInCollections cleared.
        EXPECT_EQ(toggled.skipInCollections, !c.refused);
        // Putting a refused picture back removes the mark altogether, whereas dislike() below
        // stores false.
        EXPECT_EQ(toggled.disliked, c.refused ? std::nullopt : stored.pictures.first().disliked);
        EXPECT_EQ(prefs().daily, c.dailyAfter);
        EXPECT_EQ(studio->message, c.dailyAfter ? QString()
                                                : QStringLiteral("Zu wenige Bilder. Der Wechsel pausiert."));
        EXPECT_EQ(files().read().pictures.first(), toggled);
    }
}

TEST_F(LibraryTest, DislikeTogglesAndAFailedSavePutsEverythingBack) {
    CollectionState stored = twoPictures();
    stored.pictures.first().loved = true;
    studio = with(stored);
    // A copy that is never refreshed. The same target first refuses and then re-admits, so
    // dislike() has to go by the state in the Studio and not by the flags of its argument.
    const Picture target = stored.pictures.first();

    studio->dislike(target);
    EXPECT_EQ(studio->state.pictures.first().disliked, true);
    EXPECT_FALSE(studio->state.pictures.first().loved);
    EXPECT_EQ(studio->message, QStringLiteral("Dieses Bild wird beim Wechsel ausgelassen."));

    // The refusal above cleared the heart. It is set again to show that re-admitting does not
    // touch it.
    studio->state.pictures.first().loved = true;
    studio->dislike(target);
    EXPECT_EQ(studio->state.pictures.first().disliked, false) << "stored as false, not missing";
    EXPECT_TRUE(studio->state.pictures.first().loved) << "re-admitting leaves the heart alone";
    EXPECT_EQ(studio->message, QStringLiteral("Wieder zugelassen."));

    // Any text in busy blocks the action, so the mark stays false.
    studio->busy = QStringLiteral("Am Tapeziere …");
    studio->dislike(target);
    EXPECT_EQ(studio->state.pictures.first().disliked, false);
    // Without this the last call would be blocked as well, and the comparison below would pass
    // without a save being tried.
    studio->busy.clear();

    breakStore();
    // A refusal would set disliked and clear loved. Comparing the whole state shows that both are
    // put back.
    const CollectionState before = studio->state;
    studio->dislike(target);
    EXPECT_EQ(studio->state, before);
}

TEST_F(LibraryTest, KeepHoldsThePictureOnTheDesktop) {
    struct Case {
        const char* name;
        int days;
        bool busy;
        bool daily;
        bool alreadyShown;
        bool refuse;
        bool sets;
        std::optional<QString> resumeDay;
        QString message;
    };
    // Three days kept from 10 March are the 11th, 12th and 13th, so the next change falls on the
    // 14th.
    const QString next = QStringLiteral("Nächster Wechsel am 14.03. um 07:00 Uhr");
    // A picture already on the desktop gets the pause without being set again. Two days is not an
    // accepted length, and being busy or having the change off also leaves everything as it was.
    // If the desktop refuses, there must be no pause, since the picture is not up.
    const Case cases[] = {
        {"three days", 3, false, true, false, false, true, QStringLiteral("2026-03-14"), next},
        {"already on the desktop", 3, false, true, true, false, false,
         QStringLiteral("2026-03-14"), next},
        {"two days", 2, false, true, false, false, false, std::nullopt, {}},
        {"busy", 3, true, true, false, false, false, std::nullopt, {}},
        {"the change is off", 3, false, false, false, false, false, std::nullopt, {}},
        {"the desktop refuses", 3, false, true, false, true, false, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = twoPictures();
        stored.preferences.daily = c.daily;
        stored.preferences.lastRun = QStringLiteral("2026-03-10");
        writeStore(stored);
        QDir().mkpath(root() + QStringLiteral("/Bilder"));
        QFile image(root() + QStringLiteral("/Bilder/b.jpg"));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(PictureFixtures::encoded(PictureFixtures::bands(4, 2, {Qt::red}), "png"));
        // Closing flushes the bytes, so the whole image is on disk before the Studio needs it.
        image.close();
        // The fake desktop outlives the cases. Its record and its refusal are reset here, or one
        // case would leak into the next.
        desktop->set.clear();
        desktop->refuseScreen = c.refuse ? std::optional(0) : std::nullopt;
        studio = open();
        if (c.alreadyShown)
            studio->desktopID = QStringLiteral("b");
        if (c.busy)
            studio->busy = QStringLiteral("Am Tapeziere …");

        runTask(studio->keep(stored.pictures.last(), c.days, at(10, 9, 0)));
        EXPECT_EQ(!desktop->set.isEmpty(), c.sets);
        EXPECT_EQ(prefs().resumeDay, c.resumeDay);
        EXPECT_EQ(studio->message, c.message);
        // Only the desktop's refusal is reported as a problem; the other declined cases stay
        // silent.
        EXPECT_EQ(!studio->problem.isEmpty(), c.refuse);
    }
}

// keep() waits for the desktop, and the state can change in that time. It must check again
// afterwards and set the pause only if the change is still on, the picture still exists and no
// daily change has come in between.
TEST_F(LibraryTest, KeepLooksAgainOnceTheDesktopHasAnswered) {
    struct Case {
        const char* name;
        std::function<void(Studio&)> meanwhile;
        std::optional<QString> resumeDay;
        QString lastRun = QStringLiteral("2026-03-10");
    };
    // A daily check started meanwhile, run to its end after the keep.
    std::optional<QCoro::Task<void>> daily;
    // In the last case lastRun is 9 March, so at 09:00 on the 10th a change is still due. Making
    // "b" the current picture leaves "a" as the one the daily check moves to.
    const Case cases[] = {
        {"nothing changed", [](Studio&) {}, QStringLiteral("2026-03-14")},
        {"the change was switched off", [](Studio& s) { s.enable(false, at(10, 9, 0)); },
         std::nullopt},
        {"the picture was deleted",
         [](Studio& s) {
             s.state.pictures.removeIf([](const Picture& p) { return p.id == QStringLiteral("b"); });
         },
         std::nullopt},
        {"the day's change put up another picture",
         [&daily](Studio& s) {
             s.state.current = QStringLiteral("b");
             daily = s.checkDaily(at(10, 9, 0));
         },
         std::nullopt, QStringLiteral("2026-03-09")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(storePath());
        CollectionState stored = twoPictures();
        stored.preferences.daily = true;
        stored.preferences.lastRun = c.lastRun;
        studio = with(stored);
        writePictureFiles(stored);
        // Holds back the desktop's answer, so that keep() stops halfway and the case can act in
        // the gap.
        desktop->hold = true;

        // The coroutine starts running at once. The task is stored so that it can be finished
        // after the release.
        auto keeping = studio->keep(stored.pictures.last(), 3, at(10, 9, 0));
        // Only when one request is waiting has keep() done its first checks. Acting earlier would
        // test those instead of the second look.
        ASSERT_TRUE(pumpUntil([&] { return desktop->waiting() == 1; }));
        c.meanwhile(*studio);
        desktop->release();
        runTask(std::move(keeping));
        if (daily) {
            // The exchange empties the optional. A moved-from optional still counts as filled, so
            // the next case would otherwise run a spent task.
            runTask(std::move(*std::exchange(daily, std::nullopt)));
            EXPECT_EQ(studio->state.current, QStringLiteral("a")) << "the day's picture";
        }
        EXPECT_EQ(prefs().resumeDay, c.resumeDay);
        EXPECT_EQ(files().read().preferences.resumeDay, c.resumeDay);
    }
}

TEST_F(LibraryTest, KeepInReadOnlyModeOrWithAFailedSaveKeepsNoPause) {
    // Content that cannot be read as a store, which makes the Studio open read-only.
    writeBytes(QByteArrayLiteral("kaputt"));
    studio = open();
    ASSERT_TRUE(studio->readOnly());
    // Set by hand, because keep() also declines when the daily change is off and the test would
    // then not show the effect of read-only mode.
    prefs().daily = true;
    runTask(studio->keep(picture(QStringLiteral("a")), 3, at(10, 9, 0)));
    EXPECT_EQ(prefs().resumeDay, std::nullopt);
    EXPECT_TRUE(desktop->set.isEmpty());

    CollectionState stored = twoPictures();
    stored.preferences.daily = true;
    stored.preferences.resumeDay = QStringLiteral("2026-03-11");
    QFile::remove(storePath());
    studio = with(stored);
    // With "a" already on the desktop, keep() needs no answer from it and the failed save is what
    // decides. The earlier pause until 11 March must come back.
    studio->desktopID = QStringLiteral("a");
    breakStore();
    runTask(studio->keep(stored.pictures.first(), 7, at(10, 9, 0)));
    EXPECT_EQ(prefs().resumeDay, QStringLiteral("2026-03-11"));
}

TEST_F(LibraryTest, ResumeEndsThePauseAndMarksADueDay) {
    struct Case {
        const char* name;
        std::optional<QString> resumeDay;
        QDateTime now;
        bool breakSave;
        std::optional<QString> resumeAfter;
        std::optional<QString> lastRun;
        QString message;
        bool busy = false;
    };
    const QString resumed = QStringLiteral("Der tägliche Wechsel läuft ab dem nächsten Termin.");
    // Resuming at 09:00 marks today, so the 07:00 change is not made up for; at 06:00 today stays
    // open and its change still comes. A failed save restores the pause, marks nothing and shows
    // no success message. While busy nothing happens at all.
    const Case cases[] = {
        {"no pause", std::nullopt, at(10, 9, 0), false, std::nullopt, std::nullopt, {}},
        {"after the minute", QStringLiteral("2026-03-12"), at(10, 9, 0), false, std::nullopt,
         QStringLiteral("2026-03-10"), resumed},
        {"before the minute", QStringLiteral("2026-03-12"), at(10, 6, 0), false, std::nullopt,
         std::nullopt, resumed},
        {"a failed save",
         QStringLiteral("2026-03-12"),
         at(10, 9, 0),
         true,
         QStringLiteral("2026-03-12"),
         std::nullopt,
         {}},
        {"busy",
         QStringLiteral("2026-03-12"),
         at(10, 9, 0),
         false,
         QStringLiteral("2026-03-12"),
         std::nullopt,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(storePath());
        // QFile::remove does not delete a directory, so this clears the path if one stands there.
        // The case after the broken store needs a free path to write to.
        QDir(storePath()).removeRecursively();
        CollectionState stored = twoPictures();
        stored.preferences.daily = true;
        stored.preferences.resumeDay = c.resumeDay;
        studio = with(stored);
        // Broken only after opening, so the pause is loaded and just the save in resume() fails.
        if (c.breakSave)
            breakStore();
        if (c.busy)
            studio->busy = QStringLiteral("Am Tapeziere …");

        studio->resume(c.now);
        EXPECT_EQ(prefs().resumeDay, c.resumeAfter);
        EXPECT_EQ(prefs().lastRun, c.lastRun);
        EXPECT_EQ(studio->message, c.message);
    }
}

TEST_F(LibraryTest, LoginFollowsTheSystemAndItsFailureNamesTheAutostartFolder) {
    studio = open();
    // Changed behind the Studio's back, so the switch can only be right if refreshLogin() asks the
    // system.
    loginItem->current = LoginItem::Status::enabled;
    studio->refreshLogin();
    EXPECT_TRUE(studio->login);
    EXPECT_FALSE(studio->needsLoginApproval);

    // The system refuses the change and stays enabled, so login must remain true although false
    // was asked for.
    loginItem->refuse = true;
    studio->loginChanged(false);
    EXPECT_EQ(studio->problem, QStringLiteral("Anmeldestart fehlgeschlagen. Prüfe die "
                                              "Autostart-Einträge in den Systemeinstellungen."));
    EXPECT_TRUE(studio->login) << "the switch shows the real state";

    loginItem->refuse = false;
    studio->loginChanged(false);
    EXPECT_FALSE(studio->login);
}

TEST_F(LibraryTest, TheTestProfileNeverTouchesTheLoginItem) {
    // A Studio of its own on trial files, since the fixture's member is opened without this
    // setting.
    const Files trial(root(), root() + QStringLiteral("-assets"), /*isTrial=*/true, true);
    Studio trialStudio(trial, platform());
    loginItem->current = LoginItem::Status::enabled;
    trialStudio.refreshLogin();
    trialStudio.loginChanged(false);
    // The system says enabled, yet login stays false: the trial profile does not even read the
    // status. The zero calls and the unchanged status show that it does not write either.
    EXPECT_FALSE(trialStudio.login);
    EXPECT_EQ(loginItem->calls, 0);
    EXPECT_EQ(loginItem->current, LoginItem::Status::enabled);
}
