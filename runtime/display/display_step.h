// The display step: turns the visible page into a 32-bit picture in the frame pool.
//
// Data flow, once per display step:
//   visible page bytes --changed_rect against pixel_copy--> the changed rectangle
//   --copy_page_rect--> pixel_copy --the palette, read once (convert_indexed_rect)-->
//   DisplayFrame::buffer, only where ChangeHistory says the frame's last picture differs
//   --finish_writing--> FrameStatus::ready --on_display (presentation)--> the texture.
// Text pages are painted cell by cell, only the cells that changed.
//
// THREADING: display_step runs on the display-loop thread only. It reads the visible page
// without a lock (relaxed atomics: page_memory.h, and RelaxedField for the text cursor)
// except while a mode change holds the handshake, and hands frames to the main thread
// through FramePool.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "runtime/core/frame_state.h"
#include "runtime/core/retrace_timing.h"
#include "runtime/display/change_history.h"
#include "runtime/display/frame_pool.h"
#include "runtime/display/raised_part_page.h"
#include "runtime/platform/dialogs.h"
#include "runtime/screen/display_handshake.h"
#include "runtime/screen/screen.h"

namespace tq {

class DisplayStep {
  public:
    // `raised_part_page`: where the program's pages of the raised part are kept; may be null.
    DisplayStep(Screen& screen, DisplayHandshake& handshake, FramePool& frames, Dialogs& dialogs,
                RaisedPartPage* raised_part_page = nullptr);

    // Whether it finished a new picture.
    bool display_step();
    // Counted after every display pass, whether it ran the step or not: the clock that text
    // pages blink by (display_step_count).
    void count_display_pass() { ++display_pass_count_; }

    // Converts indexed pixels through a palette: out[i] = palette[pixels[i]].
    static void convert_indexed(const std::uint8_t* pixels, const Colour* palette,
                                std::uint32_t* out, std::size_t n);
    // The same within a rectangle of pictures `width` pixels wide.
    static void convert_indexed_rect(const std::uint8_t* pixels, const Colour* palette,
                                     std::uint32_t* out, int width, const PixelRect& rect);

  private:
    [[nodiscard]] bool prepare_buffer(DisplayFrame& frame, int width, int height);
    [[nodiscard]] static bool replace_copy(std::unique_ptr<std::uint8_t[]>& copy,
                                           std::size_t& copy_size, std::size_t n);
    [[nodiscard]] bool build_indexed(const ScreenPage& page, DisplayFrame& frame, int width,
                                     int height);
    // The pixels a picture of `page` is made from: the page, or the page kept from the raised
    // part when that shows more of what the program drew.
    static const std::uint8_t* picture_source(const ScreenPage& page, const KeptPage* kept);
    void copy_page_rect(const ScreenPage& page, const std::uint8_t* source, const PixelRect& rect);
    static std::array<std::uint64_t, 256> colour_pairs(const Colour* palette);
    static void convert_run(const std::uint8_t* pixels, const Colour* palette,
                            const std::array<std::uint64_t, 256>& pairs, std::uint32_t* out,
                            std::size_t n);
    [[nodiscard]] bool build_text(const ScreenPage& page, DisplayFrame& frame, int width,
                                  int height);
    void paint_cell(const ScreenPage& page, DisplayFrame& frame, int column, int row,
                    std::uint8_t code, std::uint8_t attribute, bool blink_phase);
    void answer_mode_change();
    // The step periods of DISPLAY_PASSES_PER_STEP passes gone by: the steps due so far, not
    // those run, which the cadence adds to when a step builds nothing (step_cadence.h); a
    // blink counted by those would hurry while the page stands still.
    std::uint32_t display_step_count() const {
        return display_pass_count_ / DISPLAY_PASSES_PER_STEP;
    }

    Screen& screen_;
    DisplayHandshake& handshake_;
    FramePool& frames_;
    Dialogs& dialogs_;
    RaisedPartPage* raised_part_page_;
    std::uint32_t display_pass_count_ = 0;

    std::unique_ptr<std::uint8_t[]> pixel_copy_;
    std::size_t pixel_copy_size_ = 1;  // never a real page size, so the first step always builds
    std::array<Colour, 256> palette_copy_{};
    // Pictures built so far, and where the last few changed.
    std::int64_t pictures_built_ = 0;
    ChangeHistory history_;
    std::unique_ptr<std::uint8_t[]> cell_copy_;
    std::size_t cell_copy_size_ = 1;
    bool last_blink_phase_ = false;
    bool last_cursor_phase_ = false;
    int last_cursor_column_ = -1;
    int last_cursor_row_ = -1;
};

}  // namespace tq
