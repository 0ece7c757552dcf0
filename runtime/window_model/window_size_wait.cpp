/*
 * Decides whether to ask for a window size and how long requests wait, keeping the asked size
 * after an answer so that it isn't asked for twice.
 */
#include "runtime/window_model/window_size_wait.h"

namespace tq {

void WindowSizeWait::asked(int width, int height, std::int64_t now_ms) {
    asked_width_ = width;
    asked_height_ = height;
    awaiting_ = true;
    asked_at_ms_ = now_ms;
}

bool WindowSizeWait::should_ask(int frame_width, int frame_height, int window_width,
                                int window_height) const {
    const bool window_differs = window_width != frame_width || window_height != frame_height;
    const bool asked_already = asked_width_ == frame_width && asked_height_ == frame_height;
    return window_differs && !asked_already;
}

bool WindowSizeWait::holds_requests(std::int64_t now_ms) const {
    // Asked at 1000, requests are held up to 1299 and free from 1300.
    return awaiting_ && now_ms - asked_at_ms_ < RESIZE_ANSWER_BOUND_MS;
}

}  // namespace tq
