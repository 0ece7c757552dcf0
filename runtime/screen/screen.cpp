/*
 * Keeps the pages of the current screen mode in one fixed table, switches between text and 640x350
 * graphics, and clears the active page. The constructor builds the first text mode directly; later
 * switches go through set_screen_mode, which validates, waits for a running display loop, frees
 * the old pages and only then builds new ones. That order matters because a text mode fills all
 * eight usable table slots. Text pages that fit are slices of one video memory that outlives them;
 * graphics pages own their buffers.
 */
#include "runtime/screen/screen.h"

#include <thread>

#include "runtime/core/error_messages.h"
#include "runtime/screen/page_memory.h"

namespace tq {

namespace {

constexpr std::uint8_t BLANK_CHARACTER = 32;
constexpr std::uint8_t LIGHT_GREY_ON_BLACK = 7;

void fill_with_blank_cells(std::uint8_t* cells, std::size_t bytes) {
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        page_memory::store_byte(cells + i, BLANK_CHARACTER);
        page_memory::store_byte(cells + i + 1, LIGHT_GREY_ON_BLACK);
    }
}

struct TextGrid {
    int columns, rows, font;
};

// A text mode keeps the replaced screen's grid when it is one of the text grids.
TextGrid text_grid_after(int replaced_columns, int replaced_rows) {
    // A graphics screen with the 8x8 font has 350 / 8 = 43 rows and so finds the 80x43 entry;
    // 80x25, and the 0x0 passed at start-up, match nothing and get the default.
    constexpr std::array<TextGrid, 5> kept = {
        {{80, 50, 8}, {40, 50, 9}, {80, 43, 8}, {40, 43, 9}, {40, 25, 17}}};
    for (const TextGrid& grid : kept) {
        if (grid.columns == replaced_columns && grid.rows == replaced_rows) return grid;
    }
    return {80, 25, 16};
}

}  // namespace

Screen::Screen(FrameState& state, ErrorTrap& errors, DisplayHandshake& handshake)
    : state_(state),
      errors_(errors),
      handshake_(handshake),
      default_colours_(make_default_colours()),
      glyphs_(std::make_unique<GlyphTables>()),
      video_memory_(make_page_buffer(VIDEO_MEMORY_BYTES)) {
    set_text_mode(0, 0);
    startup_screen_intact_ = true;
}

// Takes the most recently freed handle before a new one. Handles stay within 2 to 9, the table's
// bounds, because no mode makes more than eight pages and the old ones are released first.
PageHandle Screen::allocate_page() {
    PageHandle handle;
    if (!free_handles_.empty()) {
        handle = free_handles_.back();
        free_handles_.pop_back();
    } else {
        handle = next_new_handle_++;
    }
    return handle;
}

void Screen::release_page(PageHandle handle) {
    page_table_[static_cast<std::size_t>(handle)] = ScreenPage{};
    free_handles_.push_back(handle);
}

// A text page comes back with null pixels, which set_text_mode must point at its cells; a graphics
// page gets its own zeroed buffer here.
PageHandle Screen::make_page(int width, int height, std::uint16_t mode, int font) {
    const PageHandle handle = allocate_page();
    ScreenPage& p = page_table_[static_cast<std::size_t>(handle)];
    p.width = static_cast<std::uint16_t>(width);
    p.height = static_cast<std::uint16_t>(height);
    p.mode = mode;
    p.pixel_bytes = 1;
    p.font = font;
    p.foreground = 15;
    p.glyph_mode = GlyphMode::both;
    if (mode == MODE_TEXT) {
        p.pixel_bits = 16;
        p.pixel_bytes = 2;
        p.foreground = 7;
        p.is_text = 1;
    } else {
        p.pixel_bits = 4;
    }
    p.palette = std::make_unique<Palette>();
    for (std::size_t i = 0; i < 16; ++i) {
        const Colour colour =
            mode == MODE_TEXT ? default_colours_[i] : EGA_COLOURS[MODE9_PALETTE_MAP[i]];
        page_memory::store_u32(&p.palette->entries[i], colour);
    }
    // Shifting a 32-bit value by 32 is undefined, hence the separate case; 4 bits give 15 and 16
    // bits give 65535.
    p.colour_mask = p.pixel_bits >= 32 ? 0xFFFFFFFFu : (1u << p.pixel_bits) - 1;
    p.cursor_column = 1;
    p.cursor_row = 1;
    p.print_top = 1;
    // Leaves the bottom row out of the print area, 25 rows giving 24. text_rows reads is_text,
    // height and font, so those are set before this.
    p.print_bottom = static_cast<std::int16_t>(std::max(1, p.text_rows() - 1));
    if (!p.is_text) {
        p.graphics_x = static_cast<float>(width) / 2.0f;
        p.graphics_y = static_cast<float>(height) / 2.0f;
        p.view_right = width - 1;
        p.view_bottom = height - 1;
        const std::size_t bytes = static_cast<std::size_t>(width) * height * p.pixel_bytes;
        p.owned_pixels = make_page_buffer(bytes);
        p.pixels = reinterpret_cast<std::uint8_t*>(p.owned_pixels.get());
    }
    return handle;
}

bool Screen::handshake_applies() const {
    return state_.auto_display.load() != 0 && state_.display_loop_started.load() != 0;
}

// Asks the display step to stop reading pages. A shutdown stops the display loop from
// answering, so the wait gives up when the stop request comes; nothing has changed by then.
bool Screen::wait_for_display_to_stand_still() {
    ModeChange expected = ModeChange::idle;
    handshake_.mode_change_state.compare_exchange_strong(expected, ModeChange::asked);
    while (handshake_.mode_change_state.load() != ModeChange::granted) {
        if (state_.stop_request.load() != 0) return false;
        std::this_thread::yield();
    }
    return true;
}

void Screen::set_screen_mode(std::int32_t mode, std::int32_t, std::int32_t,
                             FlagSet<ModeGiven> given) {
    if (state_.error_pending()) return;
    if (!given.has(ModeGiven::mode)) return;  // page selection alone is not supported
    // Runs before the mode is validated, so even a rejected mode clears the flag; only a call
    // giving just text mode leaves it as it was.
    if (startup_screen_intact_ && !(mode == MODE_TEXT && given == ModeGiven::mode)) {
        startup_screen_intact_ = false;
    }
    if (mode != MODE_TEXT && mode != MODE_EGA_640X350) {
        errors_.raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    const ScreenPage* current = page_list_.empty() ? nullptr : page(page_list_[0]);
    if (current != nullptr && current->mode == mode) return;

    // Decided once, so that the store of idle at the end matches this wait even if the flags
    // change meanwhile.
    const bool fenced = handshake_applies();
    if (fenced && !wait_for_display_to_stand_still()) return;
    handshake_.last_frame_valid.store(false);

    // current points into a table slot that release_all_pages resets, so the grid is read first.
    const int replaced_columns = current ? current->text_columns() : 0;
    const int replaced_rows = current ? current->text_rows() : 0;
    release_all_pages();
    if (mode == MODE_TEXT) {
        set_text_mode(replaced_columns, replaced_rows);
    } else {
        set_ega_mode(replaced_columns, replaced_rows);
    }
    if (fenced) handshake_.mode_change_state.store(ModeChange::idle);
}

// Page 0 is freed last, so allocate_page hands its handle to the new mode's page 0: handle 2 stays
// the first page through each switch.
void Screen::release_all_pages() {
    for (std::size_t n = 1; n < page_list_.size(); ++n) {
        if (page_list_[n] != 0) release_page(page_list_[n]);
    }
    if (!page_list_.empty() && page_list_[0] != 0) release_page(page_list_[0]);
    page_list_.assign(1, 0);
    active_handle_ = visible_handle_ = 0;
}

void Screen::set_ega_mode(int replaced_columns, int replaced_rows) {
    // An 80x43 text screen keeps its 43 rows with the 8x8 font.
    const int font = (replaced_columns == 80 && replaced_rows == 43) ? FONT_8X8 : FONT_8X14;
    const PageHandle handle = make_page(640, 350, MODE_EGA_640X350, font);
    page_list_.assign(1, handle);
    active_handle_ = visible_handle_ = handle;
}

void Screen::set_text_mode(int replaced_columns, int replaced_rows) {
    const TextGrid grid = text_grid_after(replaced_columns, replaced_rows);
    // The step between pages in video memory: 80x25 uses 4000 bytes of each 4096 and 40x25 uses
    // 2000 of 2048, while other grids are packed without gaps.
    const std::size_t cell_bytes = grid.columns == 80 && grid.rows == 25 ? 4096
                                   : grid.columns == 40 && grid.rows == 25
                                       ? 2048
                                       : static_cast<std::size_t>(grid.columns) * grid.rows * 2;
    const int fitting =
        static_cast<int>(std::min<std::size_t>(VIDEO_MEMORY_BYTES / cell_bytes, MAX_TEXT_PAGES));
    auto* video = reinterpret_cast<std::uint8_t*>(video_memory_.get());
    // Video memory outlives the pages, so cells of an earlier text mode would otherwise show on
    // the new ones.
    fill_with_blank_cells(video, VIDEO_MEMORY_BYTES);
    if (page_list_.size() < MAX_TEXT_PAGES) page_list_.resize(MAX_TEXT_PAGES, 0);
    for (int n = 0; n < MAX_TEXT_PAGES; ++n) {
        const PageHandle handle = make_page(grid.columns, grid.rows, MODE_TEXT, grid.font);
        ScreenPage& p = page_table_[static_cast<std::size_t>(handle)];
        if (n < fitting) {
            p.pixels = video + static_cast<std::size_t>(n) * cell_bytes;
        } else {
            const std::size_t bytes = static_cast<std::size_t>(grid.columns) * grid.rows * 2;
            p.owned_pixels = make_page_buffer(bytes);
            p.pixels = reinterpret_cast<std::uint8_t*>(p.owned_pixels.get());
            fill_with_blank_cells(p.pixels, bytes);
        }
        page_list_[static_cast<std::size_t>(n)] = handle;
    }
    active_handle_ = visible_handle_ = page_list_[0];
}

void Screen::clear_screen(std::int32_t, std::uint32_t, FlagSet<ClearGiven> given) {
    if (state_.error_pending()) return;
    ScreenPage* p = active_page();
    if (p == nullptr) return;
    if (given.has(ClearGiven::kind | ClearGiven::fill)) {
        errors_.raise_error(ILLEGAL_FUNCTION_CALL);  // only the plain form is supported
        return;
    }
    const std::uint32_t fill = p->background;
    p->cursor_row = p->print_top;
    p->cursor_column = 1;
    if (p->is_text) {
        // The foreground's low four bits stay in place, the background takes bits 4 to 6, and
        // foreground bit 4 moves to bit 7: foreground 23 on background 1 gives 7 + 16 + 128 = 151.
        const auto attribute = static_cast<std::uint8_t>(
            (p->foreground & 0x0F) | ((fill & 7) << 4) | ((p->foreground & 0x10) << 3));
        const auto blank_row = [&](int row) {
            std::uint8_t* cell = p->pixels + static_cast<std::size_t>(row - 1) * p->width * 2;
            for (int c = 0; c < p->width; ++c, cell += 2) {
                page_memory::store_byte(cell, BLANK_CHARACTER);
                page_memory::store_byte(cell + 1, attribute);
            }
        };
        for (int row = p->print_top; row <= p->print_bottom; ++row) blank_row(row);
        // make_page puts the bottom row below print_bottom, where the loop does not reach it; rows
        // above print_top keep their text.
        blank_row(p->height);
        return;
    }
    page_memory::fill(p->pixels, static_cast<std::uint8_t>(fill),
                      static_cast<std::size_t>(p->width) * p->height * p->pixel_bytes);
    // The centre is relative to the view, without view_left or view_top added; a full 640x350 view
    // gives 320 and 175, as make_page sets.
    p->graphics_x = static_cast<float>(p->view_right - p->view_left + 1) / 2.0f;
    p->graphics_y = static_cast<float>(p->view_bottom - p->view_top + 1) / 2.0f;
}

}  // namespace tq
