// Opening the collection board and the home screen (built, laid out and painted once) over a
// store of 10,000 pictures in 200 collections and over one of 10 pictures in 10 collections (a
// board as full as the large one's first rows), in one run. Every picture has its file, and the
// thumbnails are in the cache before the timing starts.
#include "controller/studio.h"
#include "large_store.h"
#include "offscreen_main.h"
#include "photo_like.h"
#include "screens/panel.h"
#include "support/fake_platform.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Profile {
    QTemporaryDir temp;
    Files files{temp.filePath(QStringLiteral("Brisel")), temp.filePath(QStringLiteral("assets")),
                false, true};
    FakePlatform fakes;
    std::unique_ptr<Studio> studio;

    Profile(int pictures, int collections) {
        CollectionState state = largeState(pictures);
        for (qsizetype i = 0; i < state.pictures.size(); ++i)
            state.pictures[i].group =
                QStringLiteral("Sammlung %1").arg(i % collections, 3, 10, QChar(u'0'));
        files.write(state);

        // One small photo-like JPEG, written for every picture.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "jpeg").write(photoLike(480, 300));
        const QString folder = files.picturesFolder() + u'/';
        QDir().mkpath(folder);
        for (const Picture& picture : std::as_const(state.pictures)) {
            QFile file(folder + picture.file);
            if (file.open(QIODevice::WriteOnly))
                file.write(jpeg);
        }
        studio = std::make_unique<Studio>(files, fakes.bundle());
    }
};

Profile& profile(int pictures) {
    static Profile small(10, 10);
    static Profile large(10000, 200);
    return pictures == 10 ? small : large;
}

// Builds the panel of the route, shows it offscreen and paints it.
void open(Studio& studio) {
    Panel panel(studio);
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.show();
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    panel.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

void screen(benchmark::State& state, Route::Case route) {
    Studio& studio = *profile(int(state.range(0))).studio;
    studio.show(Route::Case::home);
    if (route == Route::Case::collections)
        studio.chooseCategories(std::nullopt);
    open(studio); // fills the thumbnail cache
    for (auto _ : state) {
        open(studio);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void board(benchmark::State& state) {
    screen(state, Route::Case::collections);
}
BENCHMARK(board)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

void home(benchmark::State& state) {
    screen(state, Route::Case::home);
}
BENCHMARK(home)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

// The part of opening the board that grows with the library: gathering the collection names
// walks every picture.
void names(benchmark::State& state) {
    Studio& studio = *profile(int(state.range(0))).studio;
    for (auto _ : state)
        benchmark::DoNotOptimize(studio.categoryNames());
}
BENCHMARK(names)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
