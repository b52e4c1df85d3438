/*
 * Rewrites interface texts worded for macOS into their Linux form by running one ordered list of
 * phrase replacements over them. Whole sentences stand before the single words they contain, and
 * each pass works on what the passes before it left. Key glyphs turn into key names, two of them
 * spelled by Qt for the running platform.
 */
#include "wording.h"

#include <QKeySequence>

namespace {
// Qt chooses the spelling, so the modifier names follow the platform and a loaded Qt translation.
QString nativeShortcut(QKeyCombination keys) {
    return QKeySequence(keys).toString(QKeySequence::NativeText);
}
} // namespace

// The text arrives by value and is edited in place. "Eine Datei vom Mac öffnen" matches just the
// entry "vom Mac" and leaves as "Eine Datei von diesem Computer öffnen".
QString Wording::forLinux(QString text) {
    // Longer phrases first, so that a shorter one inside them never wins.
    const std::pair<QString, QString> table[] = {
        {QStringLiteral("Lege Halvea in «Programme» ab und prüfe die Anmeldeobjekte in den "
                        "Systemeinstellungen."),
         QStringLiteral("Prüfe die Autostart-Einträge in den Systemeinstellungen.")},
        // The local engine: any Stable Diffusion server with its API on localhost. A word
        // joiner keeps the option "--api" on one line where a text wraps.
        {QStringLiteral("Gratis mit Draw Things. Wähle dort ein lokales Modell, deaktiviere "
                        "Cloud Compute und aktiviere unter Advanced den API Server mit HTTP, "
                        "localhost und Port 7860."),
         QStringLiteral(
             "Gratis mit Stable Diffusion auf diesem Computer. Starte die Stable "
             "Diffusion web UI (oder Forge, SD.Next) mit --\u2060api auf localhost, Port "
             "7860.")},
        {QStringLiteral("Öffne Draw Things mit lokalem Modell und aktiviere den HTTP-Server auf "
                        "localhost, Port 7860."),
         QStringLiteral("Starte Stable Diffusion mit lokalem Modell und API (--\u2060api) auf "
                        "localhost, Port 7860.")},
        {QStringLiteral(", sofern in Draw Things lokales Rechnen eingestellt ist"), QString()},
        {QStringLiteral("Draw Things ↗"), QStringLiteral("Stable Diffusion web UI ↗")},
        {QStringLiteral("Draw Things"), QStringLiteral("Stable Diffusion")},
        {QStringLiteral("Anmeldeobjekte freigeben ↗"),
         QStringLiteral("Autostart-Einträge öffnen ↗")},
        {QStringLiteral("macOS benötigt deine Freigabe für den "),
         QStringLiteral("Der Schlüsselbund benötigt deine Freigabe für den ")},
        {QStringLiteral("macOS-Schlüsselbund"), QStringLiteral("Schlüsselbund")},
        {QStringLiteral("Mac-Papierkorb"), QStringLiteral("Papierkorb")},
        {QStringLiteral("Im Finder zeigen"), QStringLiteral("Im Dateimanager zeigen")},
        {QStringLiteral("auf diesem Mac"), QStringLiteral("auf diesem Computer")},
        {QStringLiteral("auf deinem Mac"), QStringLiteral("auf deinem Computer")},
        {QStringLiteral("auf dem Mac"), QStringLiteral("auf diesem Computer")},
        {QStringLiteral("vom Mac"), QStringLiteral("von diesem Computer")},
        {QStringLiteral("⌃⇧⌘4"), QStringLiteral("Umschalt+Druck")},
        {QStringLiteral("⌘V"), nativeShortcut(Qt::CTRL | Qt::Key_V)},
        {QStringLiteral("⌥→"), nativeShortcut(Qt::ALT | Qt::Key_Right)},
    };
    // The order decides the result: were "Draw Things" replaced before "Draw Things ↗", the link
    // would read "Stable Diffusion ↗" and miss its "web UI". A new replacement must not contain a
    // phrase listed further down, or it would be replaced again.
    for (const auto& [mac, shown] : table)
        text.replace(mac, shown);
    return text;
}
