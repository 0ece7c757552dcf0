#include "runtime/window_model/window_settings.h"

namespace tq {

FullscreenMode mode_for_method(std::int32_t method) {
    for (const FullscreenModeFacts& facts : FULLSCREEN_MODES) {
        if (facts.method == method) return facts.mode;
    }
    return FullscreenMode::stretch;
}

void WindowSettings::set_fullscreen(std::int32_t method, FlagSet<FullscreenGiven> given) {
    const FullscreenMode mode = mode_for_method(method);
    fullscreen_smooth.store(given.has(FullscreenGiven::smooth) ? 1 : 0);
    // An earlier request still pending is carried out when the mode is already in effect.
    if (mode != fullscreen_mode.load()) fullscreen_request.store(request_for(mode));
    handshake_.force_new_frame.store(true);
}

namespace {

struct CycleRow {
    PresentationMode from;
    PresentationMode to;
};

// The row that leaves a presentation mode, its smoothing 0 or 1.
constexpr std::size_t cycle_row_of(PresentationMode from) {
    return index_of(from.fullscreen_mode) * 2 + static_cast<std::size_t>(from.smooth);
}

// A row for each full-screen mode and smoothing, in that order. Smoothing stays on when the cycle
// comes back to windowed and goes off with the next step, so a windowed smoothing the program asked
// for is dropped as well.
constexpr std::array<CycleRow, FULLSCREEN_MODE_COUNT * 2> PRESENTATION_CYCLE{{
    {{FullscreenMode::off, 0}, {FullscreenMode::stretch, 0}},
    {{FullscreenMode::off, 1}, {FullscreenMode::stretch, 0}},
    {{FullscreenMode::stretch, 0}, {FullscreenMode::stretch, 1}},
    {{FullscreenMode::stretch, 1}, {FullscreenMode::square, 0}},
    {{FullscreenMode::square, 0}, {FullscreenMode::square, 1}},
    {{FullscreenMode::square, 1}, {FullscreenMode::off, 1}},
}};

// A row left out leaves one of zeros at the end, and every row after it out of its place.
constexpr bool every_step_has_its_row() {
    for (std::size_t i = 0; i < PRESENTATION_CYCLE.size(); ++i) {
        const CycleRow& row = PRESENTATION_CYCLE[i];
        if (cycle_row_of(row.from) != i || (row.to.smooth != 0 && row.to.smooth != 1)) return false;
    }
    return true;
}
static_assert(every_step_has_its_row());

}  // namespace

PresentationMode next_presentation_mode(PresentationMode from) {
    from.smooth = from.smooth != 0 ? 1 : 0;
    return PRESENTATION_CYCLE[cycle_row_of(from)].to;
}

void WindowSettings::cycle_fullscreen() {
    const FullscreenRequest request = fullscreen_request.load();
    const FullscreenMode mode =
        request != FullscreenRequest::none ? requested_mode(request) : fullscreen_mode.load();
    const std::int32_t smooth = fullscreen_smooth.load();
    const PresentationMode next = next_presentation_mode({mode, smooth});
    if (next.smooth != smooth) fullscreen_smooth.store(next.smooth);
    if (next.fullscreen_mode != fullscreen_mode.load())
        fullscreen_request.store(request_for(next.fullscreen_mode));
    handshake_.force_new_frame.store(true);
}

WindowChange window_change(FullscreenMode from, FullscreenMode to) {
    if (from == FullscreenMode::off && to != FullscreenMode::off)
        return WindowChange::enter_fullscreen;
    if (from != FullscreenMode::off && to == FullscreenMode::off)
        return WindowChange::leave_fullscreen;
    return WindowChange::placement_only;
}

std::optional<WindowChange> WindowSettings::carry_out_request() {
    const FullscreenRequest request = fullscreen_request.exchange(FullscreenRequest::none);
    if (request == FullscreenRequest::none) return std::nullopt;
    const FullscreenMode from = fullscreen_mode.load();
    fullscreen_mode.store(requested_mode(request));
    return window_change(from, requested_mode(request));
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
    return window_title_.value_or("Untitled");
}

std::optional<std::string> WindowSettings::take_changed_title() {
    std::lock_guard lock(title_lock_);
    if (title_applied_ || !window_title_) return std::nullopt;
    title_applied_ = true;
    return window_title_;
}

}  // namespace tq
