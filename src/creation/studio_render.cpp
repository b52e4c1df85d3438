/*
 * Turns the open draft into a new picture. renderNow checks the draft against the stored pictures,
 * copies what it needs, shows the home screen and waits for create. Success records the picture
 * and saves; failure can put the draft back on the render screen.
 */
#include "controller/studio.h"
#include "model/errors.h"
#include "model/graphemes.h"
#include "platform/clock.h"

#include <QFileInfo>

QCoro::Task<void> Studio::renderNow() {
    if (!busy.isEmpty() || route_.kind != Route::Case::render || !planned || !artInput.guide)
        co_return;
    if (readOnly_) {
        report(NoteError(QStringLiteral(
            "Halvea kann gerade keine neuen Bilder speichern. Bitte prüfe deine Sammlung.")));
        co_return;
    }
    // Fixed here so that the checks, the request and a restored draft all use the same settings.
    const Preferences prefs = renderPrefs();
    if (!prefs.ready()) {
        openProviderSetup();
        co_return;
    }

    // Copies: the draft itself is cleared when the home screen is shown.
    const ArtInput input = artInput;
    Direction direction = *planned;
    direction.group = canonicalGroup(input.group);

    if (input.mixPool) {
        // The pictures may have changed since the mix was drawn, so it is checked again just
        // before sending.
        if (!prefs.usesBanana3() || !mixIsValid(input)) {
            report(NoteError(QStringLiteral(
                "Eine Vorlage ist nicht mehr verfügbar. Stelle den Mix erneut zusammen.")));
            co_return;
        }
        direction.name = QStringLiteral("Mix · ") + direction.group;
    }
    // A typed name wins over the mix name and is cut to 60 graphemes; one of spaces alone counts
    // as empty.
    if (const QString typed = input.pasteName.trimmed(); !typed.isEmpty())
        direction.name = Graphemes::prefix(typed, 60);

    // A guide that is not a stored picture has no record to compare and passes.
    if (const Picture* guide = input.guide->picture()) {
        if (!QFileInfo::exists(files.url(*guide)) || !state.picture(guide->id)) {
            report(NoteError(QStringLiteral("Das gewählte Referenzbild fehlt.")));
            co_return;
        }
    }
    if (!input.examples.isEmpty()) {
        // Starts false if the settings do not support examples, and one example that is gone or
        // has another file makes it false for good.
        bool unchanged = prefs.usesBanana3();
        for (const Picture& example : input.examples) {
            const std::optional<Picture> stored = state.picture(example.id);
            unchanged = unchanged && stored && stored->file == example.file;
        }
        if (!unchanged) {
            report(NoteError(
                QStringLiteral("Prüfe die ausgewählten Vorlagen vor dem Erstellen.")));
            co_return;
        }
    }

    // Kept before the screen changes, for the restore in the catch block.
    const bool variation = makingVariation;
    show(Route(Route::Case::home));

    QPointer<Studio> self(this);
    try {
        auto creating = create(direction, input, prefs, false, platform_.clock->now());
        const Picture made = co_await std::move(creating);
        if (!self)
            co_return;
        state.visit(made);
        if (!save())
            co_return;
        const std::optional<TextSet>& selection = state.preferences.categories;
        // No selection, or an empty one, counts as no filter. With only A selected, a picture made
        // in B brings the message that its collection is deselected.
        if (selection && !selection->empty() && !selection->count(made.group))
            notice(QStringLiteral("Bild in «") + made.group +
                   QStringLiteral("» gespeichert. Diese Sammlung ist abgewählt."));
        else
            notice(QStringLiteral("Deine Vorschau ist bereit."));
    } catch (...) {
        if (!self)
            co_return;
        // Back to the creation screen only when the user is still waiting on the home screen.
        if (route_.kind == Route::Case::home) {
            // Restores the draft for another try, with the provider that was used. If the user has
            // moved on, their screen stays and only the error is reported.
            planned = direction;
            artInput = input;
            oneTimeProvider = prefs.provider();
            makingVariation = variation;
            show(Route(Route::Case::render));
        }
        report(std::current_exception());
    }
}
