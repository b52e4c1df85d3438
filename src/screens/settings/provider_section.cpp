/*
 * Lets the user pick the image generator, store, check, replace or remove its API key, and set its
 * model, resolution and quality. The controls are built once; refreshProvider() then shows those
 * that fit the chosen provider and the state of its key. Choices go to the studio and come back
 * through a refresh. The three key operations are coroutines that share keyPending_, so one runs
 * at a time, and after waiting they check that the view and the studio still exist before using
 * them.
 */
#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/link_button.h"
#include "kit/popup_row.h"
#include "kit/segmented.h"
#include "kit/switch.h"
#include "platform/links.h"
#include "screens/settings/settings_parts.h"
#include "screens/settings/settings_view.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace SettingsParts;

namespace {

// In the order of the labels given to provider_: the index from a click and the index set by
// refreshProvider() both point into this array.
constexpr ImageProvider providers[] = {ImageProvider::openAI, ImageProvider::google,
                                       ImageProvider::local};
constexpr GoogleImageModel googleModels[] = {GoogleImageModel::three, GoogleImageModel::pro,
                                             GoogleImageModel::two};
// In the order of the three labels that refreshProvider() gives to definition_, whichever provider
// they are for.
constexpr Definition definitions[] = {Definition::small, Definition::standard, Definition::large};
// The preferences hold the model as one of these texts. The order matches the two names shown in
// openAIModel_.
const char* const openAIModels[] = {"gpt-image-2.6-sunburst", "gpt-image-2"};

// Gives the position of the value, or -1 when the array does not hold it. The length comes from
// the array's type, so a plain pointer does not compile here.
template <typename T, size_t N> int indexOf(const T (&values)[N], const T& value) {
    for (size_t index = 0; index < N; ++index)
        if (values[index] == value)
            return int(index);
    return -1;
}

// With nothing selected the section behaves as for OpenAI. This only reads: the preference itself
// stays unset.
ImageProvider shownProvider(const Preferences& prefs) {
    return prefs.selectedProvider.value_or(ImageProvider::openAI);
}

// The local generator counts as having no stored key, whatever ready() says of it. The code that
// shows the key rows therefore tests for local separately.
bool keyStored(const Preferences& prefs, ImageProvider provider) {
    return provider != ImageProvider::local && prefs.ready(provider);
}

} // namespace

void SettingsView::buildProvider(QVBoxLayout* column) {
    providerSection_ = new QWidget;
    providerSection_->setObjectName(QStringLiteral("settings.providerSection"));
    auto* section = new QVBoxLayout(providerSection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(10);

    auto* header = new QWidget(providerSection_);
    QHBoxLayout* headerRow = row(header);
    headerRow->addWidget(new TitleLine(say(QStringLiteral("Bildgenerator")), header));
    headerRow->addStretch(1);
    keyPage_ = new LinkButton(QString(), textSize, header);
    keyPage_->setObjectName(QStringLiteral("settings.keyPage"));
    // The provider is read at the click, so the button opens the right page after a change without
    // being connected again.
    connect(keyPage_, &QAbstractButton::clicked, this, [this] {
        if (!studio_)
            return;
        const ImageProvider p = shownProvider(studio_->state.preferences);
        openLink(p == ImageProvider::local ? Links::localServerPage() : keyPage(p));
    });
    headerRow->addWidget(keyPage_);
    section->addWidget(header);

    provider_ = new Segmented({say(QStringLiteral("OpenAI")), say(QStringLiteral("Google")),
                               say(QStringLiteral("Lokal"))},
                              providerSection_);
    provider_->setObjectName(QStringLiteral("settings.provider"));
    provider_->setAccessibleName(say(QStringLiteral("Anbieter")));
    connect(provider_, &Segmented::chosen, this, [this](int index) {
        if (index >= 0 && index < 3)
            chooseProvider(providers[index]);
    });
    section->addWidget(provider_);

    localSetup_ = new Hint(
        say(QStringLiteral("Gratis mit Draw Things. Wähle dort ein lokales Modell, deaktiviere "
                           "Cloud Compute und aktiviere unter Advanced den API Server mit HTTP, "
                           "localhost und Port 7860.")),
        providerSection_);
    localSetup_->setObjectName(QStringLiteral("settings.localSetup"));
    section->addWidget(localSetup_);
    localSize_ = new Hint(QString(), providerSection_);
    localSize_->setObjectName(QStringLiteral("settings.localSize"));
    section->addWidget(localSize_);

    // This row, for a key that is stored, and entryRow_, for typing one, take turns.
    // refreshProvider() shows one of them, or neither for the local generator.
    storedRow_ = new QWidget(providerSection_);
    QHBoxLayout* stored = row(storedRow_, 2);
    authorize_ = new LinkButton(say(QStringLiteral("Zugriff prüfen")), textSize, storedRow_);
    authorize_->setSymbol(QStringLiteral("key"));
    authorize_->setObjectName(QStringLiteral("settings.authorize"));
    authorize_->setToolTip(
        say(QStringLiteral("Freigabe im macOS-Schlüsselbund prüfen. Es wird nichts gesendet.")));
    // The returned task is dropped. A QCoro task starts at once and its coroutine runs on without
    // the task object, so nothing has to hold it.
    connect(authorize_, &QAbstractButton::clicked, this, [this] { authorize(); });
    stored->addWidget(authorize_);
    stored->addStretch(1);
    replace_ = new LinkButton(say(QStringLiteral("Ersetzen")), textSize, storedRow_);
    replace_->setObjectName(QStringLiteral("settings.replace"));
    // The field is emptied before it appears, so that replacing starts without leftover text.
    connect(replace_, &QAbstractButton::clicked, this, [this] {
        key_->clear();
        setReplacing(true);
    });
    stored->addWidget(replace_);
    stored->addSpacing(10);
    remove_ = pushButton(say(QStringLiteral("Entfernen")), storedRow_);
    remove_->setObjectName(QStringLiteral("settings.remove"));
    connect(remove_, &QAbstractButton::clicked, this, [this] { removeKey(); });
    stored->addWidget(remove_);
    section->addWidget(storedRow_);

    entryRow_ = new QWidget(providerSection_);
    QHBoxLayout* entry = row(entryRow_, 7);
    key_ = new QLineEdit(entryRow_);
    key_->setObjectName(QStringLiteral("settings.key"));
    // The key is never shown, predicted, copied, dragged or offered to a context menu.
    key_->setEchoMode(QLineEdit::Password);
    key_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhNoAutoUppercase | Qt::ImhHiddenText);
    key_->setContextMenuPolicy(Qt::NoContextMenu);
    key_->setDragEnabled(false);
    fieldBox(key_);
    connect(key_, &QLineEdit::returnPressed, this, [this] { storeSecret(); });
    // save_ is created further down, but this runs only when the text changes, which building does
    // not cause. Clearing a filled field also comes through here and disables saving. Text made of
    // spaces alone counts as empty.
    connect(key_, &QLineEdit::textChanged, this,
            [this] { save_->setEnabled(!keyPending_ && !key_->text().trimmed().isEmpty()); });
    entry->addWidget(key_, 1);
    auto* cancel = new Glyph(QStringLiteral("xmark"), say(QStringLiteral("Abbrechen")), entryRow_);
    cancel->setObjectName(QStringLiteral("settings.cancelReplace"));
    cancel->setFixedSize(24, 24);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        key_->clear();
        setReplacing(false);
    });
    cancelReplace_ = cancel;
    entry->addWidget(cancel);
    save_ = pushButton(say(QStringLiteral("Speichern")), entryRow_);
    save_->setObjectName(QStringLiteral("settings.save"));
    connect(save_, &QAbstractButton::clicked, this, [this] { storeSecret(); });
    entry->addWidget(save_);
    section->addWidget(entryRow_);

    backToDraft_ =
        new LinkButton(say(QStringLiteral("Zurück zum Bild")), textSize, providerSection_);
    backToDraft_->setObjectName(QStringLiteral("settings.backToDraft"));
    connect(backToDraft_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->show(Route::Case::render);
    });
    section->addWidget(backToDraft_);

    openAIHint_ = new Hint(say(QStringLiteral("OpenAI erhält den Auftrag und die Bildvorlage. "
                                              "Jedes Bild wird separat berechnet.")),
                           providerSection_);
    section->addWidget(openAIHint_);

    // The labels are taken from googleModels itself, so their order cannot drift from the values.
    // A further model would need a label here and a higher bound in the index check.
    googleModel_ = new PopupRow(
        say(QStringLiteral("Modell")),
        {say(title(googleModels[0])), say(title(googleModels[1])), say(title(googleModels[2]))},
        providerSection_);
    googleModel_->setObjectName(QStringLiteral("settings.googleModel"));
    connect(googleModel_, &PopupRow::chosen, this, [this](int index) {
        if (!studio_ || index < 0 || index > 2)
            return;
        // A choice equal to the current one is not configured again; the other rows of this
        // section compare in the same way.
        if (studio_->state.preferences.googleModel() != googleModels[index])
            studio_->configure(&Preferences::setGoogleModel, googleModels[index], true);
    });
    section->addWidget(googleModel_);
    openAIModel_ = new PopupRow(
        say(QStringLiteral("Modell")),
        {say(QStringLiteral("GPT Image 2.6 Sunburst")), say(QStringLiteral("GPT Image 2"))},
        providerSection_);
    openAIModel_->setObjectName(QStringLiteral("settings.openAIModel"));
    connect(openAIModel_, &PopupRow::chosen, this, [this](int index) {
        if (!studio_ || index < 0 || index > 1)
            return;
        const QString model = QString::fromLatin1(openAIModels[index]);
        if (studio_->state.preferences.model != model)
            studio_->configure(&Preferences::model, model, true);
    });
    section->addWidget(openAIModel_);

    // Starts without choices because the labels depend on the provider and on the studio's aspect;
    // refreshProvider() fills them in.
    definition_ = new PopupRow(say(QStringLiteral("Auflösung")), {}, providerSection_);
    definition_->setObjectName(QStringLiteral("settings.definition"));
    connect(definition_, &PopupRow::chosen, this, [this](int index) {
        if (!studio_ || index < 0 || index > 2)
            return;
        if (studio_->state.preferences.definition != definitions[index])
            studio_->configure(&Preferences::definition, definitions[index], true);
    });
    section->addWidget(definition_);
    quality_ = new PopupRow(say(QStringLiteral("Qualität")),
                            {say(QStringLiteral("Maximum")), say(QStringLiteral("Mittel"))},
                            providerSection_);
    quality_->setObjectName(QStringLiteral("settings.quality"));
    connect(quality_, &PopupRow::chosen, this, [this](int index) {
        // Index 0 is "Maximum", the other row "Mittel". The test for index >= 0 below keeps a
        // missing choice from being taken for "Mittel".
        const bool high = index == 0;
        if (studio_ && index >= 0 && studio_->state.preferences.highQuality != high)
            studio_->configure(&Preferences::highQuality, high, true);
    });
    section->addWidget(quality_);

    analysisBox_ = new QWidget(providerSection_);
    auto* analysis = new QVBoxLayout(analysisBox_);
    analysis->setContentsMargins(0, 0, 0, 0);
    analysis->setSpacing(5);
    autoAnalysis_ =
        new Switch(say(QStringLiteral("Neue Vorlagen automatisch analysieren")), analysisBox_);
    autoAnalysis_->setObjectName(QStringLiteral("settings.autoAnalysis"));
    connect(autoAnalysis_, &QAbstractButton::clicked, this, [this](bool on) {
        if (!studio_)
            return;
        // The preference names a provider, not a plain yes or no. Switching on while Google is
        // shown stores Google; with OpenAI shown, that same value makes the switch read off.
        // Switching off stores an empty value, whichever provider was named before.
        const ImageProvider p = shownProvider(studio_->state.preferences);
        const std::optional<ImageProvider> wanted =
            on ? std::optional(p) : std::optional<ImageProvider>();
        if (studio_->state.preferences.autoAnalysis != wanted)
            studio_->configure(&Preferences::autoAnalysis, wanted, false);
    });
    analysis->addWidget(autoAnalysis_);
    analysisHint_ = new Hint(QString(), analysisBox_);
    analysis->addWidget(analysisHint_);
    section->addWidget(analysisBox_);

    price_ = new LinkButton(QString(), textSize, providerSection_);
    price_->setObjectName(QStringLiteral("settings.price"));
    connect(price_, &QAbstractButton::clicked, this, [this] {
        if (!studio_)
            return;
        const Preferences& prefs = studio_->state.preferences;
        // Any provider but Google leads to OpenAI's page. The local generator needs no page of its
        // own here, because refreshProvider() hides the button for it.
        openLink(shownProvider(prefs) == ImageProvider::google ? pricing(prefs.googleModel())
                                                               : pricing(ImageProvider::openAI));
    });
    section->addWidget(price_);
    column->addWidget(providerSection_);
}

// Settles first which provider the key field belongs to, then which rows are visible, and last the
// choices and current values. The visibility of the key rows depends on replacing_, so that flag
// has to be corrected before it is read.
void SettingsView::refreshProvider() {
    const Studio& s = *studio_;
    const Preferences& prefs = s.state.preferences;
    const ImageProvider p = shownProvider(prefs);
    const bool local = p == ImageProvider::local;
    const bool google = p == ImageProvider::google;
    const bool planned = s.planned.has_value();

    // The field belongs to one provider: another one, chosen here or anywhere, starts afresh.
    if (keyFor_ != p) {
        // keyFor_ is empty on the first run, when no other provider's text can be in the field.
        // replacing_ is dropped along with the text, so the new provider starts at its stored key
        // or at an empty field.
        if (keyFor_)
            key_->clear();
        keyFor_ = p;
        replacing_ = false;
    }
    providerSection_->setEnabled(s.busy.isEmpty());

    keyPage_->setText(google  ? say(QStringLiteral("Google AI Studio ↗"))
                      : local ? say(QStringLiteral("Draw Things ↗"))
                              : say(QStringLiteral("OpenAI-Schlüssel ↗")));
    keyPage_->updateGeometry();
    provider_->setCurrent(indexOf(providers, p));

    localSetup_->setVisible(local);
    localSize_->setVisible(local);
    if (local)
        localSize_->setHint(say(QStringLiteral("Nur auf diesem Mac über 127.0.0.1 · ") +
                                LocalImages::size(s.aspect()) +
                                QStringLiteral(" Pixel. Bei einem Fehler erfolgt kein Wechsel zu "
                                               "einem Bezahldienst.")));

    // With a stored OpenAI key, entering is false and the row with the key's actions shows;
    // "Ersetzen" sets replacing_ and swaps in the entry row. Without a stored key, entering is
    // true whatever replacing_ says. For the local generator both rows are hidden.
    const bool stored = keyStored(prefs, p);
    const bool entering = !local && (!stored || replacing_);
    storedRow_->setVisible(!local && !entering);
    entryRow_->setVisible(entering);
    // The way back to the draft appears once no key has to be entered: with the local generator,
    // or with a stored key that is not being replaced.
    backToDraft_->setVisible(planned && (local || !entering));
    if (entering) {
        key_->setPlaceholderText(google ? say(QStringLiteral("Google-API-Schlüssel"))
                                        : say(QStringLiteral("OpenAI-API-Schlüssel")));
        key_->setAccessibleName(key_->placeholderText());
        // Cancelling leads back to the stored key, so a first entry, which has none, gets no
        // cancel button.
        cancelReplace_->setVisible(replacing_);
    }
    remove_->setAccessibleName(say(name(p) + QStringLiteral("-Schlüssel entfernen")));
    // The key's actions are disabled while one is under way, so that no second one starts on a key
    // that is just being stored or removed.
    for (QWidget* keyButton : {static_cast<QWidget*>(authorize_), static_cast<QWidget*>(replace_),
                               static_cast<QWidget*>(remove_), cancelReplace_})
        keyButton->setEnabled(!keyPending_);
    // The same condition as in the field's textChanged handler, needed here too because
    // keyPending_ changes without any typing.
    save_->setEnabled(!keyPending_ && !key_->text().trimmed().isEmpty());

    openAIHint_->setVisible(!local && !google);
    googleModel_->setVisible(google);
    openAIModel_->setVisible(!local && !google);
    definition_->setVisible(!local);
    quality_->setVisible(!local && !google);
    analysisBox_->setVisible(!local && stored);
    price_->setVisible(!local);
    // What follows fills controls that are hidden for the local generator.
    if (local)
        return;

    if (google) {
        googleModel_->setCurrent(indexOf(googleModels, prefs.googleModel()));
        definition_->setChoices({QStringLiteral("1K"), QStringLiteral("2K"), QStringLiteral("4K")});
    } else {
        // A stored model that is not in the list leaves -1, so neither known name is shown as
        // chosen. The preference itself is not touched.
        int model = -1;
        for (int index = 0; index < 2; ++index)
            if (prefs.model == QLatin1String(openAIModels[index]))
                model = index;
        openAIModel_->setCurrent(model);
        QStringList sizes;
        // The leading colons are needed because inside this class the plain name size finds
        // QWidget::size(). The x in the text becomes a spaced ×, so 1024x1536 would read 1024 ×
        // 1536.
        for (const Definition definition : definitions)
            sizes << ::size(definition, s.aspect()).replace(u'x', QStringLiteral(" × "));
        definition_->setChoices(sizes);
        quality_->setCurrent(prefs.highQuality ? 0 : 1);
    }
    // Set after setChoices(), since the index refers to the new list. One index serves both lists:
    // Definition::standard is at 1, which is 2K for Google and the second pixel size for OpenAI.
    definition_->setCurrent(indexOf(definitions, prefs.definition));

    if (stored) {
        // False for an empty preference as well as for one that names another provider.
        autoAnalysis_->setChecked(prefs.autoAnalysis == p);
        analysisHint_->setHint(say(
            QStringLiteral("Beim Einfügen, Öffnen einer Datei oder bei «Mehr wie dieses» erhält ") +
            name(p) +
            QStringLiteral(" eine kleine Bildkopie für den Steckbrief. Geschätzt unter 1 Rp. je "
                           "Analyse. Ordner bleiben lokal.")));
    }
    price_->setText(say(QStringLiteral("Bildkosten bei ") +
                        (google ? QStringLiteral("Google") : QStringLiteral("OpenAI")) +
                        QStringLiteral(" prüfen ↗")));
    price_->updateGeometry();
}

// Resets what belonged to the old choice before telling the studio: the typed key, the replacing
// state and the approval box, whose text names a provider and its price. selectProvider() may set
// off a refresh, which then already finds the reset values.
void SettingsView::chooseProvider(ImageProvider provider) {
    if (!studio_)
        return;
    key_->clear();
    replacing_ = false;
    confirm_ = false;
    // Does nothing while busy or for the provider already chosen.
    studio_->selectProvider(provider);
    // Needed even when the studio kept its provider: it sets the control to the provider in force,
    // in case the click moved it, and shows the emptied key field.
    refresh();
}

void SettingsView::setReplacing(bool on) {
    replacing_ = on;
    if (studio_)
        refresh();
}

// The shell may leave this action unset; the link buttons then do nothing.
void SettingsView::openLink(const QUrl& page) {
    if (actions_.openLink)
        actions_.openLink(page);
}

// Stores the typed key and, if a draft is waiting, returns to it. On failure the text and
// replacing_ stay as they are, so the user can try again. Setting keyPending_ and refreshing
// before the wait disables the buttons; the test at the top also stops the Return key, which no
// button state covers.
QCoro::Task<void> SettingsView::storeSecret() {
    if (!studio_ || keyPending_)
        co_return;
    // These copies live in the coroutine's frame. studio_ is a member of the view, so after the
    // wait it could not be read without knowing that the view still exists.
    const QPointer<SettingsView> self(this);
    const QPointer<Studio> studio = studio_;
    keyPending_ = true;
    refresh();
    const bool stored = co_await studio->secret(key_->text());
    // The screen may have gone with its route or its profile while the keyring answered.
    if (!self)
        co_return;
    // Reset before the studio is tested, because the view may outlive the studio, and before
    // refresh(), which enables the buttons by it.
    keyPending_ = false;
    if (stored) {
        key_->clear();
        replacing_ = false;
    }
    if (!studio)
        co_return;
    refresh();
    // The user may have moved on during the wait, so the route changes only if the settings are
    // still showing.
    if (stored && studio->planned && studio->route().kind == Route::Case::settings)
        studio->show(Route::Case::render);
}

// Follows the pattern of storeSecret(): one operation at a time, guards after the wait, then a
// refresh. No result is taken from the call; what it changed in the preferences shows through that
// refresh.
QCoro::Task<void> SettingsView::authorize() {
    if (!studio_ || keyPending_)
        co_return;
    const QPointer<SettingsView> self(this);
    const QPointer<Studio> studio = studio_;
    keyPending_ = true;
    refresh();
    co_await studio->authorizeKey(shownProvider(studio->state.preferences));
    if (!self)
        co_return;
    keyPending_ = false;
    if (studio)
        refresh();
}

// keyPending_ stays set until the studio has answered, so a second click cannot start another
// removal. The refresh at the end then swaps the stored row for the entry row if the key is gone.
QCoro::Task<void> SettingsView::removeKey() {
    if (!studio_ || keyPending_)
        co_return;
    const QPointer<SettingsView> self(this);
    const QPointer<Studio> studio = studio_;
    keyPending_ = true;
    refresh();
    co_await studio->removeSecret();
    if (!self)
        co_return;
    keyPending_ = false;
    if (studio)
        refresh();
}
