// Opening the source picker, the trash list, the extra-reference picker and the collection
// assignment (built, laid out and painted once) over a store of 10,000 pictures and over one of
// 10, in one run. Every picture has its file; the trash holds as many entries as the library. The counter "decodes" is the number of thumbnails the screen
// asked to decode per opening, "shown" the number of cells it has in view: a cell never shown
// must never be decoded, so decodes stays at or below shown whatever the library's size.
#include "kit/picture_grid.h"
#include "large_store.h"
#include "offscreen_main.h"
#include "screen_profile.h"

#include <QAbstractItemView>
#include <QApplication>

namespace {

// The library, and as many entries in the trash.
CollectionState withTrash(int pictures) {
    CollectionState state = largeState(pictures);
    QList<RemovedPicture> removed;
    for (const Picture& picture : std::as_const(state.pictures)) {
        Picture gone = picture;
        gone.id += QStringLiteral("-weg");
        removed << RemovedPicture{gone, 0, false};
    }
    state.removed = removed;
    return state;
}

ScreenProfile& profile(int pictures) {
    static ScreenProfile small(withTrash(10));
    static ScreenProfile large(withTrash(10000));
    return pictures == 10 ? small : large;
}

// Builds the panel of the route, shows it offscreen and paints it; returns how many cells of
// the screen's item view are in view, counted outside the timing (it asks every row).
[[gnu::noinline]] int open(benchmark::State& state, Studio& studio) {
    Panel panel(studio);
    paintOnce(panel);
    state.PauseTiming();
    int shown = 0;
    if (const auto* view = panel.screen()->findChild<QAbstractItemView*>()) {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->visualRect(view->model()->index(row, 0)).intersects(view->viewport()->rect()))
                ++shown;
    }
    state.ResumeTiming();
    return shown;
}

// The draft of a creation from the library's first picture with Google's newest model, whose
// extra references are chosen next.
void chooseReferences(Studio& studio) {
    Preferences& prefs = studio.state.preferences;
    prefs.selectedProvider = ImageProvider::google;
    prefs.googleChoice = GoogleImageModel::three;
    prefs.hasGoogleKey = true;
    const Picture guide = studio.state.pictures.first();
    studio.planned = Direction();
    studio.planned->id = guide.styleKey();
    studio.planned->group = guide.group;
    studio.planned->name = QStringLiteral("Gipfel");
    studio.planned->reference = guide.id;
    studio.artInput.guide = PictureGuide::saved(guide);
    studio.artInput.group = guide.group;
    studio.show(Route::Case::render);
    studio.chooseReferences();
}

void screen(benchmark::State& state, Route::Case route) {
    Studio& studio = *profile(int(state.range(0))).studio;
    studio.show(Route::Case::settings);
    if (route == Route::Case::sources)
        studio.chooseSources();
    else if (route == Route::Case::references)
        chooseReferences(studio);
    else if (route == Route::Case::categories)
        studio.chooseCategories(studio.state.pictures.first());
    else
        studio.show(route);
    if (studio.route().kind != route) {
        state.SkipWithError("the screen did not open");
        return;
    }
    const qint64 before = ThumbLoader::requested();
    int shown = 0;
    for (auto _ : state) {
        shown = open(state, studio);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["decodes"] =
        benchmark::Counter(double(ThumbLoader::requested() - before) / double(state.iterations()));
    state.counters["shown"] = shown;
}

void sources(benchmark::State& state) {
    screen(state, Route::Case::sources);
}
BENCHMARK(sources)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

void trash(benchmark::State& state) {
    screen(state, Route::Case::trash);
}
BENCHMARK(trash)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

void references(benchmark::State& state) {
    screen(state, Route::Case::references);
}
BENCHMARK(references)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

void categories(benchmark::State& state) {
    screen(state, Route::Case::categories);
}
BENCHMARK(categories)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv, {"sources", "trash", "references", "categories"});
}
