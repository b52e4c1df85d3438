#pragma once

#include "platform/network_path.h"
#include "platform/system_events.h"

// Session events the test sends by hand; they reach listeners only while started, as the real
// ones do.
class FakeSystemEvents final : public SystemEvents {
    Q_OBJECT
public:
    void start() override { started = true; }
    void stop() override { started = false; }

    void wake() {
        if (started)
            Q_EMIT woke();
    }
    void sleep() {
        if (started)
            Q_EMIT sleeping();
    }

    bool started = false;
};

// A network whose reports the test makes; none comes by itself, not even the first.
class FakeNetworkPath final : public NetworkPath {
    Q_OBJECT
public:
    void start() override { started = true; }
    void cancel() override { started = false; }

    void report(bool satisfied) {
        if (started)
            Q_EMIT updated(satisfied);
    }

    bool started = false;
};
