#pragma once

#include "platform/pasteboard.h"

#include <QMimeData>
#include <memory>

// A clipboard the test fills; it counts how often it was read.
class FakePasteboard final : public Pasteboard {
public:
    const QMimeData* content() const override {
        ++reads;
        return data_.get();
    }

    QMimeData& fill() {
        data_ = std::make_unique<QMimeData>();
        return *data_;
    }
    void clear() { data_.reset(); }

    mutable int reads = 0;

private:
    std::unique_ptr<QMimeData> data_;
};
