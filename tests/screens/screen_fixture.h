#pragma once

#include "controller/studio_fixture.h"
#include "screens/panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <functional>
#include <vector>

// A profile over a stored collection whose picture files exist, and the popover's panel over
// its controller, shown offscreen. What the screens start outside the controller is recorded.
class ScreenTest : public StudioTest {
protected:
    struct Recorded {
        std::vector<QString> variations;                            // picture ids
        std::vector<std::pair<std::optional<QString>, bool>> mixes; // group, all
        std::vector<QString> revealed;
        std::vector<QUrl> links;
        int quits = 0;
    };
    Recorded recorded;
    std::unique_ptr<Studio> studio;
    std::unique_ptr<Panel> panel;

    // Far beyond what an operation that reads a picture needs on a loaded machine.
    static constexpr int patience = 30000;

    void TearDown() override {
        panel.reset();
        studio.reset();
        flush();
    }

    ShellActions actions() {
        ShellActions made;
        made.prepareVariation = [this](Studio&, const Picture& picture) {
            recorded.variations.push_back(picture.id);
        };
        made.prepareMix = [this](Studio&, const std::optional<QString>& group, bool all) {
            recorded.mixes.emplace_back(group, all);
        };
        made.reveal = [this](const QString& file) { recorded.revealed.push_back(file); };
        made.openLink = [this](const QUrl& page) { recorded.links.push_back(page); };
        return made;
    }

    // Opens the profile over `stored` and shows its panel; `trial` opens it as the test profile.
    Studio& open(const CollectionState& stored, bool trial = false) {
        writeStore(stored);
        writePictureFiles(stored);
        studio =
            trial ? std::make_unique<Studio>(
                        Files(root(), root() + QStringLiteral("-assets"), true, true), platform())
                  : StudioTest::open();
        panel = std::make_unique<Panel>(*studio, actions(), [this] { ++recorded.quits; });
        panel->show();
        return *studio;
    }

    // A library of `count` pictures "p1", "p2", ... in the collection "Berge", the first shown.
    static CollectionState library(int count, const QString& group = QStringLiteral("Berge")) {
        CollectionState stored = CollectionState::empty();
        for (int i = 1; i <= count; ++i)
            stored.pictures << picture(QStringLiteral("p%1").arg(i), group);
        if (count > 0)
            stored.current = QStringLiteral("p1");
        return stored;
    }

    // Parts left behind by a change of route go now, so that only the shown ones are found.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    template <typename W = QWidget> W* find(const QString& name) const {
        flush();
        return panel->findChild<W*>(name);
    }
    QAbstractButton* button(const QString& name) const { return find<QAbstractButton>(name); }

    static void click(QWidget* widget) {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // Presses Tab in the active popover, as a person would, until a widget that `reached` accepts
    // has the keyboard; that widget, or none once the whole chain was passed.
    QWidget* tabTo(const std::function<bool(QWidget*)>& reached) const {
        panel->activateWindow();
        if (!QTest::qWaitForWindowActive(panel.get()))
            return nullptr;
        for (int step = 0; step < 60; ++step) {
            QWidget* focused = QApplication::focusWidget();
            if (focused && reached(focused))
                return focused;
            QTest::keyClick(focused ? focused : panel.get(), Qt::Key_Tab);
        }
        return nullptr;
    }
    QWidget* tabTo(const QString& name) const {
        return tabTo([&](QWidget* at) { return at->objectName() == name; });
    }

    // The texts of a menu's items in order; "—" for a divider, "▸ " before a submenu's title.
    static QStringList texts(const QMenu& menu) {
        QStringList made;
        for (const QAction* action : menu.actions()) {
            if (action->isSeparator())
                made << QStringLiteral("—");
            else if (action->menu())
                made << QStringLiteral("▸ ") + action->text();
            else
                made << action->text();
        }
        return made;
    }
    // The colour that most of a menu is drawn in, as it shows on screen.
    static QColor ground(QMenu& menu) {
        menu.ensurePolished();
        menu.resize(menu.sizeHint());
        const QImage drawn = menu.grab().toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                ++counts[drawn.pixel(x, y)];
        QRgb most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(most))
                most = it.key();
        return QColor::fromRgba(most);
    }
    static QAction* item(const QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
};
