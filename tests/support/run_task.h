#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

// Runs a coroutine to its end in a nested event loop and returns its result or rethrows its
// failure (QCoro::waitFor would wait forever on a task that throws).
template <typename T> T runTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::optional<T> result;
    auto drive = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = drive();
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void runTask(QCoro::Task<void> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    auto drive = [&]() -> QCoro::Task<void> {
        try {
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = drive();
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}
