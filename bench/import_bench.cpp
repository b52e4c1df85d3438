// The folder import against the least any import must do: read, hash (SHA-256) and write each
// file with the same reader, hash and atomic writer, and nothing else. Folders of 50 and 200
// distinct 12-megapixel JPEGs, which the import stores as they are. The import also reports as
// peak_growth_MiB how far the heap rose above where it started, which must not grow with the
// folder. At the end each import's median speed of five runs is printed as a share of that of the
// baseline.
#include "controller/studio.h"
#include "heap_peak.h"
#include "model/file_contents.h"
#include "model/files.h"
#include "model/photo.h"
#include "model/picture_import.h"
#include "photo_like.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int folderSize = 200;
constexpr int smallFolderSize = 50;

// The same picture with a numbered comment behind the start marker: distinct bytes, so that
// no file is a duplicate, and the same work to decode.
QByteArray numbered(const QByteArray& jpeg, int number) {
    const QByteArray text = "Halvea " + QByteArray::number(number);
    const int length = int(text.size()) + 2;
    QByteArray bytes = jpeg.left(2);
    bytes.append(char(0xFF)).append(char(0xFE));
    bytes.append(char(length >> 8)).append(char(length & 0xFF));
    bytes.append(text);
    bytes.append(jpeg.mid(2));
    return bytes;
}

// Writes the numbered pictures and returns their size together.
qint64 writeFolder(const QString& folder, const QByteArray& jpeg, int count) {
    QDir().mkpath(folder);
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray bytes = numbered(jpeg, i);
        FileContents::write(folder + QStringLiteral("/foto %1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                            bytes);
        total += bytes.size();
    }
    return total;
}

void runImport(Studio& studio, const QString& folder) {
    QEventLoop loop;
    bool done = false;
    auto drive = [&]() -> QCoro::Task<void> {
        auto import = studio.importFolder(QUrl::fromLocalFile(folder));
        co_await std::move(import);
        done = true;
        loop.quit();
    };
    auto running = drive();
    if (!done)
        loop.exec();
}

struct Source {
    QString folder;
    int count = 0;
    qint64 bytes = 0; // all files together
};

void importFolder(benchmark::State& state, const Source& source) {
    QTemporaryDir work;
    const Files probe = Files(work.filePath(QStringLiteral("p")), QString(), false, true);
    const Platform platform = Platform::system(probe);
    qint64 peakGrowth = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString root = work.filePath(QString::number(round++));
        const Files files(root, root + QStringLiteral("-assets"), false, true);
        auto studio = std::make_unique<Studio>(files, platform);
        const qint64 before = heap::live.load();
        heap::peak.store(before);
        state.ResumeTiming();

        runImport(*studio, source.folder);

        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, heap::peak.load() - before);
        if (studio->state.pictures.size() != source.count)
            state.SkipWithError("not every picture was imported");
        studio.reset();
        QDir(root).removeRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * source.count);
    state.SetBytesProcessed(state.iterations() * source.bytes);
    state.counters["peak_growth_MiB"] = double(peakGrowth) / (1024 * 1024);
}

void readHashCopy(benchmark::State& state, const Source& source) {
    QTemporaryDir work;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = work.filePath(QString::number(round++));
        QDir().mkpath(target);
        state.ResumeTiming();

        for (const QUrl& file : PictureImport::folderContents(QUrl::fromLocalFile(source.folder))) {
            const QByteArray bytes = Photo::fileData(file);
            benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
            FileContents::write(target + QLatin1Char('/') + file.fileName(), bytes);
        }

        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * source.count);
    state.SetBytesProcessed(state.iterations() * source.bytes);
}

// Shows the table as usual and keeps each benchmark's bytes per second and heap growth.
class Collecting : public benchmark::ConsoleReporter {
public:
    Collecting() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    struct Figures {
        double bytesPerSecond = 0;
        double peakGrowth = 0;
    };
    std::map<std::string, Figures> figures;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The disk's flushes make single runs swing: only the median of the repetitions counts.
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            Figures& kept = figures[run.run_name.str()];
            if (const auto rate = run.counters.find("bytes_per_second"); rate != run.counters.end())
                kept.bytesPerSecond = rate->second.value;
            if (const auto peak = run.counters.find("peak_growth_MiB"); peak != run.counters.end())
                kept.peakGrowth = peak->second.value;
        }
    }
};

// Benchmark names carry their options: "importFolder/200/iterations:1/repeats:5/real_time".
const Collecting::Figures* find(const Collecting& collected, const std::string& prefix) {
    for (const auto& [name, figures] : collected.figures)
        if (name.rfind(prefix + "/", 0) == 0)
            return &figures;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(photoLike(4000, 3000));
    const QByteArray jpeg = buffer.data();

    QTemporaryDir fixtures;
    Source large{fixtures.filePath(QStringLiteral("200")), folderSize};
    Source small{fixtures.filePath(QStringLiteral("50")), smallFolderSize};
    large.bytes = writeFolder(large.folder, jpeg, large.count);
    small.bytes = writeFolder(small.folder, jpeg, small.count);
    std::printf("fixtures: %d and %d JPEGs of 4000x3000, %lld bytes each\n", large.count,
                small.count, qint64(jpeg.size()));

    // The thread pool, the decoders and the allocator's per-thread arenas settle in before
    // anything is measured.
    {
        QTemporaryDir warm;
        const Files files(warm.path(), QString(), false, true);
        Studio studio(files, Platform::system(files));
        runImport(studio, small.folder);
    }

    for (const Source* source : {&small, &large}) {
        const std::string count = "/" + std::to_string(source->count);
        benchmark::RegisterBenchmark(("readHashCopy" + count).c_str(), readHashCopy, *source)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly();
        benchmark::RegisterBenchmark(("importFolder" + count).c_str(), importFolder, *source)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly();
    }

    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Source* source : {&small, &large}) {
        const std::string count = "/" + std::to_string(source->count);
        const Collecting::Figures* import = find(reporter, "importFolder" + count);
        const Collecting::Figures* baseline = find(reporter, "readHashCopy" + count);
        if (!import || !baseline || baseline->bytesPerSecond <= 0)
            continue;
        const double mega = 1024.0 * 1024.0;
        std::printf("%d files: import %.1f MB/s, read + hash + write %.1f MB/s: %.0f %%, heap "
                    "growth %.2f MiB\n",
                    source->count, import->bytesPerSecond / mega, baseline->bytesPerSecond / mega,
                    100 * import->bytesPerSecond / baseline->bytesPerSecond, import->peakGrowth);
    }
    benchmark::Shutdown();
    return 0;
}
