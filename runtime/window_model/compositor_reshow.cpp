/*
 * shown() restarts a count that due() steps through, each delay measured from the picture itself,
 * not the reshow before.
 */
#include "runtime/window_model/compositor_reshow.h"

namespace tq {

void CompositorReshow::shown(std::int64_t now_us) {
    last_shown_us_ = now_us;
    reshows_ = 0;
}

bool CompositorReshow::due(std::int64_t now_us) {
    if (reshows_ == RESHOW_AFTER_MS.size() ||
        now_us - last_shown_us_ < RESHOW_AFTER_MS[reshows_] * 1000) {
        return false;
    }
    ++reshows_;
    return true;
}

}  // namespace tq
