// The windowed window's size. It is asked for the frame's size once for each size, and the
// full-screen requests wait for the window manager's answer, but only RESIZE_ANSWER_BOUND_MS
// at most: a manager that refuses the size (a tiling one, or one holding the window
// maximised) may not answer at all, and a key that does nothing for ever is a fault. A
// window that ends up another size shows the whole picture with its shape kept.
//
// THREADING: main thread only; pure bookkeeping, the times come from the caller.
#pragma once

#include <cstdint>

namespace tq {

inline constexpr std::int64_t RESIZE_ANSWER_BOUND_MS = 300;

class WindowSizeWait {
  public:
    // The window was asked for width x height at now_ms (created, resized, or left full
    // screen): the answer is awaited.
    void asked(int width, int height, std::int64_t now_ms);
    // The toolkit reported the window's size, whatever it is.
    void answered() { awaiting_ = false; }
    // Full screen: the next windowed window asks for the frame's size again.
    void forget() { asked_width_ = asked_height_ = 0; }

    // Windowed: whether to ask for the frame's size, which the window does not have and
    // which has not been asked for since it was last forgotten.
    bool should_ask(int frame_width, int frame_height, int window_width, int window_height) const;
    // Whether requests that change the window wait for the answer still.
    bool holds_requests(std::int64_t now_ms) const;

  private:
    int asked_width_ = 0;
    int asked_height_ = 0;
    bool awaiting_ = false;
    std::int64_t asked_at_ms_ = 0;
};

}  // namespace tq
