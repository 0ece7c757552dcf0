#include "runtime/display/frame_pool.h"

namespace tq {

int FramePool::take_for_writing() {
    for (;;) {
        int candidate = NO_FRAME;
        std::int64_t bound = next_frame_order.load();
        for (int i = 0; i < FRAME_COUNT; ++i) {
            const DisplayFrame& f = frames[static_cast<std::size_t>(i)];
            if (f.state.load() == FRAME_READY && f.order.load() < bound) {
                candidate = i;
                bound = f.order.load();
            }
        }
        for (int i = 0; i < FRAME_COUNT; ++i) {
            if (frames[static_cast<std::size_t>(i)].state.load() == FRAME_FREE) candidate = i;
        }
        if (candidate == NO_FRAME) return NO_FRAME;
        DisplayFrame& f = frames[static_cast<std::size_t>(candidate)];
        std::int32_t seen = f.state.load();
        if (seen != FRAME_FREE && seen != FRAME_READY) continue;
        // The consumer may have shown or freed it since the scan; then look again.
        if (!f.state.compare_exchange_strong(seen, FRAME_WRITING)) continue;
        const std::int64_t order = next_frame_order.load();
        f.order.store(order);
        next_frame_order.store(order + 1);
        return candidate;
    }
}

void FramePool::finish_writing(int index, bool built) {
    DisplayFrame& f = frames[static_cast<std::size_t>(index)];
    latest_frame_order.store(f.order.load());
    f.state.store(built ? FRAME_READY : FRAME_FREE);
}

FrameChoice FramePool::take_newest_for_showing() {
    int shown = NO_FRAME;
    for (int i = 0; i < FRAME_COUNT; ++i) {
        if (frames[static_cast<std::size_t>(i)].state.load() == FRAME_SHOWN) shown = i;
    }
    std::int64_t bound = shown == NO_FRAME ? 0 : frames[static_cast<std::size_t>(shown)].order.load();
    for (;;) {
        int newest = NO_FRAME;
        for (int i = 0; i < FRAME_COUNT; ++i) {
            const DisplayFrame& f = frames[static_cast<std::size_t>(i)];
            if (f.state.load() == FRAME_READY && f.order.load() > bound) {
                newest = i;
                bound = f.order.load();
            }
        }
        if (newest == NO_FRAME) return {shown, false};
        DisplayFrame& chosen = frames[static_cast<std::size_t>(newest)];
        std::int32_t ready = FRAME_READY;
        // The producer may have taken it back for writing meanwhile; then look again.
        if (!chosen.state.compare_exchange_strong(ready, FRAME_SHOWN)) {
            bound = shown == NO_FRAME ? 0 : frames[static_cast<std::size_t>(shown)].order.load();
            continue;
        }
        const std::int64_t order = chosen.order.load();
        for (int i = 0; i < FRAME_COUNT; ++i) {
            if (i == newest) continue;
            DisplayFrame& f = frames[static_cast<std::size_t>(i)];
            if (f.order.load() >= order) continue;
            std::int32_t state = f.state.load();
            if (state == FRAME_SHOWN || state == FRAME_READY) f.state.compare_exchange_strong(state, FRAME_FREE);
        }
        return {newest, true};
    }
}

}  // namespace tq
