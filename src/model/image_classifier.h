#pragma once

#include <QImage>
#include <QList>
#include <QString>

struct ImageLabel {
    QString identifier;
    double confidence = 0;
};

// On-device image classification. Implementations are safe to call from any thread.
class ImageClassifier {
public:
    virtual ~ImageClassifier() = default;
    // Labels in the classifier's own order; empty when it has none or fails.
    virtual QList<ImageLabel> classify(const QImage& image) const = 0;
    // False for a classifier that never finds a label, so that no picture is decoded for it.
    virtual bool hasModel() const { return true; }
};
