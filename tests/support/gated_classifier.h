#pragma once

#include "model/image_classifier.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <functional>
#include <gtest/gtest.h>

// A classifier that holds every call until the test lets it pass, then answers by the picture:
// a result can be made to arrive after anything the test does meanwhile.
class GatedClassifier final : public ImageClassifier {
public:
    using Answer = std::function<QList<ImageLabel>(const QImage&)>;

    explicit GatedClassifier(Answer answer) : answer_(std::move(answer)) {}

    QList<ImageLabel> classify(const QImage& image) const override {
        gate_.acquire();
        return answer_(image);
    }

    // Lets `count` calls pass, waiting ones first.
    void open(int count = 1) const { gate_.release(count); }

private:
    Answer answer_;
    mutable QSemaphore gate_;
};

// Waits until every job of the thread pool has ended and hands each result to the coroutine
// waiting for it on this thread, again while those start new jobs. Only for tests whose gates are
// all open.
inline void settleBackground() {
    QThreadPool* pool = QThreadPool::globalInstance();
    do {
        ASSERT_TRUE(pool->waitForDone(60'000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    } while (pool->activeThreadCount() > 0);
}
