/*
 * Runs three shared controls, a segmented choice, a switch and a popup row, through one table of
 * cases. Each case holds a maker and two probes that put a signal spy on the control and return a
 * number; the loop expects 0 after values set by code and 1 after real mouse clicks. Both probes
 * get the same widget, refresh first, so the click probe starts from the state the refresh left.
 */
#include "kit/menu_button.h"
#include "kit/popup_row.h"
#include "kit/segmented.h"
#include "kit/switch.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The shared controls tell the screen only what the user did: a refresh that sets the shown
// value must not come back as a write, or it would switch off a running change.
TEST(SharedControlsTest, OnlyTheUsersActionIsReported) {
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        std::function<int(QWidget*)> signalsAfterRefresh;
        // Returns 1 when the clicks gave exactly the expected signals with the expected values,
        // otherwise 0. It is not a raw count: the segmented case expects two signals.
        std::function<int(QWidget*)> signalsAfterClick;
    };
    const Case cases[] = {
        {"segmented",
         [] {
             return new Segmented({QStringLiteral("Hell"), QStringLiteral("Dunkel")});
         },
         [](QWidget* widget) {
             auto* control = static_cast<Segmented*>(widget);
             QSignalSpy chosen(control, &Segmented::chosen);
             control->setCurrent(1);
             control->setCurrent(0);
             // -1 means that no segment is chosen, and going there must be as silent as going from
             // one segment to another.
             control->setCurrent(-1);
             EXPECT_EQ(control->current(), -1);
             return int(chosen.size());
         },
         [](QWidget* widget) {
             auto* control = static_cast<Segmented*>(widget);
             // Set before the spy exists, so that the spy hears the clicks alone. The refresh left
             // -1, and the first click has to land on a segment that is already chosen.
             control->setCurrent(1);
             QSignalSpy chosen(control, &Segmented::chosen);
             // The chosen segment again counts too: the screen may act on it.
             QTest::mouseClick(control->segment(1), Qt::LeftButton);
             QTest::mouseClick(control->segment(0), Qt::LeftButton);
             EXPECT_EQ(control->current(), 0);
             EXPECT_EQ(chosen.size(), 2);
             return chosen.size() == 2 && chosen[0][0].toInt() == 1 && chosen[1][0].toInt() == 0
                        ? 1
                        : 0;
         }},
        {"switch", [] { return new Switch(QStringLiteral("Auf allen Bildschirmen")); },
         [](QWidget* widget) {
             auto* control = static_cast<Switch*>(widget);
             QSignalSpy clicked(control, &QAbstractButton::clicked);
             control->setChecked(true);
             control->setChecked(false);
             return int(clicked.size());
         },
         [](QWidget* widget) {
             auto* control = static_cast<Switch*>(widget);
             QSignalSpy clicked(control, &QAbstractButton::clicked);
             // The refresh ended unchecked, so one click must end checked and the signal must
             // carry true.
             QTest::mouseClick(control, Qt::LeftButton);
             EXPECT_TRUE(control->isChecked());
             return clicked.size() == 1 && clicked[0][0].toBool() ? 1 : 0;
         }},
        {"popup row",
         [] {
             return new PopupRow(
                 QStringLiteral("Monatslimit"),
                 {QStringLiteral("Ohne Limit"), QStringLiteral("CHF 1"), QStringLiteral("A & B")});
         },
         [](QWidget* widget) {
             auto* control = static_cast<PopupRow*>(widget);
             QSignalSpy chosen(control, &PopupRow::chosen);
             control->setCurrent(2);
             EXPECT_EQ(control->button()->text(), QStringLiteral("A & B"));
             // The row has the choices 0 to 2, so 7 is out of range and falls back to -1 instead
             // of keeping 2.
             control->setCurrent(7);
             EXPECT_EQ(control->current(), -1);
             return int(chosen.size());
         },
         [](QWidget* widget) {
             auto* control = static_cast<PopupRow*>(widget);
             control->setCurrent(0);
             QSignalSpy chosen(control, &PopupRow::chosen);
             QTest::mouseClick(control->button(), Qt::LeftButton);
             QMenu* menu = control->button()->menu();
             EXPECT_TRUE(menu->isVisible());
             // Qt reads a single ampersand in a menu as a mnemonic marker, so the entry doubles
             // it, while the button's own text stays "A & B".
             EXPECT_EQ(menu->actions().value(2)->text(), QStringLiteral("A && B"));
             menu->actions().value(1)->trigger();
             EXPECT_EQ(control->current(), 1);
             EXPECT_EQ(control->button()->text(), QStringLiteral("CHF 1"));
             menu->close();
             return chosen.size() == 1 && chosen[0][0].toInt() == 1 ? 1 : 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> control(c.make());
        // A click without a position goes to the middle of the widget, so the control needs a real
        // size before the probes run.
        control->resize(control->sizeHint().expandedTo(QSize(200, 22)));
        control->show();
        EXPECT_EQ(c.signalsAfterRefresh(control.get()), 0);
        EXPECT_EQ(c.signalsAfterClick(control.get()), 1);
    }
}

} // namespace
