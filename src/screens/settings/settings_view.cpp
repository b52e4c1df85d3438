/*
 * Assembles the settings screen and keeps it in step with the studio. A scrolling column holds the
 * sections, and a fixed area below it shows a plan hint, an approval box or the main button.
 * Studio::changed leads to refresh(), which sets what is visible and then lets the sections update
 * themselves in turn. Switching on the daily change starts in pressMain() and, for modes other
 * than originals, passes through the approval box to activate(). confirm_ holds whether that box
 * is open, and the provider section clears it too.
 */
#include "screens/settings/settings_view.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/plain_text.h"
#include "kit/symbols.h"
#include "model/daily_clock.h"
#include "platform/clock.h"
#include "screens/settings/settings_parts.h"
#include "services/pricing.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace SettingsParts;

SettingsView::SettingsView(Studio& studio, ShellActions actions, std::function<void()> quit,
                           QWidget* parent)
    : QWidget(parent), studio_(&studio), actions_(std::move(actions)), quit_(std::move(quit)) {
    setObjectName(QStringLiteral("settings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 0);
    outer->setSpacing(8);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so captions wrap there and nothing has to scroll
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    slimScrollBar(scroll);
    // A bar that came and went would change the column's width and with it the line breaks of the
    // captions.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    content->setFont(kitFont(textSize, QFont::Normal));
    auto* column = new QVBoxLayout(content);
    // Room on the trailing side for the scroll bar, which is always shown.
    column->setContentsMargins(0, 5, 4, 5);
    column->setSpacing(11);

    // The order of these calls is the order of the sections on screen.
    buildProfile(column);
    buildDaily(column);
    buildProvider(column);
    buildBudget(column);
    footer_ = buildFooter();
    column->addWidget(footer_);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Has to come before the loop below, which finds only captions already attached to this view.
    buildBottom(outer);

    // A wrapped caption's own size hint assumes a narrow line and so reserves several lines;
    // here its height follows from the column's width alone.
    for (Hint* hint : findChildren<Hint*>()) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        hint->setSizePolicy(policy);
    }

    // Connected and refreshed last, because refresh() touches widgets from all the build
    // functions.
    connect(&studio, &Studio::changed, this, &SettingsView::refresh);
    refresh();
}

// Reads the time through the studio without testing studio_, so callers have to do that first.
QDateTime SettingsView::now() const {
    return studio_->platform().clock->now();
}

void SettingsView::refresh() {
    // Setting values in the widgets may set off handlers that lead back here; refreshing_ ends
    // such a loop at its first step. The first test covers a studio that is already gone.
    if (!studio_ || refreshing_)
        return;
    refreshing_ = true;
    const Preferences& prefs = studio_->state.preferences;
    // A change of the source mode, from here or elsewhere, closes the approval box.
    if (shownMode_ && *shownMode_ != prefs.mode)
        confirm_ = false;
    // Kept for the comparison at the next refresh. It is empty at first, so the first mode seen
    // closes nothing.
    shownMode_ = prefs.mode;

    const bool planned = studio_->planned.has_value();
    // With a draft planned, the parts that do not bear on generating it are hidden, and the choice
    // of provider remains.
    profileSection_->setVisible(!planned);
    dailySection_->setVisible(!planned);
    footer_->setVisible(!planned);
    // An unset provider differs from local too, so the budget then shows. refreshBudget() reads
    // this visibility, so it has to be set before that call.
    budgetSection_->setVisible(prefs.selectedProvider != ImageProvider::local);
    refreshProfile();
    refreshDaily();
    refreshProvider();
    refreshBudget();
    refreshBottom();
    refreshing_ = false;
}

// A key that was typed but not stored does not stay in the field once the screen is hidden.
void SettingsView::hideEvent(QHideEvent* event) {
    forgetKey();
    QWidget::hideEvent(event);
}

void SettingsView::forgetKey() {
    if (key_)
        key_->clear();
}

// ---- bottom area ----------------------------------------------------------------------------

void SettingsView::buildBottom(QVBoxLayout* outer) {
    // The three parts built here bring their own bottom margins, since the outer layout has none.
    // A hidden part thus takes its gap away with it.
    planHint_ =
        new Hint(say(QStringLiteral(
                     "Dein Entwurf bleibt erhalten. Erst «Erstellen» sendet den Bildauftrag.")),
                 this);
    planHint_->setObjectName(QStringLiteral("settings.planHint"));
    planHint_->setContentsMargins(0, 0, 0, 14);
    outer->addWidget(planHint_);

    approvalBox_ = new QWidget(this);
    auto* boxColumn = new QVBoxLayout(approvalBox_);
    boxColumn->setContentsMargins(0, 0, 0, 12);
    boxColumn->setSpacing(0);
    QWidget* box = tintedBox(11, approvalBox_);
    box->setObjectName(QStringLiteral("settings.approval"));
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(10, 10, 10, 10);
    inside->setSpacing(8);
    approvalText_ = new Hint(QString(), box);
    approvalText_->setObjectName(QStringLiteral("settings.approvalText"));
    inside->addWidget(approvalText_);
    auto* buttons = new QWidget(box);
    QHBoxLayout* buttonRow = row(buttons);
    Press* cancel = pushButton(say(QStringLiteral("Abbrechen")), buttons);
    cancel->setObjectName(QStringLiteral("settings.cancelApproval"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { setConfirm(false); });
    buttonRow->addWidget(cancel);
    buttonRow->addStretch(1);
    // The bordered prominent button: bright, so that the costly step stands out.
    activateText_ = new QLabel;
    activateText_->setTextFormat(Qt::PlainText);
    activateText_->setFont(kitFont(textSize, QFont::DemiBold));
    activateText_->setAlignment(Qt::AlignCenter);
    activateText_->setContentsMargins(12, 0, 12, 0);
    activateText_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    activate_ = new Press(activateText_, true, false, 6, buttons);
    activate_->setObjectName(QStringLiteral("settings.activate"));
    activate_->setFixedHeight(24);
    activate_->setFocusPolicy(Qt::TabFocus);
    connect(activate_, &QAbstractButton::clicked, this, &SettingsView::activate);
    buttonRow->addWidget(activate_);
    inside->addWidget(buttons);
    boxColumn->addWidget(box);
    outer->addWidget(approvalBox_);

    auto* mainHolder = new QWidget(this);
    auto* mainColumn = new QVBoxLayout(mainHolder);
    mainColumn->setContentsMargins(0, 0, 0, 14);
    mainLabel_ = new ActionLabel(QString(), QStringLiteral("clock"));
    main_ = new Press(mainLabel_, true, false, 10, mainHolder);
    main_->setObjectName(QStringLiteral("settings.main"));
    main_->setFocusPolicy(Qt::TabFocus);
    connect(main_, &QAbstractButton::clicked, this, &SettingsView::pressMain);
    mainColumn->addWidget(main_);
    outer->addWidget(mainHolder);
}

QWidget* SettingsView::buildFooter() {
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);
    column->addWidget(divider(footer));
    auto* line = new QWidget(footer);
    QHBoxLayout* parts = row(line);
    // The application's own version comes first; the fixed text is used only when none has been
    // set.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("2.5");
    QLabel* name = text(QStringLiteral("Halvea ") + version, line);
    name->setObjectName(QStringLiteral("settings.version"));
    secondaryStyle(name);
    parts->addWidget(name);
    parts->addStretch(1);
    Press* quit = pushButton(say(QStringLiteral("Beenden")), line);
    quit->setObjectName(QStringLiteral("settings.quit"));
    // Only shows the shortcut as a hint; the key itself is not bound here.
    quit->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (quit_)
            quit_();
    });
    parts->addWidget(quit);
    column->addWidget(line);
    return footer;
}

void SettingsView::refreshBottom() {
    const Studio& s = *studio_;
    const bool planned = s.planned.has_value();
    // Exactly one of the three parts shows: the hint when a draft is planned, otherwise the
    // approval box if confirm_ is set, otherwise the main button.
    planHint_->setVisible(planned);
    approvalBox_->setVisible(!planned && confirm_);
    // The holder is hidden, not just the button, so that its 14-pixel margin goes too.
    main_->parentWidget()->setVisible(!planned && !confirm_);
    // Rebuilt at each refresh while the box is open, so a changed price or display choice appears
    // before the user agrees.
    if (confirm_) {
        approvalText_->setHint(approval(s));
        activateText_->setText(s.state.preferences.selectedProvider == ImageProvider::local
                                   ? say(QStringLiteral("Lokal aktivieren"))
                                   : say(QStringLiteral("Kostenpflichtig aktivieren")));
        activate_->setAccessibleName(activateText_->text());
    }
    const bool on = s.state.preferences.daily;
    mainLabel_->setText(mainTitle(s, now()));
    mainLabel_->symbol()->setName(on ? QStringLiteral("pause") : QStringLiteral("clock"));
    main_->setAccessibleName(mainLabel_->text());
    main_->setEnabled(s.busy.isEmpty());
}

QString SettingsView::mainTitle(const Studio& studio, const QDateTime& now) {
    const Preferences& prefs = studio.state.preferences;
    // Asked first: with daily on as well, the next test would answer "Wechsel pausieren" and this
    // title would not be reached.
    if (DailyClock::resumeLabel(prefs, now, studio.platform().clock->timeZone()))
        return say(QStringLiteral("Täglichen Wechsel ausschalten"));
    if (prefs.daily)
        return say(QStringLiteral("Wechsel pausieren"));
    return say(QStringLiteral("Täglichen Wechsel aktivieren"));
}

// Turning the daily change off takes effect at once. Turning it on does so only in originals mode;
// in the other modes the approval box opens and enable() waits for activate().
void SettingsView::pressMain() {
    if (!studio_)
        return;
    Studio& s = *studio_;
    const Preferences& prefs = s.state.preferences;
    if (prefs.daily) {
        s.enable(false, now());
        return;
    }
    if (prefs.mode != Rotation::originals) {
        // validate() signals a problem by throwing. The exception goes to report() and the box
        // stays closed, so the user is not asked to approve settings that were just refused.
        try {
            s.validate();
        } catch (...) {
            s.report(std::current_exception());
            return;
        }
        setConfirm(true);
        return;
    }
    s.enable(true, now());
}

void SettingsView::activate() {
    // Closed first, so that a refresh set off by enable() already shows the main button again.
    setConfirm(false);
    if (studio_)
        studio_->enable(true, now());
}

// Updates the bottom area alone, which is enough to swap the box and the main button. refresh()
// clears the flag directly instead, since it reaches refreshBottom() anyway.
void SettingsView::setConfirm(bool on) {
    if (confirm_ == on)
        return;
    confirm_ = on;
    if (studio_)
        refreshBottom();
}

QString SettingsView::approval(const Studio& studio) {
    const Preferences& prefs = studio.state.preferences;
    if (prefs.selectedProvider == ImageProvider::local)
        return say(QStringLiteral("Draw Things muss lokal laufen. Keine API-Gebühren. Der Auftrag "
                                  "bleibt auf dem Mac, sofern in Draw Things lokales Rechnen "
                                  "eingestellt ist."));
    // The same call as in estimate(), so the box and the budget section name the same price. The
    // local generator has returned above, without a price.
    const qint64 price = Pricing::cost(prefs, studio.aspect(), prefs.batch(), 0);
    QString made = prefs.selectedProvider == ImageProvider::google ? QStringLiteral("Google")
                                                                   : QStringLiteral("OpenAI");
    made += QStringLiteral(" erhält pro KI-Tag eine freigegebene Bildkopie und den Text. ");
    made += Pricing::label(price) + QStringLiteral(" pro Bild. ");
    if (prefs.batch())
        made += QStringLiteral("Vorbestellung kann sofort starten. ");
    made += prefs.instant ? QStringLiteral("Direkt als Hintergrund setzen.")
                          : QStringLiteral("Zuerst als Vorschau zeigen.");
    return say(made);
}
