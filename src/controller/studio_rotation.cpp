/*
 * Checks whether the chosen kind of daily change can run with the present keys, sources and
 * pictures. validate() throws the first obstacle as a message for the user and serves as a gate
 * wherever the change is switched on or kept on; rotationHint() looks at sources and pictures
 * without throwing. Neither changes any state.
 */
#include "controller/studio.h"
#include "model/errors.h"

namespace {

bool isAIMode(Rotation mode) {
    return mode == Rotation::generated || mode == Rotation::mix;
}

} // namespace

void Studio::validate() const {
    const Preferences& prefs = state.preferences;
    if (isAIMode(prefs.mode)) {
        // Without a chosen provider OpenAI is assumed. The local one needs no key, and a Google
        // flag that was never set counts as no key.
        const ImageProvider provider = prefs.selectedProvider.value_or(ImageProvider::openAI);
        const bool hasKey =
            provider == ImageProvider::local ||
            (provider == ImageProvider::openAI && prefs.hasKey) ||
            (provider == ImageProvider::google && prefs.hasGoogleKey.value_or(false));
        if (!hasKey)
            throw NoteError(QStringLiteral("Speichere zuerst deinen ") + name(provider) +
                            QStringLiteral("-API-Schlüssel oder wähle «Bilder»."));
        if (state.activeSources().isEmpty())
            throw NoteError(QStringLiteral("Wähle zuerst mindestens ein Bild für die KI aus."));
    }
    // Generated mode has no minimum here, as it does not draw on the playing pictures.
    const auto playing = state.rotating().size();
    if (prefs.mode == Rotation::originals && playing < 2)
        throw NoteError(QStringLiteral("Nimm mindestens zwei Bilder in den Wechsel auf."));
    if (prefs.mode == Rotation::mix && playing < 1)
        throw NoteError(
            QStringLiteral("Wähle mindestens ein Bild aus der Sammlung für den Wechsel."));
}

// Uses the same limits as validate() but says nothing about a missing key. Missing sources are
// named before too few pictures.
std::optional<QString> Studio::rotationHint() const {
    const Rotation mode = state.preferences.mode;
    if (isAIMode(mode) && state.activeSources().isEmpty())
        return QStringLiteral(
            "Keine freigegebene KI-Vorlage in dieser Auswahl. KI-Tage pausieren.");
    const auto playing = state.rotating().size();
    if ((mode == Rotation::originals && playing < 2) || (mode == Rotation::mix && playing == 0))
        return QStringLiteral("Zu wenige Bilder in dieser Auswahl. Der Wechsel wartet.");
    return std::nullopt;
}
