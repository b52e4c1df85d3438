/*
 * Switches the image provider and manages its API key. selectProvider changes the saved
 * preference, while changeDraftProvider sets only oneTimeProvider for the open draft. The key
 * coroutines go through credentials, and secret and removeSecret update the matching key flag in
 * the preferences only after the store has succeeded. Changing provider or key clears keySession,
 * so nothing read earlier is carried over. The operations here do nothing, or report an error,
 * while busy is set.
 */
#include "controller/studio.h"
#include "model/errors.h"
#include "platform/clock.h"

namespace {

// The provider in the texts about access: the local server never has a key.
QString keyOwner(ImageProvider provider) {
    // Anything but Google ends up as OpenAI; authorizeKey turns the local provider away before it
    // asks for a name.
    return provider == ImageProvider::google ? QStringLiteral("Google") : QStringLiteral("OpenAI");
}

} // namespace

void Studio::selectProvider(ImageProvider provider) {
    if (!busy.isEmpty() || provider == state.preferences.provider())
        return;
    // A choice made for a single draft ends once the general provider changes.
    oneTimeProvider = std::nullopt;
    keySession->clear();
    state.preferences.autoAnalysis = std::nullopt;
    configure(&Preferences::selectedProvider, provider, /*pause=*/true);
}

void Studio::changeDraftProvider(ImageProvider provider) {
    // A mix is refused because renderNow accepts it only with preferences that pass usesBanana3().
    if (route_.kind != Route::Case::render || !busy.isEmpty() || artInput.mixPool)
        return;
    if (!state.preferences.canChooseForDraft(provider))
        return;
    // Only the newest Google model takes extra references along.
    if (provider != renderPrefs().provider())
        artInput.examples.clear();
    // state.preferences stays untouched, so the choice is dropped again by selectProvider,
    // removeSecret or prepareMix.
    oneTimeProvider = provider;
    clearIssue();
}

void Studio::openProviderSetup() {
    if (route_.kind != Route::Case::render || !busy.isEmpty())
        return;
    if (artInput.mixPool) {
        // The draft stays below on the stack.
        show(Route::Case::settings);
        // The hint is needed only if Google is not selected yet.
        if (state.preferences.selectedProvider != ImageProvider::google)
            notice(QStringLiteral("Wähle Google und speichere deinen API-Schlüssel für den Mix."));
        return;
    }
    const ImageProvider provider = renderPrefs().provider();
    if (!state.preferences.canChooseForDraft(provider))
        return;
    selectProvider(provider);
    // selectProvider returns early when this provider is already the general one, so the draft's
    // choice is cleared here as well.
    oneTimeProvider = std::nullopt;
    show(Route::Case::settings);
}

QCoro::Task<void> Studio::authorizeKey(ImageProvider provider) {
    if (!busy.isEmpty() || provider == ImageProvider::local ||
        !state.preferences.ready(provider))
        co_return;
    keySession->clear();
    // The controller may be destroyed while the read is pending; self turns null then, and both
    // outcomes below check it before touching a member.
    QPointer<Studio> self(this);
    // This copy lives in the coroutine and keeps the credentials alive across the wait, even if
    // the controller goes away.
    const std::shared_ptr<ImageCredentials> keys = credentials;
    try {
        auto reading = keySession->read(provider, *keys, /*interactive=*/true,
                                        platform_.clock->now());
        co_await std::move(reading);
    } catch (...) {
        if (self)
            report(std::current_exception());
        co_return;
    }
    if (self)
        notice(QStringLiteral("Zugriff auf ") + keyOwner(provider) +
               QStringLiteral(" freigegeben. Kein Auftrag gesendet."));
}

QCoro::Task<bool> Studio::secret(QString key) {
    // Read once before the wait, so the stored key, the flag and the message all concern the same
    // provider.
    const ImageProvider provider = state.preferences.provider();
    const QString trimmed = key.trimmed();
    if (!busy.isEmpty() || readOnly_ || !accepts(provider, trimmed)) {
        report(NoteError(QStringLiteral("Bitte gib einen gültigen ") + name(provider) +
                         QStringLiteral("-API-Schlüssel ein.")));
        co_return false;
    }

    const std::shared_ptr<ImageCredentials> keys = credentials;
    auto storing = succeeded(keys->set(trimmed, provider));
    if (!co_await std::move(storing))
        co_return false;

    // Whatever the session read before belongs to the former key.
    keySession->clear();
    // A new key may lift any limit: every model may send again.
    delayedUntil.clear();
    if (provider == ImageProvider::openAI)
        state.preferences.hasKey = true;
    else
        state.preferences.hasGoogleKey = true;
    // The success message depends on the flag being saved too; false can therefore come back after
    // the key itself was stored.
    if (!save())
        co_return false;
    notice(name(provider) + QStringLiteral("-Schlüssel im Schlüsselbund gespeichert."));
    co_return true;
}

QCoro::Task<void> Studio::removeSecret() {
    const ImageProvider provider = state.preferences.provider();
    if (!busy.isEmpty() || readOnly_ || provider == ImageProvider::local)
        co_return;

    const std::shared_ptr<ImageCredentials> keys = credentials;
    auto removing = succeeded(keys->remove(provider));
    if (!co_await std::move(removing))
        co_return;

    keySession->clear();
    // Reached only after the removal succeeded, so a failed one leaves the flags and the daily
    // setting as they were.
    Preferences& prefs = state.preferences;
    if (provider == ImageProvider::openAI)
        prefs.hasKey = false;
    else
        prefs.hasGoogleKey = false;
    prefs.autoAnalysis = std::nullopt;
    oneTimeProvider = std::nullopt;
    // An AI change can't run without the key.
    if (prefs.mode != Rotation::originals)
        prefs.daily = false;
    // A failed save stays on screen: the removal is not reported as a success over it.
    if (save())
        notice(name(provider) + QStringLiteral("-Schlüssel entfernt."));
}
