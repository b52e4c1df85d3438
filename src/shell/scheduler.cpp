/*
 * Runs work on Qt timers bound to a context object; a repeating timer is also filed under an id,
 * by which stop() finds it.
 */
#include "shell/scheduler.h"

QtScheduler::QtScheduler() : start_(std::chrono::steady_clock::now()) {}

double QtScheduler::uptime() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void QtScheduler::after(std::chrono::milliseconds delay, QObject* context,
                        std::function<void()> work) {
    QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(work));
}

int QtScheduler::every(std::chrono::milliseconds period, std::chrono::milliseconds tolerance,
                       QObject* context, std::function<void()> work) {
    // As a child of the context, the timer is destroyed with it.
    auto* timer = new QTimer(context);
    // A coarse timer may fire up to 5 % early or late; a finer one where that exceeds the
    // tolerance asked for.
    timer->setTimerType(period / 20 <= tolerance ? Qt::CoarseTimer : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, context, std::move(work));
    timer->start(period);
    const int id = nextID_++;
    repeating_[id] = timer;
    return id;
}

void QtScheduler::stop(int id) {
    const auto found = repeating_.find(id);
    if (found == repeating_.end())
        return;
    // If the context has already deleted the timer, the weak pointer is null and the delete does
    // nothing; the entry still has to go.
    delete found->second.data();
    repeating_.erase(found);
}
