// The window's full-screen state and title, as the program and the keys ask for them.
//
// THREADING: set_fullscreen and set_window_title run on the program thread,
// cycle_fullscreen on the main thread (Alt+Enter). They only leave requests: atomics for
// the full-screen request and smoothing, the title under a small lock. fullscreen_mode is
// changed only by the main thread when it carries a request out (presentation.cpp) and
// read by the other two.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/frame_state.h"
#include "runtime/screen/display_handshake.h"

namespace tq {

inline constexpr std::int32_t FULLSCREEN_OFF = 0;
inline constexpr std::int32_t FULLSCREEN_STRETCH = 1;
inline constexpr std::int32_t FULLSCREEN_SQUARE = 2;
inline constexpr std::int32_t NO_FULLSCREEN_REQUEST = -1;

// `given` bit of set_fullscreen.
inline constexpr std::int32_t FULLSCREEN_GIVEN_SMOOTH = 1;

class WindowSettings {
public:
    WindowSettings(FrameState& state, DisplayHandshake& handshake) : state_(state), handshake_(handshake) {}

    // method 0 or 2 stretch, 1 windowed, 3 square pixels.
    void set_fullscreen(std::int32_t method, std::int32_t given);
    void cycle_fullscreen();
    void set_window_title(std::string_view text);

    // Main thread: the title to create the window with, else "Untitled"; marks it applied.
    std::string title_for_new_window();
    // Main thread: a title set since it was last applied to the window.
    std::optional<std::string> take_changed_title();

    std::atomic<std::int32_t> fullscreen_mode{FULLSCREEN_OFF};
    std::atomic<std::int32_t> fullscreen_request{NO_FULLSCREEN_REQUEST};
    std::atomic<std::int32_t> fullscreen_smooth{0};

private:
    FrameState& state_;
    DisplayHandshake& handshake_;
    std::mutex title_lock_;
    std::optional<std::string> window_title_;
    bool title_applied_ = false;
};

}  // namespace tq
