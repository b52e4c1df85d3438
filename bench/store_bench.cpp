// Reading and writing a large store through Files, beside a bare parse and dump of the same
// bytes, which is the floor for any JSON store.
#include "model/files.h"
#include "model/store_json.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {

constexpr int pictureCount = 10000;

CollectionState largeState() {
    CollectionState state = CollectionState::empty();
    const QString groups[] = {QStringLiteral("Neon"), QStringLiteral("Fotografie"),
                              QStringLiteral("Malerei"), QStringLiteral("Holzschnitt")};
    for (int i = 0; i < pictureCount; ++i) {
        Picture p;
        p.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        p.title = QStringLiteral("Bild Nummer %1 über dem See").arg(i);
        p.credit = QStringLiteral("Eigene Aufnahme");
        p.file = p.id + QStringLiteral(".jpg");
        p.group = groups[i % 4];
        p.type = i % 3 == 0 ? Picture::Origin::created : Picture::Origin::original;
        p.loved = i % 7 == 0;
        p.date = 787245296.5371 + i * 86400.123;
        p.importHash = QStringLiteral("q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq80=");
        if (p.type == Picture::Origin::created) {
            p.styleID = QStringLiteral("picture.") + p.id;
            p.generatedWith = QStringLiteral("gemini-3.1-flash-image");
            p.profile = Bildprofil{QStringLiteral("Ein stiller See im Morgennebel"),
                                   QStringLiteral("Natur"),
                                   {QStringLiteral("Nebel über Wasser"), QStringLiteral("Sturm")},
                                   true};
        }
        state.pictures.append(p);
        state.usedPictures.append(p.id);
    }
    state.current = state.pictures.first().id;
    return state;
}

struct Setup {
    QTemporaryDir tmp;
    Files files{tmp.path() + QStringLiteral("/Brisel"), tmp.path(), false, true};
    CollectionState state = largeState();
    QByteArray bytes;

    Setup() {
        files.write(state);
        files.write(state); // takes the backup, so the measured writes are all alike
        QFile file(files.storeFile());
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void FilesRead(benchmark::State& run) {
    Setup& s = setup();
    for (auto _ : run)
        benchmark::DoNotOptimize(s.files.read());
    run.SetBytesProcessed(run.iterations() * s.bytes.size());
}

void FilesWrite(benchmark::State& run) {
    Setup& s = setup();
    for (auto _ : run)
        s.files.write(s.state);
    run.SetBytesProcessed(run.iterations() * s.bytes.size());
}

void BareParse(benchmark::State& run) {
    Setup& s = setup();
    for (auto _ : run)
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(s.bytes.cbegin(), s.bytes.cend()));
    run.SetBytesProcessed(run.iterations() * s.bytes.size());
}

void BareDump(benchmark::State& run) {
    Setup& s = setup();
    const auto document = nlohmann::ordered_json::parse(s.bytes.cbegin(), s.bytes.cend());
    for (auto _ : run)
        benchmark::DoNotOptimize(document.dump());
    run.SetBytesProcessed(run.iterations() * s.bytes.size());
}

BENCHMARK(BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(FilesRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BareDump)->Unit(benchmark::kMillisecond);
BENCHMARK(FilesWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
