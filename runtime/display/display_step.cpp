/*
 * Turns the visible page into a numbered picture of 32-bit colours in a pooled frame buffer. Each
 * step answers a pending mode change, takes a buffer, and hands the page to the text or the pixel
 * build by its mode. Both builds compare the page and palette with private copies of what was last
 * drawn, and return false when nothing needs drawing or memory runs out. Otherwise they bring the
 * copies up to date, paint from them, and enter the changed region in the history, whose picture
 * numbers tell how far behind a given buffer is. Both builds share the palette copy, the picture
 * counter and the history.
 */
#include "runtime/display/display_step.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "runtime/core/alerts.h"
#include "runtime/display/frame_need.h"
#include "runtime/screen/page_memory.h"

namespace tq {

// Only `raised_part_page` may be null. The four references are kept, not owned, so what they refer
// to must outlive the step.
DisplayStep::DisplayStep(Screen& screen, DisplayHandshake& handshake, FramePool& frames,
                         Dialogs& dialogs, RaisedPartPage* raised_part_page)
    : screen_(screen),
      handshake_(handshake),
      frames_(frames),
      dialogs_(dialogs),
      raised_part_page_(raised_part_page) {}

// Grants a mode change only when one is asked for. The kept page is forgotten before the grant is
// stored, while the asking side is still waiting; the yield then offers it the processor.
void DisplayStep::answer_mode_change() {
    if (handshake_.mode_change_state.load() == ModeChange::asked) {
        if (raised_part_page_ != nullptr) raised_part_page_->forget();
        handshake_.mode_change_state.store(ModeChange::granted);
        std::this_thread::yield();
    }
}

// Returns true only when a picture was built; the display loop passes the result to its cadence,
// which runs the step again on the next pass after a false.
bool DisplayStep::display_step() {
    answer_mode_change();
    bool built = false;
    // Any state but idle skips the build, so between a grant and the return to idle no page is
    // read here.
    if (handshake_.mode_change_state.load() == ModeChange::idle) {
        const int index = frames_.take_for_writing();
        if (index == NO_FRAME) {
            show_alert(dialogs_, "Software frame buffer: Failed to find available frame");
            return false;
        }
        DisplayFrame& frame = frames_.frame(index);
        // With no visible page `built` stays false, and the frame still goes back to the pool
        // below.
        if (const ScreenPage* page = screen_.visible_page()) {
            if (page->mode == MODE_TEXT) {
                // A text page's width and height count cells, so the picture's size is theirs
                // times the font's: 80 columns of an 8-pixel font make 640 pixels.
                built = build_text(*page, frame, page->width * font_width(page->font),
                                   page->height * font_height(page->font));
            } else {
                built = build_indexed(*page, frame, page->width, page->height);
            }
        }
        // Left alone when nothing was built: a forced frame whose buffer could not be had stays
        // forced for the next step.
        if (built) {
            handshake_.force_new_frame.store(false);
            handshake_.last_frame_valid.store(true);
        }
        // Past the check for NO_FRAME, the frame taken is handed back here whether it was built or
        // not; an early return above this line would keep it from the pool.
        frames_.finish_writing(index, built);
    }
    // Asked a second time so that a request made during the build is granted now and not a whole
    // step later.
    answer_mode_change();
    return built;
}

// A buffer that cannot be had skips this frame; the next display pass tries again.
bool DisplayStep::prepare_buffer(DisplayFrame& frame, int width, int height) {
    const std::int64_t needed = std::int64_t{width} * height * 4;
    // Capacity is in bytes and only grows, so a smaller picture reuses the larger buffer. The old
    // buffer is freed before the new one is asked for, so the two never take memory together, and
    // the zero capacity makes a later call try again after a failure.
    if (frame.capacity < needed) {
        frame.buffer.reset();
        frame.capacity = 0;
        frame.buffer.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(needed / 4)]);
        if (!frame.buffer) return false;
        frame.capacity = static_cast<std::int32_t>(needed);
    }
    frame.width = width;
    frame.height = height;
    return true;
}

// A page of another size gets a copy of its size; one that cannot be had is forgotten, so
// that the next step tries again.
bool DisplayStep::replace_copy(std::unique_ptr<std::uint8_t[]>& copy, std::size_t& copy_size,
                               std::size_t n) {
    copy.reset(new (std::nothrow) std::uint8_t[n]);
    // A size of 1 marks a missing copy: a text page's size is even, so it cannot match. A new
    // copy's bytes are uninitialised, so the step that replaces it must not compare against them.
    copy_size = copy ? n : 1;
    return copy != nullptr;
}

bool DisplayStep::build_indexed(const ScreenPage& page, DisplayFrame& frame, int width,
                                int height) {
    // Number of palette entries a pixel can select: 4 bits give 16, and 8 bits or more give 256.
    // Entries of the local palette from `e` upwards stay unset and must not be read.
    const std::size_t n = static_cast<std::size_t>(page.width) * page.height;
    const std::size_t e =
        std::min<std::size_t>(std::size_t{1} << std::min<int>(page.pixel_bits, 8), 256);
    // The palette is read once: the entries compared are the entries converted with, however
    // the program changes them meanwhile.
    std::array<Colour, 256> palette;
    for (std::size_t i = 0; i < e; ++i)
        palette[i] = page_memory::load_u32(page.palette->entries.data() + i);
    const PixelRect whole = PixelRect::whole(width, height);
    PageFacts facts;
    facts.copy_fits = n == pixel_copy_size_;
    if (!facts.copy_fits) {
        if (!replace_copy(pixel_copy_, pixel_copy_size_, n)) return false;
    } else {
        facts.palette_changed =
            !std::equal(palette.begin(), palette.begin() + e, palette_copy_.begin());
    }
    facts.forced = handshake_.force_new_frame.load();
    facts.last_frame_valid = handshake_.last_frame_valid.load();
    // The hold must last until copy_page_rect is done, because `source` may point into the kept
    // page's pixels.
    const KeptPageHold hold(raised_part_page_, page);
    const std::uint8_t* source = picture_source(page, hold.kept());
    // Where the page differs from the copy of the last picture built.
    PixelRect compared = whole;
    // The page is scanned only when the other facts leave the question open; otherwise `compared`
    // stays the whole picture.
    if (page_comparison_decides(facts)) {
        compared = page_memory::changed_rect(source, pixel_copy_.get(), page.width, page.height);
        facts.page_changed = !compared.empty();
    }
    const FrameNeed need = frame_need(facts);
    if (need == FrameNeed::nothing) return false;
    const PixelRect page_changed = need == FrameNeed::changed_region ? compared : whole;
    // Taken before prepare_buffer, which overwrites the frame's width and height and would make
    // this test true for a buffer of another size.
    const bool buffer_holds_a_picture =
        frame.picture > 0 && frame.width == width && frame.height == height;
    if (!prepare_buffer(frame, width, height)) return false;
    // The page is copied first and converted from the copy, so the next comparison is made against
    // exactly what was drawn. A write the program makes meanwhile is either in both or found by
    // the next step.
    copy_page_rect(page, source, page_changed);
    std::copy(palette.begin(), palette.begin() + e, palette_copy_.begin());

    const std::int64_t picture = ++pictures_built_;
    // Recorded before the history is asked, so that this picture's own change is in the union.
    // With picture 8 going into a buffer that holds picture 5, the changes of 6, 7 and 8 are
    // converted.
    history_.record(picture, page_changed, width, height);
    // The buffer holds an older picture: only what changed since that one is converted.
    const PixelRect to_convert =
        buffer_holds_a_picture ? history_.since(frame.picture, picture, width, height) : whole;
    convert_indexed_rect(pixel_copy_.get(), palette_copy_.data(), frame.buffer.get(), width,
                         to_convert);
    frame.picture = picture;
    // The buffer's old picture and the shown one may differ, so the region is worked out again,
    // this time against the picture now shown.
    frame.base_picture = frames_.shown_picture();
    frame.changed = history_.since(frame.base_picture, picture, width, height);
    return true;
}

namespace {

// Pixels of `rect` not of the background colour.
std::size_t drawn_pixels(const std::uint8_t* pixels, int width, const PixelRect& rect,
                         std::uint8_t background) {
    std::size_t drawn = 0;
    // The rectangle's far edges are inclusive, here and in the loops below.
    for (int y = rect.y0; y <= rect.y1; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * width;
        for (int x = rect.x0; x <= rect.x1; ++x)
            drawn += page_memory::load_byte(row + x) != background ? 1 : 0;
    }
    return drawn;
}

}  // namespace

// Chooses between the page and the kept page by which has more drawn pixels where they differ. If
// the page was erased there and has 0 against the kept page's 40, the kept one is shown; a tie
// goes to the page. Both are counted against the kept page's background, and both must have the
// page's width and height.
const std::uint8_t* DisplayStep::picture_source(const ScreenPage& page, const KeptPage* kept) {
    if (kept == nullptr) return page.pixels;
    // Only where the two differ can either show more.
    const PixelRect differ =
        page_memory::changed_rect(page.pixels, kept->pixels, page.width, page.height);
    if (differ.empty()) return page.pixels;
    const std::size_t kept_drawn = drawn_pixels(kept->pixels, page.width, differ, kept->background);
    const std::size_t page_drawn = drawn_pixels(page.pixels, page.width, differ, kept->background);
    return kept_drawn > page_drawn ? kept->pixels : page.pixels;
}

void DisplayStep::copy_page_rect(const ScreenPage& page, const std::uint8_t* source,
                                 const PixelRect& rect) {
    const auto row_bytes = static_cast<std::size_t>(page.width);
    // A whole page is copied as one block, without the row loop.
    if (rect.covers(page.width, page.height)) {
        page_memory::copy_out(pixel_copy_.get(), source, row_bytes * page.height);
        return;
    }
    for (int y = rect.y0; y <= rect.y1; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * row_bytes + rect.x0;
        page_memory::copy_out(pixel_copy_.get() + at, source + at,
                              static_cast<std::size_t>(rect.width()));
    }
}

// Reads and writes at the same offsets, so `pixels` and `out` must both be `width` pixels to a
// row, with no padding.
void DisplayStep::convert_indexed_rect(const std::uint8_t* pixels, const Colour* palette,
                                       std::uint32_t* out, int width, const PixelRect& rect) {
    const std::array<std::uint64_t, 256> pairs = colour_pairs(palette);
    if (rect.x0 == 0 && rect.x1 == width - 1) {
        // Whole rows lie one after another: one run.
        const std::size_t start = static_cast<std::size_t>(rect.y0) * width;
        convert_run(pixels + start, palette, pairs, out + start,
                    static_cast<std::size_t>(rect.height()) * width);
        return;
    }
    for (int y = rect.y0; y <= rect.y1; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * width + rect.x0;
        convert_run(pixels + start, palette, pairs, out + start,
                    static_cast<std::size_t>(rect.width()));
    }
}

// Converts `n` consecutive pixels. The palette needs its first 16 entries whatever the pixels
// hold, because the pair table reads them, and beyond those any index that occurs.
void DisplayStep::convert_indexed(const std::uint8_t* pixels, const Colour* palette,
                                  std::uint32_t* out, std::size_t n) {
    convert_run(pixels, palette, colour_pairs(palette), out, n);
}

// Sixteen-colour pages hold only indexes below 16, so two pixels at a time go through a
// 256-entry table of colour pairs; any larger index takes the plain per-pixel path.
std::array<std::uint64_t, 256> DisplayStep::colour_pairs(const Colour* palette) {
    std::array<std::uint64_t, 256> pairs;
    for (std::size_t i = 0; i < 256; ++i) {
        // The low four bits select the first pixel, stored in the low half so that it comes first
        // in memory: entry 0x21 is colour 1 followed by colour 2.
        pairs[i] = std::uint64_t{palette[i & 15]} | std::uint64_t{palette[i >> 4]} << 32;
    }
    return pairs;
}

void DisplayStep::convert_run(const std::uint8_t* pixels, const Colour* palette,
                              const std::array<std::uint64_t, 256>& pairs, std::uint32_t* out,
                              std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        // Copied by memcpy because a run may start at any pixel, so the address need not be
        // aligned for a 64-bit read.
        std::memcpy(&eight, pixels + i, 8);
        // One index of 16 or more sends just these eight pixels down the plain path; the next
        // eight are tested afresh.
        if (eight & 0xF0F0F0F0F0F0F0F0ull) {
            for (std::size_t k = 0; k < 8; ++k) out[i + k] = palette[pixels[i + k]];
            continue;
        }
        // Little-endian: byte k is pixel i + k; pack each pair into one table index.
        const std::uint64_t packed = (eight | eight >> 4) & 0x00FF00FF00FF00FFull;
        // Pixels 1 and 2 arrive as 0x0201; the shift and OR give 0x0221, and its low byte 0x21
        // selects their pair.
        std::uint64_t quad[4] = {pairs[packed & 0xFF], pairs[(packed >> 16) & 0xFF],
                                 pairs[(packed >> 32) & 0xFF], pairs[(packed >> 48) & 0xFF]};
        std::memcpy(out + i, quad, sizeof quad);
    }
    // The last pixels, fewer than eight, of a run whose length is not a multiple of eight.
    for (; i < n; ++i) out[i] = palette[pixels[i]];
}

// Starts from the previous picture where it can and paints only the cells that differ; otherwise
// it paints the whole page.
bool DisplayStep::build_text(const ScreenPage& page, DisplayFrame& frame, int width, int height) {
    // Two bytes a cell, the character code and then the attribute: 80 by 25 cells take 4000 bytes.
    const std::size_t n = static_cast<std::size_t>(page.width) * page.height * 2;
    TextPageFacts facts;
    facts.copy_fits = n == cell_copy_size_;
    if (!facts.copy_fits && !replace_copy(cell_copy_, cell_copy_size_, n)) return false;
    facts.last_frame_valid = handshake_.last_frame_valid.load();
    const Colour* palette = page.palette->entries.data();
    if (palette_comparison_decides(facts)) {
        for (std::size_t i = 0; i < 256 && !facts.palette_changed; ++i)
            facts.palette_changed = page_memory::load_u32(palette + i) != palette_copy_[i];
    }
    if (!palette_comparison_decides(facts) || facts.palette_changed) {
        // paint_cell takes its colours from this copy, so it must be current before any cell is
        // painted.
        for (std::size_t i = 0; i < 256; ++i) palette_copy_[i] = page_memory::load_u32(palette + i);
    }
    // The blink phase, and the cursor's: bit 3 of the step count, so eight step periods on and
    // eight off, each 16 retrace periods.
    const bool phase = (display_step_count() & 8) != 0;
    // The page counts rows and columns from 1, the loops below from 0.
    int cursor_column = page.cursor_column - 1;
    int cursor_row = page.cursor_row - 1;
    // With a wrap pending the cursor counts as standing at the start of the next row: row 10,
    // column 80 becomes row index 10, column index 0. On the last row there is no next one, so it
    // stays.
    if (page.wrap_pending == 2 && cursor_row != page.height - 1) {
        cursor_column = 0;
        ++cursor_row;
    }
    facts.cursor_moved = cursor_column != last_cursor_column_ || cursor_row != last_cursor_row_;
    facts.blink_phase_changed = phase != last_blink_phase_;
    facts.cursor_phase_changed = phase != last_cursor_phase_;
    if (cell_comparison_decides(facts)) {
        // first_difference returns `n` when the two are equal.
        facts.cells_changed = page_memory::first_difference(page.pixels, cell_copy_.get(), n) != n;
    }
    const TextNeed need = text_frame_need(facts);
    if (need == TextNeed::nothing) return false;
    if (!prepare_buffer(frame, width, height)) return false;
    // True while the buffer can start as a copy of the previous picture. The cell copy describes
    // that picture, so cells equal to it need no painting; without it every cell is painted.
    bool valid = need == TextNeed::changed_cells;
    if (valid) {
        const DisplayFrame* previous = frames_.newest_finished_other_than(frame);
        if (previous == nullptr) {
            show_alert(dialogs_,
                       "Text Screen Update: Failed to locate previous frame's data for comparison");
            valid = false;
        } else if (previous->width != width || previous->height != height) {
            valid = false;
        } else {
            std::memcpy(frame.buffer.get(), previous->buffer.get(),
                        static_cast<std::size_t>(width) * height * 4);
        }
    }
    for (int row = 0; row < page.height; ++row) {
        for (int column = 0; column < page.width; ++column) {
            const std::size_t at = (static_cast<std::size_t>(row) * page.width + column) * 2;
            // Each byte is read once, so that what is painted and what is stored in the copy agree
            // even if the program writes the cell meanwhile.
            const std::uint8_t code = page_memory::load_byte(page.pixels + at);
            const std::uint8_t attribute = page_memory::load_byte(page.pixels + at + 1);
            const bool is_cursor = column == cursor_column && row == cursor_row;
            const bool was_cursor = column == last_cursor_column_ && row == last_cursor_row_;
            // A cell with unchanged bytes is still painted when its attribute has the blink bit,
            // bit 7, and the phase has turned.
            const bool redraw =
                !valid || code != cell_copy_[at] || attribute != cell_copy_[at + 1] ||
                ((attribute & 0x80) && facts.blink_phase_changed) ||
                (is_cursor && facts.cursor_phase_changed) || (was_cursor && facts.cursor_moved);
            if (!redraw) continue;
            cell_copy_[at] = code;
            cell_copy_[at + 1] = attribute;
            paint_cell(page, frame, column, row, code, attribute, phase);
        }
    }
    // Reached only when a picture was built, so a step that built none leaves the phases and the
    // cursor to be compared with the last picture.
    last_blink_phase_ = phase;
    last_cursor_phase_ = phase;
    last_cursor_column_ = cursor_column;
    last_cursor_row_ = cursor_row;
    // Text pictures are shown only at start-up: each counts as changed everywhere.
    const PixelRect whole = PixelRect::whole(width, height);
    frame.picture = ++pictures_built_;
    history_.record(frame.picture, whole, width, height);
    // Base 0 stands for no picture, which goes with a change that covers everything.
    frame.base_picture = 0;
    frame.changed = whole;
    return true;
}

void DisplayStep::paint_cell(const ScreenPage& page, DisplayFrame& frame, int column, int row,
                             std::uint8_t code, std::uint8_t attribute, bool blink_phase) {
    const int cell_width = font_width(page.font);
    const int cell_height = font_height(page.font);
    const std::uint8_t* glyph = screen_.glyphs().rows(page.font, code);
    if (glyph == nullptr || cell_width != 8) return;  // double-width fonts are not drawn
    // Bit 7 is the blink bit, so the background has only three bits: attribute 0x1E is colour 14
    // on colour 1.
    const std::uint8_t background = (attribute >> 4) & 7;
    // In the blink phase the character takes its background's colour and vanishes: 0x87 is painted
    // as 0 on 0.
    const std::uint8_t foreground =
        ((attribute & 0x80) && blink_phase) ? background : attribute & 15;
    const Colour ink = palette_copy_[foreground];
    const Colour paper = palette_copy_[background];
    // For row 2, column 5, a 16-line font and a 640-pixel frame this is 2 * 16 * 640 + 5 * 8 =
    // 20520 pixels in.
    std::uint32_t* out =
        frame.buffer.get() + static_cast<std::size_t>(row) * cell_height * frame.width + column * 8;
    // A glyph holds one byte a pixel, eight to a line, and any nonzero byte is ink.
    for (int y = 0; y < cell_height; ++y, out += frame.width, glyph += 8) {
        for (int x = 0; x < 8; ++x) out[x] = glyph[x] ? ink : paper;
    }
}

}  // namespace tq
