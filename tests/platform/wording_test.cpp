/*
 * Checks how Wording::forLinux rewrites texts written for the Mac. One test compares whole
 * sentences before and after, the other lays the rewritten texts out at many widths and looks at
 * where the lines break. The two belong together: the joining character expected in the first is
 * what the second sees at work.
 */
#include "platform/wording.h"

#include <QKeySequence>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {
TEST(Wording, MacPhrasesBecomeLinuxOnes) {
    // The expected shortcuts are built by Qt at run time, since NativeText depends on the platform
    // and on loaded translations. A fixed "Ctrl+V" here could fail on a machine set to another
    // language.
    const QString ctrlV = QKeySequence(Qt::CTRL | Qt::Key_V).toString(QKeySequence::NativeText);
    const QString altRight =
        QKeySequence(Qt::ALT | Qt::Key_Right).toString(QKeySequence::NativeText);
    // The pairs are whole sentences because the grammar changes with the words: "vom Mac" becomes
    // "von diesem Computer", but "auf dem Mac" becomes "auf diesem Computer". Some rows drop or
    // replace a full sentence. U+2060, the word joiner, has no width but forbids a line break, so
    // "--" stays with "api". The last row holds no Mac phrase and has to come back unchanged.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("macOS benötigt deine Freigabe für den OpenAI-Schlüssel."),
         QStringLiteral("Der Schlüsselbund benötigt deine Freigabe für den OpenAI-Schlüssel.")},
        {QStringLiteral("In den Mac-Papierkorb verschoben."),
         QStringLiteral("In den Papierkorb verschoben.")},
        {QStringLiteral("Freigabe im macOS-Schlüsselbund prüfen. Es wird nichts gesendet."),
         QStringLiteral("Freigabe im Schlüsselbund prüfen. Es wird nichts gesendet.")},
        {QStringLiteral("Eine Datei vom Mac öffnen"),
         QStringLiteral("Eine Datei von diesem Computer öffnen")},
        {QStringLiteral("Nur auf diesem Mac über 127.0.0.1"),
         QStringLiteral("Nur auf diesem Computer über 127.0.0.1")},
        {QStringLiteral("Gelöschte Bilder bleiben hier auf dem Mac, bis"),
         QStringLiteral("Gelöschte Bilder bleiben hier auf diesem Computer, bis")},
        {QStringLiteral("Kopiere dein erstes Bild mit ⌃⇧⌘4."),
         QStringLiteral("Kopiere dein erstes Bild mit Umschalt+Druck.")},
        {QStringLiteral("Bild hinzufügen · ⌘V"), QStringLiteral("Bild hinzufügen · ") + ctrlV},
        {QStringLiteral("⌥→ · Nächstes Bild"), altRight + QStringLiteral(" · Nächstes Bild")},
        {QStringLiteral("Anmeldestart fehlgeschlagen. Lege Halvea in «Programme» ab und prüfe "
                        "die Anmeldeobjekte in den Systemeinstellungen."),
         QStringLiteral("Anmeldestart fehlgeschlagen. Prüfe die Autostart-Einträge in den "
                        "Systemeinstellungen.")},
        {QStringLiteral("Draw Things muss lokal laufen. Keine API-Gebühren. Der Auftrag bleibt "
                        "auf dem Mac, sofern in Draw Things lokales Rechnen eingestellt ist."),
         QStringLiteral("Stable Diffusion muss lokal laufen. Keine API-Gebühren. Der Auftrag "
                        "bleibt auf diesem Computer.")},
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
        {QStringLiteral("Gratis, sofern in Draw Things lokales Rechnen eingestellt ist."),
         QStringLiteral("Gratis.")},
        {QStringLiteral("Draw Things · lokales Modell auf deinem Mac erforderlich."),
         QStringLiteral("Stable Diffusion · lokales Modell auf deinem Computer erforderlich.")},
        {QStringLiteral("Draw Things ↗"), QStringLiteral("Stable Diffusion web UI ↗")},
        {QStringLiteral("Bitte gib einen gültigen Draw Things-API-Schlüssel ein."),
         QStringLiteral("Bitte gib einen gültigen Stable Diffusion-API-Schlüssel ein.")},
        {QStringLiteral("Früsch tapeziert."), QStringLiteral("Früsch tapeziert.")},
    };
    // The Mac text is printed on failure, as the comparison alone does not name the row.
    for (const auto& [mac, shown] : cases)
        EXPECT_EQ(Wording::forLinux(mac), shown) << mac.toStdString();
}

// Where a text wraps, "--api" must not break after its dashes: typed as "--" and "api" on two
// lines, the server does not know the option.
TEST(Wording, TheServerOptionStaysOnOneLine) {
    for (const QString& mac :
         {QStringLiteral("Gratis mit Draw Things. Wähle dort ein lokales Modell, deaktiviere Cloud "
                         "Compute und aktiviere unter Advanced den API Server mit HTTP, localhost "
                         "und Port 7860."),
          QStringLiteral("Öffne Draw Things mit lokalem Modell und aktiviere den HTTP-Server auf "
                         "localhost, Port 7860.")}) {
        const QString shown = Wording::forLinux(mac);
        const qsizetype first = shown.indexOf(QStringLiteral("--"));
        // Index of the final "i". With the word joiner between dashes and letters the text reads
        // "-", "-", U+2060, "a", "p", "i", so last is first + 5. The search starts at first, so
        // that an earlier "api" cannot be taken.
        const qsizetype last = shown.indexOf(QStringLiteral("api"), first) + 2;
        ASSERT_GE(first, 0) << shown.toStdString();
        ASSERT_GT(last, first);
        // 281 widths for each text, from 40 to 600 pixels in steps of 2. The break moves along the
        // sentence with the width, so a single width would prove little.
        for (int width = 40; width <= 600; width += 2) {
            QTextLayout layout(shown, QFont());
            layout.beginLayout();
            // Layout lines count from 0, so -1 stands for a position not met yet. Both are set
            // anew for each width.
            int lineOfFirst = -1;
            int lineOfLast = -1;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width decides how much text the line takes; its start and length can be read
                // only after this.
                line.setLineWidth(width);
                const qsizetype start = line.textStart();
                // One past the line's last character, hence the strict comparison below: a
                // character at end belongs to the next line.
                const qsizetype end = start + line.textLength();
                if (first >= start && first < end)
                    lineOfFirst = line.lineNumber();
                if (last >= start && last < end)
                    lineOfLast = line.lineNumber();
            }
            layout.endLayout();
            EXPECT_EQ(lineOfFirst, lineOfLast) << width << " px: " << shown.toStdString();
        }
    }
}
} // namespace
