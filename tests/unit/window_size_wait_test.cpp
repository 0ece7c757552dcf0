#include "runtime/window_model/window_size_wait.h"

#include <gtest/gtest.h>

#include <cstdint>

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

// A WindowSizeWait after some of its calls, for a frame of 640 x 350 asked at 1000 ms.
struct WaitState {
    const char* name;
    void (*make)(WindowSizeWait&);
    bool asked_frame_size;  // the frame's size asked for since the last forget
    bool awaiting;          // asked and not answered yet
};

const WaitState WAIT_STATES[] = {
    {"never asked", [](WindowSizeWait&) {}, false, false},
    {"asked the frame's size", [](WindowSizeWait& w) { w.asked(640, 350, 1000); }, true, true},
    {"asked another width", [](WindowSizeWait& w) { w.asked(720, 350, 1000); }, false, true},
    {"asked another height", [](WindowSizeWait& w) { w.asked(640, 400, 1000); }, false, true},
    {"asked the frame's size and answered",
     [](WindowSizeWait& w) {
         w.asked(640, 350, 1000);
         w.answered();
     },
     true, false},
    {"asked the frame's size, then forgotten",
     [](WindowSizeWait& w) {
         w.asked(640, 350, 1000);
         w.forget();
     },
     false, true},
    {"answered, then forgotten",
     [](WindowSizeWait& w) {
         w.asked(640, 350, 1000);
         w.answered();
         w.forget();
     },
     false, false},
    {"answered, then asked again",
     [](WindowSizeWait& w) {
         w.asked(640, 400, 500);
         w.answered();
         w.asked(640, 350, 1000);
     },
     true, true},
};

// Guards should_ask over every state and every window against the frame: the frame's size is
// asked for only when the window lacks it and it was not asked since the last forget; asking
// again for a refused size fights the manager, never asking leaves a wrong size for good.
TEST(WindowSizeWait, ShouldAskFullMatrix) {
    const struct {
        int width, height;
    } windows[] = {{640, 350}, {720, 350}, {640, 400}, {720, 400}};
    for (const WaitState& state : WAIT_STATES) {
        WindowSizeWait wait;
        state.make(wait);
        for (const auto& window : windows) {
            const bool window_differs = window.width != 640 || window.height != 350;
            EXPECT_EQ(wait.should_ask(640, 350, window.width, window.height),
                      window_differs && !state.asked_frame_size)
                << state.name << ", window " << window.width << " x " << window.height;
        }
    }
}

// Guards holds_requests over every state and the times around the bound: requests wait only
// while an answer is awaited, and never from the bound on.
TEST(WindowSizeWait, HoldsRequestsFullMatrix) {
    const std::int64_t times[] = {1000, 1000 + RESIZE_ANSWER_BOUND_MS - 1,
                                  1000 + RESIZE_ANSWER_BOUND_MS,
                                  1000 + RESIZE_ANSWER_BOUND_MS + 1000};
    for (const WaitState& state : WAIT_STATES) {
        WindowSizeWait wait;
        state.make(wait);
        for (const std::int64_t now : times) {
            EXPECT_EQ(wait.holds_requests(now),
                      state.awaiting && now - 1000 < RESIZE_ANSWER_BOUND_MS)
                << state.name << ", at " << now << " ms";
        }
    }
}

}  // namespace
}  // namespace tq
