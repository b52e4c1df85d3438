/*
 * Holds one complete store document as bytes, and a helper that turns it into variants by
 * exchanging one stretch of text at a time. Tests compare the writer's output with these bytes one
 * for one, so a changed space, key order or number format here changes what they demand. Both
 * names are inline, which lets more than one test source include the header without a clash at
 * link time. Variants are built from copies, and the golden bytes are const.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// A store with every optional field set, exactly as the writer lays it out: fields in record
// order, sets sorted, UUIDs in upper case. The trash index is 2^53 + 1, which a double can't hold.
inline const QByteArray goldenStore = QByteArray(
    R"({"pictures":[)"
    R"({"id":"p1","title":"Abend am See","credit":"Eigenes Bild","file":"A1B2.jpg","group":"Fotografie",)"
    R"("type":"created","loved":true,"rotate":false,"date":787245296.5371,"styleID":"picture.p0",)"
    R"("sceneID":"idea.abc","renamed":true,"generatedWith":"gemini-3-pro-image",)"
    R"("importHash":"q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq80=",)"
    R"("profile":{"summary":"Ein See im Nebel","category":"Natur","ideas":["Nebel","Sturm"],"detailed":true},)"
    R"("disliked":false,"skipInCollections":true},)"
    R"({"id":"yoko","title":"Nachts in Tokio","credit":"Japan bei Nacht","file":"yoko.jpg","group":"Neon",)"
    R"("type":"example","loved":false,"rotate":true,"date":-12.25}],)"
    R"("extras":[{"id":"d1","group":"Neon","name":"Mix · Neon","detail":"alt","prompt":"ein/Pfad \"zitiert\"",)"
    R"("reference":"p1","cover":"yoko","custom":true},)"
    R"({"id":"d2","group":"G","name":"N","detail":"","prompt":"","custom":false}],)"
    R"("selected":["a","b"],)"
    R"("removed":[{"picture":{"id":"p7","title":"Weg","credit":"","file":"C3D4.png","group":"Neon",)"
    R"("type":"original","loved":false,"rotate":true,"date":700000000.0},"index":9007199254740993,"wasSource":true}],)"
    R"("current":"p1","lastSet":"yoko","usedPictures":["yoko","p1"],"usedDirections":["p1"],)"
    R"("lastVariation":-5,"trail":{"ids":["yoko","p1"],"index":1},)"
    R"("preferences":{"daily":true,"minute":1439,"mode":"Abwechselnd","instant":false,"screens":false,)"
    R"("definition":"Kompakt","highQuality":false,"hasKey":true,"hasGoogleKey":true,)"
    R"("selectedProvider":"google","model":"gpt-image-2","lastRun":"2026-12-16","resumeDay":"2026-12-20",)"
    R"("showEmptyAlbums":true,"sourceIDs":["p1","yoko"],"allowDailyArtwork":false,"categories":["Neon"],)"
    R"("collectionPlayback":true,"darkAppearance":true,"categoriesBeforeMonth":["Fotografie","Neon"],)"
    R"("untilMonth":"2026-12","monthlyCap":25,"batchEnabled":true,"googleFlash":true,)"
    R"("googleChoice":"gemini-3.1-flash-image","autoAnalysis":"openai","nextIsAI":false},)"
    R"("charges":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","month":"2026-12","amount":1234,)"
    R"("model":"gemini-3.1-flash-image","estimated":false}],)"
    R"("pendingBatch":{"name":"batches/abc","sourceID":"p1","target":"2026-12-18",)"
    R"("model":"gemini-3.1-flash-image","scene":{"id":"idea.x","title":"Nebel","detail":"Nebel"},)"
    R"("charge":"0F8FAD5B-D9CB-469F-A165-70867728950E","resultID":"p9","failed":false},)"
    R"("batchAttempt":"2026-12-17"})");

// `text` with the first occurrence of `from` replaced; `from` must be in it.
inline QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to) {
    // Only the first match counts: the charge's UUID stands in the golden store twice, so changing
    // both takes two calls, the second finding the one that is left.
    const qsizetype at = text.indexOf(from);
    // A miss returns a message that isn't JSON instead of the untouched text, so a stale pattern
    // makes the test fail and not pass on an unedited document. In a chain of calls the message
    // becomes the next call's input, so the last pattern missed is the one normally named.
    if (at < 0)
        return QByteArray("(fixture lacks ") + from + ")";
    return text.replace(at, from.size(), to);
}
