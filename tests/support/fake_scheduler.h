#pragma once

#include "shell/scheduler.h"

#include <QPointer>
#include <algorithm>
#include <vector>

// Delays and ticks that run only when the test moves the time on, in the order they fall due.
class FakeScheduler final : public Scheduler {
public:
    double uptime() const override { return now_; }

    void after(std::chrono::milliseconds delay, QObject* context,
               std::function<void()> work) override {
        entries_.push_back({nextID_++, now_ + seconds(delay), 0.0, context, std::move(work)});
    }

    int every(std::chrono::milliseconds period, std::chrono::milliseconds /*tolerance*/,
              QObject* context, std::function<void()> work) override {
        const double step = seconds(period);
        entries_.push_back({nextID_, now_ + step, step, context, std::move(work)});
        return nextID_++;
    }

    void stop(int id) override {
        std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
    }

    // Moves the time on by `by` seconds and runs everything that falls due on the way.
    void advance(double by) {
        const double end = now_ + by;
        for (;;) {
            auto due = std::min_element(entries_.begin(), entries_.end(),
                                        [](const Entry& a, const Entry& b) { return a.at < b.at; });
            if (due == entries_.end() || due->at > end + 1e-9)
                break;
            now_ = std::max(now_, due->at);
            Entry entry = *due;
            if (entry.period > 0)
                due->at += entry.period;
            else
                entries_.erase(due);
            if (entry.context)
                entry.work();
        }
        now_ = end;
    }

    // How many repeating timers run.
    int repeating() const {
        return int(std::count_if(entries_.begin(), entries_.end(),
                                 [](const Entry& entry) { return entry.period > 0; }));
    }

private:
    struct Entry {
        int id;
        double at;
        double period;
        QPointer<QObject> context;
        std::function<void()> work;
    };

    static double seconds(std::chrono::milliseconds span) { return span.count() / 1000.0; }

    std::vector<Entry> entries_;
    double now_ = 1000.0;
    int nextID_ = 1;
};
