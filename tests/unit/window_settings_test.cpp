#include "runtime/window_model/window_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace tq {
namespace {

struct Settings {
    FrameState state;
    DisplayHandshake handshake;
    WindowSettings window{state, handshake};
};

// Guards what the window does for a request, every mode against every request: a switch into
// or out of full screen only when the request crosses that line, the mode in effect after
// it, and the request taken.
TEST(CarryOutRequest, FullMatrix) {
    using M = FullscreenMode;
    using R = FullscreenRequest;
    using C = WindowChange;
    struct Row {
        M from;
        R request;
        std::optional<C> change;
        M after;
    };
    const Row rows[] = {
        {M::off, R::none, std::nullopt, M::off},
        {M::off, R::off, C::placement_only, M::off},
        {M::off, R::stretch, C::enter_fullscreen, M::stretch},
        {M::off, R::square, C::enter_fullscreen, M::square},
        {M::stretch, R::none, std::nullopt, M::stretch},
        {M::stretch, R::off, C::leave_fullscreen, M::off},
        {M::stretch, R::stretch, C::placement_only, M::stretch},
        {M::stretch, R::square, C::placement_only, M::square},
        {M::square, R::none, std::nullopt, M::square},
        {M::square, R::off, C::leave_fullscreen, M::off},
        {M::square, R::stretch, C::placement_only, M::stretch},
        {M::square, R::square, C::placement_only, M::square},
    };
    for (const Row& row : rows) {
        Settings s;
        s.window.fullscreen_mode.store(row.from);
        s.window.fullscreen_request.store(row.request);
        EXPECT_EQ(s.window.carry_out_request(), row.change)
            << static_cast<int>(row.from) << " " << static_cast<int>(row.request);
        EXPECT_EQ(s.window.fullscreen_mode.load(), row.after);
        EXPECT_EQ(s.window.fullscreen_request.load(), R::none);
    }
}

// Guards Alt+Enter's step from each presentation mode: a wrong row skips a mode, sticks in
// one, or leaves the window without the smoothing the user stepped to.
TEST(NextPresentationMode, EveryPair) {
    using M = FullscreenMode;
    const struct {
        PresentationMode from;
        PresentationMode to;
    } rows[] = {
        {{M::off, 0}, {M::stretch, 0}},     {{M::off, 1}, {M::stretch, 0}},
        {{M::stretch, 0}, {M::stretch, 1}}, {{M::stretch, 1}, {M::square, 0}},
        {{M::square, 0}, {M::square, 1}},   {{M::square, 1}, {M::off, 1}},
    };
    for (const auto& row : rows) {
        const PresentationMode next = next_presentation_mode(row.from);
        EXPECT_EQ(next.fullscreen_mode, row.to.fullscreen_mode)
            << static_cast<int>(row.from.fullscreen_mode) << " smooth " << row.from.smooth;
        EXPECT_EQ(next.smooth, row.to.smooth)
            << static_cast<int>(row.from.fullscreen_mode) << " smooth " << row.from.smooth;
    }
}

// Guards the cycle as a whole: from any presentation mode, pressing on goes round windowed,
// stretch, stretch smoothed, square, square smoothed and windowed again, every one in turn.
TEST(NextPresentationMode, FollowedFromAnyPairGoesRoundTheCycle) {
    using M = FullscreenMode;
    const PresentationMode cycle[] = {
        {M::off, 1}, {M::stretch, 0}, {M::stretch, 1}, {M::square, 0}, {M::square, 1}};
    for (const FullscreenModeFacts& facts : FULLSCREEN_MODES) {
        const M mode = facts.mode;
        for (const std::int32_t smooth : {0, 1}) {
            SCOPED_TRACE(::testing::Message()
                         << "from " << static_cast<int>(mode) << " smooth " << smooth);
            PresentationMode at = next_presentation_mode({mode, smooth});
            const auto* entered = std::find(std::begin(cycle), std::end(cycle), at);
            ASSERT_NE(entered, std::end(cycle));
            const auto first = static_cast<std::size_t>(entered - std::begin(cycle));
            for (std::size_t n = 1; n <= 10; ++n) {
                at = next_presentation_mode(at);
                const PresentationMode& expected = cycle[(first + n) % std::size(cycle)];
                EXPECT_EQ(at.fullscreen_mode, expected.fullscreen_mode) << "step " << n;
                EXPECT_EQ(at.smooth, expected.smooth) << "step " << n;
            }
        }
    }
}

// Alt+Enter must step windowed -> stretch -> stretch smoothed -> square -> square smoothed
// -> windowed, each press forcing a new frame.
TEST(CycleFullscreen, StepsThroughThePresentationModes) {
    Settings s;
    const std::vector<std::pair<FullscreenMode, std::int32_t>> expected = {
        {FullscreenMode::stretch, 0}, {FullscreenMode::stretch, 1}, {FullscreenMode::square, 0},
        {FullscreenMode::square, 1},  {FullscreenMode::off, 1},     {FullscreenMode::stretch, 0}};
    for (const auto& [mode, smooth] : expected) {
        s.handshake.force_new_frame.store(false);
        s.window.cycle_fullscreen();
        s.window.carry_out_request();
        EXPECT_EQ(s.window.fullscreen_mode.load(), mode);
        EXPECT_EQ(s.window.fullscreen_smooth.load(), smooth);
        EXPECT_TRUE(s.handshake.force_new_frame.load());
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

// Each mode's method must ask for it (every mode has a row and a method of its own by
// construction).
TEST(FullscreenModes, EachModesMethodAsksForIt) {
    for (std::size_t i = 0; i < FULLSCREEN_MODE_COUNT; ++i) {
        const auto mode = static_cast<FullscreenMode>(i);
        EXPECT_EQ(facts_of(mode).mode, mode);
        EXPECT_EQ(mode_for_method(facts_of(mode).method), mode) << i;
    }
    EXPECT_FALSE(facts_of(FullscreenMode::off).scaled);
    EXPECT_TRUE(facts_of(FullscreenMode::square).keep_aspect);
}

// set_fullscreen: the methods, smoothing, and a pending request kept when the mode asked
// for is already in effect.
TEST(SetFullscreen, RequestsAndSmoothing) {
    Settings s;
    s.window.set_fullscreen(FULLSCREEN_METHOD_SQUARE, FullscreenGiven::smooth);
    EXPECT_EQ(s.window.fullscreen_request.load(), FullscreenRequest::square);
    EXPECT_EQ(s.window.fullscreen_smooth.load(), 1);
    s.window.carry_out_request();

    s.window.set_fullscreen(0, FullscreenGiven::none);
    EXPECT_EQ(s.window.fullscreen_request.load(), FullscreenRequest::stretch);
    s.window.carry_out_request();

    Settings windowed;
    windowed.window.set_fullscreen(FULLSCREEN_METHOD_WINDOWED, FullscreenGiven::none);
    EXPECT_EQ(windowed.window.fullscreen_request.load(), FullscreenRequest::none);
    EXPECT_TRUE(windowed.handshake.force_new_frame.load());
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
