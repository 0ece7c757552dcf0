/*
 * Keeps recent changed regions in a ring indexed by picture number and unites those between two
 * pictures, answering with the whole picture whenever the ring cannot account for each step.
 */
#include "runtime/display/change_history.h"

namespace tq {

void ChangeHistory::record(std::int64_t picture, const PixelRect& changed, int width, int height) {
    entries_[static_cast<std::size_t>(picture % DEPTH)] = {picture, changed, width, height};
}

PixelRect ChangeHistory::since(std::int64_t since, std::int64_t picture, int width,
                               int height) const {
    const PixelRect whole = PixelRect::whole(width, height);
    // With DEPTH 8, picture 12 still reaches back to 4: it needs entries 5 to 12, though 12 has
    // overwritten the slot of 4.
    if (since <= 0 || since > picture || picture - since > DEPTH) return whole;
    const Entry& start = entries_[static_cast<std::size_t>(since % DEPTH)];
    if (start.picture == since && (start.width != width || start.height != height)) return whole;
    PixelRect region;
    for (std::int64_t p = since + 1; p <= picture; ++p) {
        const Entry& entry = entries_[static_cast<std::size_t>(p % DEPTH)];
        if (entry.picture != p || entry.width != width || entry.height != height) return whole;
        region = region.united(entry.changed);
    }
    return region;
}

}  // namespace tq
