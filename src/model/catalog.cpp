/*
 * Builds the built-in example pictures from a constant table on the first call and hands out that
 * same list by reference afterwards. The table fixes their order and texts, while file names and
 * dates are derived from it or from the clock.
 */
#include "catalog.h"

namespace {
QList<Picture> makeExamples() {
    struct Row {
        const char* id;
        const char* title;
        const char* credit;
        const char* group;
    };
    // A default CollectionState starts on the id "yoko", so that row has to stay.
    static constexpr Row rows[] = {
        {"yoko", "Nachts in Tokio", "Japan bei Nacht", "Neon"},
        {"riff", "Traumfabrik", "Surreale Welten", "Surreal"},
        {"tape", "Mixtape", "Analoge Fundstücke", "Retro"},
        {"court", "Über den Dächern", "Sport & Sonne", "Editorial"},
        {"lake", "Morgen am See", "Filmische Alpen", "Fotografie"},
        {"seto", "Seto bei Abend", "Japanischer Holzschnitt", "Holzschnitt"},
        {"garden", "Sommertag", "Impressionismus", "Malerei"},
        {"opal", "Lichtbrechung", "Glas und Licht", "Abstrakt"},
    };
    QList<Picture> list;
    for (const Row& row : rows) {
        Picture p;
        p.id = QString::fromUtf8(row.id);
        p.title = QString::fromUtf8(row.title);
        p.credit = QString::fromUtf8(row.credit);
        // The id doubles as the file name: "lake" needs a lake.jpg in the folder that Files falls
        // back to for examples.
        p.file = p.id + QStringLiteral(".jpg");
        p.group = QString::fromUtf8(row.group);
        p.type = Picture::Origin::example;
        p.loved = false;
        p.rotate = true;
        p.date = referenceSeconds(QDateTime::currentDateTimeUtc());
        list.append(p);
    }
    return list;
}
} // namespace

const QList<Picture>& Catalog::examples() {
    static const QList<Picture> list = makeExamples();
    return list;
}
