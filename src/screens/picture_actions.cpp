/*
 * Builds the menu entries that act on one picture: a variation draft, the collection and dislike
 * items, and a submenu that holds the wallpaper for some days. The constructors read the studio
 * once, so titles and enabled states show the moment of building and don't follow later changes. A
 * click carries its own copy of the picture and a guarded pointer to the studio, so an entry that
 * outlives the studio does nothing. The work itself is left to the studio or to the function
 * handed in.
 */
#include "screens/picture_actions.h"

#include "controller/studio.h"
#include "kit/plain_text.h"
#include "kit/symbols.h"
#include "model/daily_clock.h"
#include "platform/clock.h"

namespace {

// Without a widget there is no palette to ask, so the icon falls back to black.
QColor menuText(const QWidget* menu) {
    return menu ? menu->palette().color(QPalette::WindowText) : QColor(Qt::black);
}

// Gives null for a null parent and for one that is not a widget; menuText then takes black.
QWidget* ownerWidget(QObject* parent) {
    return qobject_cast<QWidget*>(parent);
}

} // namespace

VariationAction::VariationAction(Studio& studio, Picture picture,
                                 std::function<void(Studio&, const Picture&)> prepareVariation,
                                 QObject* parent)
    : QAction(QStringLiteral("Mehr wie dieses …"), parent) {
    setObjectName(QStringLiteral("picture.variation"));
    setIcon(Symbols::icon(QStringLiteral("sparkles"), menuText(ownerWidget(parent))));
    setEnabled(studio.busy.isEmpty());
    QPointer<Studio> held(&studio);
    connect(this, &QAction::triggered, this,
            [held, picture = std::move(picture), prepare = std::move(prepareVariation)] {
                if (held && prepare)
                    prepare(*held, picture);
            });
}

CategoryActions::CategoryActions(Studio& studio, Picture picture, QMenu* menu) : QObject(menu) {
    const QColor text = menuText(menu);
    const bool idle = studio.busy.isEmpty();
    QPointer<Studio> held(&studio);

    group_ = menu->addAction(Symbols::icon(QStringLiteral("tag"), text),
                             QStringLiteral("Sammlung · ") + menuEntry(picture.group));
    group_->setEnabled(idle);
    connect(group_, &QAction::triggered, this, [held, picture] {
        if (held)
            held->chooseCategories(picture);
    });

    // An unset dislike counts as not disliked. Only the wording depends on it: the click makes the
    // same call in both cases.
    dislike_ =
        menu->addAction(Symbols::icon(QStringLiteral("hand.thumbsdown"), text),
                        picture.disliked.value_or(false) ? QStringLiteral("Ablehnung aufheben")
                                                         : QStringLiteral("Gefällt mir nicht"));
    dislike_->setEnabled(idle);
    connect(dislike_, &QAction::triggered, this, [held, picture] {
        if (held)
            held->dislike(picture);
    });
}

KeepMenu::KeepMenu(Studio& studio, Picture picture, QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("picture.keep"));
    const Preferences& prefs = studio.state.preferences;
    const bool daily = prefs.daily;
    // The picture already on the desktop is tested first: its title speaks only of keeping,
    // whether the daily change is on or off.
    setTitle(studio.desktopID == picture.id ? QStringLiteral("Hintergrund behalten")
             : daily                        ? QStringLiteral("Als Hintergrund setzen und behalten")
                                            : QStringLiteral("Hintergrund behalten"));
    setIcon(Symbols::icon(QStringLiteral("calendar.badge.clock"), menuText(parent)));
    // A submenu is opened through its menuAction, so disabling that one entry blocks the whole
    // submenu while the studio is busy.
    menuAction()->setEnabled(studio.busy.isEmpty());
    QPointer<Studio> held(&studio);

    if (!daily) {
        addAction(QStringLiteral("Der tägliche Wechsel ist aus."))->setEnabled(false);
        connect(addAction(QStringLiteral("Wechsel einrichten …")), &QAction::triggered, this,
                [held] {
                    if (held)
                        held->show(Route::Case::settings);
                });
        return;
    }

    const Clock& clock = *studio.platform().clock;
    if (const auto label = DailyClock::resumeLabel(prefs, clock.now(), clock.timeZone())) {
        addAction(QStringLiteral("Nächster Wechsel am ") + *label)->setEnabled(false);
        connect(addAction(QStringLiteral("Pause beenden")), &QAction::triggered, this, [held] {
            // The time is read again at the click, because the menu may have stood open since it
            // was built.
            if (held)
                held->resume(held->platform().clock->now());
        });
        addSeparator();
    }
    const std::pair<const char*, int> periods[] = {
        {"1 Tag länger", 1}, {"3 Tage", 3}, {"1 Woche", 7}};
    for (const auto& [text, days] : periods) {
        // The init capture copies the number, so the handler doesn't depend on the loop's array,
        // which is gone once the constructor returns.
        connect(addAction(QString::fromUtf8(text)), &QAction::triggered, this,
                [held, picture, days = days] {
                    if (held)
                        held->keep(picture, days, held->platform().clock->now());
                });
    }
}
