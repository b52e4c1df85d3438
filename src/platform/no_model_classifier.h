#pragma once

#include "model/image_classifier.h"

// No classification model ships on Linux, so no picture ever gets labels.
class NoModelClassifier : public ImageClassifier {
public:
    QList<ImageLabel> classify(const QImage& image) const override;
    bool hasModel() const override { return false; }
};
