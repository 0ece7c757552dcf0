#include "runtime/display/frame_pool.h"

namespace tq {

int FramePool::take_for_writing() {
    for (;;) {
        int candidate = NO_FRAME;
        // Orders handed out are below next_frame_order, so the first ready frame found qualifies
        // and the bound then sinks to the oldest: ready orders 7 and 6 leave 6.
        std::int64_t bound = next_frame_order.load();
        for (int i = 0; i < FRAME_COUNT; ++i) {
            const DisplayFrame& f = frames_[static_cast<std::size_t>(i)];
            if (f.state.load() == FrameStatus::ready && f.order.load() < bound) {
                candidate = i;
                bound = f.order.load();
            }
        }
        for (int i = 0; i < FRAME_COUNT; ++i) {
            if (frames_[static_cast<std::size_t>(i)].state.load() == FrameStatus::free)
                candidate = i;
        }
        if (candidate == NO_FRAME) return NO_FRAME;
        DisplayFrame& f = frames_[static_cast<std::size_t>(candidate)];
        FrameStatus seen = f.state.load();
        if (seen != FrameStatus::free && seen != FrameStatus::ready) continue;
        // The consumer may have shown or freed it since the scan; then look again.
        if (!f.state.compare_exchange_strong(seen, FrameStatus::writing)) continue;
        // A separate load and store is enough because only the producer advances the counter.
        const std::int64_t order = next_frame_order.load();
        f.order.store(order);
        next_frame_order.store(order + 1);
        return candidate;
    }
}

void FramePool::finish_writing(int index, bool built) {
    DisplayFrame& f = frames_[static_cast<std::size_t>(index)];
    // Stored before the state, so a consumer that sees the frame ready also sees an order at least
    // this new.
    latest_frame_order.store(f.order.load());
    f.state.store(built ? FrameStatus::ready : FrameStatus::free);
}

FrameChoice FramePool::take_newest_for_showing() {
    int shown = NO_FRAME;
    for (int i = 0; i < FRAME_COUNT; ++i) {
        if (frames_[static_cast<std::size_t>(i)].state.load() == FrameStatus::shown) shown = i;
    }
    std::int64_t bound =
        shown == NO_FRAME ? 0 : frames_[static_cast<std::size_t>(shown)].order.load();
    for (;;) {
        int newest = NO_FRAME;
        for (int i = 0; i < FRAME_COUNT; ++i) {
            const DisplayFrame& f = frames_[static_cast<std::size_t>(i)];
            if (f.state.load() == FrameStatus::ready && f.order.load() > bound) {
                newest = i;
                bound = f.order.load();
            }
        }
        if (newest == NO_FRAME) return {shown, false};
        DisplayFrame& chosen = frames_[static_cast<std::size_t>(newest)];
        FrameStatus ready = FrameStatus::ready;
        // The producer may have taken it back for writing meanwhile; then look again.
        if (!chosen.state.compare_exchange_strong(ready, FrameStatus::shown)) {
            bound = shown == NO_FRAME ? 0 : frames_[static_cast<std::size_t>(shown)].order.load();
            continue;
        }
        // Only the frame shown before is freed, which the producer never touches. A ready
        // frame passed over stays ready: the producer may be taking it back and building it
        // anew between a look at its order and a move to free, and that newer picture would
        // be lost. The producer reuses the oldest ready frame anyway.
        if (shown != NO_FRAME) {
            frames_[static_cast<std::size_t>(shown)].state.store(FrameStatus::free);
        }
        return {newest, true};
    }
}

bool FramePool::has_ready_frame() const {
    std::int64_t shown = 0;
    for (const DisplayFrame& f : frames_) {
        if (f.state.load() == FrameStatus::shown) shown = f.order.load();
    }
    for (const DisplayFrame& f : frames_) {
        if (f.state.load() == FrameStatus::ready && f.order.load() > shown) return true;
    }
    return false;
}

const DisplayFrame* FramePool::newest_finished_other_than(const DisplayFrame& frame) const {
    const DisplayFrame* newest = nullptr;
    for (const DisplayFrame& f : frames_) {
        if (&f == &frame) continue;
        const FrameStatus state = f.state.load();
        if ((state == FrameStatus::ready || state == FrameStatus::shown) &&
            (!newest || f.order.load() > newest->order.load())) {
            newest = &f;
        }
    }
    return newest;
}

std::int64_t FramePool::shown_picture() const {
    for (const DisplayFrame& f : frames_) {
        // Only the producer writes picture numbers, so reading them here needs no more.
        if (f.state.load() == FrameStatus::shown) return f.picture;
    }
    return 0;
}

}  // namespace tq
