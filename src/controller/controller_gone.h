#pragma once

#include "services/http_transport.h"

// Ends an operation whose controller went away while it waited: nobody is left to tell, and
// nothing of the controller may be touched any more.
[[noreturn]] inline void controllerGone() {
    throw TransportError(TransportError::Kind::cancelled);
}
