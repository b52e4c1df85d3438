#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <gtest/gtest.h>

// How long a wait lasts unless the test says otherwise: far beyond any need on a loaded machine,
// so only a condition that never comes to hold reaches it.
inline constexpr std::chrono::milliseconds pumpPatience{20000};

// Runs the event loop until `done` holds, for at most `patience`. Use it as
// EXPECT_TRUE(pumpUntil(...)): a wait that runs out is a failed expectation, never a silent pass.
template <typename F>
::testing::AssertionResult pumpUntil(F done, std::chrono::milliseconds patience = pumpPatience) {
    if (!done()) {
        QEventLoop loop;
        QTimer poll;
        const QDeadlineTimer deadline(patience);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done() || deadline.hasExpired())
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    }
    if (done())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the awaited condition did not hold within " << patience.count() << " ms";
}

// Waits until every job of the thread pool has ended and hands each result to the coroutine
// waiting for it on this thread, again while those start new jobs. After it, an asynchronous
// step that was going to happen has happened: the way to check that something did *not*.
inline void settleBackground() {
    QThreadPool* pool = QThreadPool::globalInstance();
    do {
        ASSERT_TRUE(pool->waitForDone(60'000)) << "the thread pool still works after 60 s";
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    } while (pool->activeThreadCount() > 0);
}
