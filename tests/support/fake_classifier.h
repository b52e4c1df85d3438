#pragma once

#include "model/image_classifier.h"

#include <QMutex>

// A classifier that answers every image with the labels the test set.
class FakeClassifier final : public ImageClassifier {
public:
    explicit FakeClassifier(QList<ImageLabel> labels = {}) : labels_(std::move(labels)) {}

    QList<ImageLabel> classify(const QImage&) const override {
        QMutexLocker lock(&mutex_);
        ++calls_;
        return labels_;
    }

    int calls() const {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

private:
    QList<ImageLabel> labels_;
    mutable QMutex mutex_;
    mutable int calls_ = 0;
};
