#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

// The console's report, closed by the ratio of each named screen's benchmark that ran at 10 and
// at 10,000 pictures: what opening the screen costs at 10,000 over what it costs at 10, both
// from the same run (the median when repeated).
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::set<std::string> screens) : screens_(std::move(screens)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((median || single) && screens_.count(run.run_name.function_name) > 0)
                times_[run.run_name.function_name][run.run_name.args] = {
                    run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit)};
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, byArgs] : times_) {
            const auto small = byArgs.find("10");
            const auto large = byArgs.find("10000");
            if (small == byArgs.end() || large == byArgs.end() || small->second.time <= 0)
                continue;
            std::fprintf(stdout, "ratio 10000/10 %-12s %6.2fx  (%.2f %s -> %.2f %s)\n",
                         name.c_str(), large->second.time / small->second.time,
                         small->second.time, small->second.unit, large->second.time,
                         large->second.unit);
        }
        std::fflush(stdout);
    }

private:
    std::set<std::string> screens_;
    struct Time {
        double time = 0;
        const char* unit = "";
    };
    std::map<std::string, std::map<std::string, Time>> times_;
};

// The main of a benchmark that builds widgets: an offscreen application, then every benchmark;
// `screens` names the benchmarks whose ratio of 10,000 to 10 pictures the report closes with.
inline int runOffscreenBenchmarks(int argc, char** argv, std::set<std::string> screens = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter report(std::move(screens));
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
