/*
 * Covers the trail of visited pictures kept in a CollectionState and the renaming of its pictures.
 * A trail is a list of ids, newest last, with an index for the position being shown. Table rows
 * each build a fresh state, run one step or one rename on it and compare what is left, so no row
 * depends on another. Ids are short strings written as comma-separated text, which the helpers
 * turn into pictures, trails and readable failure output.
 */
#include "model/errors.h"
#include "model/picture_trail.h"
#include "support/print_qt.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// QString::split on empty text yields one empty entry, which would become a picture with an empty
// id. The special case gives a truly empty collection.
QList<QString> split(const char* ids) {
    const QString text = QString::fromUtf8(ids);
    return text.isEmpty() ? QList<QString>{} : text.split(QLatin1Char(','));
}

// Lists are compared as one string so that a failure prints both trails in full. This stays
// unambiguous only while no id contains a comma.
QString joined(const QList<QString>& ids) {
    return ids.join(QLatin1Char(','));
}

// Pictures are appended in the order of the ids. The renaming tests rely on that when they index
// into the pictures, and rebuilt trails depend on it as well.
CollectionState collection(const char* ids) {
    CollectionState state = CollectionState::empty();
    for (const QString& id : split(ids)) {
        Picture p;
        p.id = id;
        p.title = QStringLiteral("Titel ") + id;
        state.pictures.append(p);
    }
    return state;
}

PictureTrail trailOf(const QList<QString>& ids, qint64 index) {
    return PictureTrail{ids, index};
}

PictureTrail trail(std::initializer_list<const char*> ids, qint64 index) {
    PictureTrail result{{}, index};
    for (const char* id : ids)
        result.ids.append(QString::fromUtf8(id));
    return result;
}

// Ids run from prefix 0 to prefix count - 1, so 200 entries end at p199.
QList<QString> numbered(int count, const char* prefix = "p") {
    QList<QString> ids;
    for (int i = 0; i < count; ++i)
        ids.append(QString::fromUtf8(prefix) + QString::number(i));
    return ids;
}

// Every case starts from a collection, an optional trail and a current id, performs one step and
// checks the trail and the current picture after it.
TEST(PictureTrail, Table) {
    using Step = std::function<void(CollectionState&)>;
    // Only the id is filled in. The row visiting "zz" shows that an id outside the collection
    // changes neither the trail nor the current picture.
    const auto visit = [](const char* id) {
        return Step([=](CollectionState& s) {
            Picture p;
            p.id = QString::fromUtf8(id);
            s.visit(p);
        });
    };
    // The ids are copied into a list because the array behind an initializer_list is gone by the
    // time the stored step runs.
    const auto visits = [](std::initializer_list<const char*> ids) {
        QList<QString> list;
        for (const char* id : ids)
            list.append(QString::fromUtf8(id));
        return Step([=](CollectionState& s) {
            for (const QString& id : list) {
                Picture p;
                p.id = id;
                s.visit(p);
            }
        });
    };
    const Step restore = [](CollectionState& s) { s.restoreTrail(); };
    // Replaces the trail alone and leaves the current id as it was, which is why the removal rows
    // expect an unchanged current picture. The trail is dereferenced, so rows using this step must
    // start with one.
    const auto remove = [](const char* id) {
        return Step(
            [=](CollectionState& s) { s.trail = s.trail->removing(QString::fromUtf8(id)); });
    };

    const QString many = joined(numbered(250));
    // The table stores pointers into this buffer, so it has to outlive the loop over the cases.
    const QByteArray manyUtf8 = many.toUtf8();
    // The collection holds p0 to p249 but this trail only p0 to p199, so p220 can be visited
    // without being on the trail yet.
    const QList<QString> full = numbered(200);
    // At the limit of 200 entries, p0 makes room for p220; the index stays at 199.
    QList<QString> fullAfter = full.mid(1);
    fullAfter.append(QStringLiteral("p220"));
    // The current p0 comes first in a rebuild, followed by p1 and so on in collection order until
    // 200 ids are taken. Stored newest last, that reads p199 down to p0, and p200 to p249 are left
    // out.
    QList<QString> rebuilt = numbered(250).mid(0, 200);
    std::reverse(rebuilt.begin(), rebuilt.end());

    const struct {
        const char* what;
        const char* pictures;
        // No value means there is no trail yet. With a,b,c and b shown, a rebuild gives c,a,b;
        // visiting c then appends it, for c,a,b,c at index 3. An index outside the list is not
        // repaired on a visit: the trail starts over with just the new id.
        std::optional<PictureTrail> before;
        const char* current;
        // Restoring with a usable index filters out ids missing from the collection and shifts the
        // index: a,x,b,c at 2 becomes a,b,c at 1. If the entry there is not the shown picture, the
        // trail is rebuilt: a,b with c shown becomes b,a,c at 2.
        Step step;
        // Removal lowers the index by the number of removed entries before it, then keeps it
        // within the list. Removing a from a,b,a,b at 3 leaves b,b at 1, and removing the last of
        // three entries moves 2 to 1. When nothing remains, the result is no trail instead of an
        // empty one.
        std::optional<PictureTrail> after;
        // Differs from the starting id after a successful visit, or when a restore finds the shown
        // picture deleted. Then the first picture of the collection takes over, or an empty id if
        // there is none.
        const char* currentAfter;
    } cases[] = {
        {"visits append", "a,b,c,d", trail({"a"}, 0), "a", visits({"b", "c"}),
         trail({"a", "b", "c"}, 2), "c"},
        {"visit after stepping back drops the forward entries", "a,b,c,d",
         trail({"a", "b", "c"}, 1), "b", visit("d"), trail({"a", "b", "d"}, 2), "d"},
        {"visiting the current picture again", "a,b,c,d", trail({"a", "b", "d"}, 2), "d",
         visit("d"), trail({"a", "b", "d"}, 2), "d"},
        {"visit of an unknown picture", "a,b", trail({"a"}, 0), "a", visit("zz"), trail({"a"}, 0),
         "a"},
        {"index past the end", "a,b,c,d", trail({"a", "b", "c"}, 5), "c", visit("d"),
         trail({"d"}, 0), "d"},
        {"negative index", "a,b", trail({"a", "b"}, -1), "a", visit("b"), trail({"b"}, 0), "b"},
        {"full trail drops the oldest", manyUtf8.constData(), trailOf(full, 199), "p199",
         visit("p220"), trailOf(fullAfter, 199), "p220"},
        {"full trail stepped back keeps 199 before the new id", manyUtf8.constData(),
         trailOf(full, 100), "p100", visit("p220"),
         [&] {
             // Going back to index 100 keeps p0 to p100, which is 101 ids, and drops the forward
             // entries. The new id lands at index 101, still below the limit, so nothing is lost
             // at the front.
             QList<QString> ids = full.mid(0, 101);
             ids.append(QStringLiteral("p220"));
             return trailOf(ids, 101);
         }(),
         "p220"},
        {"missing trail is rebuilt on a visit", "a,b,c", std::nullopt, "b", visit("c"),
         trail({"c", "a", "b", "c"}, 3), "c"},

        {"restore drops deleted entries", "a,b,c", trail({"a", "x", "b", "c"}, 2), "b", restore,
         trail({"a", "b", "c"}, 1), "b"},
        {"restore keeps duplicates", "a,b", trail({"a", "b", "a", "b"}, 3), "b", restore,
         trail({"a", "b", "a", "b"}, 3), "b"},
        {"restore when the shown picture is elsewhere", "a,b,c", trail({"a", "b"}, 1), "c", restore,
         trail({"b", "a", "c"}, 2), "c"},
        {"restore with the current picture gone", "a,b,c", trail({"a", "x"}, 1), "x", restore,
         trail({"c", "b", "a"}, 2), "a"},
        {"restore with the index outside", "a,b", trail({"a", "b"}, 7), "b", restore,
         trail({"a", "b"}, 1), "b"},
        {"restore of an empty collection", "", trail({"a"}, 0), "a", restore, std::nullopt, ""},
        {"rebuild stops at 200", manyUtf8.constData(), std::nullopt, "p0", restore,
         trailOf(rebuilt, 199), "p0"},

        {"remove the current middle entry", "a,b,c", trail({"a", "b", "c"}, 1), "b", remove("b"),
         trail({"a", "c"}, 1), "b"},
        {"remove the current last entry", "a,b,c", trail({"a", "b", "c"}, 2), "c", remove("c"),
         trail({"a", "b"}, 1), "c"},
        {"remove an entry before the index", "a,b,c", trail({"a", "b", "c"}, 2), "c", remove("a"),
         trail({"b", "c"}, 1), "c"},
        {"remove every copy", "a,b", trail({"a", "b", "a", "b"}, 3), "b", remove("a"),
         trail({"b", "b"}, 1), "b"},
        {"remove the only entry", "a", trail({"a"}, 0), "a", remove("a"), std::nullopt, "a"},
        {"remove an id not on the trail", "a,b", trail({"a", "b"}, 1), "b", remove("q"),
         trail({"a", "b"}, 1), "b"},
        {"remove with the index past the end", "a,b,c", trail({"a", "b", "c"}, 9), "c", remove("b"),
         trail({"a", "c"}, 1), "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectionState state = collection(c.pictures);
        state.trail = c.before;
        state.current = QString::fromUtf8(c.current);
        c.step(state);
        // Has to stop the test on a mismatch, because the comparisons below dereference the trail.
        ASSERT_EQ(state.trail.has_value(), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(joined(state.trail->ids), joined(c.after->ids));
            EXPECT_EQ(state.trail->index, c.after->index);
        }
        EXPECT_EQ(state.current, QString::fromUtf8(c.currentAfter));
    }
}

TEST(PictureTrail, RebuildOrdersShownWallpaperHistoryThenCollection) {
    CollectionState state = collection("a,b,c,d,e");
    state.current = QStringLiteral("c");
    state.lastSet = QStringLiteral("e");
    // "gone" is skipped because the collection lacks it, and c is not repeated because it is
    // already the shown picture. The trail keeps b ahead of d, as in this list.
    state.usedPictures = {QStringLiteral("b"), QStringLiteral("gone"), QStringLiteral("d"),
                          QStringLiteral("c")};
    state.restoreTrail();
    ASSERT_TRUE(state.trail);
    // Newest last: a (collection), b and d (history, newest first), e (wallpaper), c (shown).
    EXPECT_EQ(joined(state.trail->ids), QStringLiteral("a,b,d,e,c"));
    // The last of five entries, where the shown picture sits after a rebuild.
    EXPECT_EQ(state.trail->index, 4);
}

QString repeated(const QString& unit, int times) {
    QString result;
    for (int i = 0; i < times; ++i)
        result += unit;
    return result;
}

TEST(Renaming, Table) {
    // Each of these is one user-perceived character made of several code units.
    const QString family =
        QStringLiteral("👨‍👩‍👧‍👦"); // joined by zero-width joiners
    const QString flag = QStringLiteral("🇨🇭");
    const QString combined = QStringLiteral("e\u0301\u0327"); // e with two combining marks
    const QString skin = QStringLiteral("👍🏽");
    // Four characters repeated 15 times make exactly 60, so one more flag is the 61st. Counting
    // code units would reject these names long before: the family alone takes 11.
    const QString mixed60 = repeated(family + combined + flag + skin, 15);

    // The rows also pin down the order of the checks: trim, then empty, then length, then control
    // characters. "a" plus tab repeated 31 times is 62 characters; trimming removes the last tab,
    // and the remaining 61 are reported as too long, not as containing a tab.
    const struct {
        const char* what;
        QString name;
        // Exactly one of stored and failure is set in each row, so a row expects either a saved
        // name or an error.
        std::optional<QString> stored;
        const char* failure;
    } cases[] = {
        {"plain", QStringLiteral("Abendlicht"), QStringLiteral("Abendlicht"), nullptr},
        {"trimmed", QStringLiteral("  \t Abendlicht \n"), QStringLiteral("Abendlicht"), nullptr},
        {"60 letters", repeated(QStringLiteral("a"), 60), repeated(QStringLiteral("a"), 60),
         nullptr},
        {"61 letters", repeated(QStringLiteral("a"), 61), std::nullopt,
         "Bitte verwende höchstens 60 Zeichen."},
        {"60 emoji sequences", repeated(family, 60), repeated(family, 60), nullptr},
        {"61 emoji sequences", repeated(family, 61), std::nullopt,
         "Bitte verwende höchstens 60 Zeichen."},
        {"60 combining sequences", repeated(combined, 60), repeated(combined, 60), nullptr},
        {"61 combining sequences", repeated(combined, 61), std::nullopt,
         "Bitte verwende höchstens 60 Zeichen."},
        {"60 mixed", mixed60, mixed60, nullptr},
        {"61 mixed", mixed60 + flag, std::nullopt, "Bitte verwende höchstens 60 Zeichen."},
        {"60 after trimming", QStringLiteral("  ") + repeated(flag, 60) + QStringLiteral("  "),
         repeated(flag, 60), nullptr},
        {"empty", QString(), std::nullopt, "Bitte gib einen Namen ein."},
        {"blanks only", QStringLiteral("   "), std::nullopt, "Bitte gib einen Namen ein."},
        {"line breaks and no-break spaces only", QStringLiteral("\n\u00a0\r\n\t"), std::nullopt,
         "Bitte gib einen Namen ein."},
        {"line break inside", QStringLiteral("Abend\nlicht"), std::nullopt,
         "Bitte verwende eine einzelne Zeile."},
        {"tab inside", QStringLiteral("Abend\tlicht"), std::nullopt,
         "Bitte verwende eine einzelne Zeile."},
        {"line separator inside", QStringLiteral("Abend\u2028licht"), std::nullopt,
         "Bitte verwende eine einzelne Zeile."},
        {"escape character inside", QStringLiteral("Abend\u001blicht"), std::nullopt,
         "Bitte verwende eine einzelne Zeile."},
        {"too long wins over a control character", repeated(QStringLiteral("a\t"), 31),
         std::nullopt, "Bitte verwende höchstens 60 Zeichen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectionState state = collection("a,b");
        // Taken before the attempt so that a rejected name can be shown to leave the whole state
        // untouched.
        const CollectionState before = state;
        const RenameItem item = RenameItem::picture(QStringLiteral("b"));
        try {
            state.rename(item, c.name);
            // Reaching this line means the rename was accepted, which is itself a failure for rows
            // that expect an error.
            EXPECT_FALSE(c.failure);
            ASSERT_TRUE(c.stored);
            EXPECT_EQ(state.pictures[1].title, *c.stored);
            EXPECT_EQ(state.pictures[1].renamed, true);
            // The item finds its picture by id, so it can still be used after the rename and reads
            // back the new title.
            EXPECT_EQ(item.current(state), c.stored);
            EXPECT_EQ(state.pictures[0], before.pictures[0]);
        } catch (const NoteError& error) {
            ASSERT_TRUE(c.failure);
            EXPECT_EQ(error.message, QString::fromUtf8(c.failure));
            EXPECT_EQ(state, before);
        }
    }
}

// A rename item can be created for an id that the collection lacks. Asking for its current name
// then gives no value, while renaming throws.
TEST(Renaming, PictureGoneMeanwhile) {
    CollectionState state = collection("a");
    const RenameItem item = RenameItem::picture(QStringLiteral("b"));
    EXPECT_EQ(item.current(state), std::nullopt);
    try {
        // The name itself is acceptable, so the missing picture is the only reason for the error.
        state.rename(item, QStringLiteral("Neu"));
        ADD_FAILURE() << "renamed a missing picture";
    } catch (const NoteError& error) {
        EXPECT_EQ(error.message, QStringLiteral("Dieses Bild ist nicht mehr vorhanden."));
    }
}
} // namespace
