/*
 * Plays an autostart entry whose status setEnabled() switches, unless the test sets refuse.
 */
#pragma once

#include "model/errors.h"
#include "platform/login_item.h"

// A login item that keeps its registration in memory.
class FakeLoginItem final : public LoginItem {
public:
    Status status() const override { return current; }

    void setEnabled(bool on) override {
        // Counted before the refusal, so failed attempts count too; they leave current as it was.
        ++calls;
        if (refuse)
            throw SystemError(QStringLiteral("Autostart-Eintrag nicht schreibbar."));
        current = on ? Status::enabled : Status::notRegistered;
    }

    Status current = Status::notRegistered;
    bool refuse = false;
    int calls = 0;
};
