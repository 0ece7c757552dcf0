// Where the last few pictures differ from the one before each, so that a frame buffer, or a
// texture, holding an older picture is brought up to date by converting or uploading only
// that region.
//
// THREADING: the display step's own (display-loop thread). Pure bookkeeping.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/screen/pixel_rect.h"

namespace tq {

class ChangeHistory {
  public:
    static constexpr int DEPTH = 8;

    // Picture numbers start at 1 and come in order; `changed` is where `picture`, of width x
    // height pixels, differs from picture - 1.
    void record(std::int64_t picture, const PixelRect& changed, int width, int height);

    // Where `picture` differs from the older picture `since`: the union of the changes
    // between. The whole width x height when the history does not reach back to `since`
    // (or `since` is 0, no picture at all), or when a picture between had another size: a
    // mode change in between changed everything.
    PixelRect since(std::int64_t since, std::int64_t picture, int width, int height) const;

  private:
    struct Entry {
        std::int64_t picture = 0;
        PixelRect changed;
        int width = 0;
        int height = 0;
    };
    std::array<Entry, DEPTH> entries_{};
};

}  // namespace tq
