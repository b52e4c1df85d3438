/*
 * Builds and updates the part of the settings that steers the daily change: time, pause, source of
 * the pictures, collections, batch order and the switches for wallpaper and login. buildDaily
 * creates the widgets once and leaves texts that depend on state empty; refreshDaily fills them
 * and decides what is visible and enabled, so it has to run after buildDaily. User input goes to
 * the studio, mostly after a comparison with its present state, and comes back to the widgets
 * through the next refresh.
 */
#include "controller/studio.h"
#include "kit/elided_label.h"
#include "kit/kit.h"
#include "kit/link_button.h"
#include "kit/segmented.h"
#include "kit/switch.h"
#include "kit/symbols.h"
#include "model/daily_clock.h"
#include "platform/clock.h"
#include "platform/login_item.h"
#include "screens/settings/settings_parts.h"
#include "screens/settings/settings_view.h"

#include <QLocale>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace SettingsParts;

namespace {

// The order is that of the segments in buildDaily: a chosen index is looked up here and modeIndex
// goes the other way. Both have to be changed together.
constexpr Rotation modes[] = {Rotation::originals, Rotation::generated, Rotation::mix};

// Gives -1 for a mode without a segment. The loop's bound of 3 must match the length of modes.
int modeIndex(Rotation mode) {
    for (int index = 0; index < 3; ++index)
        if (modes[index] == mode)
            return index;
    return -1;
}

// "1536x1024" as "1536 × 1024".
QString spacedSize(QString size) {
    // The size was passed by value, so replacing in place leaves the caller's string alone.
    return size.replace(u'x', QStringLiteral(" × "));
}

} // namespace

// No picture turns the label into a request to choose some, and one has its own singular; 4 gives
// "4 Bilder ausgewählt".
QString SettingsView::sourceCount(qsizetype count) {
    if (count == 0)
        return say(QStringLiteral("Bilder auswählen"));
    if (count == 1)
        return say(QStringLiteral("1 Bild ausgewählt"));
    return QString::number(count) + say(QStringLiteral(" Bilder ausgewählt"));
}

// The section is made without a parent; adding it to the column at the end hands it to the widget
// that owns that layout.
void SettingsView::buildDaily(QVBoxLayout* column) {
    dailySection_ = new QWidget;
    auto* section = new QVBoxLayout(dailySection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(11);

    auto* title = new QWidget(dailySection_);
    QHBoxLayout* titleRow = row(title);
    titleRow->addWidget(new TitleLine(say(QStringLiteral("Täglicher Wechsel")), title));
    titleRow->addStretch(1);
    time_ = new QTimeEdit(title);
    time_->setObjectName(QStringLiteral("settings.time"));
    time_->setAccessibleName(say(QStringLiteral("Uhrzeit")));
    // Locale and format are fixed, so the time reads 07:30 even where the system prefers a
    // twelve-hour clock.
    time_->setLocale(QLocale(QStringLiteral("de_CH")));
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    // Typing and the wheel pass times on the way (10:00 on the way to 10:30); only the one
    // the edit finishes with, by Return or by leaving the field, counts.
    time_->setKeyboardTracking(false);
    time_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    time_->setAlignment(Qt::AlignCenter);
    fieldBox(time_);
    time_->setFont(kitFont(textSize, QFont::Normal));
    time_->setFixedWidth(58);
    // editingFinished also comes when the field is left without a change; timeEdited sorts that
    // out.
    connect(time_, &QAbstractSpinBox::editingFinished, this, &SettingsView::timeEdited);
    titleRow->addWidget(time_);
    section->addWidget(title);

    // The box stands here permanently and is shown by refreshDaily only while a pause has a label
    // to show.
    pauseBox_ = tintedBox(10, dailySection_);
    pauseBox_->setObjectName(QStringLiteral("settings.pause"));
    auto* pause = new QVBoxLayout(pauseBox_);
    pause->setContentsMargins(10, 10, 10, 10);
    pause->setSpacing(6);
    auto* pauseLine = new QWidget(pauseBox_);
    QHBoxLayout* pauseRow = row(pauseLine, 5);
    auto* pauseSymbol = new SymbolView(QStringLiteral("pause.circle.fill"), 13, pauseLine);
    pauseRow->addWidget(pauseSymbol);
    pauseText_ = text(QString(), pauseLine);
    pauseText_->setObjectName(QStringLiteral("settings.pauseText"));
    pauseText_->setFont(kitFont(textSize, QFont::Medium));
    pauseRow->addWidget(pauseText_, 1);
    pause->addWidget(pauseLine);
    pause->addWidget(new Hint(
        say(QStringLiteral("Bis dahin wird kein automatisches KI-Bild erstellt.")), pauseBox_));
    resume_ = new LinkButton(say(QStringLiteral("Pause beenden")), textSize, pauseBox_);
    resume_->setObjectName(QStringLiteral("settings.resume"));
    connect(resume_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->resume(now());
    });
    pause->addWidget(resume_);
    section->addWidget(pauseBox_);

    // These three names must stay in the order of modes, because only the index is reported.
    mode_ = new Segmented({say(QStringLiteral("Bilder")), say(QStringLiteral("Neue KI-Bilder")),
                           say(QStringLiteral("Abwechselnd"))},
                          dailySection_);
    mode_->setObjectName(QStringLiteral("settings.mode"));
    mode_->setAccessibleName(say(QStringLiteral("Quelle")));
    connect(mode_, &Segmented::chosen, this, [this](int index) {
        // The range is checked before modes is read, so an index of -1 for no segment can't reach
        // outside the array.
        if (!studio_ || index < 0 || index > 2)
            return;
        // Choosing the segment that is already set must not configure the mode anew.
        if (studio_->state.preferences.mode != modes[index])
            studio_->configure(&Preferences::mode, modes[index], true);
    });
    section->addWidget(mode_);

    sourceRow_ = new QWidget(dailySection_);
    QHBoxLayout* sourceLine = row(sourceRow_);
    sources_ = new LinkButton(QString(), textSize, sourceRow_);
    sources_->setObjectName(QStringLiteral("settings.sources"));
    sources_->setSymbol(QStringLiteral("chevron.right"), false);
    connect(sources_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->chooseSources();
    });
    sourceLine->addWidget(sources_);
    sourceLine->addStretch(1);
    sourceSize_ = text(QString(), sourceRow_);
    sourceSize_->setObjectName(QStringLiteral("settings.sourceSize"));
    secondaryStyle(sourceSize_);
    sourceLine->addWidget(sourceSize_);
    section->addWidget(sourceRow_);
    modeHint_ = new Hint(QString(), dailySection_);
    modeHint_->setObjectName(QStringLiteral("settings.modeHint"));
    section->addWidget(modeHint_);

    collectionRow_ = new QWidget(dailySection_);
    collectionRow_->setObjectName(QStringLiteral("settings.collectionRow"));
    QHBoxLayout* collectionLine = row(collectionRow_);
    auto* filterLabel = new QWidget;
    QHBoxLayout* filterParts = row(filterLabel, 5);
    filterParts->setContentsMargins(4, 0, 6, 0);
    filterParts->addWidget(new SymbolView(QStringLiteral("square.grid.2x2"), 12, filterLabel));
    // A collection's name may take 40 characters: it gives way before the row leaves the
    // popover.
    filterTitle_ = new ElidedLabel(filterLabel);
    filterTitle_->setFont(kitFont(textSize, QFont::Normal));
    filterTitle_->setObjectName(QStringLiteral("settings.filterTitle"));
    filterParts->addWidget(filterTitle_);
    filterLabel->setFixedHeight(24);
    filterLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    collections_ = new Press(filterLabel, false, false, 6, collectionRow_);
    collections_->setObjectName(QStringLiteral("settings.collections"));
    filterTitle_->setTipHolder(collections_, say(QStringLiteral("Sammlungen auswählen")));
    collections_->setFocusPolicy(Qt::TabFocus);
    // No picture is passed, unlike in a picture's own menu, so the choice isn't tied to a single
    // one.
    connect(collections_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->chooseCategories(std::nullopt);
    });
    collectionLine->addWidget(collections_);
    collectionLine->addStretch(1);
    limit_ = new TextButton(QString(), kitFont(textSize, QFont::Normal), collectionRow_);
    limit_->setObjectName(QStringLiteral("settings.limit"));
    limit_->setFocusPolicy(Qt::TabFocus);
    // One button for both directions: with no month limit stored it asks for one, otherwise it
    // lifts it. The state is read at the click, not when the label was written.
    connect(limit_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->limitSelection(!studio_->state.preferences.untilMonth.has_value(), now());
    });
    collectionLine->addWidget(limit_);
    playing_ = text(QString(), collectionRow_);
    playing_->setObjectName(QStringLiteral("settings.playing"));
    secondaryStyle(playing_);
    collectionLine->addWidget(playing_);
    section->addWidget(collectionRow_);

    rotationHint_ = new Hint(QString(), dailySection_);
    rotationHint_->setObjectName(QStringLiteral("settings.rotationHint"));
    section->addWidget(rotationHint_);

    batch_ = new Switch(say(QStringLiteral("Für morgen vorbestellen")), dailySection_);
    batch_->setObjectName(QStringLiteral("settings.batch"));
    // The switches listen to clicked, which Qt emits for a user's action but not for setChecked.
    // So refreshDaily can set them without configuring anything. An unset batchEnabled counts as
    // off.
    connect(batch_, &QAbstractButton::clicked, this, [this](bool on) {
        if (studio_ && studio_->state.preferences.batchEnabled.value_or(false) != on)
            studio_->configure(&Preferences::batchEnabled, on, true);
    });
    section->addWidget(batch_);
    batchHint_ = new Hint(QString(), dailySection_);
    batchHint_->setObjectName(QStringLiteral("settings.batchHint"));
    section->addWidget(batchHint_);

    instant_ = new Switch(say(QStringLiteral("Hintergrund direkt setzen")), dailySection_);
    instant_->setObjectName(QStringLiteral("settings.instant"));
    connect(instant_, &QAbstractButton::clicked, this, [this](bool on) {
        if (studio_ && studio_->state.preferences.instant != on)
            studio_->configure(&Preferences::instant, on, false);
    });
    section->addWidget(instant_);
    screens_ = new Switch(say(QStringLiteral("Auf allen Bildschirmen")), dailySection_);
    screens_->setObjectName(QStringLiteral("settings.screens"));
    connect(screens_, &QAbstractButton::clicked, this, [this](bool on) {
        if (studio_ && studio_->state.preferences.screens != on)
            studio_->configure(&Preferences::screens, on, false);
    });
    section->addWidget(screens_);

    login_ = new Switch(say(QStringLiteral("Beim Anmelden starten")), dailySection_);
    login_->setObjectName(QStringLiteral("settings.login"));
    // The login state is kept by the studio itself and not in the preferences, so it has its own
    // call instead of configure.
    connect(login_, &QAbstractButton::clicked, this, [this](bool on) {
        if (studio_ && studio_->login != on)
            studio_->loginChanged(on);
    });
    section->addWidget(login_);
    loginApproval_ =
        new LinkButton(say(QStringLiteral("Anmeldeobjekte freigeben ↗")), textSize, dailySection_);
    loginApproval_->setObjectName(QStringLiteral("settings.loginApproval"));
    connect(loginApproval_, &QAbstractButton::clicked, this, [this] {
        // Autostart entries are files: the folder that holds ours is where they are managed.
        if (actions_.reveal)
            actions_.reveal(AutostartLoginItem::entryPath());
    });
    section->addWidget(loginApproval_);

    section->addWidget(
        new Hint(say(QStringLiteral(
                     "Lass Halvea geöffnet. Nach dem Ruhezustand holt die App den Wechsel nach.")),
                 dailySection_));
    section->addWidget(divider(dailySection_));
    column->addWidget(dailySection_);
}

// The studio is used without a check, so the caller must make sure that it still exists. Safe to
// repeat: the widgets are only set to the stored state.
void SettingsView::refreshDaily() {
    const Studio& s = *studio_;
    const Preferences& prefs = s.state.preferences;
    const bool idle = s.busy.isEmpty();
    const QDateTime moment = now();

    // Only a stored time that changed is shown: a refresh for anything else would wipe what
    // the user is typing.
    if (shownMinute_ != prefs.minute) {
        // Remembering the stored value, not the field's, is what lets a half-typed time survive:
        // as long as prefs.minute stays the same, later refreshes pass by.
        shownMinute_ = prefs.minute;
        // Setting the time would send the edit's change signals as if the user had done it; the
        // blocker holds them back until the end of this block.
        const QSignalBlocker quiet(time_);
        // The minute counts from midnight: 630 gives 630 / 60 = 10 and 630 % 60 = 30, so 10:30.
        time_->setTime(QTime(int(prefs.minute / 60), int(prefs.minute % 60)));
    }

    const auto resume = DailyClock::resumeLabel(prefs, moment, s.platform().clock->timeZone());
    pauseBox_->setVisible(resume.has_value());
    // Without a label the box is hidden, so the old text may stay in it.
    if (resume)
        pauseText_->setText(say(QStringLiteral("Pause bis ")) + *resume);
    resume_->setEnabled(idle);

    // A mode missing from modes arrives here as -1, which means no segment.
    mode_->setCurrent(modeIndex(prefs.mode));
    // True for generated and for mix, as both create new pictures; only then do the sources, their
    // size and the hint matter.
    const bool ai = prefs.mode != Rotation::originals;
    sourceRow_->setVisible(ai);
    modeHint_->setVisible(ai);
    if (ai) {
        sources_->setText(sourceCount(s.state.aiPictures().size()));
        sources_->updateGeometry();
        sources_->setEnabled(idle);
        sourceSize_->setText(spacedSize(prefs.dimensions(s.aspect())));
        modeHint_->setHint(prefs.mode == Rotation::mix
                               ? say(QStringLiteral("Ein gespeichertes Bild und eine neue "
                                                    "KI-Szene wechseln sich ab."))
                               : say(QStringLiteral("Jeden Tag entsteht eine neue Szene nach "
                                                    "einem deiner ausgewählten Bilder.")));
    }

    collectionRow_->setEnabled(idle);
    filterTitle_->setWhole(s.filterTitle());
    // A missing list and an empty one mean the same: no collection is chosen.
    const bool chosen = prefs.categories && !prefs.categories->empty();
    // The button offers the way out of the present state. With a month limit it offers to make the
    // choice permanent, with a choice alone to limit it to the month. With neither it is hidden
    // below, so its old words don't matter.
    if (prefs.untilMonth) {
        limit_->setText(say(QStringLiteral("Dauerhaft")));
        limit_->setToolTip({});
    } else if (chosen) {
        limit_->setText(say(QStringLiteral("Bis Monatsende")));
        limit_->setToolTip(
            say(QStringLiteral("Am Monatsersten wieder alle Sammlungen abspielen.")));
    }
    // The two labels differ in width, so the row's layout must ask for the size again.
    limit_->updateGeometry();
    limit_->setVisible(prefs.untilMonth || chosen);
    // The count takes the place of the limit button: it shows only when that one is hidden, and
    // not for purely generated pictures, where no stored ones take turns.
    const bool counting = !prefs.untilMonth && !chosen && prefs.mode != Rotation::generated;
    playing_->setVisible(counting);
    if (counting) {
        const QList<Picture> scope = s.state.inScope();
        // Being in scope isn't enough to be counted: of 12 pictures in scope with 9 accepted by
        // plays, the label says "9 im Wechsel".
        const auto count = std::count_if(scope.cbegin(), scope.cend(),
                                         [&](const Picture& p) { return s.state.plays(p); });
        playing_->setText(QString::number(count) + say(QStringLiteral(" im Wechsel")));
    }

    // An absent hint hides the line instead of leaving an empty one in the layout.
    const std::optional<QString> hint = s.rotationHint();
    rotationHint_->setVisible(hint.has_value());
    if (hint)
        rotationHint_->setHint(say(*hint));

    // The batch order is offered only for Google with purely generated pictures; the mix doesn't
    // get it. Hiding the switch leaves the stored setting as it is, so it reappears as it was.
    const bool batchShown =
        prefs.selectedProvider == ImageProvider::google && prefs.mode == Rotation::generated;
    const bool batchOn = prefs.batchEnabled.value_or(false);
    batch_->setVisible(batchShown);
    batch_->setChecked(batchOn);
    batch_->setEnabled(idle);
    // The hint needs both conditions: a stored "on" must not explain a switch that isn't shown.
    batchHint_->setVisible(batchShown && batchOn);
    // A message from the studio about the batch takes precedence; the general explanation of price
    // and timing fills in when there is none.
    if (batchShown && batchOn)
        batchHint_->setHint(say(s.batchMessage().value_or(QStringLiteral(
            "Google Batch kostet etwa die Hälfte. Der Auftrag kann sofort starten, das Bild "
            "später eintreffen. Keine teure Ersatzbestellung."))));

    instant_->setChecked(prefs.instant);
    screens_->setChecked(prefs.screens);
    // A trial run shows neither the login switch nor the approval link. Outside a trial the link
    // still needs the studio to report that approval is missing.
    const bool trial = s.files.isTrial();
    login_->setVisible(!trial);
    login_->setChecked(s.login);
    loginApproval_->setVisible(!trial && s.needsLoginApproval);
}

// Ignores what the edit reports while refreshing_ is set, since such a change doesn't come from
// the user.
void SettingsView::timeEdited() {
    if (!studio_ || refreshing_)
        return;
    const QTime shown = time_->time();
    // Turns the shown time into minutes since midnight: 06:45 gives 6 * 60 + 45 = 405. An invalid
    // time counts as 07:00, which is 420.
    const qint64 minute =
        (shown.isValid() ? shown.hour() : 7) * 60 + (shown.isValid() ? shown.minute() : 0);
    // Leaving the field with the stored time unchanged ends here without a call to configure.
    if (minute != studio_->state.preferences.minute)
        studio_->configure(&Preferences::minute, minute, false);
}
