#pragma once

#include "platform/tray_presence.h"

// A tray that the test brings up and takes away.
class FakeTrayPresence final : public TrayPresence {
public:
    using TrayPresence::set;
};
