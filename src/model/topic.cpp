/*
 * Sorts a text into one of several themes by keyword and supplies the category, notes and scene
 * ideas that belong to it. `world` does the matching over the ordered table in `worlds`; `deck`
 * builds on it and falls back to general ideas when nothing matches, while `profile` turns a theme
 * already found into a Bildprofil. `classify` works from image bytes instead and returns the
 * classifier's labels as plain words, a form that `world` can search. The tables are built once
 * and not changed afterwards, so the functions share no other state.
 */
#include "topic.h"

#include "image_classifier.h"
#include "photo.h"
#include "scene_ideas.h"

#include <QStringList>
#include <exception>

namespace {
constexpr int classifyEdge = 512;
// A label must lie above this value; one at exactly 0.22 is dropped.
constexpr double classifyMinimumConfidence = 0.22;
// Counts the labels kept, not the labels looked at.
constexpr qsizetype classifyLabelLimit = 9;

// The keywords come as one text with a bar between them. The split keeps empty parts, and an empty
// keyword is contained in every text, so a doubled or trailing bar would make this entry match
// everything that reaches it. Keywords must be in lower case and use ss for ß, because `world`
// brings the searched text into that form first.
Topic::World entry(QString category, const QString& words, QString notes, QList<QString> ideas) {
    return Topic::World{std::move(category), words.split(QLatin1Char('|')), std::move(notes),
                        std::move(ideas)};
}
} // namespace

namespace Topic {

// The order is part of the logic, since `world` takes the first entry with a hit. Retro-Sci-Fi
// stands before the entry with the bare keyword "retro", which would otherwise catch
// "retro-sci-fi" as well. In the same way "Taxi in Tokio" ends up in Neon through "tokio", ahead
// of the street entry that lists "taxi". Two entries share the category Retro but differ in notes
// and ideas, so a category does not identify an entry.
const QList<World>& worlds() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The language makes this first construction safe when several threads arrive together.
    static const QList<World> all{
        entry(QStringLiteral("Retro"),
              QStringLiteral("plattenladen|vinyl|record "
                             "store|tonband|mixtape|schallplatt|cassette|turntable|kassette|music "
                             "store|record player|tape recorder|hifi|kassetten|plattenspieler"),
              QStringLiteral("Analoge Musikkultur der 90er, warme Nostalgie, Gebrauchsspuren und "
                             "kleine technische Details."),
              {QStringLiteral("Nachtschicht im Berner Lokalradio 1996, ein rotes Kassettendeck "
                              "läuft am Mischpult."),
               QStringLiteral("Ein Proberaum nach der letzten Bandprobe, Kabel und ein altes "
                              "Effektgerät auf dem Boden."),
               QStringLiteral("Im Nachtbus laufen die letzten Takte eines Mixtapes über die "
                              "Kopfhörer eines Walkmans."),
               QStringLiteral(
                   "Ein DJ beschriftet vor dem Auftritt im Kellerclub eine Kassette von Hand."),
               QStringLiteral("Im Presswerk läuft die erste Platte der neuen Auflage vom Band."),
               QStringLiteral("Ein Jugendzimmer im Sommer 1994, Kopfhörer und Kassetten zwischen "
                              "Musikzeitschriften.")}),
        entry(QStringLiteral("Retro-Sci-Fi"),
              QStringLiteral("retro-sci|science fiction|sci-fi|scifi|raumschiff|space "
                             "station|spacecraft|astronaut|raumstation|spaceship"),
              QStringLiteral("Analoge Zukunftsvision, alte Anzeigen, funktionales Industriedesign "
                             "und stille Weite."),
              {QStringLiteral("Schichtwechsel in der Funkzentrale einer Mondbasis."),
               QStringLiteral("Ein Raumfrachter wartet am Reparaturdock."),
               QStringLiteral("Forschungsstation am Rand eines Kraters mit alten Röhrenmonitoren."),
               QStringLiteral("Ein verwaistes Observatorium vor dem Start eines Shuttles.")}),
        entry(
            QStringLiteral("Retro"),
            QStringLiteral("videothek|vhs|arcade|spielhalle|retro|90er|80er|nineties|neunziger"),
            QStringLiteral(
                "Zeittypische Alltagsgegenstände, analoge Technik und die Atmosphäre der Vorlage."),
            {QStringLiteral("Ein Filmvorführer wechselt im alten Quartierkino die Rolle."),
             QStringLiteral(
                 "An der Bushaltestelle läuft der Walkman, ein Skateboard lehnt an der Bank."),
             QStringLiteral("Die letzten beiden Spieler in einer Spielhalle kurz vor Schluss."),
             QStringLiteral(
                 "In einer kleinen Radiowerkstatt wird ein Kassettenrekorder repariert.")}),
        entry(
            QStringLiteral("Neon"),
            QStringLiteral("tokio|tokyo|neon|night street|nachtstadt|city at night|nacht in japan"),
            QStringLiteral(
                "Nachtleben, leuchtende Schilder, warme Lichtinseln und tiefe Schatten."),
            {QStringLiteral("Eine fast leere Hochbahn fährt über den nächtlichen Dächern vorbei."),
             QStringLiteral("Der letzte Gast verlässt eine kleine Sushibar in der Seitengasse."),
             QStringLiteral("Zwei Fahrräder neben dem hellen Getränkeautomaten unter der Brücke."),
             QStringLiteral(
                 "Ein Taxi wartet an einer regennassen Kreuzung kurz nach Mitternacht.")}),
        entry(QStringLiteral("Strassenfotografie"),
              QStringLiteral(
                  "strassenfotografie|street "
                  "photo|streetphoto|street_photo|street|sidewalk|pedestrian|strassenszene|"
                  "crosswalk|alley|tram|cityscape|altstadt|taxi|streetlight"),
              QStringLiteral(
                  "Alltag im Stadtraum, zufällige Begegnungen und eine ungestellte Perspektive."),
              {QStringLiteral(
                   "Eine einzelne Person wartet zwischen den Schatten an einer Haltestelle."),
               QStringLiteral("Zwei Passanten kreuzen sich im Spiegelbild einer Tramtür."),
               QStringLiteral("Ein Radfahrer verschwindet hinter einer Hausecke im Gegenlicht."),
               QStringLiteral("Ein Lieferant stellt Kisten vor dem geschlossenen Café ab.")}),
        entry(QStringLiteral("Landschaft"),
              QStringLiteral(
                  "landschaft|alpen|morgen am "
                  "see|berg|matterhorn|thunersee|mountain|landscape|alpine|lake|lakefront|meadow|"
                  "wald|forest|sunset|küste|coast|ocean|meer|seascape|valley|wilderness"),
              QStringLiteral("Die Landschaftsform, die Jahreszeit, der natürliche Massstab und die "
                             "Lichtstimmung."),
              {QStringLiteral("Ein schmaler Pfad führt zum Rand derselben Landschaft, die Ferne "
                              "liegt im Dunst."),
               QStringLiteral("Die Gegend vom gegenüberliegenden Hang aus, mit einer einzelnen "
                              "Figur in der Ferne."),
               QStringLiteral(
                   "Ein stiller Platz am Rand des Tals, die Sonne streift die vordersten Gräser."),
               QStringLiteral(
                   "Durch Zweige im Vordergrund öffnet sich eine weite Sicht über die Region.")}),
        entry(
            QStringLiteral("Abstrakt"),
            QStringLiteral("abstrakt|abstract|lichtbrechung|geometric|fractal"),
            QStringLiteral("Material, Formensprache, Rhythmus und Farbübergänge."),
            {QStringLiteral(
                 "Die Formen als versetzte Schichten mit einer ruhigen diagonalen Achse."),
             QStringLiteral(
                 "Ein enger Ausschnitt mit einem kleinen Gegenakzent und viel Freiraum."),
             QStringLiteral(
                 "Ein asymmetrischer Rhythmus aus denselben Materialien mit sanften Übergängen.")}),
        entry(
            QStringLiteral("Architektur"),
            QStringLiteral(
                "architektur|architecture|building|interior|skyscraper|facade|staircase|betonbau"),
            QStringLiteral("Architektonische Epoche, Material, Lichtführung und Perspektive."),
            {QStringLiteral(
                 "Ein Treppenhaus des benachbarten Gebäudes mit Streiflicht auf den Wänden."),
             QStringLiteral(
                 "Die gleichen Materialien in einem schmalen Innenhof aus niedriger Perspektive."),
             QStringLiteral("Der überdachte Eingang einer nahen Bibliothek mit langen Schatten.")}),
        entry(QStringLiteral("Editorial"),
              QStringLiteral("basketball|sportplatz|sporthalle|über den dächern|skateboard"),
              QStringLiteral("Urbane Sportkultur, Dynamik und grafische Schatten."),
              {QStringLiteral("Nach dem Spiel liegen Ball und Turnschuhe am Rand der Tribüne."),
               QStringLiteral("Ein einzelner Spieler übt unter einer Hochbrücke."),
               QStringLiteral("Ein Wurf aus der Perspektive knapp unter dem Korb.")}),
        entry(QStringLiteral("Illustration"),
              QStringLiteral("illustration|drawing|comic|cartoon|painting|artwork"),
              QStringLiteral(
                  "Die Handschrift der Illustration, ihre Formen und ihre erzählerische Stimmung."),
              {QStringLiteral(
                   "Ein Nebenschauplatz derselben Geschichte mit einem vertrauten Gegenstand."),
               QStringLiteral(
                   "Die nächste Handlung aus Sicht einer Nebenfigur, aus einer neuen Distanz."),
               QStringLiteral(
                   "Ein stiller Moment am Rand der Szene, mit derselben Umgebung und Epoche.")}),
    };
    return all;
}

// Worded without a subject of their own, because `deck` uses them for texts about which nothing is
// known, an empty text included.
const QList<QString>& fallbackIdeas() {
    static const QList<QString> ideas{
        QStringLiteral(
            "Ein benachbarter Schauplatz derselben Geschichte, mit zwei wiederkehrenden Details."),
        QStringLiteral(
            "Ein ruhiger Moment kurz danach, von der gegenüberliegenden Seite aus gesehen."),
        QStringLiteral("Ein vertrauter Gegenstand rückt in den Vordergrund, die Umgebung wird neu "
                       "angeordnet."),
        QStringLiteral("Eine weitere Szene derselben Epoche mit einer anderen Tätigkeit und einem "
                       "tieferen Blickwinkel.")};
    return ideas;
}

// Each category used in `worlds` stands here in the same spelling, so a new category there needs
// its name added to keep that true. Filmische Fotografie, Fotografie, Malerei, Surreal and
// Holzschnitt have no entry in `worlds` and cannot result from a keyword match.
const QList<QString>& groups() {
    static const QList<QString> names{QStringLiteral("Retro"),
                                      QStringLiteral("Strassenfotografie"),
                                      QStringLiteral("Retro-Sci-Fi"),
                                      QStringLiteral("Neon"),
                                      QStringLiteral("Filmische Fotografie"),
                                      QStringLiteral("Landschaft"),
                                      QStringLiteral("Illustration"),
                                      QStringLiteral("Abstrakt"),
                                      QStringLiteral("Architektur"),
                                      QStringLiteral("Fotografie"),
                                      QStringLiteral("Malerei"),
                                      QStringLiteral("Editorial"),
                                      QStringLiteral("Surreal"),
                                      QStringLiteral("Holzschnitt")};
    return names;
}

// Keywords match as parts of words, not as whole words: "berg" also hits "Bergsteiger" and
// "Heidelberg". Short keywords therefore reach far, and a new one can take texts away from the
// entries below it. Without a hit, as for an empty text, the result is empty.
std::optional<World> world(const QString& text) {
    // Lower case comes first, so that a capital ẞ becomes ß and is then replaced too.
    // "Straßenszene" turns into "strassenszene" and meets the keyword of that spelling.
    QString searched = text.toLower();
    searched.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    for (const World& candidate : worlds())
        for (const QString& word : candidate.words)
            if (searched.contains(word))
                return candidate;
    return std::nullopt;
}

QList<SceneIdea> deck(const QString& text) {
    const auto found = world(text);
    QList<SceneIdea> ideas;
    // `found` is a named variable because the loop walks a list inside it; taking the ideas
    // straight from the temporary result of `world` could leave the loop with a destroyed list.
    // All ideas of the theme are taken, in table order: six for the first entry, three for
    // Abstrakt, four from the fallback.
    for (const QString& idea : found ? found->ideas : fallbackIdeas())
        ideas.append(SceneIdeas::make(idea));
    return ideas;
}

Bildprofil profile(const World& world, const QString& hint) {
    // The space is added together with the hint, so an empty hint leaves the notes without a
    // trailing blank.
    const QString summary = hint.isEmpty() ? world.notes : world.notes + QLatin1Char(' ') + hint;
    // The values are matched to the members by position: summary, category, ideas, detailed.
    // Reordering the members of Bildprofil would swap the two texts here without a compile error.
    return Bildprofil{summary, world.category, world.ideas, false};
}

// Does not tell its callers why there is no result: a classifier without a model, bytes that
// cannot be decoded and a picture with no label above the threshold all give an empty text.
QString classify(const QByteArray& bytes, const ImageClassifier& classifier) {
    // Asked first, so that no picture is decoded when there is nothing to classify it with.
    if (!classifier.hasModel())
        return {};
    QImage image;
    try {
        image = Photo::decode(bytes, classifyEdge, Photo::fileLimit);
    } catch (const std::exception&) {
        return {};
    }
    if (image.isNull())
        return {};
    QStringList kept;
    for (const ImageLabel& label : classifier.classify(image)) {
        // Ends the loop as soon as nine labels are kept. They are taken in the order the
        // classifier returns them, with no sorting here, so that order decides which ones make the
        // cut.
        if (kept.size() == classifyLabelLimit)
            break;
        // A weak label is skipped and does not end the loop, so the labels need not be sorted: of
        // 0.60, 0.22 and 0.30 the first and third are kept. Underscores become spaces because
        // keywords such as "record player" are written with a space, which "record_player" would
        // miss. The copy is needed as the label is const and `replace` changes its string in
        // place.
        if (label.confidence > classifyMinimumConfidence)
            kept.append(QString(label.identifier).replace(QLatin1Char('_'), QLatin1Char(' ')));
    }
    return kept.join(QLatin1Char(' '));
}

} // namespace Topic
