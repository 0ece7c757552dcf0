#include "runtime/window_model/compositor_reshow.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tq {
namespace {

constexpr std::int64_t us(std::int64_t ms) { return ms * 1000; }

// Guards the last picture under a compositing manager: shown again at each of the reshow
// times while the window stands still (a lost one stayed off the screen for good), each
// once, and not while new pictures keep coming.
TEST(CompositorReshow, ShowsTheLastPictureAgainAtEachReshowTimeWhileNoOtherFollows) {
    CompositorReshow reshow;
    EXPECT_FALSE(reshow.due(us(10'000))) << "nothing shown yet";
    const std::int64_t start = us(20'000);
    reshow.shown(start);
    reshow.shown(start + us(RESHOW_AFTER_MS[0] - 1));  // an animation's next picture
    EXPECT_FALSE(reshow.due(start + us(RESHOW_AFTER_MS[0]))) << "counted from the newest";
    const std::int64_t last = start + us(RESHOW_AFTER_MS[0] - 1);
    for (const std::int64_t after : RESHOW_AFTER_MS) {
        EXPECT_FALSE(reshow.due(last + us(after) - 1)) << after << " ms: not yet";
        EXPECT_TRUE(reshow.due(last + us(after))) << after << " ms";
        EXPECT_FALSE(reshow.due(last + us(after))) << after << " ms: once";
    }
    EXPECT_FALSE(reshow.due(last + us(100'000))) << "no more after the last reshow time";
    reshow.shown(last + us(200'000));
    EXPECT_TRUE(reshow.due(last + us(200'000 + RESHOW_AFTER_MS[0]))) << "a new picture";
}

}  // namespace
}  // namespace tq
