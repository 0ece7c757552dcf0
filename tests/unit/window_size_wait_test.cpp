#include "runtime/display/window_size_wait.h"

#include <gtest/gtest.h>

namespace tq {
namespace {

// Guards the windowed size: asked once per size (not again on every drawing, which fought a
// user's or a manager's size), and full-screen requests held back only until the answer or
// the bound (a refused size once held them for ever).
TEST(WindowSizeWait, AsksOncePerSizeAndHoldsRequestsOnlyUntilTheAnswerOrTheBound) {
    WindowSizeWait wait;
    wait.asked(640, 400, 1000);  // the window as created
    EXPECT_TRUE(wait.holds_requests(1000));
    EXPECT_TRUE(wait.holds_requests(1000 + RESIZE_ANSWER_BOUND_MS - 1));
    EXPECT_FALSE(wait.holds_requests(1000 + RESIZE_ANSWER_BOUND_MS)) << "no answer came";
    EXPECT_FALSE(wait.should_ask(640, 400, 640, 400)) << "it has the frame's size";
    EXPECT_TRUE(wait.should_ask(640, 350, 640, 400)) << "a frame of another size";

    wait.asked(640, 350, 2000);
    wait.answered();
    EXPECT_FALSE(wait.holds_requests(2000)) << "the answer came, whatever size it gave";
    EXPECT_FALSE(wait.should_ask(640, 350, 1280, 1000)) << "a refused size is not asked again";

    wait.forget();  // full screen
    EXPECT_TRUE(wait.should_ask(640, 350, 1280, 1000)) << "windowed again: asked again";
}

}  // namespace
}  // namespace tq
