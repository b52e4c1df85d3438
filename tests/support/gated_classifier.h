#pragma once

#include "model/image_classifier.h"
#include "support/pump_until.h"

#include <QSemaphore>

#include <functional>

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
