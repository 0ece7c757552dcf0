// The window's presentation mode and title, as the program and the keys ask for them. A
// presentation mode is one of the five the user steps through with Alt+Enter: full screen
// stretched, stretched smoothed, square pixels, square pixels smoothed, and windowed. It is
// the full-screen mode (FullscreenMode: windowed, stretched or square pixels) with its
// smoothing.
//
// THREADING: set_fullscreen and set_window_title run on the program thread,
// cycle_fullscreen on the main thread (Alt+Enter). They only leave requests: atomics for
// the full-screen request, the smoothing and force_new_frame, the title under a small lock.
// The main thread takes the requests: carry_out_request, the only writer of fullscreen_mode,
// which the other two read, and the title's two calls. The screen's size is written by the
// main thread when the window opens.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/flag_set.h"
#include "runtime/core/frame_state.h"
#include "runtime/screen/display_handshake.h"

namespace tq {

// A full-screen mode is a value here, before `count`, which is no mode but their number; a row
// of FULLSCREEN_MODES; and a row for each smoothing in the Alt+Enter cycle's table
// (window_settings.cpp). Both tables are sized by the number, and a row left out does not
// build.
enum class FullscreenMode : std::int32_t { off, stretch, square, count };
inline constexpr std::size_t FULLSCREEN_MODE_COUNT =
    static_cast<std::size_t>(FullscreenMode::count);
constexpr std::size_t index_of(FullscreenMode mode) { return static_cast<std::size_t>(mode); }
// A change of FullscreenMode waiting for the main thread, or none.
enum class FullscreenRequest : std::int32_t { none = -1, off, stretch, square };
static_assert(std::atomic<FullscreenMode>::is_always_lock_free);
static_assert(std::atomic<FullscreenRequest>::is_always_lock_free);

constexpr FullscreenRequest request_for(FullscreenMode mode) {
    return static_cast<FullscreenRequest>(mode);
}
// The mode a request other than none asks for.
constexpr FullscreenMode requested_mode(FullscreenRequest request) {
    return static_cast<FullscreenMode>(request);
}
static_assert(request_for(FullscreenMode::off) == FullscreenRequest::off &&
              request_for(FullscreenMode::stretch) == FullscreenRequest::stretch &&
              request_for(FullscreenMode::square) == FullscreenRequest::square);

// set_fullscreen's methods; any other number stretches as well.
inline constexpr std::int32_t FULLSCREEN_METHOD_WINDOWED = 1;
inline constexpr std::int32_t FULLSCREEN_METHOD_STRETCH = 2;
inline constexpr std::int32_t FULLSCREEN_METHOD_SQUARE = 3;

// What each mode is: the method that asks for it, and how it places the frame in the window.
struct FullscreenModeFacts {
    FullscreenMode mode;
    std::int32_t method;
    // Scaled to the window, smoothed when asked; else shown pixel for pixel.
    bool scaled;
    // Scaled with square pixels, bars beside it.
    bool keep_aspect;
};
// A row for each mode, in the modes' order.
inline constexpr std::array<FullscreenModeFacts, FULLSCREEN_MODE_COUNT> FULLSCREEN_MODES{{
    {FullscreenMode::off, FULLSCREEN_METHOD_WINDOWED, false, false},
    {FullscreenMode::stretch, FULLSCREEN_METHOD_STRETCH, true, false},
    {FullscreenMode::square, FULLSCREEN_METHOD_SQUARE, true, true},
}};
// A row left out leaves one of zeros at the end, windowed's mode in another's place and no
// method; a method of two modes would ask for the first.
constexpr bool every_mode_has_its_row_and_method() {
    for (std::size_t i = 0; i < FULLSCREEN_MODE_COUNT; ++i) {
        if (index_of(FULLSCREEN_MODES[i].mode) != i || FULLSCREEN_MODES[i].method == 0)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (FULLSCREEN_MODES[j].method == FULLSCREEN_MODES[i].method) return false;
        }
    }
    return true;
}
static_assert(every_mode_has_its_row_and_method());
constexpr const FullscreenModeFacts& facts_of(FullscreenMode mode) {
    return FULLSCREEN_MODES[index_of(mode)];
}
// The mode set_fullscreen's method asks for.
FullscreenMode mode_for_method(std::int32_t method);

// `given` flag of set_fullscreen.
enum class FullscreenGiven : std::int32_t { none = 0, smooth = 1 };
template <>
inline constexpr bool is_flag<FullscreenGiven> = true;

// A full-screen mode with its smoothing (0 or 1); windowed is windowed either way.
struct PresentationMode {
    FullscreenMode fullscreen_mode = FullscreenMode::off;
    std::int32_t smooth = 0;
    bool operator==(const PresentationMode&) const = default;
};
// Alt+Enter's step from `from`: windowed, stretched, stretched smoothed, square pixels, square
// pixels smoothed, windowed again.
PresentationMode next_presentation_mode(PresentationMode from);

// What the window must do to go from one full-screen mode to another: a full-screen switch, leaving
// it (which the window does by taking the frame's size again), or nothing but a new placement.
enum class WindowChange { placement_only, enter_fullscreen, leave_fullscreen };
WindowChange window_change(FullscreenMode from, FullscreenMode to);

class WindowSettings {
  public:
    WindowSettings(FrameState& state, DisplayHandshake& handshake)
        : state_(state), handshake_(handshake) {}

    void set_fullscreen(std::int32_t method, FlagSet<FullscreenGiven> given);
    void cycle_fullscreen();
    void set_window_title(std::string_view text);

    // Main thread: the title to create the window with, else "Untitled"; marks it applied.
    std::string title_for_new_window();
    // Main thread: a title set since it was last applied to the window.
    std::optional<std::string> take_changed_title();

    // Main thread: takes the pending request, if any, and makes its mode the one in effect;
    // what the window must do for it. A request set meanwhile is never lost: it is taken and
    // emptied in one step.
    std::optional<WindowChange> carry_out_request();

    std::atomic<FullscreenMode> fullscreen_mode{FullscreenMode::off};
    std::atomic<FullscreenRequest> fullscreen_request{FullscreenRequest::none};
    std::atomic<std::int32_t> fullscreen_smooth{0};
    // The screen the window opened on, in pixels; 0 until it is open. Written once by the
    // main thread, read by the program for its report.
    std::atomic<std::int32_t> screen_width{0};
    std::atomic<std::int32_t> screen_height{0};

  private:
    FrameState& state_;
    DisplayHandshake& handshake_;
    std::mutex title_lock_;
    std::optional<std::string> window_title_;
    bool title_applied_ = false;
};

}  // namespace tq
