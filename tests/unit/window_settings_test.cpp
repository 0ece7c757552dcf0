#include "runtime/screen/window_settings.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tq {
namespace {

struct Settings {
    FrameState state;
    DisplayHandshake handshake;
    WindowSettings window{state, handshake};

    // What the window does at its next drawing: carry the request out.
    void apply() {
        const std::int32_t request = window.fullscreen_request.load();
        if (request != NO_FULLSCREEN_REQUEST) window.fullscreen_mode.store(request);
        window.fullscreen_request.store(NO_FULLSCREEN_REQUEST);
    }
};

// Alt+Enter must step windowed -> stretch -> stretch smoothed -> square -> square smoothed
// -> windowed, each press forcing a new frame.
TEST(CycleFullscreen, StepsThroughTheModes) {
    Settings s;
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {FULLSCREEN_STRETCH, 0}, {FULLSCREEN_STRETCH, 1}, {FULLSCREEN_SQUARE, 0},
        {FULLSCREEN_SQUARE, 1},  {FULLSCREEN_OFF, 1},     {FULLSCREEN_STRETCH, 0}};
    for (const auto& [mode, smooth] : expected) {
        s.handshake.force_new_frame.store(0);
        s.window.cycle_fullscreen();
        s.apply();
        EXPECT_EQ(s.window.fullscreen_mode.load(), mode);
        EXPECT_EQ(s.window.fullscreen_smooth.load(), smooth);
        EXPECT_EQ(s.handshake.force_new_frame.load(), 1);
    }
}

// A request still pending must be the base of the next step, not the mode in effect.
TEST(CycleFullscreen, StepsFromAPendingRequest) {
    Settings s;
    s.window.set_fullscreen(2, 0);
    s.window.cycle_fullscreen();
    EXPECT_EQ(s.window.fullscreen_request.load(), FULLSCREEN_STRETCH);
    EXPECT_EQ(s.window.fullscreen_smooth.load(), 1);
}

// set_fullscreen: the methods, smoothing, and a pending request kept when the mode asked
// for is already in effect.
TEST(SetFullscreen, RequestsAndSmoothing) {
    Settings s;
    s.window.set_fullscreen(3, FULLSCREEN_GIVEN_SMOOTH);
    EXPECT_EQ(s.window.fullscreen_request.load(), FULLSCREEN_SQUARE);
    EXPECT_EQ(s.window.fullscreen_smooth.load(), 1);
    s.apply();

    s.window.set_fullscreen(0, 0);
    EXPECT_EQ(s.window.fullscreen_request.load(), FULLSCREEN_STRETCH);
    s.apply();

    Settings windowed;
    windowed.window.set_fullscreen(1, 0);
    EXPECT_EQ(windowed.window.fullscreen_request.load(), NO_FULLSCREEN_REQUEST);
    EXPECT_EQ(windowed.handshake.force_new_frame.load(), 1);
    windowed.window.set_fullscreen(2, 0);
    windowed.window.set_fullscreen(1, 0);
    EXPECT_EQ(windowed.window.fullscreen_request.load(), FULLSCREEN_STRETCH)
        << "pending request kept";
}

// The title: "Untitled" when none was set before the window; a later title is applied once.
TEST(WindowTitle, BeforeAndAfterTheWindowExists) {
    Settings untitled;
    EXPECT_EQ(untitled.window.title_for_new_window(), "Untitled");
    EXPECT_FALSE(untitled.window.take_changed_title());
    untitled.window.set_window_title("Tessaloquine");
    EXPECT_EQ(untitled.window.take_changed_title(), "Tessaloquine");
    EXPECT_FALSE(untitled.window.take_changed_title());

    Settings titled;
    titled.window.set_window_title("Tessaloquine");
    EXPECT_EQ(titled.window.title_for_new_window(), "Tessaloquine");
    EXPECT_FALSE(titled.window.take_changed_title());

    Settings failing;
    failing.state.pending_error.store(5);
    failing.window.set_window_title("ignored");
    EXPECT_EQ(failing.window.title_for_new_window(), "Untitled");
}

}  // namespace
}  // namespace tq
