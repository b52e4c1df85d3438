/*
 * Drives the settings screen, and the service notice that also appears on other routes, through
 * the panel's widgets over a stored collection. A case stores its preferences, opens the panel,
 * finds controls by object name, works them with mouse and keys, and then compares the screen with
 * the controller's state, the stored file or the keyring. Larger rules are tables whose rows
 * mostly open a profile of their own and tear it down again. Saving a key runs asynchronously, so
 * those cases pump the event loop until the result shows, and a gated keyring holds a save back to
 * let the screen disappear first.
 */
#include "kit/elided_label.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/menu_button.h"
#include "kit/popup_row.h"
#include "kit/segmented.h"
#include "kit/switch.h"
#include "kit/symbols.h"
#include "screen_fixture.h"
#include "screens/settings/settings_view.h"
#include "services/pricing.h"
#include "support/pump_until.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QWheelEvent>

#include <QCoroFuture>

namespace {

// Both have a shape that the key field accepts: 43 characters here and 39 for Google. Length alone
// does not decide, since the replace case stores one of 33 and the malformed case is refused with
// a space inside.
const QString openAIKey = QStringLiteral("sk-") + QString(40, u'a');
const QString googleKey = QStringLiteral("AIza") + QString(35, u'b');

// A TEST_F body belongs to a class derived from this one, and C++ lets it reach protected members
// through its own type but not through a SettingsTest&. The table lambdas take just such a
// reference, so the fixture members they use are made public here. The static click() needs no
// object and can stay protected.
class SettingsTest : public ScreenTest {
public:
    // For the cases' lambdas.
    using ScreenTest::button;
    using ScreenTest::find;
    using ScreenTest::panel;
    using ScreenTest::studio;

    // A library of three pictures whose first one feeds the AI scenes, pinned to a 16:10 screen.
    static CollectionState ready(Rotation mode = Rotation::originals,
                                 std::optional<ImageProvider> provider = std::nullopt) {
        CollectionState stored = library(3);
        stored.preferences.mode = mode;
        // May stay unset, which is not the same as OpenAI in the stored file but is treated like
        // it by the approval text.
        stored.preferences.selectedProvider = provider;
        stored.preferences.sourceIDs = TextSet{QStringLiteral("p1")};
        return stored;
    }

    // The returned controller belongs to the fixture. After TearDown() or another open() the
    // reference is dangling, so table rows finish with it before they tear down.
    Studio& openSettings(const CollectionState& stored, bool trial = false) {
        Studio& s = open(stored, trial);
        // Set before the screen is shown, because no changed() follows it. Expected prices are
        // worked out with the same 1.6, and the expected sizes fit it: 1536 / 960 = 1.6.
        s.mockAspect = 1.6;
        s.show(Route::Case::settings);
        return s;
    }

    // Null once the screen is gone. find() first carries out pending deletions, so a screen left
    // by a change of route is not found again.
    SettingsView* view() const { return find<SettingsView>(QStringLiteral("settings")); }
    // A missing widget counts as not shown, so a negative check passes for a hidden part and an
    // absent one alike, and also for a misspelt name. isVisible() asks the ancestors too: a
    // control in a hidden section is not shown.
    bool shown(const QString& name) const {
        const QWidget* found = find(name);
        return found && found->isVisible();
    }
    // Like shown(), this is false for a missing widget. It does not ask for visibility, and a
    // control inside a disabled parent counts as disabled.
    bool enabled(const QString& name) const {
        const QWidget* found = find(name);
        return found && found->isEnabled();
    }
    // A label's text as set: one that gives way shows less once its room is short.
    QString textOf(const QString& name) const {
        // The kit's own labels are tried before the plain Qt types, because text() may give what
        // is drawn instead of what was set: that of a shortened ElidedLabel ends with "…". A name
        // that nothing carries gives an empty string, so the comparison in the test fails without
        // a crash.
        if (const auto* hint = find<Hint>(name))
            return hint->hint();
        if (const auto* whole = find<ElidedLabel>(name))
            return whole->whole();
        if (const auto* label = find<QLabel>(name))
            return label->text();
        if (const auto* button = find<QAbstractButton>(name))
            return button->text();
        return {};
    }
    QLineEdit* keyField() const { return find<QLineEdit>(QStringLiteral("settings.key")); }

    // The index counts the menu's actions from zero, dividers included, and value() turns one out
    // of range into null. A failed ASSERT leaves only this helper; the calling test runs on and
    // reports its own failures after it.
    static void choose(PopupRow* row, int index) {
        ASSERT_TRUE(row);
        click(row->button());
        QAction* action = row->button()->menu()->actions().value(index);
        ASSERT_TRUE(action);
        action->trigger();
        // trigger() runs the action but does not close an open menu as a real pick would, so the
        // popup is closed by hand before the next step.
        row->button()->menu()->close();
    }
    void chooseSegment(const QString& name, int index) {
        auto* control = find<Segmented>(name);
        ASSERT_TRUE(control);
        click(control->segment(index));
    }
    // The characters are inserted into what the field already holds. A test that types twice has
    // to empty the field in between.
    void typeKey(const QString& key) {
        QLineEdit* field = keyField();
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClicks(field, key);
    }
};

// ---- frame: main button and approval box --------------------------------------------------

TEST_F(SettingsTest, TheMainButtonAndTheApprovalBoxFollowModeProviderKeyAndPause) {
    // What the click on the main button leads to: the daily change goes on or off at once, a box
    // asks for approval first, or a problem is reported and nothing changes.
    enum class Outcome { on, off, approval, refused };
    const struct {
        const char* name;
        Rotation mode;
        std::optional<ImageProvider> provider;
        bool key, daily, paused, batch, instant;
        QString title;
        Outcome outcome;
        // In the refused row this holds the text of the reported problem instead.
        QString approval; // the text before the price, or the whole text without one
        QString tail;     // after the price
        QString activate;
    } cases[] = {
        {"pictures, off", Rotation::originals, std::nullopt, false, false, false, false, true,
         QStringLiteral("Täglichen Wechsel aktivieren"), Outcome::on},
        {"pictures, on", Rotation::originals, std::nullopt, false, true, false, false, true,
         QStringLiteral("Wechsel pausieren"), Outcome::off},
        {"AI, paused until a later day", Rotation::generated, ImageProvider::openAI, true, true,
         true, false, true, QStringLiteral("Täglichen Wechsel ausschalten"), Outcome::off},
        {"AI without the OpenAI key", Rotation::generated, std::nullopt, false, false, false, false,
         true, QStringLiteral("Täglichen Wechsel aktivieren"), Outcome::refused,
         QStringLiteral("Speichere zuerst deinen OpenAI-API-Schlüssel oder wähle «Bilder».")},
        {"alternating, OpenAI, preview first", Rotation::mix, ImageProvider::openAI, true, false,
         false, false, false, QStringLiteral("Täglichen Wechsel aktivieren"), Outcome::approval,
         QStringLiteral("OpenAI erhält pro KI-Tag eine freigegebene Bildkopie und den Text. "),
         QStringLiteral(" pro Bild. Zuerst als Vorschau zeigen."),
         QStringLiteral("Kostenpflichtig aktivieren")},
        {"AI, unset provider counts as OpenAI", Rotation::generated, std::nullopt, true, false,
         false, false, true, QStringLiteral("Täglichen Wechsel aktivieren"), Outcome::approval,
         QStringLiteral("OpenAI erhält pro KI-Tag eine freigegebene Bildkopie und den Text. "),
         QStringLiteral(" pro Bild. Direkt als Hintergrund setzen."),
         QStringLiteral("Kostenpflichtig aktivieren")},
        {"AI, Google with pre-order", Rotation::generated, ImageProvider::google, true, false,
         false, true, true, QStringLiteral("Täglichen Wechsel aktivieren"), Outcome::approval,
         QStringLiteral("Google erhält pro KI-Tag eine freigegebene Bildkopie und den Text. "),
         QStringLiteral(" pro Bild. Vorbestellung kann sofort starten. Direkt als Hintergrund "
                        "setzen."),
         QStringLiteral("Kostenpflichtig aktivieren")},
        {"alternating, Google: no pre-order", Rotation::mix, ImageProvider::google, true, false,
         false, true, true, QStringLiteral("Täglichen Wechsel aktivieren"), Outcome::approval,
         QStringLiteral("Google erhält pro KI-Tag eine freigegebene Bildkopie und den Text. "),
         QStringLiteral(" pro Bild. Direkt als Hintergrund setzen."),
         QStringLiteral("Kostenpflichtig aktivieren")},
        {"local server", Rotation::generated, ImageProvider::local, false, false, false, false,
         true, QStringLiteral("Täglichen Wechsel aktivieren"), Outcome::approval,
         QStringLiteral("Stable Diffusion muss lokal laufen. Keine API-Gebühren. Der Auftrag "
                        "bleibt auf diesem Computer."),
         QString(), QStringLiteral("Lokal aktivieren")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = ready(c.mode, c.provider);
        Preferences& prefs = stored.preferences;
        // The row's single key flag goes to its own service: Google rows set hasGoogleKey, the
        // others hasKey. An unset provider compares unequal to google, so its key counts as the
        // OpenAI one, which the row with the unset provider needs to reach the approval.
        prefs.hasKey = c.key && c.provider != ImageProvider::google;
        prefs.hasGoogleKey = c.key && c.provider == ImageProvider::google;
        prefs.daily = c.daily;
        prefs.batchEnabled = c.batch;
        prefs.instant = c.instant;
        // Paused means that daily stays true with a resume day ahead. The button then offers to
        // switch off instead of to pause, and its click has to clear the resume day along with
        // daily.
        if (c.paused)
            prefs.resumeDay = QStringLiteral("2026-03-20");
        Studio& s = openSettings(stored);

        const auto* main = find<Press>(QStringLiteral("settings.main"));
        ASSERT_TRUE(main);
        const auto* label = main->findChild<ActionLabel*>();
        EXPECT_EQ(label->text(), c.title);
        // The symbol follows daily alone, so the row paused until a later day shows the pause
        // symbol as well.
        EXPECT_EQ(label->symbol()->name(),
                  c.daily ? QStringLiteral("pause") : QStringLiteral("clock"));
        click(button(QStringLiteral("settings.main")));

        switch (c.outcome) {
        case Outcome::on:
        case Outcome::off:
            // One check for both outcomes: daily must be true after a row marked on and false
            // after one marked off.
            EXPECT_EQ(s.state.preferences.daily, c.outcome == Outcome::on);
            EXPECT_FALSE(shown(QStringLiteral("settings.approval")));
            if (c.paused)
                EXPECT_FALSE(s.state.preferences.resumeDay.has_value());
            break;
        case Outcome::refused:
            EXPECT_EQ(s.problem, c.approval);
            EXPECT_FALSE(shown(QStringLiteral("settings.approval")));
            EXPECT_FALSE(s.state.preferences.daily);
            break;
        case Outcome::approval: {
            EXPECT_FALSE(s.state.preferences.daily) << "nothing is switched on before approval";
            ASSERT_TRUE(shown(QStringLiteral("settings.approval")));
            EXPECT_FALSE(shown(QStringLiteral("settings.main")));
            // The price is not written into the table but taken from Pricing, so a new tariff does
            // not break the texts. It is asked with batch(), the pre-order in effect, and not with
            // batchEnabled: the alternating Google row has that flag set and still expects no
            // pre-order. The local row has no tail and so no price.
            QString expected = c.approval;
            if (!c.tail.isEmpty())
                expected += Pricing::label(Pricing::cost(s.state.preferences, 1.6,
                                                         s.state.preferences.batch(), 0)) +
                            c.tail;
            EXPECT_EQ(textOf(QStringLiteral("settings.approvalText")), expected);
            const auto* activate = find<Press>(QStringLiteral("settings.activate"));
            EXPECT_EQ(activate->findChild<QLabel*>()->text(), c.activate);

            // Both ways out of the box are taken in turn: cancelling leaves daily off, then the
            // box is opened again and accepted. As click() asserts that its target is visible, the
            // second click on the main button also proves that cancelling brought it back.
            click(button(QStringLiteral("settings.cancelApproval")));
            EXPECT_FALSE(shown(QStringLiteral("settings.approval")));
            EXPECT_FALSE(s.state.preferences.daily);
            click(button(QStringLiteral("settings.main")));
            click(button(QStringLiteral("settings.activate")));
            EXPECT_TRUE(s.state.preferences.daily);
            EXPECT_FALSE(shown(QStringLiteral("settings.approval")));
            break;
        }
        }
        // Ends the panel and then the controller it refers to, before the next row stores its own
        // profile. The fixture calls this once more after the test, when the pointers are empty
        // and nothing is left to end.
        TearDown();
    }
}

TEST_F(SettingsTest, ChangingTheSourceModeClosesTheApprovalBox) {
    CollectionState stored = ready(Rotation::generated, ImageProvider::openAI);
    // Without a key the main button would report a problem and no box would open.
    stored.preferences.hasKey = true;
    Studio& s = openSettings(stored);
    click(button(QStringLiteral("settings.main")));
    ASSERT_TRUE(shown(QStringLiteral("settings.approval")));
    // While busy the main button is locked, the approval box is not.
    s.setBusy(QStringLiteral("Import"));
    EXPECT_TRUE(enabled(QStringLiteral("settings.activate")));
    EXPECT_TRUE(enabled(QStringLiteral("settings.cancelApproval")));
    s.setBusy(QString());
    // Segment 2 is the alternating mode. What was about to be approved belonged to the generated
    // mode, so the question must not stay open for the new one; the main button returns and has to
    // be pressed again.
    chooseSegment(QStringLiteral("settings.mode"), 2);
    EXPECT_EQ(s.state.preferences.mode, Rotation::mix);
    EXPECT_FALSE(shown(QStringLiteral("settings.approval")));
    EXPECT_TRUE(shown(QStringLiteral("settings.main")));
}

TEST_F(SettingsTest, APlannedCreationHidesTheDailyPartsAndTheMainButton) {
    Studio& s = open(ready());
    s.show(Route::Case::render);
    // A draft in `planned`, with the creation route below the settings, makes this a stop on the
    // way to a single picture. The provider still matters for that picture and stays, while the
    // parts for the daily change are hidden.
    s.planned = Direction{QStringLiteral("d1")};
    s.show(Route::Case::settings);
    EXPECT_TRUE(shown(QStringLiteral("settings.planHint")));
    EXPECT_EQ(textOf(QStringLiteral("settings.planHint")),
              QStringLiteral("Dein Entwurf bleibt erhalten. Erst «Erstellen» sendet den "
                             "Bildauftrag."));
    for (const QString& name :
         {QStringLiteral("settings.main"), QStringLiteral("settings.profile"),
          QStringLiteral("settings.mode"), QStringLiteral("settings.version")})
        EXPECT_FALSE(shown(name)) << name.toStdString();
    EXPECT_TRUE(shown(QStringLiteral("settings.provider")));
}

// ---- daily section ------------------------------------------------------------------------

TEST_F(SettingsTest, TheDailySectionShowsWhatModeProviderAndProfileCallFor) {
    const struct {
        const char* name;
        Rotation mode;
        std::optional<ImageProvider> provider;
        bool trial;
        // `sources` stands for the source row and the mode's hint, which appear together. `login`
        // is false just for the test profile.
        bool sources, batch, login;
        // An empty rowEnd means that the collection row has no right end at all, not that it shows
        // an empty text.
        QString modeHint, rowEnd;
    } cases[] = {
        {"pictures", Rotation::originals, std::nullopt, false, false, false, true, QString(),
         QStringLiteral("3 im Wechsel")},
        {"new AI scenes, OpenAI", Rotation::generated, ImageProvider::openAI, false, true, false,
         true,
         QStringLiteral(
             "Jeden Tag entsteht eine neue Szene nach einem deiner ausgewählten Bilder."),
         QString()},
        {"new AI scenes, Google", Rotation::generated, ImageProvider::google, false, true, true,
         true,
         QStringLiteral(
             "Jeden Tag entsteht eine neue Szene nach einem deiner ausgewählten Bilder."),
         QString()},
        {"alternating, Google, test profile", Rotation::mix, ImageProvider::google, true, true,
         false, false,
         QStringLiteral("Ein gespeichertes Bild und eine neue KI-Szene wechseln sich ab."),
         QStringLiteral("3 im Wechsel")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = ready(c.mode, c.provider);
        // Switched on in each row, so that the pre-order control depends on mode and provider
        // alone. It appears for Google with new AI scenes and stays away for OpenAI and for the
        // alternating mode.
        stored.preferences.batchEnabled = true;
        openSettings(stored, c.trial);
        EXPECT_EQ(shown(QStringLiteral("settings.sources")), c.sources);
        EXPECT_EQ(shown(QStringLiteral("settings.modeHint")), c.sources);
        if (c.sources) {
            EXPECT_EQ(textOf(QStringLiteral("settings.modeHint")), c.modeHint);
            EXPECT_EQ(textOf(QStringLiteral("settings.sources")),
                      QStringLiteral("1 Bild ausgewählt"));
        }
        EXPECT_EQ(shown(QStringLiteral("settings.batch")), c.batch);
        EXPECT_EQ(shown(QStringLiteral("settings.batchHint")), c.batch);
        EXPECT_EQ(shown(QStringLiteral("settings.login")), c.login);
        EXPECT_EQ(shown(QStringLiteral("settings.playing")), !c.rowEnd.isEmpty());
        if (!c.rowEnd.isEmpty())
            EXPECT_EQ(textOf(QStringLiteral("settings.playing")), c.rowEnd);
        EXPECT_EQ(textOf(QStringLiteral("settings.profileName")),
                  c.trial ? QStringLiteral("Testprofil") : QStringLiteral("Meine Bilder"));
        EXPECT_EQ(textOf(QStringLiteral("settings.profile")),
                  c.trial ? QStringLiteral("Zurück zu meinen Bildern")
                          : QStringLiteral("Testprofil öffnen"));
        TearDown();
    }
}

TEST_F(SettingsTest, TheSourceRowCountsTheChosenPicturesAndShowsTheSize) {
    const struct {
        // An empty set is a valid choice: the row then invites to select pictures instead of
        // counting zero.
        TextSet ids;
        QString text;
    } cases[] = {
        {{}, QStringLiteral("Bilder auswählen")},
        {{QStringLiteral("p1")}, QStringLiteral("1 Bild ausgewählt")},
        // A disliked one and one outside the chosen collections count all the same.
        {{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("x")},
         QStringLiteral("3 Bilder ausgewählt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CollectionState stored = ready(Rotation::generated, ImageProvider::openAI);
        // The library now holds four pictures: "p1" to "p3" in "Berge" and "x" in "Meer". With
        // "p2" disliked and just "Berge" chosen, "p1" is the one of the three listed ids that
        // neither rule touches, yet the row must say 3. It counts the choice, not what takes part
        // today.
        stored.pictures << picture(QStringLiteral("x"), QStringLiteral("Meer"));
        stored.pictures[1].disliked = true;
        stored.preferences.categories = TextSet{QStringLiteral("Berge")};
        stored.preferences.sourceIDs = c.ids;
        // The small definition is 1536 × 960 at the aspect of 1.6 that openSettings() sets.
        stored.preferences.definition = Definition::small;
        openSettings(stored);
        EXPECT_EQ(textOf(QStringLiteral("settings.sources")), c.text);
        EXPECT_EQ(textOf(QStringLiteral("settings.sourceSize")), QStringLiteral("1536 × 960"));
        click(button(QStringLiteral("settings.sources")));
        // The controller is reached through the fixture, since this loop does not keep the
        // reference from openSettings().
        EXPECT_EQ(studio->route().kind, Route::Case::sources);
        TearDown();
    }
}

TEST_F(SettingsTest, TheCollectionRowSetsAndEndsTheMonthEndLimit) {
    CollectionState stored = ready(Rotation::generated, ImageProvider::openAI);
    Studio& s = openSettings(stored);
    EXPECT_FALSE(shown(QStringLiteral("settings.limit")));
    EXPECT_FALSE(shown(QStringLiteral("settings.playing"))) << "no right end in AI scenes";

    // Without a chosen collection there is nothing to limit, so the button was missing above. The
    // state is written directly, hence the signal by hand.
    s.state.preferences.categories = TextSet{QStringLiteral("Berge")};
    Q_EMIT s.changed();
    EXPECT_EQ(textOf(QStringLiteral("settings.limit")), QStringLiteral("Bis Monatsende"));
    click(button(QStringLiteral("settings.limit")));
    EXPECT_TRUE(s.state.preferences.untilMonth.has_value());
    EXPECT_TRUE(textOf(QStringLiteral("settings.filterTitle"))
                    .endsWith(QStringLiteral(" · bis Monatsende")));
    // The button names what its next click does, not the present state: "Dauerhaft" while the
    // limit runs and "Bis Monatsende" while there is none.
    EXPECT_EQ(textOf(QStringLiteral("settings.limit")), QStringLiteral("Dauerhaft"));
    click(button(QStringLiteral("settings.limit")));
    EXPECT_FALSE(s.state.preferences.untilMonth.has_value());
    // Ending the limit must not end the choice itself; the collection stays selected for good.
    EXPECT_EQ(s.state.preferences.categories, TextSet{QStringLiteral("Berge")});
}

TEST_F(SettingsTest, ALongCollectionNameGivesWayInsteadOfWideningTheColumn) {
    // Forty characters, the longest a collection may be named, with the month-end limit.
    const QString group = QStringLiteral("Wanderwochen im Hochgebirge über Gletsch");
    // Guards the case itself: with a shorter name the title might fit, and the checks below would
    // pass without any text giving way.
    ASSERT_EQ(group.size(), 40);
    CollectionState stored = library(3, group);
    stored.preferences.categories = TextSet{group};
    stored.preferences.untilMonth = QStringLiteral("2026-03");
    Studio& s = openSettings(stored);
    // Layouts settle through posted events. Widths and the shortened text read before these are
    // handled could still be those from before the layout.
    QCoreApplication::processEvents();
    const auto* scroll = find<QScrollArea>(QStringLiteral("settings.scroll"));
    ASSERT_TRUE(scroll);
    // Content wider than the viewport would be cut off or scroll sideways, which is what a long
    // label does when it insists on its full width.
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
    const QString title = find<ElidedLabel>(QStringLiteral("settings.filterTitle"))->text();
    EXPECT_TRUE(title.endsWith(u'…')) << title.toStdString();
    // chopped(1) takes the "…" off; what is left must be the beginning of the full title, so the
    // text was cut at its end and not replaced.
    EXPECT_TRUE(s.filterTitle().startsWith(title.chopped(1))) << title.toStdString();
    EXPECT_EQ(button(QStringLiteral("settings.collections"))->toolTip(), s.filterTitle());
    for (const QAbstractButton* control : scroll->widget()->findChildren<QAbstractButton*>()) {
        // The geometry of a hidden control need not be up to date, so it says nothing about the
        // column.
        if (!control->isVisible())
            continue;
        // The control's right edge in the viewport's coordinates. mapTo() needs an ancestor as its
        // target, which the viewport is for everything inside the scrolled widget.
        const int right = control->mapTo(scroll->viewport(), QPoint(control->width(), 0)).x();
        EXPECT_LE(right, scroll->viewport()->width()) << control->objectName().toStdString();
    }
    // A short name again is whole, with the button's own help.
    s.state.preferences.categories = TextSet{QStringLiteral("Berge")};
    // The limit has to go too, because its " · bis Monatsende" is part of the title and would keep
    // it from being just "Berge".
    s.state.preferences.untilMonth.reset();
    Q_EMIT s.changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(find<ElidedLabel>(QStringLiteral("settings.filterTitle"))->text(),
              QStringLiteral("Berge"));
    EXPECT_EQ(button(QStringLiteral("settings.collections"))->toolTip(),
              QStringLiteral("Sammlungen auswählen"));
}

TEST_F(SettingsTest, WhileBusyOnlyTheControlsThatStartWorkAreLocked) {
    CollectionState stored = ready(Rotation::generated, ImageProvider::google);
    // A running AI change with a resume day ahead, a stored Google key and new scenes puts the
    // resume, pre-order and budget controls on the screen together.
    stored.preferences.resumeDay = QStringLiteral("2026-03-20");
    stored.preferences.daily = true;
    stored.preferences.hasGoogleKey = true;
    Studio& s = openSettings(stored);
    s.setBusy(QStringLiteral("Import"));
    for (const QString& name :
         {QStringLiteral("settings.resume"), QStringLiteral("settings.sources"),
          QStringLiteral("settings.collections"), QStringLiteral("settings.batch"),
          QStringLiteral("settings.main"), QStringLiteral("settings.profile"),
          QStringLiteral("settings.provider"), QStringLiteral("settings.budget")})
        EXPECT_FALSE(enabled(name)) << name.toStdString();
    for (const QString& name :
         {QStringLiteral("settings.time"), QStringLiteral("settings.mode"),
          QStringLiteral("settings.instant"), QStringLiteral("settings.screens"),
          QStringLiteral("settings.appearance")})
        EXPECT_TRUE(enabled(name)) << name.toStdString();
    s.setBusy(QString());
    // enabled() is also false for a missing control, so the list above could pass with no resume
    // button at all. That it is enabled now shows it was there and merely locked.
    EXPECT_TRUE(enabled(QStringLiteral("settings.resume")));
}

TEST_F(SettingsTest, ThePlainSwitchesWriteWithoutPausingAndTheAISettingsPause) {
    const struct {
        const char* name;
        // Works a control through the fixture handed in, so that the table can be built before any
        // screen exists.
        std::function<void(SettingsTest&)> act;
        std::function<bool(const Preferences&)> written;
        bool pauses;
    } cases[] = {
        {"direct setting",
         [](SettingsTest& t) { click(t.button(QStringLiteral("settings.instant"))); },
         [](const Preferences& p) { return !p.instant; }, false},
        {"all screens",
         [](SettingsTest& t) { click(t.button(QStringLiteral("settings.screens"))); },
         [](const Preferences& p) { return !p.screens; }, false},
        {"monthly limit",
         [](SettingsTest& t) {
             // The choice at index 7 is a cap of 20. Index 0 is "Ohne Limit", which another case
             // expects to be stored as 0.
             choose(t.find<PopupRow>(QStringLiteral("settings.monthlyCap")), 7);
         },
         [](const Preferences& p) { return p.monthlyCap == 20; }, false},
        {"pre-order", [](SettingsTest& t) { click(t.button(QStringLiteral("settings.batch"))); },
         [](const Preferences& p) { return p.batchEnabled == true; }, true},
        {"Google model",
         [](SettingsTest& t) {
             choose(t.find<PopupRow>(QStringLiteral("settings.googleModel")), 1);
         },
         [](const Preferences& p) {
             // Asks for the model in effect and for the stored choice, so a model that is merely
             // the outcome of other settings would not pass.
             return p.googleModel() == GoogleImageModel::pro &&
                    p.googleChoice == GoogleImageModel::pro;
         },
         true},
        {"resolution",
         [](SettingsTest& t) {
             choose(t.find<PopupRow>(QStringLiteral("settings.definition")), 0);
         },
         [](const Preferences& p) { return p.definition == Definition::small; }, true},
        {"mode", [](SettingsTest& t) { t.chooseSegment(QStringLiteral("settings.mode"), 2); },
         [](const Preferences& p) { return p.mode == Rotation::mix; }, true},
        {"automatic analysis",
         [](SettingsTest& t) { click(t.button(QStringLiteral("settings.autoAnalysis"))); },
         [](const Preferences& p) { return p.autoAnalysis == ImageProvider::google; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = ready(Rotation::generated, ImageProvider::google);
        stored.preferences.hasGoogleKey = true;
        // Starts switched on, so that daily tells afterwards whether the control paused the
        // change.
        stored.preferences.daily = true;
        Studio& s = openSettings(stored);
        c.act(*this);
        EXPECT_TRUE(c.written(s.state.preferences));
        EXPECT_EQ(s.state.preferences.daily, !c.pauses);
        // Compared in both directions: a pausing control must leave this message, and one that
        // does not pause must not.
        EXPECT_EQ(s.message ==
                      QStringLiteral("Neue KI-Einstellung. Bitte Wechsel erneut aktivieren."),
                  c.pauses);
        // Stored, not only set.
        EXPECT_TRUE(c.written(files().read().preferences));
        TearDown();
    }
}

// A refresh of the screen must never come back as a write: Qt's value-change signals also
// fire when the screen shows a new value, and a write with pause ends a running AI change.
TEST_F(SettingsTest, ARefreshOrAChoiceOfTheShownValueLeavesARunningAIChangeOn) {
    CollectionState stored = ready(Rotation::generated, ImageProvider::openAI);
    stored.preferences.hasKey = true;
    stored.preferences.daily = true;
    Studio& s = openSettings(stored);
    // Taken after the screen has opened, so that a write made while opening would not be put down
    // to the steps below.
    const QByteArray before = storeBytes();

    // The screen refreshes: after another operation's change, a notice, a busy phase.
    s.notice(QStringLiteral("Früsch tapeziert."));
    s.setBusy(QStringLiteral("Import"));
    s.setBusy(QString());
    // A new value that comes from the state and not from a click: the resolution row has to show
    // it without answering with a write. It is set in memory only, so the stored bytes can still
    // be compared at the end.
    s.state.preferences.definition = Definition::standard;
    Q_EMIT s.changed();
    EXPECT_TRUE(s.state.preferences.daily);

    // The user picks what is already shown.
    chooseSegment(QStringLiteral("settings.mode"), 1);
    // Segment 0 is OpenAI, the provider in use. In the same way, mode 1 is the generated one and
    // definition 1 the standard size set above, so these picks repeat what is shown.
    chooseSegment(QStringLiteral("settings.provider"), 0);
    choose(find<PopupRow>(QStringLiteral("settings.openAIModel")), 0);
    choose(find<PopupRow>(QStringLiteral("settings.definition")), 1);
    choose(find<PopupRow>(QStringLiteral("settings.quality")), 0);
    EXPECT_TRUE(s.state.preferences.daily);
    EXPECT_NE(s.message, QStringLiteral("Neue KI-Einstellung. Bitte Wechsel erneut aktivieren."));
    EXPECT_EQ(storeBytes(), before) << "nothing was written";
}

// Typing 10:30 over 20:00 passes 10:00 on the way; at 10:15 that would count today as done.
TEST_F(SettingsTest, TheTimeIsWrittenOnlyOnceItsEditIsFinished) {
    // A fixed clock, so that 10:00 lies behind and 10:30 ahead whenever the test is run.
    clock->set(QDateTime(QDate(2026, 3, 14), QTime(10, 15), QTimeZone::utc()));
    CollectionState stored = ready();
    stored.preferences.daily = true;
    // Times are stored as minutes since midnight: 20:00 is 1200 and the 10:30 typed below is 630.
    stored.preferences.minute = 20 * 60;
    Studio& s = openSettings(stored);
    auto* time = find<QTimeEdit>(QStringLiteral("settings.time"));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->time(), QTime(20, 0));
    panel->activateWindow();
    time->setFocus();
    // With the hours selected, the typed "10" replaces them and the edit moves on to the minutes,
    // where the "30" goes after the refresh. If the refresh put the stored time back, the first
    // two digits would be lost.
    time->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(time, QStringLiteral("10"));
    // A refresh while typing (a notice comes and goes) leaves the typing alone.
    s.notice(QStringLiteral("Früsch tapeziert."));
    s.clearIssue();
    QTest::keyClicks(time, QStringLiteral("30"));
    EXPECT_EQ(s.state.preferences.minute, 20 * 60) << "nothing written while typing";
    QTest::keyClick(time, Qt::Key_Return);
    EXPECT_EQ(s.state.preferences.minute, 10 * 60 + 30);
    // At 10:15 the new time is still ahead, so today must stay open for a run.
    EXPECT_NE(s.state.preferences.lastRun, QStringLiteral("2026-03-14"));
    EXPECT_EQ(files().read().preferences.minute, 10 * 60 + 30);

    // Shown again on the next visit.
    s.show(Route::Case::home);
    // Leaving and coming back fills the field from the preferences, so this checks the stored time
    // and not what was left in the old widget.
    s.show(Route::Case::settings);
    EXPECT_EQ(find<QTimeEdit>(QStringLiteral("settings.time"))->time(), QTime(10, 30));
}

TEST_F(SettingsTest, TheTimeFieldTakesAClickAndTypingAndLeavesTheWheelToTheColumn) {
    // The names list the steps in order. Return ends the edit by key, Leave by a click into the
    // key field, which takes the focus away; both have to store the time.
    enum class Act {
        clickTypeReturn,
        focusedClickType,
        clickMinutesType,
        clickMinutesTwo,
        clickTypeLeave,
        wheel,
        clickWheelLeave
    };
    const struct {
        const char* name;
        Act act;
        // The time in the field at the end. Each row starts at 7:00, so an unchanged 7:00 means
        // that the input was left alone.
        QTime shown;
        qint64 stored;
        bool scrolled; // the wheel left to the column
    } rows[] = {
        {"a click, typed digits and Return", Act::clickTypeReturn, QTime(6, 27), 6 * 60 + 27,
         false},
        {"a click into the field that has focus already, typed digits and Return",
         Act::focusedClickType, QTime(6, 27), 6 * 60 + 27, false},
        {"a click into the minutes and a whole time", Act::clickMinutesType, QTime(8, 15),
         8 * 60 + 15, false},
        {"a click into the minutes and two digits", Act::clickMinutesTwo, QTime(7, 30), 7 * 60 + 30,
         false},
        {"a click, typed digits and a click into another field", Act::clickTypeLeave, QTime(6, 27),
         6 * 60 + 27, false},
        {"the wheel over the field without focus", Act::wheel, QTime(7, 0), 7 * 60, true},
        {"the wheel after a click, then a click into another field", Act::clickWheelLeave,
         QTime(4, 0), 4 * 60, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // With OpenAI and no stored key the key field is on the screen, and the Leave rows need it
        // as the place to click.
        CollectionState stored = ready(Rotation::mix, ImageProvider::openAI);
        stored.preferences.daily = true;
        stored.preferences.minute = 7 * 60;
        Studio& s = openSettings(stored);
        // The pointer positions below are worked out from widths, so the panel takes its regular
        // size and the layout is settled first.
        panel->resize(Panel::size(s));
        panel->activateWindow();
        QCoreApplication::processEvents();
        auto* time = find<QTimeEdit>(QStringLiteral("settings.time"));
        ASSERT_TRUE(time);
        // The mouse goes to the line edit inside the time field, where the digits are drawn, while
        // the keys are sent to the time field itself.
        auto* edit = time->findChild<QLineEdit*>();
        const auto clickHours = [&] {
            // Into the hours, where the pointer lands anywhere but before the first digit.
            const QFontMetrics metrics(edit->font());
            // The text is centred, so its left edge is half of the free width. In an edit 100 wide
            // with a text of 40 that is 30; with a first digit of 8 the click lands at 39, just
            // behind that digit and still in the hours.
            const QString shown = edit->text();
            const int left = (edit->width() - metrics.horizontalAdvance(shown)) / 2;
            QTest::mouseClick(
                edit, Qt::LeftButton, {},
                QPoint(left + metrics.horizontalAdvance(shown.left(1)) + 1, edit->height() / 2));
        };
        // Three notches down; the column scrolls or the field steps, never both.
        const auto clickMinutes = [&] {
            const QFontMetrics metrics(edit->font());
            // The right edge of the centred text: (100 + 40) / 2 = 70 for the same widths. Three
            // pixels to the left of it lies within the last digit of the minutes.
            const int right = (edit->width() + metrics.horizontalAdvance(edit->text())) / 2;
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(right - 3, edit->height() / 2));
        };
        // Three notches down over the field. A wheel event that the field leaves goes on to
        // its parents, the column, when it comes from the window system; sent here, it is
        // only seen to be left.
        const auto wheel = [&] {
            const QPointF at = QRectF(time->rect()).center();
            for (int notch = 0; notch < 3; ++notch) {
                // A new event for each notch, because being accepted is recorded in the event
                // itself. An angle of -120 is one notch towards the user, given in eighths of a
                // degree: 120 / 8 = 15 degrees.
                QWheelEvent turn(at, time->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                 Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(time, &turn);
                // An event that is not accepted is one the field leaves to the column. Without
                // focus that is expected of all three notches, after a click of none.
                EXPECT_EQ(!turn.isAccepted(), row.scrolled);
            }
        };
        EXPECT_NE(time->focusPolicy(), Qt::WheelFocus) << "the wheel alone gives no focus";
        switch (row.act) {
        case Act::clickTypeReturn:
            clickHours();
            // Four digits fill both sections after one click: 06 goes to the hours and 27 to the
            // minutes, stored as 6 * 60 + 27 = 387.
            QTest::keyClicks(time, QStringLiteral("0627"));
            EXPECT_EQ(s.state.preferences.minute, 7 * 60) << "nothing written while typing";
            QTest::keyClick(time, Qt::Key_Return);
            break;
        case Act::focusedClickType:
            // The field has the focus before the click, so the click cannot rely on gaining it.
            // The digits must still replace the whole time.
            time->setFocus(Qt::ActiveWindowFocusReason);
            clickHours();
            QTest::keyClicks(time, QStringLiteral("0627"));
            QTest::keyClick(time, Qt::Key_Return);
            break;
        case Act::clickMinutesType:
            clickMinutes();
            // Four digits count as a whole time even though the click was in the minutes. Read as
            // minutes alone, "08" and "15" would leave the hour at 7.
            QTest::keyClicks(time, QStringLiteral("0815"));
            QTest::keyClick(time, Qt::Key_Return);
            break;
        case Act::clickMinutesTwo:
            clickMinutes();
            // Two digits after the same click change the minutes alone: 7:00 becomes 7:30 and the
            // hour stays.
            QTest::keyClicks(time, QStringLiteral("30"));
            QTest::keyClick(time, Qt::Key_Return);
            break;
        case Act::clickTypeLeave:
            clickHours();
            QTest::keyClicks(time, QStringLiteral("0627"));
            QTest::mouseClick(keyField(), Qt::LeftButton);
            break;
        case Act::wheel:
            // Nothing has given the field the focus, so 7:00 must stay while the column gets the
            // wheel.
            wheel();
            break;
        case Act::clickWheelLeave:
            clickHours();
            // The click before gave the field the focus and put it on the hours. Three notches
            // down step from 7 to 4, and the 4:00 is stored as 240 once the focus leaves.
            wheel();
            EXPECT_EQ(s.state.preferences.minute, 7 * 60) << "nothing written while stepping";
            QTest::mouseClick(keyField(), Qt::LeftButton);
            break;
        }
        EXPECT_EQ(time->time(), row.shown);
        EXPECT_EQ(s.state.preferences.minute, row.stored);
        // The field, the controller and the stored file must agree. A time that is only shown or
        // only held in memory would be gone after a restart.
        EXPECT_EQ(files().read().preferences.minute, row.stored);
        TearDown();
    }
}

// ---- profile and budget -------------------------------------------------------------------

TEST_F(SettingsTest, TheBudgetShowsWhatWasSpentAndTheMonthsEstimate) {
    const struct {
        const char* name;
        Rotation mode;
        std::optional<ImageProvider> provider;
        bool batch;
        // The month's estimate reckons with 30 pictures, and with 15 where a stored picture and an
        // AI scene take turns.
        int count;
        QString unit;
    } cases[] = {
        {"pictures", Rotation::originals, ImageProvider::openAI, false, 30, QStringLiteral("Bild")},
        {"alternating", Rotation::mix, ImageProvider::openAI, false, 15, QStringLiteral("Bild")},
        {"Google pre-order", Rotation::generated, ImageProvider::google, true, 30,
         QStringLiteral("Vorbestellung")},
        {"Google alternating", Rotation::mix, ImageProvider::google, true, 15,
         QStringLiteral("Bild")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = ready(c.mode, c.provider);
        // The alternating Google row has the flag set but is priced and named per picture: a
        // pre-order does not apply in that mode.
        stored.preferences.batchEnabled = c.batch;
        // Amounts are kept in ten-thousandths of a franc, so 12500 reads as CHF 1.25. The entry
        // belongs to March 2026, the month that the screen shows.
        stored.charges = QList<CostEntry>{{QUuid::createUuid(), QStringLiteral("2026-03"), 12500,
                                           QStringLiteral("gpt-image-2"), false}};
        Studio& s = openSettings(stored);
        EXPECT_EQ(textOf(QStringLiteral("settings.spent")), QStringLiteral("ca. CHF 1.25"));
        const qint64 price =
            Pricing::cost(s.state.preferences, 1.6, s.state.preferences.batch(), 0);
        // The single price and the month's sum come from the same number. A price of 400 over 30
        // pictures would be 12000, shown as CHF 1.20.
        EXPECT_EQ(textOf(QStringLiteral("settings.estimate")),
                  Pricing::label(price) + QStringLiteral(" pro ") + c.unit + QStringLiteral(" · ") +
                      QString::asprintf("CHF %.2f", double(price * c.count) / 10000) +
                      QStringLiteral(" für %1 Bilder").arg(c.count));
        // No limit was stored in these rows, and an unset one reads the same as a chosen "Ohne
        // Limit".
        EXPECT_EQ(find<PopupRow>(QStringLiteral("settings.monthlyCap"))->button()->text(),
                  QStringLiteral("Ohne Limit"));
        TearDown();
    }

    // Nothing spent; an unset limit chosen as "Ohne Limit" is stored as 0; local has no budget.
    CollectionState stored = ready();
    Studio& s = openSettings(stored);
    EXPECT_EQ(textOf(QStringLiteral("settings.spent")), QStringLiteral("ca. CHF 0.00"));
    choose(find<PopupRow>(QStringLiteral("settings.monthlyCap")), 0);
    EXPECT_EQ(s.state.preferences.monthlyCap, 0);
    chooseSegment(QStringLiteral("settings.provider"), 2);
    EXPECT_FALSE(shown(QStringLiteral("settings.budget")));
}

TEST_F(SettingsTest, AFailedSaveOfTheAppearancePutsTheLightPanelBackBeforeReporting) {
    Studio& s = openSettings(ready());
    // From here on a write to the store fails, while the panel has already been opened on readable
    // data.
    breakStore();
    // What the screens see when the failure is announced.
    std::optional<bool> darkWhenReported;
    // The lambda runs inside the emission and so sees the state at the very moment the failure is
    // announced; a check after the click could not tell whether the dark value was taken back
    // before or after. Just the first report is kept. The panel as context ends the connection
    // with it.
    QObject::connect(&s, &Studio::changed, panel.get(), [&] {
        if (!s.problem.isEmpty() && !darkWhenReported)
            darkWhenReported = s.state.preferences.darkAppearance.value_or(false);
    });
    chooseSegment(QStringLiteral("settings.appearance"), 1);
    ASSERT_TRUE(darkWhenReported.has_value()) << "the failure was reported";
    EXPECT_FALSE(*darkWhenReported);
    // Back to unset and not to false: the preference is as it was before the attempt.
    EXPECT_FALSE(s.state.preferences.darkAppearance.has_value());
    EXPECT_FALSE(Ink::isDark(panel->palette()));
    EXPECT_EQ(find<Segmented>(QStringLiteral("settings.appearance"))->current(), 0);
}

TEST_F(SettingsTest, TheAppearanceIsStoredOnlyWhenItChanges) {
    Studio& s = openSettings(ready());
    const QByteArray before = storeBytes();
    // Light is what an unset preference already looks like, so picking it must not write a value.
    chooseSegment(QStringLiteral("settings.appearance"), 0);
    EXPECT_EQ(storeBytes(), before) << "\"Hell\" over an unset preference changes nothing";
    chooseSegment(QStringLiteral("settings.appearance"), 1);
    EXPECT_EQ(files().read().preferences.darkAppearance, true);
    EXPECT_TRUE(Ink::isDark(panel->palette()));
    EXPECT_EQ(s.state.preferences.darkAppearance, true);
}

// ---- provider and key ---------------------------------------------------------------------

TEST_F(SettingsTest, TheKeyAreaStoresRefusesReplacesAndRemoves) {
    const struct {
        const char* name;
        ImageProvider provider;
        bool storedBefore;
        std::function<void(SettingsTest&)> act;
        // Without a value, the keyring must hold no entry for the provider.
        std::optional<QString> keyAfter; // in the keyring
        // True for the row of a stored key with its authorize button, false for the entry field;
        // the two take turns.
        bool storedRowAfter;
        QString fieldAfter;
        QString problem;
    } cases[] = {
        {"store", ImageProvider::openAI, false,
         [](SettingsTest& t) {
             // The blanks around the key, two before and one after, have to be cut, for the
             // keyring is compared with the bare key.
             t.typeKey(QStringLiteral("  ") + openAIKey + QStringLiteral(" "));
             click(t.button(QStringLiteral("settings.save")));
         },
         openAIKey, true, QString(), QString()},
        {"store Google with Return", ImageProvider::google, false,
         [](SettingsTest& t) {
             t.typeKey(googleKey);
             QTest::keyClick(t.keyField(), Qt::Key_Return);
         },
         googleKey, true, QString(), QString()},
        {"Return in a blank field", ImageProvider::openAI, false,
         [](SettingsTest& t) {
             // The save button is locked for a blank text, but Return does not go through it and
             // still reaches the check, which reports the problem. The typed blanks stay in the
             // field.
             t.typeKey(QStringLiteral("   "));
             EXPECT_FALSE(t.enabled(QStringLiteral("settings.save")));
             QTest::keyClick(t.keyField(), Qt::Key_Return);
         },
         std::nullopt, false, QStringLiteral("   "),
         QStringLiteral("Bitte gib einen gültigen OpenAI-API-Schlüssel ein.")},
        {"a malformed key stays typed", ImageProvider::openAI, false,
         [](SettingsTest& t) {
             // Refused for the space inside. The text is kept so that it can be corrected instead
             // of typed again.
             t.typeKey(QStringLiteral("sk-with space inside 1234567890"));
             click(t.button(QStringLiteral("settings.save")));
         },
         std::nullopt, false, QStringLiteral("sk-with space inside 1234567890"),
         QStringLiteral("Bitte gib einen gültigen OpenAI-API-Schlüssel ein.")},
        {"replace", ImageProvider::openAI, true,
         [](SettingsTest& t) {
             click(t.button(QStringLiteral("settings.replace")));
             EXPECT_TRUE(t.shown(QStringLiteral("settings.cancelReplace")));
             t.typeKey(QStringLiteral("sk-") + QString(30, u'z'));
             click(t.button(QStringLiteral("settings.save")));
         },
         QStringLiteral("sk-") + QString(30, u'z'), true, QString(), QString()},
        {"replace cancelled", ImageProvider::openAI, true,
         [](SettingsTest& t) {
             click(t.button(QStringLiteral("settings.replace")));
             // Cancelling drops the half-typed key and leaves the stored one in the keyring as it
             // was.
             t.typeKey(QStringLiteral("sk-half"));
             click(t.button(QStringLiteral("settings.cancelReplace")));
         },
         openAIKey, true, QString(), QString()},
        {"remove", ImageProvider::openAI, true,
         [](SettingsTest& t) { click(t.button(QStringLiteral("settings.remove"))); }, std::nullopt,
         false, QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = ready(Rotation::originals, c.provider);
        if (c.storedBefore) {
            // The flag in the preferences and the key in the keyring are kept apart, so a stored
            // key has to be set up in both.
            stored.preferences.hasKey = true;
            keys->keys[c.provider] = openAIKey;
        }
        Studio& s = openSettings(stored);
        EXPECT_EQ(shown(QStringLiteral("settings.key")), !c.storedBefore);
        c.act(*this);
        // Storing and removing go on in the event loop, and the provider control is locked until
        // they end. A case that was refused at once meets the condition straight away. The test
        // for the view keeps the wait from hanging should the screen be gone.
        EXPECT_TRUE(
            pumpUntil([&] { return !view() || enabled(QStringLiteral("settings.provider")); }));
        // Looked up with find(), because reading through [] would add an empty entry and hide the
        // difference between no key and an empty one.
        const auto found = keys->keys.find(c.provider);
        EXPECT_EQ(found == keys->keys.end() ? std::nullopt : std::optional(found->second),
                  c.keyAfter);
        EXPECT_EQ(s.state.preferences.ready(c.provider), c.keyAfter.has_value());
        EXPECT_EQ(shown(QStringLiteral("settings.authorize")), c.storedRowAfter);
        EXPECT_EQ(shown(QStringLiteral("settings.key")), !c.storedRowAfter);
        EXPECT_FALSE(shown(QStringLiteral("settings.cancelReplace")));
        // The field exists even while the stored row hides it, so this also proves that a saved or
        // abandoned key does not linger there out of sight.
        EXPECT_EQ(keyField()->text(), c.fieldAfter);
        EXPECT_EQ(s.problem, c.problem);
        TearDown();
        // The keyring belongs to the base fixture and is not emptied by the TearDown() above, so a
        // key would carry over into the next row.
        keys->keys.clear();
    }
}

// Keyring calls may take their time: the screen that started one may be gone when it ends.
class GatedKeys : public FakeCredentials {
public:
    // The key is taken by value because the coroutine may be suspended for long after the caller's
    // own string has gone. The base call comes after the gate, so the keyring is unchanged for as
    // long as a save waits.
    QCoro::Task<void> set(QString key, ImageProvider provider) override {
        if (passes_ > 0) {
            --passes_;
        } else {
            // A promise, not a timer's signal: QCoro's await of a private signal trips UBSan.
            auto opened = std::make_shared<QPromise<void>>();
            opened->start();
            // The list and the coroutine share the promise. open() takes it out of the list, and
            // the coroutine's own share keeps it alive until the wait is over.
            waiting_.append(opened);
            QFuture<void> gate = opened->future();
            co_await gate;
        }
        co_await FakeCredentials::set(std::move(key), provider);
    }
    // Lets one call through: the one waiting, else the next.
    void open() {
        // Passes are counted only while nobody waits, and a call waits only when there is no pass.
        // So the list and the counter are never both filled, and one open() lets exactly one call
        // through, whichever comes first.
        if (waiting_.isEmpty()) {
            ++passes_;
            return;
        }
        // The call that has waited longest goes first. It continues through the event loop, so the
        // test has to pump events before it looks at the result.
        waiting_.takeFirst()->finish();
    }

private:
    QList<std::shared_ptr<QPromise<void>>> waiting_;
    int passes_ = 0;
};

TEST_F(SettingsTest, ASaveThatEndsAfterTheScreenWentLeavesTheNewScreenAlone) {
    auto gated = std::make_shared<GatedKeys>();
    // The gate has to be in place before the controller is opened on it. `gated` keeps the full
    // type, since open() is not part of the base keyring.
    keys = gated;
    CollectionState stored = ready(Rotation::originals, ImageProvider::openAI);
    Studio& s = open(stored);
    s.show(Route::Case::render);
    s.planned = Direction{QStringLiteral("d1")};
    s.show(Route::Case::settings);
    typeKey(openAIKey);
    click(button(QStringLiteral("settings.save")));
    // The key buttons wait for the screen's own call.
    EXPECT_FALSE(enabled(QStringLiteral("settings.save")));
    // The save is still held at the gate here. Leaving the route and flushing deletes the screen
    // that started it, and the ASSERT makes sure of this; with the screen still there the case
    // would prove nothing.
    s.show(Route::Case::home);
    flush();
    ASSERT_FALSE(view());
    gated->open();
    // The controller finishes the save without the screen: the key and its flag are stored all the
    // same.
    EXPECT_TRUE(pumpUntil([&] { return s.state.preferences.hasKey; }));
    EXPECT_EQ(gated->keys[ImageProvider::openAI], openAIKey);
    EXPECT_EQ(s.route().kind, Route::Case::home) << "no jump to the draft from elsewhere";

    // A screen that is still there when its route has gone stays where the user went.
    s.removeSecret();
    EXPECT_TRUE(pumpUntil([&] { return !s.state.preferences.hasKey; }));
    s.show(Route::Case::render);
    s.planned = Direction{QStringLiteral("d2")};
    s.show(Route::Case::settings);
    // A screen of its own outside the panel, so a change of route does not delete it. Its save
    // ends with the widget alive and the route changed, and it has to notice by the route that the
    // user has gone on.
    SettingsView outliving(s, actions(), {});
    outliving.show();
    auto* field = outliving.findChild<QLineEdit*>(QStringLiteral("settings.key"));
    ASSERT_TRUE(field);
    // Put in at once, as this field is not the panel's and typeKey() would not find it.
    field->setText(openAIKey);
    click(outliving.findChild<QAbstractButton*>(QStringLiteral("settings.save")));
    // The draft waits below on the stack.
    s.show(Route::Case::collections);
    // With the draft gone there would be nothing to jump back to, and the last check would pass
    // for the wrong reason.
    ASSERT_TRUE(s.planned.has_value());
    gated->open();
    EXPECT_TRUE(pumpUntil([&] { return s.state.preferences.hasKey; }));
    EXPECT_EQ(s.route().kind, Route::Case::collections);
}

TEST_F(SettingsTest, ASavedKeyLeadsBackToAWaitingDraft) {
    Studio& s = open(ready(Rotation::originals, ImageProvider::google));
    s.show(Route::Case::render);
    s.planned = Direction{QStringLiteral("d1")};
    s.show(Route::Case::settings);
    EXPECT_FALSE(shown(QStringLiteral("settings.backToDraft"))) << "never during key entry";
    typeKey(googleKey);
    click(button(QStringLiteral("settings.save")));
    // The way back needs no further click: once the save has ended, the screen itself returns to
    // the draft that was waiting.
    EXPECT_TRUE(pumpUntil([&] { return s.route().kind == Route::Case::render; }));
    EXPECT_EQ(s.state.preferences.hasGoogleKey, true);

    // With the key stored the way back is offered.
    s.show(Route::Case::settings);
    ASSERT_TRUE(shown(QStringLiteral("settings.backToDraft")));
    click(button(QStringLiteral("settings.backToDraft")));
    EXPECT_EQ(s.route().kind, Route::Case::render);
}

TEST_F(SettingsTest, TheTypedKeyIsEmptiedAndNeverLeavesTheField) {
    Studio& s = openSettings(ready(Rotation::originals, ImageProvider::openAI));
    QLineEdit* field = keyField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field->inputMethodHints() & Qt::ImhSensitiveData);

    // Copying and cutting put nothing on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    typeKey(openAIKey);
    // Selects the whole text; without a selection, copying and cutting would have nothing to take
    // and the check would be empty.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_NE(QGuiApplication::clipboard()->text(), openAIKey);
    EXPECT_TRUE(s.problem.isEmpty() && !s.message.contains(openAIKey));

    const struct {
        const char* name;
        // Each of these ends the key entry in some way, and the typed key has to be gone directly
        // afterwards, without waiting for events.
        std::function<void(SettingsTest&)> act;
    } cases[] = {
        {"the screen hides", [](SettingsTest& t) { t.view()->hide(); }},
        {"the provider changes",
         [](SettingsTest& t) { t.chooseSegment(QStringLiteral("settings.provider"), 1); }},
        {"the provider changes elsewhere",
         [](SettingsTest& t) { t.studio->selectProvider(ImageProvider::google); }},
        {"the same provider is chosen again",
         [](SettingsTest& t) { t.chooseSegment(QStringLiteral("settings.provider"), 0); }},
        {"the panel is asked to forget", [](SettingsTest& t) { t.panel->forgetTypedKey(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows leave the screen hidden or Google chosen, so provider and visibility are
        // put back first. The field is emptied before typing, because the keys add to its text.
        s.selectProvider(ImageProvider::openAI);
        view()->show();
        keyField()->clear();
        typeKey(openAIKey);
        // Makes sure that there is something to empty; otherwise a key that was never typed would
        // pass as one that was forgotten.
        ASSERT_EQ(keyField()->text(), openAIKey);
        c.act(*this);
        EXPECT_TRUE(keyField()->text().isEmpty());
    }
}

TEST_F(SettingsTest, TheProviderSectionFollowsTheChosenService) {
    const struct {
        const char* name;
        int segment;
        QString keyPage;
        QStringList shown, hidden;
        // Empty where the service offers no resolution row; the comparison is then left out.
        // OpenAI lists pixels for the screen's aspect, such as 2048 × 1280, and Google its size
        // names.
        QStringList definitions;
    } cases[] = {
        {"OpenAI",
         0,
         QStringLiteral("OpenAI-Schlüssel ↗"),
         {QStringLiteral("settings.key"), QStringLiteral("settings.openAIModel"),
          QStringLiteral("settings.quality"), QStringLiteral("settings.price")},
         {QStringLiteral("settings.googleModel"), QStringLiteral("settings.localSetup")},
         {QStringLiteral("1536 × 960"), QStringLiteral("2048 × 1280"),
          QStringLiteral("3632 × 2272")}},
        {"Google",
         1,
         QStringLiteral("Google AI Studio ↗"),
         {QStringLiteral("settings.key"), QStringLiteral("settings.googleModel"),
          QStringLiteral("settings.price")},
         {QStringLiteral("settings.openAIModel"), QStringLiteral("settings.quality")},
         {QStringLiteral("1K"), QStringLiteral("2K"), QStringLiteral("4K")}},
        {"local",
         2,
         QStringLiteral("Stable Diffusion web UI ↗"),
         {QStringLiteral("settings.localSetup"), QStringLiteral("settings.localSize")},
         {QStringLiteral("settings.key"), QStringLiteral("settings.authorize"),
          QStringLiteral("settings.definition"), QStringLiteral("settings.price"),
          QStringLiteral("settings.googleModel"), QStringLiteral("settings.budget")},
         {}},
    };
    // One screen runs through the rows in turn, so each switch also has to take away what the
    // service before it showed. The checks after the loop count on the local service being the
    // last.
    Studio& s = openSettings(ready());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chooseSegment(QStringLiteral("settings.provider"), c.segment);
        EXPECT_EQ(textOf(QStringLiteral("settings.keyPage")), c.keyPage);
        for (const QString& name : c.shown)
            EXPECT_TRUE(shown(name)) << name.toStdString();
        for (const QString& name : c.hidden)
            EXPECT_FALSE(shown(name)) << name.toStdString();
        if (!c.definitions.isEmpty())
            EXPECT_EQ(find<PopupRow>(QStringLiteral("settings.definition"))->choices(),
                      c.definitions);
        // The list collects over the whole test, so it is emptied for the count of one to mean
        // this click.
        recorded.links.clear();
        click(button(QStringLiteral("settings.keyPage")));
        ASSERT_EQ(recorded.links.size(), 1u);
    }
    EXPECT_EQ(
        textOf(QStringLiteral("settings.localSetup")),
        QStringLiteral("Gratis mit Stable Diffusion auf diesem Computer. Starte die Stable "
                       "Diffusion web UI (oder Forge, SD.Next) mit --\u2060api auf localhost, "
                       "Port 7860."));
    EXPECT_EQ(textOf(QStringLiteral("settings.localSize")),
              QStringLiteral("Nur auf diesem Computer über 127.0.0.1 · 1024x640 Pixel. Bei einem "
                             "Fehler erfolgt kein Wechsel zu einem Bezahldienst."));
    EXPECT_EQ(s.state.preferences.selectedProvider, ImageProvider::local);
}

// ---- service notice -----------------------------------------------------------------------

TEST_F(SettingsTest, TheServiceNoticeOffersTheActionsThatCanClearTheIssue) {
    using Step = ServiceIssue::Step;
    using Reason = ServiceIssue::Reason;
    const struct {
        const char* name;
        ImageProvider provider;
        Step step;
        Reason reason;
        Route::Case route;
        // `mix` gives the draft a pool of pictures, which takes away the offer to switch service.
        // `otherKey` says whether the service that could step in has a stored key; it matters on
        // the creation screen and not at home or in the settings.
        bool mix, otherKey;
        // An empty list is a valid outcome: for a missing key the settings are already the right
        // place, so the notice has no action to offer there.
        QStringList buttons; // texts in order
    } cases[] = {
        {"locked key on the creation screen",
         ImageProvider::openAI,
         Step::key,
         Reason::locked,
         Route::Case::render,
         false,
         true,
         {QStringLiteral("Freigeben …"), QStringLiteral("Einstellungen")}},
        {"locked key in the settings",
         ImageProvider::openAI,
         Step::key,
         Reason::locked,
         Route::Case::settings,
         false,
         true,
         {QStringLiteral("Freigeben …")}},
        {"missing key in the settings",
         ImageProvider::google,
         Step::key,
         Reason::missing,
         Route::Case::settings,
         false,
         true,
         {}},
        {"missing key on the creation screen",
         ImageProvider::openAI,
         Step::key,
         Reason::missing,
         Route::Case::render,
         false,
         true,
         {QStringLiteral("Google wählen"), QStringLiteral("Einstellungen")}},
        {"OpenAI quota, Google key unknown",
         ImageProvider::openAI,
         Step::generation,
         Reason::quota,
         Route::Case::render,
         false,
         false,
         {QStringLiteral("Guthaben prüfen ↗")}},
        {"OpenAI quota on a mix",
         ImageProvider::openAI,
         Step::generation,
         Reason::quota,
         Route::Case::render,
         true,
         true,
         {QStringLiteral("Guthaben prüfen ↗")}},
        {"local server, OpenAI key stored",
         ImageProvider::local,
         Step::generation,
         Reason::rejected,
         Route::Case::render,
         false,
         true,
         {QStringLiteral("OpenAI wählen"), QStringLiteral("Limits prüfen ↗")}},
        {"Google invalid at home",
         ImageProvider::google,
         Step::analysis,
         Reason::invalid,
         Route::Case::home,
         false,
         true,
         {QStringLiteral("Google AI Studio ↗"), QStringLiteral("Einstellungen")}},
        {"Google invalid on the creation screen, OpenAI key stored",
         ImageProvider::google,
         Step::generation,
         Reason::invalid,
         Route::Case::render,
         false,
         true,
         {QStringLiteral("OpenAI wählen"), QStringLiteral("Google AI Studio ↗"),
          QStringLiteral("Einstellungen")}},
        {"OpenAI project on the board",
         ImageProvider::openAI,
         Step::generation,
         Reason::project,
         Route::Case::collections,
         false,
         true,
         {QStringLiteral("Projekt prüfen ↗")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = ready();
        // The other service is OpenAI for issues of Google and of the local server, and Google for
        // those of OpenAI. The failing service gets no key here, so an offer to switch can come
        // only from the other one.
        stored.preferences.hasKey = c.otherKey && c.provider != ImageProvider::openAI;
        stored.preferences.hasGoogleKey = c.otherKey && c.provider == ImageProvider::openAI;
        Studio& s = open(stored);
        s.show(c.route);
        if (c.mix)
            s.artInput.mixPool = QList<QString>{QStringLiteral("p1"), QStringLiteral("p2")};
        s.report(ServiceIssue(c.provider, c.step, c.reason));
        ASSERT_TRUE(shown(QStringLiteral("issue")));
        EXPECT_FALSE(shown(QStringLiteral("notice")));
        EXPECT_EQ(textOf(QStringLiteral("issue.text")), s.errorText());
        // Collects the visible actions in the fixed order of their names, so the comparison
        // catches a missing one, an extra one and a wrong label alike.
        QStringList texts;
        for (const QString& name :
             {QStringLiteral("issue.authorize"), QStringLiteral("issue.switch"),
              QStringLiteral("issue.help"), QStringLiteral("issue.settings")})
            if (shown(name))
                texts << textOf(name);
        EXPECT_EQ(texts, c.buttons);
        // Every action whole and inside the card, on a second line where one does not hold them.
        QCoreApplication::processEvents();
        const QWidget* card = find(QStringLiteral("issue"));
        for (const QString& name :
             {QStringLiteral("issue.authorize"), QStringLiteral("issue.switch"),
              QStringLiteral("issue.help"), QStringLiteral("issue.settings")}) {
            const auto* action = find<QAbstractButton>(name);
            if (!action->isVisible())
                continue;
            // Narrower than its size hint, a button would cut its text. The second check moves the
            // button's rectangle into the card's coordinates, so one pushed over the edge is found
            // even when it is wide enough.
            EXPECT_GE(action->width(), action->sizeHint().width()) << name.toStdString();
            EXPECT_TRUE(
                card->rect().contains(QRect(action->mapTo(card, QPoint(0, 0)), action->size())))
                << name.toStdString();
        }
        TearDown();
    }
}

TEST_F(SettingsTest, TheServiceNoticesActionsCallTheController) {
    CollectionState stored = ready();
    stored.preferences.hasKey = true;
    stored.preferences.hasGoogleKey = true;
    // The flags alone let the notice offer its actions, but the release of a locked key reads the
    // keyring, so that has to hold a key as well.
    keys->keys[ImageProvider::openAI] = openAIKey;
    Studio& s = open(stored);
    s.show(Route::Case::render);

    s.report(ServiceIssue(ImageProvider::openAI, ServiceIssue::Step::generation,
                          ServiceIssue::Reason::invalid));
    s.setBusy(QStringLiteral("Import"));
    // Of the actions looked at here, switching is the one locked while busy. Help, settings and
    // close stay open, so the notice can still be dealt with.
    EXPECT_FALSE(enabled(QStringLiteral("issue.switch")));
    EXPECT_TRUE(enabled(QStringLiteral("issue.help")));
    EXPECT_TRUE(enabled(QStringLiteral("issue.settings")));
    EXPECT_TRUE(enabled(QStringLiteral("issue.close")));
    s.setBusy(QString());
    click(button(QStringLiteral("issue.help")));
    ASSERT_EQ(recorded.links.size(), 1u);
    EXPECT_EQ(recorded.links[0], keyPage(ImageProvider::openAI));
    click(button(QStringLiteral("issue.switch")));
    // The switch is recorded as oneTimeProvider and takes the notice away, so the next step has to
    // report a new issue.
    EXPECT_EQ(s.oneTimeProvider, ImageProvider::google);
    EXPECT_FALSE(shown(QStringLiteral("issue")));

    s.report(
        ServiceIssue(ImageProvider::openAI, ServiceIssue::Step::key, ServiceIssue::Reason::locked));
    // Counted before the click, since earlier steps may have read the keyring. The read may start
    // later from the event loop, so the test waits until the count has grown.
    const int reads = keys->gets;
    click(button(QStringLiteral("issue.authorize")));
    EXPECT_TRUE(pumpUntil([&] { return keys->gets > reads; }));

    s.report(ServiceIssue(ImageProvider::google, ServiceIssue::Step::key,
                          ServiceIssue::Reason::missing));
    click(button(QStringLiteral("issue.settings")));
    EXPECT_EQ(s.route().kind, Route::Case::settings);

    s.report(ServiceIssue(ImageProvider::google, ServiceIssue::Step::generation,
                          ServiceIssue::Reason::quota));
    click(button(QStringLiteral("issue.close")));
    // Closing has to clear the problem's text and the issue itself; if either were left, a later
    // refresh could bring a notice back.
    EXPECT_TRUE(s.problem.isEmpty());
    EXPECT_FALSE(s.serviceIssue.has_value());
    EXPECT_FALSE(shown(QStringLiteral("issue")));
}

} // namespace
