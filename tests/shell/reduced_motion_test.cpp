#include "menubar_fixture.h"

#include "controller/studio.h"
#include "kit/thumb.h"
#include "screens/home.h"

#include <functional>

namespace {

// The desktop's wish for less motion reaches the home screen at start, whenever the screen is
// built anew and when the setting changes while running: the slideshow then changes the picture
// without a cross-fade, in which two pictures show at once.
TEST_F(MenubarTest, TheDesktopsReducedMotionTurnsTheSlideshowsCrossFadeOff) {
    motion->set(true);
    Menubar& shell = opened();
    Studio& s = shell.studio();
    const auto picturesShown = [&] {
        int shown = 0;
        for (const Thumb* thumb : shell.popover()->content()->findChildren<Thumb*>())
            shown += thumb->isVisible() ? 1 : 0;
        return shown;
    };
    const struct {
        const char* name;
        std::function<void()> before;
        int shown;
    } steps[] = {
        {"reduced at start", [] {}, 1},
        {"the home screen built anew",
         [&] {
             s.show(Route::Case::settings);
             s.show(Route::Case::home);
         },
         1},
        {"switched back while running", [&] { motion->set(false); }, 2},
        {"reduced again", [&] { motion->set(true); }, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        if (!s.previewID)
            s.toggleSlideshow();
        s.advanceSlideshow();
        ASSERT_NE(shell.popover()->content()->findChild<Home*>(), nullptr);
        EXPECT_EQ(picturesShown(), step.shown);
    }
}

} // namespace
