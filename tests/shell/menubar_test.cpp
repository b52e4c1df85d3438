/*
 * Takes a shell through its life: first run, checks on network, tick and wake, sleep, teardown,
 * the status item and its menu, profile switches, file choice and the typed key. The tests act on
 * the shell, its studio or the fakes, and read the outcome from the studio, the popover and the
 * recorded actions. Timers run when the fake scheduler is advanced, so each delay is bracketed by
 * a step just short of it and one just past it. A studio replaced by a switch lives on until
 * deferred deletes are processed, which lets a test still read the old one.
 */
#include "menubar_fixture.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "model/errors.h"
#include "support/picture_fixtures.h"
#include "support/run_task.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

const QString openAIKey = QStringLiteral("sk-0123456789abcdefXYZ");

TEST_F(MenubarTest, FirstRunOpensThePopoverAfterAMomentARunWithAStoreDoesNot) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "with a store" : "first run");
        // Each round starts from an empty root, so the first has no store to find and the second
        // has just the one written below.
        QDir(root()).removeRecursively();
        if (stored)
            writeStore(CollectionState::empty());
        launched();
        // The opening is due between 0.44 and 0.46 s after launch.
        scheduler->advance(0.44);
        EXPECT_FALSE(popoverShown());
        scheduler->advance(0.02);
        EXPECT_EQ(popoverShown(), !stored);
        EXPECT_EQ(menubar->watching(), !stored);
        // Well past the delay, to show that a run with a store does not open late and that a first
        // run stays open.
        scheduler->advance(5);
        EXPECT_EQ(popoverShown(), !stored);
        // make() builds a new shell before the old one is released, and both would share the same
        // fakes. Ending this one first keeps its timers out of the next round.
        menubar.reset();
    }
}

TEST_F(MenubarTest, OfflineAtLaunchTheFirstChecksWaitForTheNetworksReport) {
    Menubar& shell = launched();
    // The launch check runs with the network counted as away.
    ASSERT_EQ(recorded.checks.size(), 1u);
    EXPECT_FALSE(recorded.checks[0].online);
    EXPECT_FALSE(shell.studio().online);
    EXPECT_TRUE(network->started);

    // The recorded check copies the online flag at the moment it is called, so a true there proves
    // that the studio was updated before the check started.
    network->report(true);
    EXPECT_TRUE(shell.studio().online);
    ASSERT_EQ(recorded.checks.size(), 2u);
    EXPECT_TRUE(recorded.checks[1].online);

    // Losing the network runs a check as well, this time with the flag already false.
    network->report(false);
    EXPECT_FALSE(shell.studio().online);
    ASSERT_EQ(recorded.checks.size(), 3u);
    EXPECT_FALSE(recorded.checks[2].online);
}

TEST_F(MenubarTest, TheTickAndAWakeEachRunACheckOnTime) {
    Menubar& shell = launched();
    // Drops the check made at launch, so that the counts below begin at 0.
    recorded.checks.clear();

    // The tick comes every 20 s: nothing at 19.9 s, one check by 20.1 s.
    scheduler->advance(19.9);
    EXPECT_TRUE(recorded.checks.empty());
    scheduler->advance(0.2);
    ASSERT_EQ(recorded.checks.size(), 1u);
    EXPECT_EQ(recorded.checks[0].studio, &shell.studio());
    EXPECT_EQ(recorded.checks[0].now, clock->now());

    // The check after a wake waits about 3 s: none 2.9 s after it, one by 3.1 s.
    events->wake();
    scheduler->advance(2.9);
    EXPECT_EQ(recorded.checks.size(), 1u);
    scheduler->advance(0.2);
    EXPECT_EQ(recorded.checks.size(), 2u);

    // The steps add up to 40.2 s, so the check after the wake has not moved the tick.
    scheduler->advance(17); // 40 s after launch: the tick again
    EXPECT_EQ(recorded.checks.size(), 3u);
}

TEST_F(MenubarTest, SleepForgetsTheKeyStopsTheSlideshowAndHidesThePopover) {
    CollectionState stored = CollectionState::empty();
    stored.pictures = {picture(QStringLiteral("p1")), picture(QStringLiteral("p2"))};
    writeStore(stored);
    Menubar& shell = launched();
    shell.showMenu();
    ASSERT_TRUE(popoverShown());
    Studio& studio = shell.studio();
    keys->keys[ImageProvider::openAI] = openAIKey;
    // The session takes the key from the fake key store; without this read there would be nothing
    // for the sleep to forget.
    runTask(studio.keySession->read(ImageProvider::openAI, *keys, false, clock->now()));
    ASSERT_TRUE(studio.keySession->active());
    // Marks p2 as the picture the slideshow shows, while the stored collection names no current
    // one. The last expectation depends on this.
    studio.previewID = QStringLiteral("p2");

    events->sleep();
    EXPECT_FALSE(studio.keySession->active());
    EXPECT_FALSE(studio.previewID);
    // With it go the typed fields, a key among them.
    EXPECT_FALSE(popoverShown());
    EXPECT_FALSE(shell.watching());
    // The slideshow leaves the user on the picture it showed.
    EXPECT_EQ(studio.state.current, QStringLiteral("p2"));
}

TEST_F(MenubarTest, TeardownEndsEveryTrigger) {
    Menubar& shell = launched();
    shell.showMenu();
    keys->keys[ImageProvider::openAI] = openAIKey;
    runTask(shell.studio().keySession->read(ImageProvider::openAI, *keys, false, clock->now()));
    shell.studio().showsPictureInfo = true;

    shell.teardown();
    EXPECT_FALSE(shell.watching());
    EXPECT_FALSE(shell.studio().showsPictureInfo);
    EXPECT_FALSE(shell.studio().keySession->active());
    // No repeating timer may be left, or the tick would go on calling into a shell that was taken
    // down.
    EXPECT_EQ(scheduler->repeating(), 0);
    EXPECT_FALSE(network->started);
    EXPECT_FALSE(events->started);

    recorded.checks.clear();
    // Long enough for three ticks of 20 s, had the timer survived.
    scheduler->advance(60);
    EXPECT_TRUE(recorded.checks.empty());
}

TEST_F(MenubarTest, TheStatusItemFollowsTheBusyTextAndTheProblem) {
    Menubar& shell = launched();
    Studio& studio = shell.studio();
    // Asks the shell for its item on each call, so every expectation sees the present look and not
    // a stored one.
    const auto shown = [&] { return shell.statusItem()->look(); };
    EXPECT_EQ(shown(), (StatusLook{QString(), QStringLiteral("Halvea · Hintergrundbilder")}));
    EXPECT_EQ(statusWindow()->toolTip(), QStringLiteral("Halvea · Hintergrundbilder"));

    studio.setBusy(QStringLiteral("Am Tapeziere …"));
    EXPECT_EQ(shown(), (StatusLook{QStringLiteral("sparkles"), QStringLiteral("Am Tapeziere …")}));
    // With both set, the two halves of the look part ways: the symbol still tells that work is
    // going on, while the tooltip gives the problem.
    studio.report(NoteError(QStringLiteral("Datei nicht lesbar.")));
    EXPECT_EQ(shown(),
              (StatusLook{QStringLiteral("sparkles"), QStringLiteral("Datei nicht lesbar.")}));
    EXPECT_EQ(statusWindow()->toolTip(), QStringLiteral("Datei nicht lesbar."));
    // Once the work ends the problem decides the symbol too, until clearIssue() brings back the
    // plain look.
    studio.setBusy(QString());
    EXPECT_EQ(shown(), (StatusLook{QStringLiteral("exclamationmark.circle"),
                                   QStringLiteral("Datei nicht lesbar.")}));
    studio.clearIssue();
    EXPECT_EQ(shown(), (StatusLook{QString(), QStringLiteral("Halvea · Hintergrundbilder")}));
}

// It sits where title bars keep their buttons: below every window, never over one.
TEST_F(MenubarTest, TheWindowInPlaceOfATrayStaysBelowOtherWindows) {
    launched();
    const Qt::WindowFlags flags = statusWindow()->windowFlags();
    EXPECT_TRUE(statusWindow()->isVisible());
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnBottomHint));
}

TEST_F(MenubarTest, ARightClickClosesThePopoverAndShowsTheStatusMenu) {
    Menubar& shell = opened();
    ASSERT_TRUE(popoverShown());
    QTest::mouseClick(statusWindow()->windowHandle(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(popoverShown());
    QMenu* menu = shell.statusMenu();
    EXPECT_TRUE(menu->isVisible());
    QStringList titles;
    // Separators have no text of their own, so a dash marks their place and the comparison covers
    // the order of the groups too.
    for (const QAction* entry : menu->actions())
        titles << (entry->isSeparator() ? QStringLiteral("—") : entry->text());
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Halvea öffnen"), QStringLiteral("Einstellungen …"),
                           QStringLiteral("Testprofil öffnen"), QStringLiteral("—"),
                           QStringLiteral("Halvea beenden")}));
    // An open popup menu takes the mouse events of the application, so it has to go before the
    // next click can reach the status window.
    menu->hide();

    // A plain click toggles.
    QTest::mouseClick(statusWindow()->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popoverShown());
    QTest::mouseClick(statusWindow()->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(popoverShown());

    // Quit is the last entry; the fixture's callback counts it in place of ending the test
    // program.
    menu->actions().last()->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(MenubarTest, SettingsOpenTheScreenUnlessBusy) {
    Menubar& shell = launched();
    shell.studio().setBusy(QStringLiteral("Bild wird eingefügt …"));
    // While busy the popover still opens, but the route stays on home.
    shell.settings();
    EXPECT_TRUE(popoverShown());
    EXPECT_EQ(shell.studio().route(), Route(Route::Case::home));

    // Closes the popover, so that the next settings() has to open it as well as change the route.
    shell.press(false);
    shell.studio().setBusy(QString());
    shell.settings();
    EXPECT_TRUE(popoverShown());
    EXPECT_EQ(shell.studio().route(), Route(Route::Case::settings));
}

TEST_F(MenubarTest, OpeningThePopoverReadsTheDesktopAndTheLoginStateAndEndsTheSlideshow) {
    Menubar& shell = opened();
    // opened() has shown the popover once, hence one read of each kind.
    EXPECT_EQ(recorded.loginReads, 1);
    EXPECT_EQ(recorded.desktopReads, 1);
    shell.showMenu(); // already shown: nothing
    EXPECT_EQ(recorded.loginReads, 1);

    // The popover has to be closed first, because showMenu() does nothing on one that is already
    // shown.
    shell.press(false);
    shell.studio().previewID = QStringLiteral("p2");
    shell.studio().showsPictureInfo = true;
    shell.showMenu();
    EXPECT_FALSE(shell.studio().previewID);
    EXPECT_FALSE(shell.studio().showsPictureInfo);
    EXPECT_EQ(recorded.desktopReads, 2);

    // A desktop replaced for tests is not asked.
    shell.press(false);
    // From here the two counts differ: the login state is read a third time, the desktop stays at
    // two reads.
    shell.studio().overrideDesktop = [](const QString&) {};
    shell.showMenu();
    EXPECT_EQ(recorded.loginReads, 3);
    EXPECT_EQ(recorded.desktopReads, 2);
}

TEST_F(MenubarTest, TheDesktopReadFindsThePictureTheFirstScreenShows) {
    CollectionState stored = CollectionState::empty();
    stored.pictures = {picture(QStringLiteral("p1")), picture(QStringLiteral("p2"))};
    writeStore(stored);
    const std::unique_ptr<Studio> studio = open();
    // These are the real actions, not the recorded ones, so the read runs against the fake desktop
    // and needs no shell.
    const ShellActions actions = studioActions();

    // The picture is recognised by its file: the first screen shows the URL that the studio's
    // files give for p2, and p2 becomes the desktop picture.
    desktop->shown[0] = studio->files.url(picture(QStringLiteral("p2")));
    runTask(actions.readDesktop(*studio));
    EXPECT_EQ(studio->desktopID, QStringLiteral("p2"));

    // With no screen reporting a picture, the id found before has to be cleared and not kept.
    desktop->shown.clear();
    runTask(actions.readDesktop(*studio));
    EXPECT_FALSE(studio->desktopID);
}

TEST_F(MenubarTest, TheAppearancePreferencePaintsThePopover) {
    Menubar& shell = opened();
    EXPECT_EQ(shell.popover()->palette().color(QPalette::Window), Ink::ivory());
    shell.studio().state.preferences.darkAppearance = true;
    // The popover is repainted by the time save() returns; no reopening is needed.
    ASSERT_TRUE(shell.studio().save());
    EXPECT_EQ(shell.popover()->palette().color(QPalette::Window), Ink::dark());
    EXPECT_EQ(shell.popover()->palette().color(QPalette::WindowText), Ink::cream());
}

// ---- profile switch ---------------------------------------------------------------------

TEST_F(MenubarTest, AProfileSwitchFromHomeOrSettingsReopensOnTheOtherProfile) {
    for (const Route::Case from : {Route::Case::home, Route::Case::settings}) {
        SCOPED_TRACE(int(from));
        Menubar& shell = opened();
        // A shell starts offline. Reporting the network here shows that the new studio takes over
        // the present state and does not begin offline again.
        network->report(true);
        Studio* before = &shell.studio();
        before->show(from);
        keys->keys[ImageProvider::openAI] = openAIKey;
        runTask(before->keySession->read(ImageProvider::openAI, *keys, false, clock->now()));

        before->switchProfile();
        EXPECT_FALSE(popoverShown());
        // The old studio may still be read here, because its deletion waits for the event loop. A
        // session left active would keep the key beyond the switch.
        EXPECT_FALSE(before->keySession->active());
        EXPECT_FALSE(before->badge);
        Studio& after = shell.studio();
        ASSERT_NE(&after, before);
        EXPECT_TRUE(after.files.isTrial());
        EXPECT_TRUE(after.online);
        EXPECT_EQ(after.route(), Route(Route::Case::home));
        EXPECT_EQ(shell.statusItem()->look().tooltip, QStringLiteral("Halvea · Testprofil"));
        // The third entry names the way to the other profile, so its text has to change with the
        // switch.
        EXPECT_EQ(shell.statusMenu()->actions().at(2)->text(),
                  QStringLiteral("Zurück zu meinen Bildern"));

        // The reopening is put on the scheduler with no delay. It does not happen inside
        // switchProfile(), which returns with the popover closed.
        scheduler->advance(0);
        EXPECT_TRUE(popoverShown());
        // The tick keeps its schedule and checks the profile now open.
        recorded.checks.clear();
        scheduler->advance(20);
        ASSERT_EQ(recorded.checks.size(), 1u);
        EXPECT_EQ(recorded.checks[0].studio, &after);

        // And back.
        after.switchProfile();
        EXPECT_FALSE(shell.studio().files.isTrial());
        // The same order as in TearDown: the shell goes first, then the replaced controllers, so
        // that nothing of this round reaches into the next.
        menubar.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MenubarTest, AProfileSwitchIsRefusedAwayFromThePlayerOrWhileAPlanExists) {
    const QString refusal = QStringLiteral("Kehre zuerst zum Player zurück.");
    Menubar& shell = opened();
    Studio& studio = shell.studio();
    // The popover is closed before each attempt, so that its showing afterwards proves the refusal
    // brought it up to be read.
    shell.press(false);

    studio.show(Route::Case::collections);
    studio.switchProfile();
    EXPECT_EQ(&shell.studio(), &studio);
    EXPECT_EQ(studio.problem, refusal);
    EXPECT_TRUE(popoverShown());

    shell.press(false);
    studio.show(Route::Case::home);
    // The route is home again, so the plan is the one thing left that can cause the refusal.
    studio.planned = Direction{};
    studio.switchProfile();
    EXPECT_EQ(&shell.studio(), &studio);
    EXPECT_EQ(studio.problem, refusal);
    EXPECT_TRUE(popoverShown());

    // While busy it does nothing at all.
    studio.planned.reset();
    studio.clearIssue();
    // The plan and the old message are gone, so an empty problem afterwards means that no refusal
    // was reported.
    studio.setBusy(QStringLiteral("Am Tapeziere …"));
    studio.switchProfile();
    EXPECT_EQ(&shell.studio(), &studio);
    EXPECT_TRUE(studio.problem.isEmpty());
}

TEST_F(MenubarTest, AnUnreadableOtherProfileKeepsTheCurrentOne) {
    QDir().mkpath(trialRoot());
    QFile broken(trialRoot() + QStringLiteral("/Brisel.json"));
    // The file lies where trialFiles() points, so opening the trial profile finds a store that
    // cannot be parsed.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not a store");
    broken.close();

    Menubar& shell = opened();
    Studio& studio = shell.studio();
    shell.press(false);
    studio.switchProfile();
    EXPECT_EQ(&shell.studio(), &studio);
    EXPECT_FALSE(studio.files.isTrial());
    EXPECT_EQ(studio.problem, QStringLiteral("Das andere Profil konnte nicht geladen werden. "
                                             "Die Dateien bleiben erhalten."));
    EXPECT_TRUE(popoverShown());
    // A switch that succeeds clears the badge of the studio it leaves; a failed one must not touch
    // it, since that studio stays in use.
    EXPECT_TRUE(studio.badge);
}

// ---- open panel and preview -------------------------------------------------------------

TEST_F(MenubarTest, TheOpenPanelHoldsThePopoverBackAndHandsOverTheChoice) {
    Menubar& shell = opened();
    const QString chosen = temp.filePath(QStringLiteral("Strand.png"));
    {
        // The block closes the file, so its contents are written out before the panel looks at it.
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PictureFixtures::encoded(PictureFixtures::bands(4, 3, {Qt::red}), "png"));
    }

    shell.studio().chooseFile();
    QFileDialog* panel = shell.picker();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Bild auswählen"));
    EXPECT_FALSE(popoverShown());
    shell.studio().chooseFolder(); // ignored while one is up
    EXPECT_EQ(shell.picker(), panel);
    // While the panel is up a request to show the popover is turned down as well.
    shell.showMenu();
    EXPECT_FALSE(popoverShown());

    panel->selectFile(chosen);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(panel)->accept();
    EXPECT_FALSE(shell.picker());
    EXPECT_TRUE(popoverShown());
    ASSERT_EQ(recorded.files.size(), 1u);
    EXPECT_EQ(recorded.files[0], QUrl::fromLocalFile(chosen));

    shell.studio().chooseFolder();
    panel = shell.picker();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Ordner hinzufügen"));
    const auto* message = panel->findChild<QLabel*>(QStringLiteral("picker.message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("Halvea kopiert die Bilder dieses Ordners einmalig. "
                                              "Unterordner bleiben unverändert."));
    // Cancelling brings the popover back like a choice does, but hands nothing to the import.
    panel->reject();
    EXPECT_TRUE(popoverShown());
    EXPECT_TRUE(recorded.folders.empty());

    shell.studio().chooseFolder();
    shell.picker()->selectFile(temp.path());
    static_cast<QDialog*>(shell.picker())->accept();
    ASSERT_EQ(recorded.folders.size(), 1u);
    EXPECT_EQ(recorded.folders[0], QUrl::fromLocalFile(temp.path()));
}

TEST_F(MenubarTest, TheTypedKeyGoesWhenThePopoverHidesOrTheMachineSleeps) {
    Menubar& shell = opened();
    for (const bool sleeping : {true, false}) {
        SCOPED_TRACE(sleeping ? "the machine sleeps" : "the popover hides");
        // Needed for the second round, because the sleep in the first has hidden the popover.
        shell.showMenu();
        shell.studio().show(Route::Case::settings);
        // Widgets waiting for their deletion go now, so that findChild() cannot return a field
        // that is on its way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* field = shell.popover()->findChild<QLineEdit*>(QStringLiteral("settings.key"));
        ASSERT_TRUE(field);
        field->setText(openAIKey);
        if (sleeping)
            events->sleep();
        else
            shell.popover()->hide();
        // The field is read directly after the event, with no turn of the event loop, so it has to
        // be emptied at once and not merely with its later deletion.
        EXPECT_TRUE(field->text().isEmpty());
    }
}

} // namespace
