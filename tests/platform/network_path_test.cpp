#include "platform/network_path.h"

#include <gtest/gtest.h>

namespace {

TEST(NetworkPathTest, OnlyNoNetworkAndALocalOneAloneAreOffline) {
    using R = QNetworkInformation::Reachability;
    const struct {
        R reachability;
        bool satisfied;
    } cases[] = {
        {R::Online, true},
        // Limited connectivity, also when only the check host is blocked.
        {R::Site, true},
        // A backend that can't tell must not hold requests back forever.
        {R::Unknown, true},
        {R::Local, false},
        {R::Disconnected, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemNetworkPath::satisfied(c.reachability), c.satisfied) << int(c.reachability);
}

} // namespace
