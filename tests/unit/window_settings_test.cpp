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
        const FullscreenRequest request = window.fullscreen_request.load();
        if (request != FullscreenRequest::none)
            window.fullscreen_mode.store(requested_mode(request));
        window.fullscreen_request.store(FullscreenRequest::none);
    }
};

// Alt+Enter must step windowed -> stretch -> stretch smoothed -> square -> square smoothed
// -> windowed, each press forcing a new frame.
TEST(CycleFullscreen, StepsThroughTheModes) {
    Settings s;
    const std::vector<std::pair<FullscreenMode, std::int32_t>> expected = {
        {FullscreenMode::stretch, 0}, {FullscreenMode::stretch, 1}, {FullscreenMode::square, 0},
        {FullscreenMode::square, 1},  {FullscreenMode::off, 1},     {FullscreenMode::stretch, 0}};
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
    s.window.set_fullscreen(FULLSCREEN_METHOD_STRETCH, FullscreenGiven::none);
    s.window.cycle_fullscreen();
    EXPECT_EQ(s.window.fullscreen_request.load(), FullscreenRequest::stretch);
    EXPECT_EQ(s.window.fullscreen_smooth.load(), 1);
}

// set_fullscreen: the methods, smoothing, and a pending request kept when the mode asked
// for is already in effect.
TEST(SetFullscreen, RequestsAndSmoothing) {
    Settings s;
    s.window.set_fullscreen(FULLSCREEN_METHOD_SQUARE, FullscreenGiven::smooth);
    EXPECT_EQ(s.window.fullscreen_request.load(), FullscreenRequest::square);
    EXPECT_EQ(s.window.fullscreen_smooth.load(), 1);
    s.apply();

    s.window.set_fullscreen(0, FullscreenGiven::none);
    EXPECT_EQ(s.window.fullscreen_request.load(), FullscreenRequest::stretch);
    s.apply();

    Settings windowed;
    windowed.window.set_fullscreen(FULLSCREEN_METHOD_WINDOWED, FullscreenGiven::none);
    EXPECT_EQ(windowed.window.fullscreen_request.load(), FullscreenRequest::none);
    EXPECT_EQ(windowed.handshake.force_new_frame.load(), 1);
    windowed.window.set_fullscreen(FULLSCREEN_METHOD_STRETCH, FullscreenGiven::none);
    windowed.window.set_fullscreen(FULLSCREEN_METHOD_WINDOWED, FullscreenGiven::none);
    EXPECT_EQ(windowed.window.fullscreen_request.load(), FullscreenRequest::stretch)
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
