/*
 * Takes the creation screen through its whole life: which layout a draft gets, what the fields,
 * menus and buttons show, and what happens once a creation or an analysis is started. Most tests
 * prepare a studio, open a draft, act on the widgets and compare the studio's state with what the
 * screen shows. State written directly to the studio needs changed() to be emitted before the
 * screen follows. Creations and analyses run on as coroutines, so tests wait with pumpUntil for
 * busy to become empty. Tables open a fresh profile for each row and close it at the end of the
 * row.
 */
#include "creation/creation_fixture.h"
#include "kit/elided_label.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/picture_grid.h"
#include "kit/segmented.h"
#include "kit/switch.h"
#include "model/topic.h"
#include "screen_fixture.h"
#include "screens/creation/confirm.h"
#include "screens/creation/creation_controls.h"
#include "screens/creation/group_button.h"
#include "screens/creation/guide_artwork.h"
#include "screens/creation/provider_row.h"
#include "services/pricing.h"
#include "support/pump_until.h"

#include <QApplication>
#include <QFutureInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

using namespace CreationFixture;

namespace {

// Opens drafts and finds the controls of the screen shown at the moment. The lookups run anew on
// each call, because the screen is destroyed when the route changes and a kept pointer would
// dangle.
class ConfirmTest : public ScreenTest {
protected:
    // A library of four pictures in "Berge", a draft of the first on the creation screen.
    Studio& draft(const std::function<void(Studio&)>& prepare = {}) {
        Studio& s = open(library(4));
        // The price of a picture depends on its proportions, so a fixed aspect keeps the expected
        // prices stable; the provider menu test computes with the same 1.6.
        s.mockAspect = 1.6;
        // Runs before the draft is opened, so that provider, keys and limit are already in place
        // when the screen is built. Tests that change the draft itself do so after this method
        // returns.
        if (prepare)
            prepare(s);
        openDraft(s, s.state.pictures.first());
        return s;
    }
    // Closes the profile so that the next row of a table opens its own.
    void close() {
        // Panel before studio, as the panel refers to it.
        panel.reset();
        studio.reset();
        flush();
    }

    Confirm* screen() const { return find<Confirm>(QStringLiteral("confirm")); }
    // The hint line above the buttons.
    QString hint() const {
        // The hint is recognised by its first words, as several Hint widgets can be on the screen.
        // A hint that starts with other words is not found and reads as an empty text, so a new
        // wording needs its beginning added to this list.
        const QStringList starts = {
            QStringLiteral("Beim"),   QStringLiteral("Google"),   QStringLiteral("Monatslimit"),
            QStringLiteral("Stable"), QStringLiteral("Erst mit"), QStringLiteral("Für diesen Mix")};
        for (Hint* shown : screen()->findChildren<Hint*>())
            for (const QString& start : starts)
                if (shown->isVisible() && shown->hint().startsWith(start))
                    return shown->hint();
        return {};
    }
    // The full-width button whose label reads `text`, shown or not.
    Press* press(const QString& text) const {
        // Compares the accessible name, and a hidden button is found too, so callers have to check
        // the visibility themselves.
        for (Press* made : screen()->findChildren<Press*>())
            if (made->accessibleName() == text)
                return made;
        return nullptr;
    }
    // The shown button whose text reads `text`.
    QAbstractButton* labelled(const QString& text) const {
        // Hidden buttons are passed over, so a box that is closed cannot supply the match. The
        // result is null when nothing fits, and click() would then get no button.
        for (QAbstractButton* made : screen()->findChildren<QAbstractButton*>())
            if (made->isVisible() && made->text() == text)
                return made;
        return nullptr;
    }
    Press* create() const { return find<Press>(QStringLiteral("confirm.generate")); }
    QPlainTextEdit* field(const QString& name) const { return find<QPlainTextEdit>(name); }
    GroupButton* groupChoice() const { return screen()->findChild<GroupButton*>(); }
    ProviderRow* providerRow() const { return screen()->findChild<ProviderRow*>(); }
    QAbstractButton* segment(Rendition mode) const {
        // The value of Rendition is used as the index of the segment, so the enum and the segments
        // of the control have to keep the same order.
        return find<Segmented>(QStringLiteral("art.mode"))->segment(int(mode));
    }

    static void spend(Studio& s, qint64 amount, qint64 capFrancs) {
        // The cap is given in whole francs, the amount in the finer unit of the ledger: the tests
        // pass 10000 with a cap of 1 to reach the limit. The single entry replaces the whole
        // ledger and lies in the month the studio's clock shows; a charge in another month would
        // not count against the limit.
        s.state.preferences.monthlyCap = capFrancs;
        s.state.charges = QList<CostEntry>{
            {QUuid::createUuid(), QStringLiteral("2026-03"), amount, QStringLiteral("m"), false}};
    }
    static void withOpenAIKey(Studio& s) {
        s.state.preferences.selectedProvider = ImageProvider::openAI;
        // Only the flag that a key exists, which is enough for what the screen shows. A test that
        // really sends something also has to put a key into the key store.
        s.state.preferences.hasKey = true;
    }
    static void local(Studio& s) { s.state.preferences.selectedProvider = ImageProvider::local; }
};

TEST_F(ConfirmTest, TheLayoutFollowsTheDraft) {
    // The first row fills in everything an ordinary draft has and a mix pool besides, to show that
    // the pool decides. The last row sets nothing and must still give a screen, the empty one.
    const struct {
        const char* name;
        std::function<void(Studio&)> make;
        Confirm::Layout layout;
        QStringList present;
    } rows[] = {
        {"a mix, also with a plan",
         [](Studio& s) {
             s.planned = planFor(s.state.pictures[0]);
             s.artInput.guide = PictureGuide::saved(s.state.pictures[0]);
             s.artInput.examples = {s.state.pictures[1]};
             s.artInput.mixPool = QList<QString>{QStringLiteral("p1"), QStringLiteral("p2")};
             s.artInput.mode = Rendition::free;
         },
         Confirm::Layout::mix,
         {QStringLiteral("mix.subject"), QStringLiteral("confirm.generate")}},
        {"a draft",
         [](Studio& s) {
             s.planned = planFor(s.state.pictures[0]);
             s.artInput.guide = PictureGuide::saved(s.state.pictures[0]);
         },
         Confirm::Layout::draft,
         {QStringLiteral("art.mode"), QStringLiteral("confirm.generate")}},
        {"no draft", [](Studio&) {}, Confirm::Layout::empty, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Studio& s = open(library(3));
        row.make(s);
        // The route is set without openDraft or prepareMix, so the layout can come only from the
        // state each row made.
        s.show(Route::Case::render);
        ASSERT_TRUE(screen());
        EXPECT_EQ(screen()->shownLayout(), row.layout);
        for (const QString& name : {QStringLiteral("mix.subject"), QStringLiteral("art.mode"),
                                    QStringLiteral("confirm.generate")})
            EXPECT_EQ(find<QWidget>(name) != nullptr, row.present.contains(name))
                << name.toStdString();
        close();
    }
}

// The subject field offers the idea until the user types; a scene needs a subject to show.
TEST_F(ConfirmTest, TheSceneFieldOffersTheIdeaUntilTheUserTypes) {
    // With the local provider neither a key nor the monthly limit can disable the button, so its
    // state depends on the subject alone.
    Studio& s = draft(local);
    SceneIdea idea;
    idea.id = QStringLiteral("idee");
    idea.title = QStringLiteral("Ein Leuchtturm im Nebel");
    s.artInput.idea = idea;
    Q_EMIT s.changed();
    // In all three modes creation is possible: close needs no subject, the idea supplies one for
    // scene, and free may go without. Only scene offers the shuffle button.
    for (const Rendition mode : {Rendition::close, Rendition::scene, Rendition::free}) {
        SCOPED_TRACE(storedValue(mode).toStdString());
        click(segment(mode));
        EXPECT_EQ(s.artInput.mode, mode);
        EXPECT_EQ(field(QStringLiteral("art.subject"))->isVisible(), mode != Rendition::close);
        EXPECT_EQ(button(QStringLiteral("art.shuffle"))->isVisible(), mode == Rendition::scene);
        EXPECT_TRUE(create()->isEnabled()) << "no own subject is needed here";
    }

    // The loop ended in free, and only scene turns an empty subject into a reason to disable the
    // button.
    click(segment(Rendition::scene));
    QPlainTextEdit* subject = field(QStringLiteral("art.subject"));
    EXPECT_EQ(subject->toPlainText(), idea.title);
    subject->setFocus();
    // Emptied with real key presses, so that the change counts as the user's own. From then on the
    // field stays empty; if the idea came back, the user could never clear it.
    QTest::keyClick(subject, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(subject, Qt::Key_Delete);
    EXPECT_EQ(subject->toPlainText(), QString());
    EXPECT_TRUE(s.artInput.editingSubject);
    EXPECT_EQ(s.artInput.subject, QString());
    EXPECT_FALSE(create()->isEnabled());
    QTest::keyClicks(subject, QStringLiteral("  "));
    EXPECT_FALSE(create()->isEnabled()) << "white space is no scene";
    QTest::keyClicks(subject, QStringLiteral("Hafen"));
    // The two leading spaces stay in the stored subject. White space is ignored only when deciding
    // whether there is a subject at all.
    EXPECT_EQ(s.artInput.subject, QStringLiteral("  Hafen"));
    EXPECT_TRUE(create()->isEnabled());

    // Pasted past the limit: the first 500 characters, none of them split.
    const QString accented = QStringLiteral("e\u0301");
    subject->selectAll();
    // Each accented letter is two UTF-16 units, "e" and the combining accent. 501 letters are 1002
    // units, and 1000 of them have to remain. A limit counted in units would already stop after
    // 250 letters.
    subject->insertPlainText(accented.repeated(501));
    EXPECT_EQ(s.artInput.subject, accented.repeated(500));
    EXPECT_EQ(subject->toPlainText(), accented.repeated(500));
}

TEST_F(ConfirmTest, TheCreateButtonFollowsProviderKeyAndLimit) {
    const QString sent = QStringLiteral(
        "Beim Erstellen erhält OpenAI eine Bildkopie und deinen Text. Der Preis ist geschätzt.");
    const QString localHint =
        QStringLiteral("Stable Diffusion · lokales Modell auf deinem Computer erforderlich.");
    // One row for each state of the button: free, priced, key missing, limit reached. The last two
    // rows share the same ledger and differ only in the provider, which shows that the limit does
    // not stop a free local creation.
    const struct {
        const char* name;
        std::function<void(Studio&)> prepare;
        QString button; // the start of the second button's label
        bool enabled;
        QString hint;
    } rows[] = {
        {"local", local, QStringLiteral("Gratis erstellen"), true, localHint},
        {"OpenAI with its key", withOpenAIKey, QStringLiteral("Erstellen · "), true, sent},
        {"OpenAI without key",
         [](Studio& s) { s.state.preferences.selectedProvider = ImageProvider::openAI; },
         QStringLiteral("Schlüssel einrichten"), true, sent},
        {"the monthly limit reached",
         [](Studio& s) {
             withOpenAIKey(s);
             spend(s, 10000, 1);
         },
         QStringLiteral("Erstellen · "), false,
         QStringLiteral("Monatslimit erreicht. Wähle «Lokal» oder ändere das Limit im Zahnrad.")},
        {"the limit reached, local is free",
         [](Studio& s) {
             local(s);
             spend(s, 10000, 1);
         },
         QStringLiteral("Gratis erstellen"), true, localHint},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Studio& s = draft(row.prepare);
        // The row's label tells which of two buttons is expected. Without a key the create button
        // is hidden and the one leading to the settings stands in its place.
        const bool keyed = !row.button.endsWith(QStringLiteral("einrichten"));
        EXPECT_EQ(create()->isVisible(), keyed);
        Press* second = keyed ? create() : press(row.button);
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->isVisible());
        EXPECT_TRUE(second->accessibleName().startsWith(row.button))
            << second->accessibleName().toStdString();
        if (row.button.startsWith(QStringLiteral("Erstellen"))) {
            // The price comes from the same function the screen is to use, so the test checks that
            // the label carries it without fixing an amount that changes with the price list.
            EXPECT_EQ(second->accessibleName(),
                      QStringLiteral("Erstellen · ") + Pricing::label(Confirm::price(s)));
        }
        EXPECT_EQ(second->isEnabled(), row.enabled);
        EXPECT_EQ(hint(), row.hint);
        close();
    }
}

TEST_F(ConfirmTest, WithoutKeyTheSetupLeadsToTheSettingsAndKeepsTheDraft) {
    Studio& s =
        draft([](Studio& st) { st.state.preferences.selectedProvider = ImageProvider::openAI; });
    // The free mode keeps a subject of its own, separate from the one for a scene, so this is the
    // text the field has to show after the way back.
    s.artInput.mode = Rendition::free;
    s.artInput.freeSubject = QStringLiteral("Ein Hafen");
    Q_EMIT s.changed();
    // A copy, as the studio's own input goes on living while the settings are open. Leaving
    // through the setup button must not count as dropping the draft.
    const ArtInput before = s.artInput;
    EXPECT_FALSE(button(QStringLiteral("art.analyze"))->isVisible()) << "no analysis without key";

    click(press(QStringLiteral("Schlüssel einrichten")));
    EXPECT_EQ(s.route(), Route(Route::Case::settings));
    // The creation screen stays in the path beneath the settings; goBack() finds it there, and the
    // draft with it.
    EXPECT_TRUE(s.path().contains(Route(Route::Case::render)));
    EXPECT_TRUE(s.artInput == before);
    s.goBack();
    EXPECT_EQ(field(QStringLiteral("art.subject"))->toPlainText(), QStringLiteral("Ein Hafen"));
}

TEST_F(ConfirmTest, CancelGoesBackOneStep) {
    for (const bool fromBoard : {false, true}) {
        SCOPED_TRACE(fromBoard ? "from the board" : "from home, the stack empty below it");
        Studio& s = open(library(3));
        // Opens the board first, so that the draft lies above it. Without this step it is opened
        // straight from home. Cancel has to return to where the user came from in both cases.
        if (fromBoard)
            s.chooseCategories(std::nullopt);
        openDraft(s, s.state.pictures.first());
        click(button(QStringLiteral("confirm.cancel")));
        EXPECT_EQ(s.route(), Route(fromBoard ? Route::Case::collections : Route::Case::home));
        EXPECT_FALSE(s.planned.has_value()) << "the draft outlived the screen";
        close();
    }
}

TEST_F(ConfirmTest, TwoExtraReferencesShowInTheBadgeAndTheHint) {
    // All three conditions for extra references are set here: Google as provider, its key, and the
    // model three. Taking away the first at the end hides the badge.
    Studio& s = draft([](Studio& st) {
        st.state.preferences.selectedProvider = ImageProvider::google;
        st.state.preferences.hasGoogleKey = true;
        st.state.preferences.hasKey = true;
        st.state.preferences.googleChoice = GoogleImageModel::three;
    });
    QAbstractButton* badge = button(QStringLiteral("art.references"));
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QString()) << "no extra reference yet";
    // Padding and all in the frame's bottom-right corner, where nothing of it is cut away.
    const auto inCorner = [badge] {
        // Both corners are in the parent's coordinates, since geometry() is relative to the parent
        // and rect() starts at its origin. Equal corners mean that nothing reaches beyond the
        // frame.
        EXPECT_EQ(badge->geometry().bottomRight(), badge->parentWidget()->rect().bottomRight());
    };
    inCorner();
    s.artInput.examples = {s.state.pictures[1], s.state.pictures[2]};
    Q_EMIT s.changed();
    // The badge counts the draft's own picture as well: one guide and two examples make 3, and the
    // hint below names the same number. With no extras it shows no number rather than a 1. The
    // corner is checked again, as the text changes the badge's width.
    EXPECT_EQ(badge->text(), QStringLiteral("3"));
    inCorner();
    EXPECT_EQ(hint(), QStringLiteral("Google erhält beim Erstellen 3 Bilder und deinen Text. Der "
                                     "Preis ist geschätzt."));
    click(badge);
    EXPECT_EQ(s.route(), Route(Route::Case::references));

    s.goBack();
    // Only the provider changes, the two examples stay in the draft. The badge has to go by what
    // the provider can use, not by what the draft holds.
    s.changeDraftProvider(ImageProvider::openAI);
    EXPECT_FALSE(button(QStringLiteral("art.references"))->isVisible()) << "only Google's newest";
}

TEST_F(ConfirmTest, TheProviderMenuPricesAndEnablesEachProvider) {
    // A provider with its key can be chosen in each row, and so can the local one. Google without
    // a key can be chosen only in the second row, where the selected OpenAI has no key either and
    // the daily change is off; turning the daily change on, or selecting local, disables it. A
    // selected provider stays enabled even without its key.
    const struct {
        const char* name;
        bool openAIKey, googleKey, daily;
        ImageProvider selected;
        std::array<bool, 3> enabled; // openAI, google, local
        QString label;
    } rows[] = {
        {"OpenAI with its key",
         true,
         false,
         false,
         ImageProvider::openAI,
         {true, false, true},
         QStringLiteral("OpenAI")},
        {"no key, daily change off",
         false,
         false,
         false,
         ImageProvider::openAI,
         {true, true, true},
         QStringLiteral("OpenAI")},
        {"no key, daily change on",
         false,
         false,
         true,
         ImageProvider::openAI,
         {true, false, true},
         QStringLiteral("OpenAI")},
        {"local selected",
         false,
         false,
         false,
         ImageProvider::local,
         {false, false, true},
         QStringLiteral("Stable Diffusion")},
        {"both keys, Google selected",
         true,
         true,
         false,
         ImageProvider::google,
         {true, true, true},
         QStringLiteral("Nano Banana 3")},
    };
    const ImageProvider order[] = {ImageProvider::openAI, ImageProvider::google,
                                   ImageProvider::local};
    const QString names[] = {QStringLiteral("OpenAI"), QStringLiteral("Nano Banana 3"),
                             QStringLiteral("Stable Diffusion")};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Studio& s = draft([&](Studio& st) {
            st.state.preferences.hasKey = row.openAIKey;
            st.state.preferences.hasGoogleKey = row.googleKey;
            st.state.preferences.daily = row.daily;
            st.state.preferences.selectedProvider = row.selected;
            st.state.preferences.googleChoice = GoogleImageModel::three;
        });
        s.artInput.examples = {s.state.pictures[1]};
        Q_EMIT s.changed();
        const std::unique_ptr<QMenu> menu = providerRow()->menu();
        // In the order of the menu. The local provider needs no key and counts as having one, so
        // its entry shows a price instead of "Einrichten".
        const bool keyed[] = {row.openAIKey, row.googleKey, true};
        ASSERT_EQ(menu->actions().size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(names[i].toStdString());
            const QAction* item = menu->actions()[i];
            // A copy of the preferences with only the provider exchanged, so that each entry is
            // priced as if it were chosen. Using the studio's own preferences would give all three
            // the price of the selected one.
            Preferences priced = s.renderPrefs();
            priced.selectedProvider = order[i];
            const QString price = keyed[i] ? Pricing::label(Pricing::cost(priced, 1.6, false, 1))
                                           : QStringLiteral("Einrichten");
            EXPECT_EQ(item->text(), names[i] + QStringLiteral(" · ") + price);
            EXPECT_EQ(item->isEnabled(), row.enabled[std::size_t(i)]);
            // The mark is an icon and not a checked state, so exactly the selected provider's
            // entry may have one.
            EXPECT_EQ(!item->icon().isNull(), order[i] == row.selected) << "the checkmark";
        }
        EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Stable Diffusion · Gratis"));
        EXPECT_EQ(button(QStringLiteral("render.provider"))->text(), row.label);
        EXPECT_EQ(find<QLabel>(QStringLiteral("render.quality"))->isVisible(),
                  row.selected == ImageProvider::openAI);
        EXPECT_FALSE(find<QLabel>(QStringLiteral("render.size"))->text().contains(u'x'));

        // Only in rows where choosing Google means a change. The choice is kept as a provider for
        // this one draft, and the screen follows at once: label, quality and, if the key is
        // missing, the setup button.
        if (row.enabled[1] && row.selected != ImageProvider::google) {
            menu->actions()[1]->trigger();
            EXPECT_EQ(s.oneTimeProvider, ImageProvider::google);
            EXPECT_EQ(button(QStringLiteral("render.provider"))->text(),
                      QStringLiteral("Nano Banana 3"));
            EXPECT_FALSE(find<QLabel>(QStringLiteral("render.quality"))->isVisible());
            EXPECT_EQ(press(QStringLiteral("Schlüssel einrichten"))->isVisible(), !row.googleKey);
        }
        close();
    }
}

TEST_F(ConfirmTest, TheNoteTitleOffersAtMostOneAction) {
    // The two profiles differ only in their last flag. With it set the link offers to analyse
    // again; without it the first analysis is still offered, with its price.
    const Bildprofil detailed{QStringLiteral("Warmes Licht"), QStringLiteral("Berge"), {}, true};
    const Bildprofil suggested{QStringLiteral("Warmes Licht"), QStringLiteral("Berge"), {}, false};
    const struct {
        const char* name;
        std::function<void(Studio&)> prepare;
        QString shown; // empty: none
    } rows[] = {
        {"a key, no profile", withOpenAIKey, QStringLiteral("KI-Analyse · < 1 Rp.")},
        {"a key, a local profile",
         [&](Studio& s) {
             withOpenAIKey(s);
             s.artInput.profile = suggested;
         },
         QStringLiteral("KI-Analyse · < 1 Rp.")},
        {"a key, a detailed profile",
         [&](Studio& s) {
             withOpenAIKey(s);
             s.artInput.profile = detailed;
         },
         QStringLiteral("Neu analysieren")},
        {"an edited note",
         [](Studio& s) {
             withOpenAIKey(s);
             s.artInput.emphasis = QStringLiteral("Nur das Licht");
         },
         QStringLiteral("Zurücksetzen")},
        {"local", local, QString()},
        {"no key", [](Studio& s) { s.state.preferences.selectedProvider = ImageProvider::google; },
         QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Studio& s = draft();
        // After the draft is open, unlike in the other tables: the profile and the note belong to
        // the draft, not to the preferences, so there has to be one to write them to.
        row.prepare(s);
        s.artInput.suggestion = QStringLiteral("Warmes Licht");
        // A note equal to the suggestion counts as untouched. Filling it in here leaves only the
        // row with its own text as edited, and that row then offers to reset instead of to
        // analyse.
        if (s.artInput.emphasis.isEmpty())
            s.artInput.emphasis = s.artInput.suggestion;
        Q_EMIT s.changed();
        // Both links are looked at and collected in a fixed order, so showing two at once fails
        // just like showing the wrong one.
        QStringList shown;
        for (const QString& name : {QStringLiteral("art.reset"), QStringLiteral("art.analyze")})
            if (button(name)->isVisible())
                shown << button(name)->text();
        EXPECT_EQ(shown, row.shown.isEmpty() ? QStringList() : QStringList{row.shown});
        close();
    }
}

TEST_F(ConfirmTest, TheNoteKeepsItsLimitAndOffersToRememberOnlyRealText) {
    Studio& s = draft(withOpenAIKey);
    s.artInput.suggestion = QStringLiteral("Warmes Licht");
    // The note starts out equal to the suggestion, so there is nothing of the user's own to
    // remember and the switch is hidden.
    s.artInput.emphasis = s.artInput.suggestion;
    Q_EMIT s.changed();
    QPlainTextEdit* note = field(QStringLiteral("art.emphasis"));
    auto* remember = screen()->findChild<Switch*>();
    ASSERT_TRUE(note && remember);
    EXPECT_FALSE(remember->isVisible());

    note->setFocus();
    // With everything selected the first key press replaces the suggestion, leaving three spaces.
    // These differ from the suggestion, so the reset appears, but they hold no text.
    note->selectAll();
    QTest::keyClicks(note, QStringLiteral("   "));
    EXPECT_EQ(s.artInput.emphasis, QStringLiteral("   "));
    EXPECT_TRUE(button(QStringLiteral("art.reset"))->isVisible());
    EXPECT_FALSE(remember->isVisible()) << "a note of spaces is nothing to remember";

    // Typed behind the spaces already there. From the first visible character on, the switch is
    // offered.
    QTest::keyClicks(note, QStringLiteral("Nur <b>das</b> & Licht"));
    EXPECT_TRUE(remember->isVisible());
    click(remember);
    EXPECT_TRUE(s.artInput.rememberNotes);

    // Pasted past the limit: the first 360 characters, none of them split.
    const QString accented = QStringLiteral("e\u0301");
    note->selectAll();
    // 361 letters of two units each; 360 letters, 720 units, remain. Field and draft have to
    // agree, or the user would see text that is not sent.
    note->insertPlainText(accented.repeated(361));
    EXPECT_EQ(s.artInput.emphasis, accented.repeated(360));
    EXPECT_EQ(note->toPlainText(), accented.repeated(360));

    // The reset also turns off the remembering, which was meant for the text just thrown away.
    // With the note back at the suggestion, the analysis link takes the place of the reset link
    // again.
    click(button(QStringLiteral("art.reset")));
    EXPECT_EQ(s.artInput.emphasis, QStringLiteral("Warmes Licht"));
    EXPECT_FALSE(s.artInput.rememberNotes);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Warmes Licht"));
    EXPECT_TRUE(button(QStringLiteral("art.analyze"))->isVisible());
}

TEST_F(ConfirmTest, FocusThatFallsWhenTheBoxOpensShowsNoRingUntilAKey) {
    keys->keys[ImageProvider::openAI] = openAIKey;
    Studio& s = draft(withOpenAIKey);
    s.artInput.mode = Rendition::scene;
    Q_EMIT s.changed();
    // Without an active window Qt gives no widget the focus, and the checks below would have
    // nothing to look at.
    QApplication::setActiveWindow(panel.get());
    QPlainTextEdit* subject = field(QStringLiteral("art.subject"));
    // Set with the reason of a mouse click, so the test starts with a user who works with the
    // mouse and sees no ring.
    subject->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(subject->hasFocus());
    QTest::keyClicks(subject, QStringLiteral("Boot"));
    // Clicked, the link opens the box in the subject's place; the focus falls on elsewhere.
    QAbstractButton* analyze = button(QStringLiteral("art.analyze"));
    QTest::mouseClick(analyze, Qt::LeftButton);
    ASSERT_TRUE(screen()->confirmAnalysis());
    ASSERT_FALSE(subject->isVisible());
    // Hiding the subject field makes Qt hand the focus on to another widget. Which one is left
    // open here; it only has to exist and must not draw a ring, since no key has moved the focus.
    QWidget* fallen = QApplication::focusWidget();
    ASSERT_TRUE(fallen);
    EXPECT_FALSE(showsFocus(fallen))
        << fallen->metaObject()->className() << " " << fallen->accessibleName().toStdString();
    EXPECT_FALSE(showsFocus(segment(Rendition::close)));
    // A key brings the ring back: the user now moves by keyboard.
    QTest::keyClick(fallen, Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(showsFocus(QApplication::focusWidget()));
}

TEST_F(ConfirmTest, TheAnalysisBoxClosesOnEveryWayOutAndStartsTheAnalysis) {
    keys->keys[ImageProvider::openAI] = openAIKey;
    Studio& s = draft(withOpenAIKey);
    s.artInput.mode = Rendition::free;
    Q_EMIT s.changed();
    // Opens the box and checks what it holds back: both text fields give way to it, and nothing
    // can be created until the question is answered.
    const auto openBox = [&] {
        click(button(QStringLiteral("art.analyze")));
        EXPECT_TRUE(screen()->confirmAnalysis());
        EXPECT_FALSE(field(QStringLiteral("art.subject"))->isVisible());
        EXPECT_FALSE(field(QStringLiteral("art.emphasis"))->isVisible());
        EXPECT_FALSE(create()->isEnabled());
    };
    // Three ways out, none of which may start an analysis. Changing the provider counts as well,
    // because the box asks about sending the picture to the one chosen before.
    const struct {
        const char* name;
        std::function<void()> close;
    } ways[] = {
        {"the link again", [&] { click(button(QStringLiteral("art.analyze"))); }},
        {"Abbrechen", [&] { click(labelled(QStringLiteral("Abbrechen"))); }},
        {"another provider", [&] { s.changeDraftProvider(ImageProvider::local); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // The third way leaves the draft on the local provider, which has no analysis link, so
        // each row first returns to OpenAI.
        s.changeDraftProvider(ImageProvider::openAI);
        openBox();
        way.close();
        EXPECT_FALSE(screen()->confirmAnalysis());
        EXPECT_TRUE(field(QStringLiteral("art.subject"))->isVisible());
        EXPECT_TRUE(create()->isEnabled());
    }

    s.changeDraftProvider(ImageProvider::openAI);
    openBox();
    click(labelled(QStringLiteral("Analyse starten")));
    EXPECT_FALSE(screen()->confirmAnalysis());
    // Checked before any event is processed: busy has to be set by the click itself. Otherwise a
    // second click could start another analysis or a creation.
    EXPECT_FALSE(s.busy.isEmpty()) << "the analysis did not start";
    EXPECT_FALSE(create()->isEnabled()) << "the screen does not wait";
    EXPECT_TRUE(pumpUntil([&] { return s.busy.isEmpty(); }));
    // Counted only after busy is empty again. Opening and closing the box three times before must
    // not have sent anything, so exactly one request is left.
    EXPECT_EQ(transport->requests.size(), 1) << "the analysis was not sent";
}

TEST_F(ConfirmTest, TheCollectionMenuListsNamesInCodePointOrder) {
    // "ｱ" (U+FF71) comes before "𝔸" (U+1D538) in code points, after it in UTF-16 units.
    CollectionState stored = library(2, QStringLiteral("Rock & Roll"));
    // "𝔸" is the surrogate pair D835 DD38 in UTF-16. QString compares units and would put D835
    // before FF71, the reverse of the expected order. The lower-case "retro" next to "Retro" shows
    // that upper case comes first, as its code points are smaller.
    stored.pictures << picture(QStringLiteral("q1"), QStringLiteral("retro"))
                    << picture(QStringLiteral("q2"), QStringLiteral("\U0001D538bc"))
                    << picture(QStringLiteral("q3"), QStringLiteral("\uFF71bc"))
                    << picture(QStringLiteral("q4"), QStringLiteral("Retro"));
    Studio& s = open(stored);
    openDraft(s, s.state.pictures.first());
    // A name that no stored picture has. It still needs an entry, or the menu would show no mark
    // for the collection the draft is to go into.
    s.artInput.group = QStringLiteral("Neu getippt");
    Q_EMIT s.changed();
    const std::unique_ptr<QMenu> menu = groupChoice()->menu();
    // The names from the library stand sorted among the built-in ones. "Rock && Roll" carries two
    // ampersands, because a single one in a menu text marks the shortcut letter and would vanish
    // from view.
    const QStringList expected = {QStringLiteral("Abstrakt"),
                                  QStringLiteral("Architektur"),
                                  QStringLiteral("Editorial"),
                                  QStringLiteral("Filmische Fotografie"),
                                  QStringLiteral("Fotografie"),
                                  QStringLiteral("Holzschnitt"),
                                  QStringLiteral("Illustration"),
                                  QStringLiteral("Landschaft"),
                                  QStringLiteral("Malerei"),
                                  QStringLiteral("Neon"),
                                  QStringLiteral("Neu getippt"),
                                  QStringLiteral("Retro"),
                                  QStringLiteral("Retro-Sci-Fi"),
                                  QStringLiteral("Rock && Roll"),
                                  QStringLiteral("Strassenfotografie"),
                                  QStringLiteral("Surreal"),
                                  QStringLiteral("retro"),
                                  QStringLiteral("\uFF71bc"),
                                  QStringLiteral("\U0001D538bc"),
                                  QStringLiteral("—"),
                                  QStringLiteral("Neue Sammlung …")};
    EXPECT_EQ(texts(*menu), expected);
    for (const QAction* action : menu->actions())
        EXPECT_EQ(!action->icon().isNull(), action->text() == QStringLiteral("Neu getippt"))
            << action->text().toStdString();

    QAction* named = item(*menu, QStringLiteral("Rock && Roll"));
    ASSERT_TRUE(named);
    named->trigger();
    // The doubled ampersand belongs only to the menu; the draft gets the name as it is stored. If
    // the menu's text were used, the picture would land in a new collection.
    EXPECT_EQ(s.artInput.group, QStringLiteral("Rock & Roll"));
    EXPECT_TRUE(s.artInput.manualGroup);
    EXPECT_EQ(button(QStringLiteral("art.category"))->findChild<QLabel*>()->text(),
              QStringLiteral("Rock & Roll"));
}

TEST_F(ConfirmTest, TheMenusWearThePanelsColours) {
    Studio& s = open(library(3));
    openDraft(s, s.state.pictures.first());
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        s.state.preferences.darkAppearance = dark;
        // Makes the panel take on the appearance just written; the menus are built after it, once
        // for each appearance.
        Q_EMIT s.changed();
        const QColor surface = dark ? Ink::dark() : Ink::ivory();
        const std::unique_ptr<QMenu> menus[] = {groupChoice()->menu(), providerRow()->menu()};
        for (const std::unique_ptr<QMenu>& menu : menus) {
            const QColor drawn = ground(*menu);
            EXPECT_NEAR(drawn.red(), surface.red(), 12);
            EXPECT_NEAR(drawn.green(), surface.green(), 12);
            EXPECT_NEAR(drawn.blue(), surface.blue(), 12);
        }
    }
}

TEST_F(ConfirmTest, ANewCollectionIsAppliedOnlyWhenTyped) {
    // Nothing typed and only spaces leave the draft in "Berge". Otherwise the ends are trimmed, "
    // Ferien " to "Ferien", and a pasted line break or tab becomes one space: the two characters
    // "\r\n" give "Berg see" with a single space, not two.
    const struct {
        const char* name;
        QString typed;
        bool byReturn;
        QString group;
        bool pasted = false;
    } rows[] = {
        {"nothing typed", QString(), false, QStringLiteral("Berge")},
        {"only spaces", QStringLiteral("   "), true, QStringLiteral("Berge")},
        {"a name with spaces, by Return", QStringLiteral("  Ferien "), true,
         QStringLiteral("Ferien")},
        {"a name, by the button", QStringLiteral("Ferien"), false, QStringLiteral("Ferien")},
        {"a pasted line break", QStringLiteral("Berg\r\nsee"), false, QStringLiteral("Berg see"),
         true},
        {"a pasted tab", QStringLiteral("Berg\tsee"), true, QStringLiteral("Berg see"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Studio& s = draft(local);
        const std::unique_ptr<QMenu> menu = groupChoice()->menu();
        QAction* fresh = item(*menu, QStringLiteral("Neue Sammlung …"));
        ASSERT_TRUE(fresh);
        fresh->trigger();
        EXPECT_TRUE(screen()->creatingGroup());
        // While the name field is open, creating is held back, as the draft still carries the old
        // collection.
        EXPECT_FALSE(create()->isEnabled()) << "a half-typed name would be lost";
        auto* name = groupChoice()->findChild<QLineEdit*>();
        ASSERT_TRUE(name && name->isVisible());
        EXPECT_EQ(name->placeholderText(), QStringLiteral("Neue Sammlung"));
        // insert() puts the whole text in at once, as pasting does. Sent as keys, a line break or
        // a tab would act as a key press instead of becoming part of the name.
        if (row.pasted)
            name->insert(row.typed);
        else
            QTest::keyClicks(name, row.typed);
        if (row.byReturn)
            QTest::keyClick(name, Qt::Key_Return);
        else
            click(name->parentWidget()->findChild<Press*>());
        // The field closes in all rows, also when nothing was taken over, so an empty name cannot
        // leave the create button disabled.
        EXPECT_FALSE(screen()->creatingGroup());
        EXPECT_TRUE(create()->isEnabled());
        EXPECT_EQ(s.artInput.group, row.group);
        close();
    }
}

TEST_F(ConfirmTest, AStoredTitleIsShownAsText) {
    // The first title looks like markup, the second has only an ampersand. The second catches a
    // text that is escaped although it is shown as plain text: it would read "Tom &amp; Jerry".
    for (const QString& title :
         {QStringLiteral("<b>Fett</b> & Co"), QStringLiteral("Tom & Jerry")}) {
        SCOPED_TRACE(title.toStdString());
        CollectionState stored = library(2);
        stored.pictures[0].title = title;
        Studio& s = open(stored);
        openDraft(s, s.state.pictures.first());
        QLabel* shown = nullptr;
        for (QLabel* label : screen()->findChildren<QLabel*>())
            if (label->text() == title)
                shown = label;
        ASSERT_TRUE(shown);
        // Plain text is demanded outright: with Qt's automatic format the label would draw the
        // first title in bold and swallow its tags.
        EXPECT_EQ(shown->textFormat(), Qt::PlainText);
        // The tooltip as it reads: rich text only when Qt takes it for markup.
        const QString tip = shown->toolTip();
        QTextDocument read;
        read.setHtml(tip);
        // A tooltip is shown as rich text when mightBeRichText says so, and is then read through a
        // document, which turns escaped characters back. Otherwise its raw text is what the user
        // sees. Either way the title has to come out unchanged.
        EXPECT_EQ(Qt::mightBeRichText(tip) ? read.toPlainText() : tip, title);
        close();
    }
}

TEST_F(ConfirmTest, ALongTitleAndCollectionNameGiveWayWithAnEllipsis) {
    // The longest a user may give: 100 characters for a title, 40 for a collection.
    const QString title = QStringLiteral(
        "Ein sehr langer Bildtitel ueber den Abend am See mit Bergen, Wolken, Booten und dem "
        "letzten Licht am");
    const QString group = QStringLiteral("Sommerferien an der Amalfikueste mit Kin");
    // Guards the sample texts: if one is edited and gets shorter, the test would no longer cover
    // the longest input.
    ASSERT_EQ(title.size(), 100);
    ASSERT_EQ(group.size(), 40);
    CollectionState stored = library(2, group);
    stored.pictures[0].title = title;
    Studio& s = open(stored);
    openDraft(s, s.state.pictures.first());
    // Lets the pending layout run, since the labels shorten their text to the width they are given
    // and the widths are measured below.
    QCoreApplication::processEvents();
    // The title's label has no name and is searched for by its whole text in the loop. For the
    // collection the tooltip sits on the button around the label, so the row names that widget as
    // the one to ask.
    const struct {
        const char* name;
        const ElidedLabel* label;
        const QWidget* tipHolder;
        QString whole;
    } rows[] = {
        {"the picture's title", nullptr, nullptr, title},
        {"the collection", groupChoice()->findChild<ElidedLabel*>(),
         find(QStringLiteral("art.category")), group},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ElidedLabel* label = row.label;
        if (!label)
            for (const ElidedLabel* any : screen()->findChildren<ElidedLabel*>())
                if (any->whole() == title)
                    label = any;
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->text().endsWith(u'…')) << label->text().toStdString();
        // Without the ellipsis at the end, the rest has to be the beginning of the full text;
        // nothing may be cut from the middle.
        EXPECT_TRUE(row.whole.startsWith(label->text().chopped(1)));
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width());
        EXPECT_EQ((row.tipHolder ? row.tipHolder : label)->toolTip(), row.whole);
        // The label's right edge in the panel's coordinates. A label that fits its own width could
        // still push the screen wider than the panel.
        EXPECT_LE(label->mapTo(panel.get(), QPoint(label->width(), 0)).x(), panel->width());
    }
}

TEST_F(ConfirmTest, TheMixEditorCountsReshufflesAndAsksForGoogle) {
    const QString sent = QStringLiteral("Erst mit «Erstellen» erhält Google Kopien dieser 3 Bilder "
                                        "und deinen Text. Der Preis ist geschätzt.");
    // A mix takes three pictures. With five in the pool the line reads "3 von 5 Bildern" and
    // reshuffling is offered; with three there is no other choice, so the line only counts the
    // templates. The other rows take away the Google key and reach the limit.
    const struct {
        const char* name;
        int pool;
        bool key;
        bool limit;
        QString count;
        QString second;
        bool enabled;
        QString hint;
    } rows[] = {
        {"three of five", 5, true, false, QStringLiteral("3 von 5 Bildern"),
         QStringLiteral("Erstellen · "), true, sent},
        {"all of the pool", 3, true, false, QStringLiteral("3 Vorlagen"),
         QStringLiteral("Erstellen · "), true, sent},
        {"no Google key", 3, false, false, QStringLiteral("3 Vorlagen"),
         QStringLiteral("Google einrichten"), true,
         QStringLiteral("Für diesen Mix brauchst du einen eigenen Google-API-Schlüssel. Die "
                        "Bilder bleiben bis zum Erstellen auf diesem Computer.")},
        {"the limit reached", 3, true, true, QStringLiteral("3 Vorlagen"),
         QStringLiteral("Erstellen · "), false,
         QStringLiteral("Monatslimit erreicht. Du kannst das Limit in den Einstellungen ändern.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CollectionState stored = CollectionState::empty();
        // Each picture gets a collection of its own, so the pool covers several collections.
        for (int i = 1; i <= row.pool; ++i)
            stored.pictures << picture(QStringLiteral("p%1").arg(i), QStringLiteral("S%1").arg(i));
        stored.current = QStringLiteral("p1");
        Studio& s = open(stored);
        s.mockAspect = 1.6;
        s.state.preferences.hasGoogleKey = row.key;
        if (row.limit)
            spend(s, 10000, 1);
        s.chooseCategories(std::nullopt);
        s.prepareMix(std::nullopt, true);
        // When a mix cannot be prepared the route stays where it was; the message then tells why.
        ASSERT_EQ(s.route(), Route(Route::Case::render)) << s.problem.toStdString();
        TitleLine* count = nullptr;
        // The count has no name to look up. It is the title line left over once "Speichern in" is
        // ruled out, so a third title line on this layout would have to be ruled out here as well.
        for (TitleLine* line : screen()->findChildren<TitleLine*>())
            if (line->text() != QStringLiteral("Speichern in"))
                count = line;
        ASSERT_TRUE(count);
        EXPECT_EQ(count->text(), row.count);
        EXPECT_EQ(button(QStringLiteral("mix.shuffle"))->isVisible(), row.pool > 3);
        Press* second = row.key ? create() : press(row.second);
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->isVisible());
        EXPECT_TRUE(second->accessibleName().startsWith(row.second));
        EXPECT_EQ(second->isEnabled(), row.enabled);
        EXPECT_EQ(hint(), row.hint);
        auto* grid = screen()->findChild<PictureGrid*>();
        ASSERT_TRUE(grid);
        const QList<Picture> mixed = s.artInput.mixPictures();
        // The cells are looked up by "mix." and the picture's id, in the order of the draft. Equal
        // widths and tops of the first and the last cell show that the three share one row.
        ASSERT_EQ(grid->cells().cells().size(), 3);
        const QRect first = grid->cellRect(QStringLiteral("mix.") + mixed[0].id);
        const QRect last = grid->cellRect(QStringLiteral("mix.") + mixed[2].id);
        EXPECT_EQ(first.width(), last.width()) << "an equal share each";
        EXPECT_EQ(first.top(), last.top()) << "one row";

        if (row.pool > 3) {
            const QList<Picture> before = s.artInput.mixPictures();
            click(button(QStringLiteral("mix.shuffle")));
            // The new choice has to differ from the old one, not merely be drawn again; a click
            // without visible effect would look like a dead button. The count stays the same and
            // is read from the same label.
            EXPECT_NE(s.artInput.mixPictures(), before);
            EXPECT_EQ(count->text(), row.count);
        }
        if (!row.key) {
            // Without the Google key the second button is the setup, and it has to lead to the
            // settings.
            click(second);
            EXPECT_EQ(s.route(), Route(Route::Case::settings));
        }
        close();
    }
}

TEST_F(ConfirmTest, AMixThumbnailOpensThePreviewWhenThereIsOne) {
    // Two pictures are enough for a mix; the test needs one for each of its two clicks.
    Studio& s = open(library(2));
    s.chooseCategories(std::nullopt);
    s.prepareMix(std::nullopt, true);
    auto* grid = screen()->findChild<PictureGrid*>();
    ASSERT_TRUE(grid);
    const QList<Picture> mixed = s.artInput.mixPictures();
    ASSERT_EQ(mixed.size(), 2);
    const auto tap = [&](const Picture& shown) {
        const QRect cell = grid->cellRect(QStringLiteral("mix.") + shown.id);
        ASSERT_FALSE(cell.isEmpty());
        // Item views receive mouse events in their viewport, and cellRect is in its coordinates
        // too. The check before it makes sure that the picture has a cell to click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    tap(mixed[0]);
    EXPECT_EQ(s.route(), Route(Route::Case::render)) << "without a preview nothing happens";
    QStringList opened;
    // From here on the studio has something that can open a preview. The second click goes to the
    // other picture, so the file recorded shows that the clicked one is opened and not simply the
    // first.
    s.enlarge = [&](const QString& file) { opened << file; };
    tap(mixed[1]);
    EXPECT_EQ(opened, QStringList{s.files.url(mixed[1])});
}

// The header decodes a pasted picture once per draft, off the GUI thread, however often the
// screen refreshes.
TEST_F(ConfirmTest, APastedPictureIsDecodedOncePerDraft) {
    Studio& s = open(library(1));
    s.state.preferences.selectedProvider = ImageProvider::local;
    s.beginPaste(PictureFixtures::encoded(PictureFixtures::bands(600, 400, {Qt::red}), "png"),
                 std::nullopt);
    auto* artwork = screen()->findChild<GuideArtwork*>();
    ASSERT_TRUE(artwork);
    // No event has been processed since beginPaste, so a result from another thread cannot have
    // arrived yet. An image already present could only have been decoded here.
    EXPECT_TRUE(artwork->image().isNull()) << "decoded on the GUI thread while opening";
    ASSERT_TRUE(pumpUntil([&] { return !artwork->image().isNull(); }));
    // The picture is 600 pixels wide and is kept at 340, the size the header needs; the one
    // further down is 30 wide and is not enlarged.
    EXPECT_EQ(artwork->image().width(), 340);
    // The key names the pixel data behind the image. A second decoding gives a new key even when
    // the pixels are the same, so an equal key shows that the image was kept.
    const qint64 decoded = artwork->image().cacheKey();

    auto* title = find<QLineEdit>(QStringLiteral("paste.title"));
    ASSERT_TRUE(title);
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Abend"));
    EXPECT_EQ(s.artInput.pasteName, QStringLiteral("Abend"));
    EXPECT_EQ(artwork->image().cacheKey(), decoded) << "decoded again on a keystroke";

    // Another picture is another draft.
    s.show(Route::Case::home);
    s.beginPaste(PictureFixtures::encoded(PictureFixtures::bands(30, 20, {Qt::blue}), "png"),
                 std::nullopt);
    // The first screen went away with the change of route, so its artwork pointer may no longer be
    // used and has to be looked up again.
    artwork = screen()->findChild<GuideArtwork*>();
    ASSERT_TRUE(pumpUntil([&] { return !artwork->image().isNull(); }));
    EXPECT_EQ(artwork->image().width(), 30);
}

// The screen is gone long before the creation it started ends.
TEST_F(ConfirmTest, ACreationOutlivesItsScreen) {
    Studio& s = draft(local);
    // Holds the creation open for as long as the test wants. Started but not finished, its future
    // suspends the coroutine at co_await until reportFinished() is called, which has to happen
    // before the test ends, as the gate lives on its stack.
    QFutureInterface<void> gate;
    gate.reportStarted();
    s.mockGenerate = [&gate](const Direction&) -> QCoro::Task<QByteArray> {
        co_await gate.future();
        co_return madePicture();
    };
    // Becomes null by itself when the screen is deleted, so the test can ask about it afterwards
    // without touching freed memory.
    const QPointer<Confirm> shown = screen();
    click(create());
    EXPECT_EQ(s.route(), Route(Route::Case::home)) << "the creation waits on the home screen";
    // Lets the deletion of the screen take place. Only then is the gate opened, so the creation
    // surely ends without its screen.
    flush();
    EXPECT_TRUE(shown.isNull());
    gate.reportFinished();
    EXPECT_TRUE(pumpUntil([&] { return s.busy.isEmpty(); }));
    // The four of the library and the new one: the result is stored although nobody was left on
    // the screen to receive it.
    EXPECT_EQ(s.state.pictures.size(), 5);
    EXPECT_EQ(s.message, QStringLiteral("Deine Vorschau ist bereit."));
}

// Leaving the screen while its analysis runs: the analysis ends without it.
TEST_F(ConfirmTest, AnAnalysisOutlivesItsScreen) {
    keys->keys[ImageProvider::openAI] = openAIKey;
    Studio& s = draft(withOpenAIKey);
    click(button(QStringLiteral("art.analyze")));
    click(labelled(QStringLiteral("Analyse starten")));
    // The analysis has to be under way before the screen is left, or the test would show nothing.
    ASSERT_FALSE(s.busy.isEmpty());
    const QPointer<Confirm> shown = screen();
    s.show(Route::Case::home);
    flush();
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(pumpUntil([&] { return s.busy.isEmpty(); }));
    // The end of the analysis must not bring the user back to the creation screen.
    EXPECT_EQ(s.route(), Route(Route::Case::home));
}

// Pasted, opened on the creation screen and created through the application's sender to a fake
// service: the picture is stored and paid for, or after a refusal the draft waits as it was.
TEST_F(ConfirmTest, APastedPictureIsCreatedThroughTheService) {
    const struct {
        const char* name;
        FakeHttpServer::Reply reply;
        bool made;
    } rows[] = {
        {"answered", FakeHttpServer::Reply::with(200, imageReply(ImageProvider::openAI)), true},
        {"too many requests",
         FakeHttpServer::Reply::with(429, R"({"error":{"code":"rate_limit_exceeded"}})",
                                     {{"Retry-After", "30"}}),
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeHttpServer service;
        // The reply is set before anything is sent, as the service answers with it when the
        // request comes in.
        service.play(row.reply);
        // Both rows use the same folder, so the store left by the first has to go. The steps of
        // opening are done by hand here because the transport must be in the platform bundle
        // before the studio is made from it.
        QDir(root()).removeRecursively();
        writeStore(library(1));
        writePictureFiles(library(1));
        Platform bundle = platform();
        bundle.transport = std::make_shared<LoopbackTransport>(service.port());
        studio = std::make_unique<Studio>(files(), bundle);
        studio->mockAspect = 1.6;
        panel = std::make_unique<Panel>(*studio, actions());
        panel->show();
        Studio& s = *studio;
        s.state.preferences.selectedProvider = ImageProvider::openAI;
        // The key goes in the way a user's would, through the studio, so the flag and the key
        // store agree and the request can be signed with it.
        ASSERT_TRUE(runTask(s.secret(openAIKey))) << s.problem.toStdString();

        clipboard->fill().setData(
            QStringLiteral("image/png"),
            PictureFixtures::encoded(PictureFixtures::bands(64, 40, {Qt::darkCyan}), "png"));
        ASSERT_TRUE(s.pasteImage(false));
        // Waits for the suggestion too, which arrives after the screen is open. A copy of the
        // draft taken earlier would lack it, and the comparison after a refusal would fail for no
        // reason.
        ASSERT_TRUE(pumpUntil([&] {
            return s.route().kind == Route::Case::render && !s.artInput.suggestion.isEmpty();
        }));
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("paste.title")),
                         QStringLiteral("Abendrot"));
        // Both copies are taken after the title is typed, since that text is part of what has to
        // survive.
        const Direction plan = *s.planned;
        const ArtInput draft = s.artInput;

        click(create());
        ASSERT_TRUE(pumpUntil([&] { return s.busy.isEmpty(); }));
        // One request also for the refusal: the 429 with its Retry-After must not lead to a second
        // attempt, which could cost money.
        ASSERT_EQ(service.requests().size(), 1);
        // Read from the stored file, not from memory, because the charge has to outlast the
        // program. The booking made as an estimate has to be settled by now in both cases: with an
        // amount above 0 for the picture, with 0 after the refusal.
        const QList<Booking> ledger = bookings(s.files.read().charges);
        ASSERT_EQ(ledger.size(), 1);
        EXPECT_FALSE(ledger.first().estimated) << "the charge was not settled";
        if (row.made) {
            EXPECT_EQ(s.route(), Route(Route::Case::home));
            ASSERT_EQ(s.state.pictures.size(), 2);
            // The new picture stands first in the library, carries the typed title and becomes the
            // current one.
            EXPECT_EQ(s.state.pictures.first().title, QStringLiteral("Abendrot"));
            EXPECT_EQ(s.state.current, s.state.pictures.first().id);
            EXPECT_GT(ledger.first().amount, 0);
            EXPECT_FALSE(s.planned.has_value());
        } else {
            EXPECT_EQ(ledger.first().amount, 0);
            EXPECT_EQ(s.route(), Route(Route::Case::render));
            EXPECT_EQ(s.state.pictures.size(), 1);
            ASSERT_TRUE(s.planned.has_value());
            // The id is compared because a plan made anew could look the same; the user is to find
            // the very draft that was refused, with the title still in its field.
            EXPECT_EQ(s.planned->id, plan.id);
            EXPECT_TRUE(s.artInput == draft) << "the draft changed";
            EXPECT_TRUE(s.serviceIssue.has_value());
            EXPECT_EQ(find<QLineEdit>(QStringLiteral("paste.title"))->text(),
                      QStringLiteral("Abendrot"));
        }
        close();
    }
}

} // namespace
