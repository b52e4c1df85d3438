// From constructing the shell to its status item shown (the whole launch), over an empty store
// and over a store of 10,000 pictures, in one run; beside it the reading of the same stores.
// The controllers reach the outside world only through fakes.
#include "controller/studio.h"
#include "offscreen_main.h"
#include "large_store.h"
#include "platform/tray_presence.h"
#include "shell/menubar.h"
#include "shell/status_item.h"
#include "support/fake_classifier.h"
#include "support/fake_clock.h"
#include "support/fake_credentials.h"
#include "support/fake_desktop.h"
#include "support/fake_login_item.h"
#include "support/fake_pasteboard.h"
#include "support/fake_random.h"
#include "support/fake_reduced_motion.h"
#include "support/fake_scheduler.h"
#include "support/fake_system_events.h"
#include "support/fake_transport.h"
#include "support/fake_trash.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Declares the directory before the Files built on its paths. Members are destroyed in reverse
// order, so the Files object goes first and the directory is removed after it.
struct Profile {
    QTemporaryDir temp;
    Files files{temp.filePath(QStringLiteral("Brisel")), temp.filePath(QStringLiteral("assets")),
                false, true};
    explicit Profile(int pictures) {
        files.write(pictures == 0 ? CollectionState::empty() : largeState(pictures));
    }
};

// Both stores are built on the first call, whichever count is asked for, so writing 10,000
// pictures happens ahead of the timed loops, which call this beforehand. Zero picks the empty
// store; another count gets the large one.
Profile& profile(int pictures) {
    static Profile empty(0);
    static Profile large(10000);
    return pictures == 0 ? empty : large;
}

void startup(benchmark::State& state) {
    Profile& stored = profile(int(state.range(0)));
    // Built once outside the loop, so making these fakes isn't timed; the Studios of all
    // iterations share them.
    const Platform platform{std::make_shared<FakeClock>(),       std::make_shared<FakeRandom>(),
                            std::make_shared<FakeDesktop>(),     std::make_shared<FakePasteboard>(),
                            std::make_shared<FakeTrash>(),       std::make_shared<FakeLoginItem>(),
                            std::make_shared<FakeCredentials>(), std::make_shared<FakeTransport>(),
                            std::make_shared<FakeClassifier>()};
    for (auto _ : state) {
        Menubar::Parts parts;
        // The factory captures by reference. That holds because `stored` and `platform` outlive
        // the shell, which is destroyed within its own iteration.
        parts.open = [&](bool) { return std::make_unique<Studio>(stored.files, platform); };
        parts.events = std::make_shared<FakeSystemEvents>();
        parts.network = std::make_shared<FakeNetworkPath>();
        parts.motion = std::make_shared<FakeReducedMotion>();
        parts.scheduler = std::make_shared<FakeScheduler>();
        parts.tray = std::make_shared<TrayPresence>();
        parts.statusItem = [](QMenu*, bool) { return std::make_unique<StatusWindow>(); };

        auto shell = std::make_unique<Menubar>(std::move(parts));
        shell->launch();
        benchmark::DoNotOptimize(shell->statusItem());

        // Tearing down is kept out of the measurement. Objects released with deleteLater() wait
        // for a DeferredDelete event, and this loop doesn't return to an event loop, so the events
        // are sent by hand; otherwise such objects would pile up from one iteration to the next.
        state.PauseTiming();
        shell.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
// Each Arg arrives as state.range(0), the picture count.
BENCHMARK(startup)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

// The part of the start-up that reading the store takes, for comparison.
void storeRead(benchmark::State& state) {
    Profile& stored = profile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(stored.files.read());
}
BENCHMARK(storeRead)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
