#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs work on a thread pool (the global one unless given) and hands its result, or the value it
// threw, back to the awaiting coroutine on its own thread. (A QFuture would turn every thrown
// value that isn't a QException into QUnhandledException.) The work must own everything it
// touches.
template <typename Work>
auto inBackground(Work work, QThreadPool* pool = QThreadPool::globalInstance())
    -> QCoro::Task<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<Result>) {
        QFuture<std::exception_ptr> running =
            QtConcurrent::run(pool, [work = std::move(work)]() mutable -> std::exception_ptr {
                try {
                    work();
                    return {};
                } catch (...) {
                    return std::current_exception();
                }
            });
        const std::exception_ptr failure = co_await running;
        if (failure)
            std::rethrow_exception(failure);
    } else {
        using Outcome = std::pair<std::optional<Result>, std::exception_ptr>;
        QFuture<Outcome> running =
            QtConcurrent::run(pool, [work = std::move(work)]() mutable -> Outcome {
                try {
                    return {work(), {}};
                } catch (...) {
                    return {std::nullopt, std::current_exception()};
                }
            });
        Outcome outcome = co_await running;
        if (outcome.second)
            std::rethrow_exception(outcome.second);
        co_return std::move(*outcome.first);
    }
}
