#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>

// How long runTask waits for a task. Far beyond any test's need on a loaded machine: only a task
// that never ends reaches it.
inline constexpr std::chrono::seconds runTaskDeadline{60};

namespace RunTaskDetail {

// Shared with the driving coroutine, which outlives runTask when the task hangs.
struct Run {
    QEventLoop* loop = nullptr;
    bool done = false;
    std::exception_ptr failure;
};

// Takes everything by value: a coroutine left suspended at the deadline must not point into
// runTask's stack once that has returned.
inline QCoro::Task<void> drive(QCoro::Task<void> task, std::shared_ptr<Run> run) {
    try {
        co_await task;
    } catch (...) {
        run->failure = std::current_exception();
    }
    run->done = true;
    if (run->loop)
        run->loop->quit();
}

template <typename T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result) {
    result->emplace(co_await task);
}

} // namespace RunTaskDetail

// Runs a coroutine to its end in a nested event loop and returns its result or rethrows its
// failure (QCoro::waitFor would wait forever on a task that throws). A task still running at
// the deadline fails the test, which then stops with an exception instead of hanging.
inline void runTask(QCoro::Task<void> task) {
    auto run = std::make_shared<RunTaskDetail::Run>();
    // Unfinished at the deadline, the driver is left suspended: whatever it waits for may still
    // resume it.
    auto driver = RunTaskDetail::drive(std::move(task), run);
    if (!run->done) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(runTaskDeadline);
        run->loop = &loop;
        loop.exec();
        run->loop = nullptr;
    }
    if (!run->done) {
        const std::string message = "the task given to runTask did not finish within " +
                                    std::to_string(runTaskDeadline.count()) + " s";
        ADD_FAILURE() << message;
        throw std::runtime_error(message);
    }
    if (run->failure)
        std::rethrow_exception(run->failure);
}

template <typename T> T runTask(QCoro::Task<T> task) {
    auto result = std::make_shared<std::optional<T>>();
    runTask(RunTaskDetail::keep(std::move(task), result));
    return std::move(**result);
}
