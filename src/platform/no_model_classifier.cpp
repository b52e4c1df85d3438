/*
 * Answers any image with an empty list, without looking at it.
 */
#include "no_model_classifier.h"

QList<ImageLabel> NoModelClassifier::classify(const QImage&) const {
    return {};
}
