#pragma once

#include "platform/platform.h"
#include "support/fake_classifier.h"
#include "support/fake_clock.h"
#include "support/fake_credentials.h"
#include "support/fake_desktop.h"
#include "support/fake_login_item.h"
#include "support/fake_pasteboard.h"
#include "support/fake_random.h"
#include "support/fake_transport.h"
#include "support/fake_trash.h"

#include <memory>

// A fake for every way the controller reaches outside the process; a test keeps the members it
// looks at and may replace any before taking the bundle.
struct FakePlatform {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeRandom> random = std::make_shared<FakeRandom>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<FakePasteboard> clipboard = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>();
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeCredentials> keys = std::make_shared<FakeCredentials>();
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<FakeClassifier> classifier = std::make_shared<FakeClassifier>();

    Platform bundle() const {
        return Platform{clock, random, desktop, clipboard, trash, loginItem, keys, transport,
                        classifier};
    }
};
