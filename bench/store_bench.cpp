// Reading and writing a large store through Files, beside a bare parse and dump of the same
// bytes, which is the floor for any JSON store.
#include "model/files.h"
#include "large_store.h"
#include "model/store_json.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int pictureCount = 10000;

struct Setup {
    QTemporaryDir tmp;
    Files files{tmp.path() + QStringLiteral("/Brisel"), tmp.path(), false, true};
    CollectionState state = largeState(pictureCount);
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
