// Opening the collection board and the home screen (built, laid out and painted once) over a
// store of 10,000 pictures in 200 collections and over one of 10 pictures in 10 collections (a
// board as full as the large one's first rows), in one run. Every picture has its file, and the
// thumbnails are in the cache before the timing starts.
#include "large_store.h"
#include "offscreen_main.h"
#include "screen_profile.h"

#include <QApplication>

namespace {

// `pictures` pictures spread over `collections` collections.
CollectionState grouped(int pictures, int collections) {
    CollectionState state = largeState(pictures);
    for (qsizetype i = 0; i < state.pictures.size(); ++i)
        state.pictures[i].group =
            QStringLiteral("Sammlung %1").arg(i % collections, 3, 10, QChar(u'0'));
    return state;
}

ScreenProfile& profile(int pictures) {
    static ScreenProfile small(grouped(10, 10));
    static ScreenProfile large(grouped(10000, 200));
    return pictures == 10 ? small : large;
}

// Builds the panel of the route, shows it offscreen and paints it.
[[gnu::noinline]] void open(Studio& studio) {
    Panel panel(studio);
    paintOnce(panel);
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
    return runOffscreenBenchmarks(argc, argv, {"board"});
}
