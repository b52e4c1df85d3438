#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>

// The shell's delays and its repeating tick, and the monotonic time it measures intervals
// with. Tests hand in one they advance by hand.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Seconds of a clock that only moves forward, from an arbitrary start.
    virtual double uptime() const = 0;
    // Runs `work` once after `delay`, unless `context` is gone by then.
    virtual void after(std::chrono::milliseconds delay, QObject* context,
                       std::function<void()> work) = 0;
    // Runs `work` every `period` (give or take `tolerance`) until stop() with the returned id.
    virtual int every(std::chrono::milliseconds period, std::chrono::milliseconds tolerance,
                      QObject* context, std::function<void()> work) = 0;
    virtual void stop(int id) = 0;
};

// Qt's timers; the repeating one is a coarse timer, which keeps within 5 % of its period.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    double uptime() const override;
    void after(std::chrono::milliseconds delay, QObject* context,
               std::function<void()> work) override;
    int every(std::chrono::milliseconds period, std::chrono::milliseconds tolerance,
              QObject* context, std::function<void()> work) override;
    void stop(int id) override;

private:
    std::chrono::steady_clock::time_point start_;
    std::map<int, QPointer<QTimer>> repeating_;
    int nextID_ = 1;
};
