/*
 * Builds and fills two parts of the settings column, the profile with its light or dark choice and
 * the month's budget, and hands the user's choices back to the studio. The build functions create
 * the widgets once, with empty texts where the content depends on state; the refresh functions
 * later copy the studio's state into them. Clicks go the other way: a handler tests its input,
 * changes the preferences or asks the studio to, and a refresh shows the result. The refresh
 * functions use studio_ without a test and rely on refresh() having made it.
 */
#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/link_button.h"
#include "kit/popup_row.h"
#include "kit/segmented.h"
#include "kit/symbols.h"
#include "platform/clock.h"
#include "screens/settings/settings_parts.h"
#include "screens/settings/settings_view.h"
#include "services/pricing.h"

#include <QVBoxLayout>

#include <array>

using namespace SettingsParts;

namespace {

// The monthly limits in whole francs; 0 is none.
constexpr std::array<qint64, 11> limits = {0, 1, 2, 3, 5, 10, 15, 20, 30, 50, 100};

} // namespace

// ---- profile ------------------------------------------------------------------------------

void SettingsView::buildProfile(QVBoxLayout* column) {
    // Made without a parent; adding it to the column at the end gives it to the column's widget,
    // which then owns it. One container for the whole section lets refresh() hide it with a single
    // call.
    profileSection_ = new QWidget;
    auto* section = new QVBoxLayout(profileSection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(11);

    auto* profile = new QWidget(profileSection_);
    profile->setToolTip(say(QStringLiteral(
        "Das Testprofil hat eigene Bilder, Einstellungen und Schlüssel. Nur das geöffnete Profil "
        "wechselt den Hintergrund.")));
    QHBoxLayout* profileRow = row(profile);
    auto* person = new SymbolView(QStringLiteral("person.crop.circle"), 13, profile);
    profileRow->addWidget(person);
    profileName_ = text(QString(), profile);
    profileName_->setObjectName(QStringLiteral("settings.profileName"));
    profileRow->addWidget(profileName_);
    profileRow->addStretch(1);
    profileButton_ = new LinkButton(QString(), textSize, profile);
    profileButton_->setObjectName(QStringLiteral("settings.profile"));
    connect(profileButton_, &QAbstractButton::clicked, this, [this] {
        // The shell replaces the controller and this screen with it.
        if (studio_ && studio_->switchProfile)
            studio_->switchProfile();
    });
    profileRow->addWidget(profileButton_);
    section->addWidget(profile);

    auto* look = new QWidget(profileSection_);
    QHBoxLayout* lookRow = row(look);
    lookRow->addWidget(text(say(QStringLiteral("Erscheinungsbild")), look));
    lookRow->addStretch(1);
    appearance_ = new Segmented({say(QStringLiteral("Hell")), say(QStringLiteral("Dunkel"))}, look);
    appearance_->setObjectName(QStringLiteral("settings.appearance"));
    appearance_->setAccessibleName(say(QStringLiteral("Erscheinungsbild")));
    appearance_->setFixedWidth(140);
    // Index 1 is "Dunkel", the second label above, so the order of the labels decides which value
    // is stored.
    connect(appearance_, &Segmented::chosen, this,
            [this](int index) { chooseAppearance(index == 1); });
    lookRow->addWidget(appearance_);
    section->addWidget(look);
    section->addWidget(divider(profileSection_));
    column->addWidget(profileSection_);
}

void SettingsView::refreshProfile() {
    const Studio& s = *studio_;
    const bool trial = s.files.isTrial();
    profileName_->setText(trial ? say(QStringLiteral("Testprofil"))
                                : say(QStringLiteral("Meine Bilder")));
    profileButton_->setText(trial ? say(QStringLiteral("Zurück zu meinen Bildern"))
                                  : say(QStringLiteral("Testprofil öffnen")));
    // The two captions differ in length, so the layout has to ask for the button's size again.
    profileButton_->updateGeometry();
    profileButton_->setEnabled(s.busy.isEmpty());
    // An unset preference shows as light, which matches how chooseAppearance() compares it.
    appearance_->setCurrent(s.state.preferences.darkAppearance.value_or(false) ? 1 : 0);
    appearance_->setEnabled(!s.readOnly());
}

void SettingsView::chooseAppearance(bool dark) {
    if (!studio_ || studio_->readOnly())
        return;
    Studio& s = *studio_;
    std::optional<bool>& stored = s.state.preferences.darkAppearance;
    // Unset counts as light: choosing "Hell" with nothing stored ends here and leaves the
    // preference unset, while "Dunkel" compares false with true and goes on.
    if (stored.value_or(false) == dark)
        return;
    // Kept as an optional, not a bool, so that undoing can return to unset and not only to light
    // or dark.
    const std::optional<bool> before = stored;
    stored = dark;
    // Put back before the failure is reported: the report's refresh must already find the old
    // value, or the panel would stay in the colours that were never stored.
    const QPointer<Studio> held(&s);
    // The callback may run after this function has returned, so it holds its own copy of the old
    // value, and held turns null if the studio is destroyed first.
    s.save([held, before] {
        if (held)
            held->state.preferences.darkAppearance = before;
    });
}

// ---- budget -------------------------------------------------------------------------------

void SettingsView::buildBudget(QVBoxLayout* column) {
    budgetSection_ = new QWidget;
    budgetSection_->setObjectName(QStringLiteral("settings.budget"));
    auto* section = new QVBoxLayout(budgetSection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(9);
    section->addWidget(divider(budgetSection_));

    auto* month = new QWidget(budgetSection_);
    QHBoxLayout* monthRow = row(month);
    monthRow->addWidget(new TitleLine(say(QStringLiteral("Diesen Monat")), month));
    monthRow->addStretch(1);
    spent_ = text(QString(), month);
    spent_->setObjectName(QStringLiteral("settings.spent"));
    monthRow->addWidget(spent_);
    section->addWidget(month);

    estimate_ = new Hint(QString(), budgetSection_);
    estimate_->setObjectName(QStringLiteral("settings.estimate"));
    section->addWidget(estimate_);

    // The labels follow limits one for one, so a row's index is also the index into limits. 0
    // gives "Ohne Limit" and 20 gives "CHF 20"; a new amount in limits needs no change here.
    QStringList choices;
    for (const qint64 limit : limits)
        choices << (limit == 0 ? say(QStringLiteral("Ohne Limit"))
                               : QStringLiteral("CHF ") + QString::number(limit));
    monthlyCap_ = new PopupRow(say(QStringLiteral("Monatslimit")), choices, budgetSection_);
    monthlyCap_->setObjectName(QStringLiteral("settings.monthlyCap"));
    connect(monthlyCap_, &PopupRow::chosen, this, [this](int index) {
        // An index outside the list must not reach limits, because operator[] does not check it.
        if (!studio_ || index < 0 || index >= int(limits.size()))
            return;
        const qint64 limit = limits[size_t(index)];
        // "Ohne Limit" over an unset limit is still stored, as 0: it is the user's choice.
        if (studio_->state.preferences.monthlyCap != limit)
            studio_->configure(&Preferences::monthlyCap, limit, false);
    });
    section->addWidget(monthlyCap_);

    section->addWidget(new Hint(
        say(QStringLiteral("Halvea stoppt vor dem nächsten geschätzten Überschreiten. Eigene "
                           "Aufträge ab 1.9, inkl. offener Anfragen. Anbieterrechnung und Steuern "
                           "können abweichen. USD/CHF 0.8565 vom 11.12.2026.")),
        budgetSection_));
    column->addWidget(budgetSection_);
}

// Multiplies the price of one image by 15 in mix mode and by 30 in the other modes. A price of 400
// units gives CHF 0.60 for 15 images and CHF 1.20 for 30. The product is formed in whole units, so
// rounding to two decimals comes last.
QString SettingsView::estimate(const Studio& studio) {
    const Preferences& prefs = studio.state.preferences;
    const qint64 price = Pricing::cost(prefs, studio.aspect(), prefs.batch(), 0);
    const int count = prefs.mode == Rotation::mix ? 15 : 30;
    return say(Pricing::label(price) + QStringLiteral(" pro ") +
               (prefs.batch() ? QStringLiteral("Vorbestellung") : QStringLiteral("Bild")) +
               QStringLiteral(" · ") + francs(price * count) + QStringLiteral(" für ") +
               QString::number(count) + QStringLiteral(" Bilder"));
}

void SettingsView::refreshBudget() {
    const Studio& s = *studio_;
    // isVisibleTo(this) asks only about the section within this view, so a view that is not yet on
    // screen does not count as hidden. refresh() sets that visibility before it calls this
    // function.
    if (!budgetSection_->isVisibleTo(this) &&
        s.state.preferences.selectedProvider == ImageProvider::local)
        return;
    budgetSection_->setEnabled(s.busy.isEmpty());
    spent_->setText(QStringLiteral("ca. ") + francs(s.spent(now())));
    estimate_->setHint(estimate(s));
    const qint64 cap = s.state.preferences.monthlyCap.value_or(0);
    // An unset cap reads as 0 and finds "Ohne Limit" at index 0; a cap of 10 finds index 5. A
    // stored cap that is not in limits, say 7, gives -1, so that no listed amount is passed off as
    // the user's choice.
    const auto* found = std::find(limits.begin(), limits.end(), cap);
    monthlyCap_->setCurrent(found == limits.end() ? -1 : int(found - limits.begin()));
}
