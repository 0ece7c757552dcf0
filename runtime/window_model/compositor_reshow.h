// Under a compositing manager a new picture of the window can be lost: GNOME's manager, given
// the window's picture again while it is still busy with the one before (a few milliseconds
// later, or later still when it or the server is held up), can keep showing the one before
// and take the new one for done. Each picture is shown whole there (draw_plan.h), so the screen
// still shows a whole picture the program made, and the next one replaces it; but the last
// picture before the window stands still may never reach the screen. So while no other
// follows, it is shown again at RESHOW_AFTER_MS after it, each time later.
//
// THREADING: main thread only; pure bookkeeping, the times come from the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tq {

// The first well after the quick succession in which a picture is lost (some 30 ms at most
// when nothing is held up, as measured), and after the three display steps in which a running
// animation's next picture replaces a lost one anyway; the later ones for a manager held up
// longer.
inline constexpr std::array<std::int64_t, 3> RESHOW_AFTER_MS = {100, 300, 700};

class CompositorReshow {
  public:
    // The window showed a picture, other than by showing the last one again, at now_us.
    void shown(std::int64_t now_us);
    // Whether to show the last picture again now; true once for each of RESHOW_AFTER_MS.
    bool due(std::int64_t now_us);

  private:
    std::int64_t last_shown_us_ = std::numeric_limits<std::int64_t>::min() / 2;
    std::size_t reshows_ = RESHOW_AFTER_MS.size();
};

}  // namespace tq
