/*
 * Shows the studio's current service issue as a card with its text and a row of actions that fit
 * it. The card starts hidden; present copies the issue, asks offer which actions apply and sets
 * the widgets to match, or hides the card when there is no issue. The click handlers work on what
 * present stored last and pass the request to the studio or to the link opener handed in.
 */
#include "screens/service_notice.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/symbols.h"
#include "kit/wrap_row.h"
#include "platform/wording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Used for the card's fixed words and the help label; the error text in present is shown as the
// studio gives it.
QString say(const QString& text) {
    return Wording::forLinux(text);
}

} // namespace

ServiceNotice::ServiceNotice(Studio& studio, ShellActions actions, QWidget* parent)
    : NoticeCard(parent), studio_(&studio), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("issue"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(9);

    auto* first = new QHBoxLayout;
    first->setSpacing(9);
    auto* warning = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 13, this);
    warning->setFixedSize(15, 17);
    warning->setContentsMargins(0, 2, 0, 0);
    first->addWidget(warning, 0, Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("issue.text"));
    // Plain text keeps Qt from reading an error message that contains angle brackets as rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(kitFont(12.5, QFont::Medium));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    first->addWidget(text_, 1, Qt::AlignTop);
    auto* close = new SymbolButton(QStringLiteral("xmark"), 12, 22, this);
    // Focus by Tab only: a mouse click on the card doesn't take the keyboard focus from the field
    // the user was in.
    close->setFocusPolicy(Qt::TabFocus);
    close->setObjectName(QStringLiteral("issue.close"));
    close->setAccessibleName(say(QStringLiteral("Hinweis schliessen")));
    close->setToolTip(close->accessibleName());
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->clearIssue();
    });
    first->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(first);

    actionsRow_ = new QWidget(this);
    // Three actions need more than the card's width: they continue on a second line rather
    // than cut their words.
    auto* second = new WrapRow(14, 6, actionsRow_);
    // The 24 on the left are the warning's width of 15 plus the spacing of 9, so the actions start
    // below the text and not below the symbol.
    second->setContentsMargins(24, 0, 0, 0);
    // Captures by reference, so it may be used only inside this constructor. The order of the
    // calls is the order of the buttons in the row.
    const auto action = [&](const QString& name, const QString& words, const QString& tip) {
        auto* made = new TextButton(words, kitFont(12, QFont::DemiBold), actionsRow_);
        made->setObjectName(name);
        made->setToolTip(tip);
        made->setFocusPolicy(Qt::TabFocus);
        second->addWidget(made);
        return made;
    };
    authorize_ =
        action(QStringLiteral("issue.authorize"), say(QStringLiteral("Freigeben …")),
               say(QStringLiteral("Nur den Zugriff im Schlüsselbund prüfen. Kein Bildauftrag.")));
    connect(authorize_, &QAbstractButton::clicked, this, [this] {
        // Not awaited: the operation reports its outcome itself.
        if (studio_ && issue_)
            studio_->authorizeKey(issue_->provider);
    });
    switch_ = action(QStringLiteral("issue.switch"), QString(),
                     say(QStringLiteral("Nur für diesen Entwurf wechseln. Es wird noch kein "
                                        "Auftrag gesendet.")));
    connect(switch_, &QAbstractButton::clicked, this, [this] {
        if (studio_ && switchTo_)
            studio_->changeDraftProvider(*switchTo_);
    });
    // The label depends on the issue, so it stays empty until present fills it.
    help_ = action(QStringLiteral("issue.help"), QString(), QString());
    connect(help_, &QAbstractButton::clicked, this, [this] {
        if (!issue_ || !actions_.openLink)
            return;
        if (const auto page = issue_->helpURL())
            actions_.openLink(*page);
    });
    settings_ =
        action(QStringLiteral("issue.settings"), say(QStringLiteral("Einstellungen")), QString());
    connect(settings_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->show(Route::Case::settings);
    });
    column->addWidget(actionsRow_);

    // Nothing has been presented yet: the card must not show empty.
    hide();
}

// Works only from its arguments and changes nothing. Example: on the render screen, without a mix
// pool, an issue of openAI with a stored Google key gives switchTo google; with no such key it
// gives no switch.
ServiceNotice::Offer ServiceNotice::offer(const Studio& studio, const ServiceIssue& issue) {
    Offer made;
    const Preferences& prefs = studio.state.preferences;
    const Route::Case route = studio.route().kind;
    // A locked key is tested first and excludes the switch: its key only needs access, so no other
    // service is proposed, even on the render screen.
    if (issue.step == ServiceIssue::Step::key && issue.reason == ServiceIssue::Reason::locked) {
        made.authorize = true;
    } else if (route == Route::Case::render && !studio.artInput.mixPool) {
        const bool fromOpenAI = issue.provider == ImageProvider::openAI;
        const bool otherStored = fromOpenAI ? prefs.hasGoogleKey == true : prefs.hasKey;
        // The switch is proposed only when the other service has a stored key, or it would lead
        // straight to the next failure. An issue of a provider other than openAI gets openAI.
        if (otherStored)
            made.switchTo = fromOpenAI ? ImageProvider::google : ImageProvider::openAI;
    }
    made.help = issue.helpURL().has_value();
    // Settings help with a key or an invalid answer, but the button would lead nowhere when they
    // are already open.
    made.settings =
        (issue.step == ServiceIssue::Step::key || issue.reason == ServiceIssue::Reason::invalid) &&
        route != Route::Case::settings;
    return made;
}

void ServiceNotice::present() {
    if (!studio_ || !studio_->serviceIssue) {
        hide();
        return;
    }
    const Studio& s = *studio_;
    // A copy, so that the handlers can still read the provider and the help page if the studio's
    // issue changes or is cleared before the click.
    issue_ = *s.serviceIssue;
    text_->setText(s.errorText());
    const Offer shown = offer(s, *issue_);
    switchTo_ = shown.switchTo;
    const bool idle = s.busy.isEmpty();
    authorize_->setVisible(shown.authorize);
    // Only the two actions that start something in the studio wait for it to be idle; help and
    // settings stay usable.
    authorize_->setEnabled(idle);
    switch_->setVisible(shown.switchTo.has_value());
    switch_->setEnabled(idle);
    if (shown.switchTo)
        switch_->setText(shown.switchTo == ImageProvider::google
                             ? say(QStringLiteral("Google wählen"))
                             : say(QStringLiteral("OpenAI wählen")));
    help_->setVisible(shown.help);
    if (shown.help)
        help_->setText(say(issue_->helpLabel()));
    settings_->setVisible(shown.settings);
    // New words or a changed visibility alter the buttons' widths, so the wrapping row has to
    // measure them again.
    for (TextButton* button : {authorize_, switch_, help_, settings_})
        button->updateGeometry();
    // Without any action the whole row is hidden, and the layout keeps no space for it below the
    // text.
    actionsRow_->setVisible(shown.authorize || shown.switchTo || shown.help || shown.settings);
    show();
}
