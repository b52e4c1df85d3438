/*
 * Checks that Qt's own texts, such as key names in labels and tooltips and the edit menu of a text
 * field, come out in German once the translation is installed and stay English without it. The
 * fixture installs the translation before each test and takes it out afterwards, because it
 * belongs to the one application object that the tests of a process share. The last test runs
 * without the fixture and counts on that removal.
 */
#include "platform/qt_start.h"
#include "screen_fixture.h"

#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

QString nativeText(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

// The screens with Qt's German translation loaded as the application loads it at start.
class GermanTextsTest : public ScreenTest {
protected:
    QTranslator* translator = nullptr;

    void SetUp() override {
        ScreenTest::SetUp();
        translator =
            QtStart::germanTexts(*QCoreApplication::instance(), QtStart::translationsFolder());
        ASSERT_TRUE(translator) << "Qt's German translation (qt6-translations-l10n) is missing in "
                                << QtStart::translationsFolder().toStdString();
    }
    void TearDown() override {
        // Also runs when the ASSERT in SetUp failed; translator is then null and the delete does
        // nothing.
        QCoreApplication::removeTranslator(translator);
        delete translator;
        ScreenTest::TearDown();
    }
};

TEST_F(GermanTextsTest, ShortcutNamesAndTheFieldsMenuAreGerman) {
    EXPECT_EQ(nativeText(QKeySequence(QKeySequence::Paste)), QStringLiteral("Strg+V"));

    Studio& s = open(library(2));
    s.show(Route::Case::add);
    QStringList shortcuts;
    for (const QLabel* label : button(QStringLiteral("add.paste"))->findChildren<QLabel*>())
        shortcuts << label->text();
    EXPECT_TRUE(shortcuts.contains(QStringLiteral("Strg+V"))) << shortcuts.join(u'|').toStdString();

    s.show(Route::Case::settings);
    ASSERT_TRUE(button(QStringLiteral("settings.quit")));
    EXPECT_EQ(button(QStringLiteral("settings.quit"))->toolTip(), QStringLiteral("Strg+Q"));

    s.show(Route::Case::collections);
    s.beginRename(RenameItem::picture(QStringLiteral("p1")));
    auto* field = find<QLineEdit>(QStringLiteral("rename.name"));
    ASSERT_TRUE(field);
    // Qt hands this menu over to the caller, so the unique_ptr has to delete it.
    const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        // Separators carry no text and would put empty strings into the list.
        if (!action->isSeparator())
            entries << action->text();
    }
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("&Rückgängig\tStrg+Z"),
                           QStringLiteral("Wieder&herstellen\tStrg+Y"),
                           QStringLiteral("&Ausschneiden\tStrg+X"),
                           QStringLiteral("&Kopieren\tStrg+C"), QStringLiteral("Einf&ügen\tStrg+V"),
                           QStringLiteral("Löschen"), QStringLiteral("Alles auswählen\tStrg+A")}));
}

TEST(GermanTextsMissingTest, WithoutTheTranslationQtStaysAsItWas) {
    // An empty folder holds no translation file, so nothing is installed and null comes back.
    const QTemporaryDir empty;
    EXPECT_EQ(QtStart::germanTexts(*QCoreApplication::instance(), empty.path()), nullptr);
    EXPECT_EQ(nativeText(QKeySequence(QKeySequence::Paste)), QStringLiteral("Ctrl+V"));
}

} // namespace
