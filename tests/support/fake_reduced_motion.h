#pragma once

#include "platform/reduced_motion.h"

// The desktop's motion setting, changed by the test.
class FakeReducedMotion final : public ReducedMotion {
    Q_OBJECT
public:
    bool reduced() const override { return reduced_; }

    void set(bool reduced) {
        if (reduced == reduced_)
            return;
        reduced_ = reduced;
        Q_EMIT changed(reduced);
    }

private:
    bool reduced_ = false;
};
