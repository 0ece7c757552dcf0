/*
 * Printing runs as a small state machine over the active page's cursor, print window and
 * wrap_pending. A print item goes through fit_line, which may start a new row, and then
 * print_text, which hands each byte to control_code or put_character; lines end in advance_line,
 * the one caller of the scroll. The cell drawing helpers paint at the cursor and leave it there.
 * When a print that keeps its line open fills the last column, the break is owed: wrap_pending
 * stays non-zero until a later print pays it or the cursor is placed anew.
 */
#include "runtime/screen/text_output.h"

#include <algorithm>

#include "runtime/core/error_messages.h"
#include "runtime/platform/process.h"
#include "runtime/screen/number_format.h"
#include "runtime/screen/page_memory.h"

namespace tq {

namespace {

constexpr std::uint32_t MAX_PIXEL_FOREGROUND = 15;
constexpr std::uint32_t MAX_PIXEL_BACKGROUND = 63;
constexpr std::uint32_t MAX_TEXT_FOREGROUND = 31;  // bit 4 blinks
constexpr std::uint32_t MAX_TEXT_BACKGROUND = 15;
constexpr std::int32_t MAX_SCAN_LINE = 31;
constexpr int TAB_STOP = 8;
constexpr std::uint8_t BLANK = 32;
// The stop request must be seen within 100 ms of any wait of the program thread.
constexpr int BELL_POLL_MS = 10;

enum : std::uint8_t {
    CODE_BELL = 7,
    CODE_TAB = 9,
    CODE_LINE_FEED = 10,
    CODE_HOME = 11,
    CODE_CLEAR = 12,
    CODE_CARRIAGE_RETURN = 13,
    CODE_RIGHT = 28,
    CODE_LEFT = 29,
    CODE_UP = 30,
    CODE_DOWN = 31,
};

bool is_control_code(std::uint8_t code) {
    return code == CODE_BELL || (code >= CODE_TAB && code <= CODE_CARRIAGE_RETURN) ||
           (code >= CODE_RIGHT && code <= CODE_DOWN);
}

int last_column(const ScreenPage& page) { return page.text_columns(); }

// Rows and columns count from 1, and a text page's width counts two-byte cells. With 80 columns,
// row 2 column 3 lies at byte (80 + 2) * 2 = 164. Callers must check the range first.
std::uint8_t* cell_at(ScreenPage& page, int row, int column) {
    return page.pixels + (static_cast<std::size_t>(row - 1) * page.width + (column - 1)) * 2;
}

// The glyph table holds one byte per pixel, eight to a row, non-zero meaning lit. glyph_mode
// decides what is touched: foreground keeps the unlit pixels, background keeps the lit ones, and
// other modes write both. A code without a glyph draws nothing, yet put_character still advances
// past it.
void draw_pixel_cell(ScreenPage& page, const GlyphTables& glyphs, std::uint8_t code) {
    const std::uint8_t* rows = glyphs.rows(page.font, code);
    if (rows == nullptr) return;
    const int width = font_width(page.font);
    const int height = font_height(page.font);
    const int x0 = (page.cursor_column - 1) * width;
    const int y0 = (page.cursor_row - 1) * height;
    // The cursor keeps the cell inside the page; a stray cursor must not write past it.
    if (x0 < 0 || y0 < 0 || x0 + 8 > page.width || y0 + height > page.height) return;
    const std::uint32_t f = page.foreground;
    const std::uint32_t b = page.background;
    for (int i = 0; i < height; ++i) {
        const std::uint8_t* row = rows + i * 8;
        for (int j = 0; j < 8; ++j) {
            const bool lit = row[j] != 0;
            switch (page.glyph_mode) {
                case GlyphMode::foreground:
                    if (lit) set_pixel(page, x0 + j, y0 + i, f);
                    break;
                case GlyphMode::background:
                    if (!lit) set_pixel(page, x0 + j, y0 + i, b);
                    break;
                default:
                    set_pixel(page, x0 + j, y0 + i, lit ? f : b);
                    break;
            }
        }
    }
}

void draw_text_cell(ScreenPage& page, std::uint8_t code) {
    if (page.cursor_row < 1 || page.cursor_row > page.height || page.cursor_column < 1 ||
        page.cursor_column > page.width) {
        return;
    }
    const std::uint32_t f = page.foreground;
    const std::uint32_t b = page.background;
    std::uint8_t* cell = cell_at(page, page.cursor_row, page.cursor_column);
    page_memory::store_byte(cell, code);
    // The foreground's low four bits stay in place, the background starts at bit 4, and foreground
    // bit 4 moves to bit 7. Foreground 20 on background 1 gives 4 + 16 + 128 = 148.
    page_memory::store_byte(cell + 1, static_cast<std::uint8_t>((f & 15) + b * 16 + (f & 16) * 8));
}

void draw_cell(ScreenPage& page, const GlyphTables& glyphs, std::uint8_t code) {
    if (page.is_text) {
        draw_text_cell(page, code);
    } else {
        draw_pixel_cell(page, glyphs, code);
    }
}

// Moves the print window's rows below its top up by one text row and blanks its bottom row.
void scroll_print_window(ScreenPage& page) {
    const int top = page.print_top;
    const int bottom = page.print_bottom;
    // A window of one row passes: the move below then covers zero bytes and only the blanking
    // remains.
    if (top < 1 || bottom < top || bottom > page.text_rows()) return;
    if (page.is_text) {
        const std::size_t row_bytes = static_cast<std::size_t>(page.width) * 2;
        page_memory::move(cell_at(page, top, 1), cell_at(page, top + 1, 1),
                          static_cast<std::size_t>(bottom - top) * row_bytes);
        const std::uint32_t f = page.foreground;
        const auto attribute =
            static_cast<std::uint8_t>((f & 15) + (page.background & 7) * 16 + (f & 16) * 8);
        std::uint8_t* cell = cell_at(page, bottom, 1);
        for (int c = 0; c < page.width; ++c, cell += 2) {
            page_memory::store_byte(cell, BLANK);
            page_memory::store_byte(cell + 1, attribute);
        }
        return;
    }
    const std::size_t row_bytes =
        static_cast<std::size_t>(font_height(page.font)) * page.width * page.pixel_bytes;
    std::uint8_t* top_row = page.pixels + static_cast<std::size_t>(top - 1) * row_bytes;
    page_memory::move(top_row, top_row + row_bytes,
                      static_cast<std::size_t>(bottom - top) * row_bytes);
    page_memory::fill(page.pixels + static_cast<std::size_t>(bottom - 1) * row_bytes,
                      static_cast<std::uint8_t>(page.background & page.colour_mask), row_bytes);
}

// Goes to column 1 of the next row and scrolls when that lies past the print window. A cursor
// located on the last row is brought back inside too: with print_bottom 24, a break on row 25
// gives 26, scrolls the window and leaves the cursor on row 24.
void advance_line(ScreenPage& page) {
    page.cursor_row = static_cast<std::int16_t>(page.cursor_row + 1);
    page.cursor_column = 1;
    if (page.cursor_row <= page.print_bottom) return;
    scroll_print_window(page);
    page.cursor_row = page.print_bottom;
}

}  // namespace

TextOutput::TextOutput(FrameState& state, ErrorTrap& errors, Screen& screen)
    : state_(state), errors_(errors), screen_(screen) {}

void TextOutput::set_text_position(std::int32_t row, std::int32_t column, std::int32_t cursor_shown,
                                   std::int32_t first_line, std::int32_t last_line,
                                   FlagSet<LocateGiven> given) {
    if (state_.error_pending()) return;
    ScreenPage* page = screen_.active_page();
    if (page == nullptr) return;
    const bool row_given = given.has(LocateGiven::row);
    const bool column_given = given.has(LocateGiven::column);
    const auto scan_line_ok = [](std::int32_t line) { return line >= 0 && line <= MAX_SCAN_LINE; };
    // The last row lies below the print window but may still be located.
    const bool valid =
        (!row_given ||
         (row >= page->print_top && (row <= page->print_bottom || row == page->text_rows()))) &&
        (!column_given || (column >= 1 && column <= page->text_columns())) &&
        (!given.has(LocateGiven::cursor_shown) || cursor_shown == 0 || cursor_shown == 1) &&
        (!given.has(LocateGiven::first_line) || scan_line_ok(first_line)) &&
        (!given.has(LocateGiven::last_line) || scan_line_ok(last_line));
    if (!valid) {
        errors_.raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (row_given) page->cursor_row = static_cast<std::int16_t>(row);
    if (column_given) page->cursor_column = static_cast<std::int16_t>(column);
    // A new row or column cancels an owed break, since the cursor no longer sits where the print
    // left it. Without either the break stays owed, because fit_line and print_text test only for
    // non-zero and treat 2 like 1.
    if (row_given || column_given) {
        page->wrap_pending = 0;
    } else if (page->wrap_pending != 0) {
        page->wrap_pending = 2;
    }
}

// Only flagged values are range-checked, and nothing is stored unless all of them pass. The limits
// depend on the page: foreground 16 sets the blink bit on a text page and is refused on a pixel
// page.
void TextOutput::set_colours(std::uint32_t foreground, std::uint32_t background,
                             FlagSet<ColourGiven> given) {
    if (state_.error_pending()) return;
    ScreenPage* page = screen_.active_page();
    if (page == nullptr) return;
    const std::uint32_t max_foreground = page->is_text ? MAX_TEXT_FOREGROUND : MAX_PIXEL_FOREGROUND;
    const std::uint32_t max_background = page->is_text ? MAX_TEXT_BACKGROUND : MAX_PIXEL_BACKGROUND;
    if (given.has(ColourGiven::third) ||
        (given.has(ColourGiven::foreground) && foreground > max_foreground) ||
        (given.has(ColourGiven::background) && background > max_background)) {
        errors_.raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (given.has(ColourGiven::foreground)) page->foreground = foreground;
    if (given.has(ColourGiven::background)) {
        if (page->is_text) {
            page->background = background;
        } else {
            // The background recolours index 0 rather than changing what is drawn.
            page_memory::store_u32(&page->palette->entries[0], EGA_COLOURS[background]);
        }
    }
}

// Compares the whole length with the room left, counting a control code like a character. On 80
// columns with the cursor at 71, ten bytes end at 71 + 10 - 1 = 80 and fit, while eleven start a
// new line. A text longer than a row also moves first and is then wrapped by print_text.
void TextOutput::fit_line(std::string_view text) {
    if (state_.error_pending()) return;
    ScreenPage* page = screen_.active_page();
    // At column 1 a break would gain no room, and an owed break is made by print_text, so another
    // one here would leave an empty line.
    if (page == nullptr || page->wrap_pending != 0 || page->cursor_column == 1) return;
    const auto length = static_cast<std::int64_t>(text.size());
    const bool fits =
        page->is_text ? page->cursor_column + length - 1 <= page->width
                      : (page->cursor_column - 1 + length) * font_width(page->font) <= page->width;
    if (!fits) advance_line(*page);
}

void TextOutput::print_text(std::string_view text, bool end_line) {
    if (state_.error_pending()) return;
    ScreenPage* page = screen_.active_page();
    if (page == nullptr) return;
    // Any non-empty text pays the owed break first, even if it starts with a control code. Empty
    // text that keeps the line open leaves it owed.
    if (page->wrap_pending != 0) {
        if (!text.empty()) {
            page->wrap_pending = 0;
            advance_line(*page);
        } else if (end_line) {
            page->wrap_pending = 0;  // the line end below pays the owed break
        }
    }
    bool line_broken = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(text[i]);
        // Only the last byte of a print that keeps its line open may leave the edge unbroken, as
        // any byte after it needs the next row at once.
        const bool break_at_edge = end_line || i + 1 < text.size();
        line_broken = is_control_code(code) ? control_code(*page, code, break_at_edge)
                                            : put_character(*page, code, break_at_edge);
    }
    // Only the last byte's result counts. Eighty characters from column 1 of an 80-column row have
    // already broken the line at the edge, and a second break would leave an empty one.
    if (end_line && !line_broken) advance_line(*page);
}

bool TextOutput::put_character(ScreenPage& page, std::uint8_t code, bool break_at_edge) {
    draw_cell(page, screen_.glyphs(), code);
    page.cursor_column = static_cast<std::int16_t>(page.cursor_column + 1);
    const int last = last_column(page);
    if (page.cursor_column <= last) return false;
    if (break_at_edge) {
        advance_line(page);
        return true;
    }
    // The last character of a print that keeps the line open owes the break instead.
    page.cursor_column = static_cast<std::int16_t>(last);
    // Holding the break back lets a print fill the bottom right cell without scrolling the window.
    page.wrap_pending = 1;
    return false;
}

bool TextOutput::control_code(ScreenPage& page, std::uint8_t code, bool break_at_edge) {
    const int last = last_column(page);
    const int row = page.cursor_row;
    switch (code) {
        case CODE_BELL:
            bell_pause();
            break;
        case CODE_TAB:
            // Draws blanks through the next column divisible by 8: from column 3 it fills 3 to 8
            // and leaves the cursor at 9. The wrap_pending test ends the loop once put_character
            // parks the cursor on the last column; on 90 columns, 90 % 8 is 2 and that cell would
            // be repainted forever.
            for (;;) {
                const int column = page.cursor_column;
                if (put_character(page, BLANK, break_at_edge)) return true;
                if (column % TAB_STOP == 0 || page.wrap_pending != 0) break;
            }
            break;
        case CODE_LINE_FEED:
        case CODE_CARRIAGE_RETURN:
            advance_line(page);
            break;
        case CODE_HOME:
            page.cursor_row = page.print_top;
            page.cursor_column = 1;
            break;
        case CODE_CLEAR:
            screen_.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
            break;
        // Past the last column the cursor goes on to the next row, but on the window's bottom row
        // it stays put, since cursor codes do not scroll.
        case CODE_RIGHT:
            if (page.cursor_column < last) {
                page.cursor_column = static_cast<std::int16_t>(page.cursor_column + 1);
            } else if (row < page.print_bottom) {
                page.cursor_row = static_cast<std::int16_t>(row + 1);
                page.cursor_column = 1;
            } else {
                page.cursor_column = static_cast<std::int16_t>(last);
            }
            break;
        case CODE_LEFT:
            if (page.cursor_column > 1) {
                page.cursor_column = static_cast<std::int16_t>(page.cursor_column - 1);
            } else if (row > page.print_top && row <= page.print_bottom) {
                page.cursor_row = static_cast<std::int16_t>(row - 1);
                page.cursor_column = static_cast<std::int16_t>(last);
            }
            break;
        // Up and down keep the column and act only inside the print window, so a cursor located on
        // the last row below it does not move.
        case CODE_UP:
            if (page.print_top < row && row <= page.print_bottom)
                page.cursor_row = static_cast<std::int16_t>(row - 1);
            break;
        case CODE_DOWN:
            if (page.print_top <= row && row < page.print_bottom)
                page.cursor_row = static_cast<std::int16_t>(row + 1);
            break;
        default:
            break;
    }
    return false;
}

// Polls the stop request while it waits; a stop cuts the pause short and the statement's
// end obeys it.
void TextOutput::bell_pause() {
    // At most 250 / 10 = 25 sleeps. The request is tested before each one, so a stop waits out no
    // more than the sleep in progress.
    for (int waited = 0; waited < BELL_PAUSE_MS && state_.stop_request.load() == 0;
         waited += BELL_POLL_MS) {
        platform::sleep_ms(BELL_POLL_MS);
    }
}

void TextOutput::new_line() {
    if (state_.error_pending()) return;
    ScreenPage* page = screen_.active_page();
    if (page != nullptr) advance_line(*page);
}

void TextOutput::draw_glyph(std::uint8_t code) {
    if (state_.error_pending()) return;
    ScreenPage* page = screen_.active_page();
    if (page != nullptr) draw_cell(*page, screen_.glyphs(), code);
}

// Ending the line afterwards takes advance_line past print_bottom, and scrolling a one-row window
// just blanks it. An owed break is dropped, or the next text would begin by making it.
void TextOutput::print_window_to_bottom_row() {
    ScreenPage* page = screen_.active_page();
    if (page == nullptr) return;
    const auto rows = static_cast<std::int16_t>(page->text_rows());
    page->print_top = rows;
    page->print_bottom = rows;
    page->cursor_row = rows;
    page->cursor_column = 1;
    page->wrap_pending = 0;
}

void TextOutput::print_item(std::string_view text) {
    fit_line(text);
    print_text(text, false);
}

// The blank joins the number before fitting, so both stay on one row. At column 78 of 80, three
// characters and the blank would end at 81 and go to a new line.
void TextOutput::print_number(double value) {
    if (state_.error_pending()) return;
    NumberText text = format_double(value);
    text.push_back(' ');
    print_item(text.view());
}

void TextOutput::print_items(std::initializer_list<PrintItem> items, bool end_line) {
    for (const PrintItem& item : items) {
        if (state_.error_pending()) return;
        if (item.is_number()) {
            print_number(item.value());
        } else {
            print_item(item.text());
        }
    }
    // With empty text, print_text settles an owed break and the line end in one advance, so a last
    // item that filled the row is not followed by an empty line.
    if (end_line) print_text("", true);
}

}  // namespace tq
