// The three picture buffers that carry frames from the display loop to the window.
//
// THREADING: exactly one producer, the display step on the display-loop thread, and one
// consumer, on_display on the main thread. The producer takes a free frame or, when none
// is free, the oldest ready one; the consumer takes the newest ready frame and frees only
// the frame it showed before, never a ready one or one being written. States and orders are
// atomics; a frame's buffer, size, picture numbers and changed region are written only while
// it is FrameStatus::writing, and the store of FrameStatus::ready publishes them. Moves out of
// ready are compare-and-swap, so the two sides can never both take the same ready frame.
// frame() gives each side the frame its take returned.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "runtime/screen/pixel_rect.h"

namespace tq {

enum class FrameStatus : std::int32_t { free = 1, writing, ready, shown };
static_assert(std::atomic<FrameStatus>::is_always_lock_free);

struct DisplayFrame {
    std::atomic<FrameStatus> state{FrameStatus::free};
    std::atomic<std::int64_t> order{0};
    std::unique_ptr<std::uint32_t[]> buffer;  // 0xAARRGGBB, row-major
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t capacity = 0;  // bytes allocated for buffer
    // Which picture the buffer holds: built pictures are numbered from 1; 0 for none.
    std::int64_t picture = 0;
    // Where the picture differs from picture `base_picture`, the one shown when it was built
    // (0: from nothing, so everywhere): what a window showing that one must redraw.
    std::int64_t base_picture = 0;
    PixelRect changed;
};

inline constexpr int FRAME_COUNT = 3;
inline constexpr int NO_FRAME = -1;

// What the consumer found to show.
struct FrameChoice {
    int index = NO_FRAME;
    bool newly_shown = false;  // it was not the shown frame before this call
};

class FramePool {
  public:
    std::atomic<std::int64_t> next_frame_order{1};
    // Order of the frame the last display step finished or released.
    std::atomic<std::int64_t> latest_frame_order{0};

    // Producer: the last free frame in index order, else the oldest ready frame; it becomes
    // FrameStatus::writing with the next order. NO_FRAME when every frame is shown or being
    // written.
    int take_for_writing();
    // Producer: a built frame becomes ready, an unbuilt one is handed back; either way
    // latest_frame_order moves on to its order.
    void finish_writing(int index, bool built);

    // Consumer: the newest ready frame newer than the shown one becomes shown and the frame
    // shown before is freed, while older ready frames stay ready for the producer to reuse;
    // else the shown frame stays. NO_FRAME when no frame was ever finished.
    FrameChoice take_newest_for_showing();
    // Consumer: whether a frame is ready that is newer than the one shown.
    bool has_ready_frame() const;
    // Producer: the picture in the frame shown now, 0 when none is.
    std::int64_t shown_picture() const;
    // Producer: the newest finished (ready or shown) frame other than `frame`, or null; what
    // a text picture is built on.
    const DisplayFrame* newest_finished_other_than(const DisplayFrame& frame) const;

    // The frame at an index that take_for_writing gave the producer (to write while it is
    // FrameStatus::writing) or take_newest_for_showing gave the consumer (to read).
    DisplayFrame& frame(int index) { return frames_[static_cast<std::size_t>(index)]; }
    const DisplayFrame& frame(int index) const { return frames_[static_cast<std::size_t>(index)]; }
    // Every frame in index order, for tests and benchmarks to look at.
    const std::array<DisplayFrame, FRAME_COUNT>& all_frames() const { return frames_; }

  private:
    std::array<DisplayFrame, FRAME_COUNT> frames_;
};

}  // namespace tq
