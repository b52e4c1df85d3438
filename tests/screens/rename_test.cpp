/*
 * Drives the rename screen through its widgets and checks the result at both ends: the hint and
 * the save button on the screen, and the draft, the route and the picture's title in the
 * controller. The rename cases start from one helper that opens a library of two pictures and
 * begins renaming "p1" from the collections. Widgets are looked up again at each use, because a
 * change of route replaces them. Where a case writes to the controller's state directly, it emits
 * changed() itself so that the screen follows. The last case leaves the rename screen aside and
 * checks menu actions built while the controller is idle and while it is busy.
 */
#include "kit/kit.h"
#include "screen_fixture.h"
#include "screens/picture_actions.h"
#include "screens/rename_view.h"

#include <QLineEdit>

namespace {

class RenameTest : public ScreenTest {
protected:
    // The collections are shown first so that the rename has a route below it; saving and
    // cancelling are expected to lead back there.
    Studio& renaming() {
        Studio& s = open(library(2));
        s.show(Route::Case::collections);
        s.beginRename(RenameItem::picture(QStringLiteral("p1")));
        return s;
    }
    QLineEdit* field() const { return find<QLineEdit>(QStringLiteral("rename.name")); }
    // A null name matches any object name in findChild, so this finds the first Hint below the
    // panel. A second Hint on the screen could make the result ambiguous.
    QString hint() const { return find<Hint>(QString())->hint(); }
    bool savable() const { return button(QStringLiteral("rename.save"))->isEnabled(); }
};

TEST_F(RenameTest, TheTypedNameIsCheckedAsItIsTyped) {
    Studio& s = renaming();
    ASSERT_TRUE(field());
    EXPECT_EQ(field()->text(), QStringLiteral("p1"));
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Name"));
    // The field takes the keys at once.
    EXPECT_EQ(panel->focusWidget(), field());

    // One visible character outside the 16-bit range, so sixty of them are at least 120 QChars and
    // must still pass. The limit counts what a reader sees, not QString::size().
    const QString emoji = QStringLiteral("🏔️");
    const struct {
        QString typed;
        std::optional<QString> message;
    } cases[] = {
        {QString(), QStringLiteral("Bitte gib einen Namen ein.")},
        {QStringLiteral(" \n "), QStringLiteral("Bitte gib einen Namen ein.")},
        {QString(60, u'a'), std::nullopt},
        {QStringLiteral("  ") + QString(60, u'a') + QStringLiteral("  "), std::nullopt},
        {QString(61, u'a'), QStringLiteral("Bitte verwende höchstens 60 Zeichen.")},
        {emoji.repeated(60), std::nullopt},
        {emoji.repeated(61), QStringLiteral("Bitte verwende höchstens 60 Zeichen.")},
        {QStringLiteral("Berg\tsee"), QStringLiteral("Bitte verwende eine einzelne Zeile.")},
        {QStringLiteral("Berg\nsee"), QStringLiteral("Bitte verwende eine einzelne Zeile.")},
        // The length is told first.
        {QString(30, u'a') + u'\t' + QString(30, u'a'),
         QStringLiteral("Bitte verwende höchstens 60 Zeichen.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        field()->setText(c.typed);
        // The draft keeps the text as typed. Sixty letters with two blanks on either side stay 64
        // characters here, although the length check counts 60.
        EXPECT_EQ(s.renameDraft, c.typed);
        EXPECT_EQ(hint(),
                  c.message.value_or(QStringLiteral("Der Name ändert sich nur in Halvea.")));
        EXPECT_EQ(savable(), !c.message.has_value());
    }

    // Typing reaches the draft key by key.
    field()->clear();
    QTest::keyClicks(field(), QStringLiteral("Seeblick"));
    EXPECT_EQ(s.renameDraft, QStringLiteral("Seeblick"));
}

TEST_F(RenameTest, ReturnStoresOnlyAValidNameAndGoesBackWithoutANotice) {
    Studio& s = renaming();
    field()->setText(QStringLiteral("   "));
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(s.route().kind, Route::Case::rename);
    EXPECT_TRUE(s.problem.isEmpty());

    // The outer blanks are cut only when the name is stored, which the title below shows.
    field()->setText(QStringLiteral("  Bergsee am Morgen "));
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(s.route().kind, Route::Case::collections);
    EXPECT_EQ(s.state.picture(QStringLiteral("p1"))->title, QStringLiteral("Bergsee am Morgen"));
    EXPECT_EQ(s.state.picture(QStringLiteral("p1"))->renamed, true);
    EXPECT_TRUE(s.message.isEmpty());
}

TEST_F(RenameTest, SavingAndCancellingGoBackOnlySavingStores) {
    Studio& s = renaming();
    field()->setText(QStringLiteral("Seeblick"));
    click(button(QStringLiteral("rename.cancel")));
    EXPECT_EQ(s.route().kind, Route::Case::collections);
    EXPECT_EQ(s.state.picture(QStringLiteral("p1"))->title, QStringLiteral("p1"));

    s.beginRename(RenameItem::picture(QStringLiteral("p1")));
    field()->setText(QStringLiteral("Seeblick"));
    click(button(QStringLiteral("rename.save")));
    EXPECT_EQ(s.route().kind, Route::Case::collections);
    EXPECT_EQ(s.state.picture(QStringLiteral("p1"))->title, QStringLiteral("Seeblick"));
}

TEST_F(RenameTest, APictureThatWentAwayCannotBeSavedAndBusyHoldsTheSaving) {
    Studio& s = renaming();
    s.busy = QStringLiteral("Bild wird eingefügt …");
    Q_EMIT s.changed();
    EXPECT_FALSE(savable());
    // Return reaches the controller, which does nothing while busy.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(s.route().kind, Route::Case::rename);
    // No changed() follows here. The one after the removal covers both changes, so the save button
    // is then disabled by the missing picture alone.
    s.busy.clear();

    // library() puts "p1" first, so this takes away the picture being renamed.
    s.state.pictures.removeFirst();
    Q_EMIT s.changed();
    EXPECT_EQ(hint(), QStringLiteral("Dieses Bild ist nicht mehr vorhanden."));
    EXPECT_FALSE(savable());
}

TEST_F(RenameTest, ThePictureActionsAreDisabledWhileBusy) {
    Studio& s = open(library(2));
    const Picture shown = s.current();
    // The idle pass proves that the actions can be enabled at all; without it, actions that are
    // disabled for another reason would pass as well.
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        // Set before the actions are made and without a signal, so they have to read the busy
        // state when they are built.
        s.busy = busy ? QStringLiteral("Bild wird eingefügt …") : QString();
        QMenu menu;
        const CategoryActions category(s, shown, &menu);
        const QList<QAction*> actions = {
            new RenameAction(s, RenameItem::picture(shown.id), &menu),
            new VariationAction(s, shown, {}, &menu),
            category.group(),
            category.dislike(),
            (new KeepMenu(s, shown, &menu))->menuAction(),
        };
        for (const QAction* action : actions)
            EXPECT_EQ(action->isEnabled(), !busy) << action->text().toStdString();
    }
}

} // namespace
