#include "runtime/screen/window_settings.h"

namespace tq {

void WindowSettings::set_fullscreen(std::int32_t method, std::int32_t given) {
    const std::int32_t mode = method == 1 ? FULLSCREEN_OFF : method == 3 ? FULLSCREEN_SQUARE : FULLSCREEN_STRETCH;
    fullscreen_smooth.store((given & FULLSCREEN_GIVEN_SMOOTH) ? 1 : 0);
    // An earlier request still pending is carried out when the mode is already in effect.
    if (mode != fullscreen_mode.load()) fullscreen_request.store(mode);
    handshake_.force_new_frame.store(1);
}

void WindowSettings::cycle_fullscreen() {
    const std::int32_t request = fullscreen_request.load();
    std::int32_t m = request != NO_FULLSCREEN_REQUEST ? request : fullscreen_mode.load();
    if (m == FULLSCREEN_SQUARE && fullscreen_smooth.load() == 1) {
        m = FULLSCREEN_OFF;
    } else if (fullscreen_smooth.load() == 0 && m != FULLSCREEN_OFF) {
        fullscreen_smooth.store(1);
    } else {
        ++m;
        fullscreen_smooth.store(0);
    }
    if (m != fullscreen_mode.load()) fullscreen_request.store(m);
    handshake_.force_new_frame.store(1);
}

void WindowSettings::set_window_title(std::string_view text) {
    if (state_.error_pending()) return;
    std::lock_guard lock(title_lock_);
    window_title_ = std::string(text);
    title_applied_ = false;
}

std::string WindowSettings::title_for_new_window() {
    std::lock_guard lock(title_lock_);
    title_applied_ = true;
    // The fallback serves only while no title has been set; an empty title is kept as it is.
    return window_title_.value_or("Untitled");
}

// Of several titles set between two calls only the last is returned, and one already given out by
// title_for_new_window is not returned again.
std::optional<std::string> WindowSettings::take_changed_title() {
    std::lock_guard lock(title_lock_);
    if (title_applied_ || !window_title_) return std::nullopt;
    title_applied_ = true;
    return window_title_;
}

}  // namespace tq
