#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

// Runs a coroutine to its end in a nested event loop and returns its result or rethrows its
// failure (QCoro::waitFor would wait forever on a task that throws).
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

template <typename T> T runTask(QCoro::Task<T> task) {
    std::optional<T> result;
    runTask([&]() -> QCoro::Task<void> { result.emplace(co_await task); }());
    return std::move(*result);
}
