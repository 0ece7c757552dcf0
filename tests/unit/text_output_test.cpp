#include "runtime/screen/text_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/glyphs/glyph_bitmaps.h"
#include "runtime/screen/page_memory.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

constexpr int MODE9_WIDTH = 640;
constexpr int MODE9_HEIGHT = 350;

struct TextFixture : tq::testing::CoreFixture {
    ScreenPage& mode9() { return set_mode9(); }
    void locate(int row, int column) {
        text.set_text_position(row, column, 0, 0, 0, LocateGiven::row | LocateGiven::column);
    }
};

std::uint8_t pixel(const ScreenPage& page, int x, int y) {
    return page_memory::load_byte(page.pixels + static_cast<std::size_t>(y) * page.width + x);
}

std::vector<std::uint8_t> snapshot(const ScreenPage& page) {
    const std::size_t bytes = static_cast<std::size_t>(page.width) * page.height * page.pixel_bytes;
    return {page.pixels, page.pixels + bytes};
}

// A page byte per pixel that differs between rows a text row apart, so a wrong scroll offset shows.
std::uint8_t mark(int x, int y) { return static_cast<std::uint8_t>((y * 37 + x * 11) % 15 + 1); }

void fill_with_marks(ScreenPage& page) {
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x)
            page.pixels[static_cast<std::size_t>(y) * page.width + x] = mark(x, y);
    }
}

// Whether pixel j of glyph row `row` is lit, from the bitmaps rather than the drawing tables.
bool glyph_lit(int font, std::uint8_t code, int row, int j) {
    const std::uint8_t bits =
        font == FONT_8X8    ? GLYPH_BITS_8X8[code * 8u + static_cast<unsigned>(row)]
        : font == FONT_8X14 ? GLYPH_BITS_8X16[code * 16u + static_cast<unsigned>(row) + 1]
                            : GLYPH_BITS_8X16[code * 16u + static_cast<unsigned>(row)];
    return (bits & (0x80u >> j)) != 0;
}

struct Cursor {
    int row, column, wrap_pending;
};

Cursor cursor_of(const ScreenPage& page) {
    return {page.cursor_row, page.cursor_column, page.wrap_pending};
}

void expect_cursor(const ScreenPage& page, Cursor expected) {
    EXPECT_EQ(page.cursor_row, expected.row);
    EXPECT_EQ(page.cursor_column, expected.column);
    EXPECT_EQ(page.wrap_pending, expected.wrap_pending);
}

struct PrintCase {
    const char* name;
    int row, column;
    std::vector<std::pair<std::string, bool>> prints;  // text, end_line
    Cursor after;
};

// Guards the right-edge rules: a full row ended gives one break, a print that stops in the
// last column owes its break, and long items wrap in the middle.
TEST(TextOutputCursor, WrappingTable) {
    const PrintCase cases[] = {
        {"80 characters ended: one break", 5, 1, {{std::string(80, 'x'), true}}, {6, 1, 0}},
        {"two from column 79, line open: break owed", 5, 79, {{"ab", false}}, {5, 80, 1}},
        {"owed break then empty ended print: one break",
         5,
         79,
         {{"ab", false}, {"", true}},
         {6, 1, 0}},
        {"owed break then empty open print: still owed",
         5,
         79,
         {{"ab", false}, {"", false}},
         {5, 80, 1}},
        {"owed break then text: starts on the next row",
         5,
         79,
         {{"ab", false}, {"cd", false}},
         {6, 3, 0}},
        {"100 characters ended: wraps after column 80",
         5,
         1,
         {{std::string(100, 'x'), true}},
         {7, 1, 0}},
        {"empty ended print just ends the line", 5, 30, {{"", true}}, {6, 1, 0}},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextFixture f;
        ScreenPage& page = f.mode9();
        f.locate(c.row, c.column);
        for (const auto& [text, end_line] : c.prints) f.text.print_text(text, end_line);
        expect_cursor(page, c.after);
    }
}

// Checks one mode-9 cell against the 8x14 glyph in colour f on colour b.
void expect_cell(const ScreenPage& page, int row, int column, std::uint8_t code, std::uint8_t f,
                 std::uint8_t b) {
    const int x0 = (column - 1) * 8;
    const int y0 = (row - 1) * 14;
    for (int i = 0; i < 14; ++i) {
        for (int j = 0; j < 8; ++j) {
            ASSERT_EQ(pixel(page, x0 + j, y0 + i), glyph_lit(FONT_8X14, code, i, j) ? f : b)
                << "cell " << row << "," << column << " pixel " << j << "," << i;
        }
    }
}

// Guards the owed break from drawing the next text over the last column of the old row.
TEST(TextOutputCursor, OwedBreakDrawsOnTheNextRow) {
    TextFixture f;
    ScreenPage& page = f.mode9();
    f.locate(3, 79);
    f.text.print_text("ab", false);
    f.text.print_text("c", false);
    expect_cell(page, 3, 80, 'b', 15, 0);
    expect_cell(page, 4, 1, 'c', 15, 0);
}

// Guards fit_line's width test: an item that does not fit starts a new row, but never from
// column 1, and never while a break is owed anyway.
TEST(TextOutputCursor, FitLine) {
    TextFixture f;
    ScreenPage& page = f.mode9();
    f.locate(5, 70);
    f.text.fit_line(std::string(20, 'x'));
    expect_cursor(page, {6, 1, 0});
    f.text.fit_line(std::string(200, 'x'));
    expect_cursor(page, {6, 1, 0});
    f.locate(5, 70);
    f.text.fit_line(std::string(11, 'x'));
    expect_cursor(page, {5, 70, 0});
    f.text.fit_line(std::string(12, 'x'));
    expect_cursor(page, {6, 1, 0});
}

// Guards the block move and fill of scrolling: only the print window moves, by exactly one
// text row, and its bottom row is cleared; the row below the window is left alone.
TEST(TextOutputCursor, ScrollsThePrintWindow) {
    for (const int start_row : {24, 25}) {
        SCOPED_TRACE(start_row);
        TextFixture f;
        ScreenPage& page = f.mode9();
        fill_with_marks(page);
        f.locate(start_row, 5);
        f.text.new_line();
        expect_cursor(page, {24, 1, 0});
        for (int y = 0; y < MODE9_HEIGHT; ++y) {
            for (int x = 0; x < MODE9_WIDTH; ++x) {
                const std::uint8_t expected = y < 322 ? mark(x, y + 14) : y < 336 ? 0 : mark(x, y);
                ASSERT_EQ(pixel(page, x, y), expected) << "x " << x << " y " << y;
            }
        }
    }
}

struct LocateCase {
    int row, column;
    FlagSet<LocateGiven> given;
    bool error;
};

// Guards the locate range checks, including row 25 below the print window, and that a
// rejected locate leaves the cursor and the owed break alone.
TEST(TextOutputCursor, LocateRanges) {
    const LocateCase cases[] = {
        {25, 1, LocateGiven::row | LocateGiven::column, false},
        {24, 80, LocateGiven::row | LocateGiven::column, false},
        {26, 1, LocateGiven::row | LocateGiven::column, true},
        {0, 1, LocateGiven::row | LocateGiven::column, true},
        {1, 0, LocateGiven::row | LocateGiven::column, true},
        {1, 81, LocateGiven::row | LocateGiven::column, true},
        {1, 81, LocateGiven::row, false},  // the column is not given, so not checked
        {-3, 81, LocateGiven::column, true},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.row << "," << c.column << " given " << c.given.bits());
        TextFixture f;
        ScreenPage& page = f.mode9();
        f.locate(7, 79);
        f.text.print_text("ab", false);
        const Cursor before = cursor_of(page);
        f.text.set_text_position(c.row, c.column, 0, 0, 0, c.given);
        EXPECT_EQ(f.state.pending_error.load(), c.error ? 5u : 0u);
        if (c.error) {
            expect_cursor(page, before);
        } else {
            EXPECT_EQ(page.cursor_row, c.given.has(LocateGiven::row) ? c.row : before.row);
            EXPECT_EQ(page.wrap_pending, 0);
        }
    }
}

// Guards the cursor-shape checks and the owed break that a bare locate marks as 2.
TEST(TextOutputCursor, LocateCursorShapeAndBareLocate) {
    TextFixture f;
    ScreenPage& page = f.mode9();
    f.text.set_text_position(0, 0, 2, 0, 0, LocateGiven::cursor_shown);
    EXPECT_EQ(f.state.pending_error.load(), 5u);
    f.state.pending_error = 0;
    f.text.set_text_position(0, 0, 1, 0, 32, LocateGiven::cursor_shown | LocateGiven::last_line);
    EXPECT_EQ(f.state.pending_error.load(), 5u);
    f.state.pending_error = 0;
    f.locate(7, 79);
    f.text.print_text("ab", false);
    const std::vector<std::uint8_t> before = snapshot(page);
    f.text.set_text_position(0, 0, 1, 0, 31, LocateGiven::cursor_shown | LocateGiven::last_line);
    EXPECT_EQ(f.state.pending_error.load(), 0u);
    expect_cursor(page, {7, 80, 2});
    EXPECT_EQ(snapshot(page), before);  // pages of this system never show the cursor
}

// Guards the colour checks, which come before any change, and the background that recolours
// palette entry 0 instead of changing the page's background.
TEST(TextOutputColours, Mode9) {
    TextFixture f;
    ScreenPage& page = f.mode9();
    const Colour entry0 = page.palette->entries[0];
    f.text.set_colours(16, 0, ColourGiven::foreground);
    EXPECT_EQ(f.state.pending_error.load(), 5u);
    f.state.pending_error = 0;
    f.text.set_colours(3, 64, ColourGiven::foreground | ColourGiven::background);
    EXPECT_EQ(f.state.pending_error.load(), 5u);
    f.state.pending_error = 0;
    f.text.set_colours(3, 0, ColourGiven::foreground | ColourGiven::third);
    EXPECT_EQ(f.state.pending_error.load(), 5u);
    f.state.pending_error = 0;
    f.text.set_colours(static_cast<std::uint32_t>(-1), 0, ColourGiven::foreground);
    EXPECT_EQ(f.state.pending_error.load(), 5u);
    f.state.pending_error = 0;
    EXPECT_EQ(page.foreground, 15u);
    EXPECT_EQ(page.palette->entries[0], entry0);

    f.text.set_colours(15, 0, ColourGiven::foreground);
    EXPECT_EQ(page.foreground, 15u);
    f.text.set_colours(0, 20, ColourGiven::background);
    EXPECT_EQ(f.state.pending_error.load(), 0u);
    EXPECT_EQ(page.foreground, 15u);
    EXPECT_EQ(page.background, 0u);
    EXPECT_EQ(page.palette->entries[0], 0xFFAA5500u);
}

// Guards the pending-error rule: after a failed operation the rest of the statement does
// nothing, and a print statement skips its remaining items.
TEST(TextOutputErrors, PendingErrorStopsEveryOperation) {
    TextFixture f;
    ScreenPage& page = f.mode9();
    f.locate(5, 5);
    f.text.set_colours(16, 0, ColourGiven::foreground);
    const std::vector<std::uint8_t> before = snapshot(page);
    f.text.print_items({"Result: ", 1.5}, true);
    f.text.print_text("x", true);
    f.text.print_number(2.0);
    f.text.draw_glyph('A');
    f.text.new_line();
    f.text.fit_line(std::string(100, 'x'));
    f.locate(9, 9);
    f.text.set_colours(3, 0, ColourGiven::foreground);
    EXPECT_EQ(snapshot(page), before);
    expect_cursor(page, {5, 5, 0});
    EXPECT_EQ(page.foreground, 15u);
    EXPECT_EQ(f.state.pending_error.load(), 5u);
}

struct ControlCase {
    const char* name;
    int row, column;
    std::string text;
    Cursor after;
};

// Guards the cursor movements of the control codes, including their window edges.
TEST(TextOutputControlCodes, CursorMovements) {
    const ControlCase cases[] = {
        {"tab from column 1", 5, 1, "\t", {5, 9, 0}},
        {"tab from column 8 moves at least one", 5, 8, "\t", {5, 9, 0}},
        {"tab from column 9", 5, 9, "\t", {5, 17, 0}},
        {"tab from column 75 owes the break", 5, 75, "\t", {5, 80, 1}},
        {"tab from column 75 then text", 5, 75, "\tz", {6, 2, 0}},
        {"line feed", 5, 40, "\n", {6, 1, 0}},
        {"carriage return", 5, 40, "\r", {6, 1, 0}},
        {"home", 5, 40, "\v", {1, 1, 0}},
        {"right", 5, 40, "\x1c", {5, 41, 0}},
        {"right past the edge", 5, 80, "\x1c", {6, 1, 0}},
        {"right past the edge on the bottom row", 24, 80, "\x1c", {24, 80, 0}},
        {"right past the edge below the window", 25, 80, "\x1c", {25, 80, 0}},
        {"left", 5, 40, "\x1d", {5, 39, 0}},
        {"left from column 1", 5, 1, "\x1d", {4, 80, 0}},
        {"left from column 1 on the top row", 1, 1, "\x1d", {1, 1, 0}},
        {"left from column 1 below the window", 25, 1, "\x1d", {25, 1, 0}},
        {"up", 5, 40, "\x1e", {4, 40, 0}},
        {"up on the top row", 1, 40, "\x1e", {1, 40, 0}},
        {"up below the window", 25, 40, "\x1e", {25, 40, 0}},
        {"down", 5, 40, "\x1f", {6, 40, 0}},
        {"down on the bottom row", 24, 40, "\x1f", {24, 40, 0}},
        {"a glyph code below 32 is drawn", 5, 40, "\x01", {5, 41, 0}},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextFixture f;
        ScreenPage& page = f.mode9();
        f.locate(c.row, c.column);
        const std::vector<std::uint8_t> before = snapshot(page);
        f.text.print_text(c.text, false);
        expect_cursor(page, c.after);
        const bool draws = c.text[0] == '\t' || c.text[0] == '\x01';
        if (!draws) {
            EXPECT_EQ(snapshot(page), before);
        }
    }
}

// Guards the line end of a control-code line feed, which does not count as the last
// character breaking the line, so an ended print breaks again.
TEST(TextOutputControlCodes, LineFeedAtTheEndOfAnEndedPrint) {
    TextFixture f;
    ScreenPage& page = f.mode9();
    f.locate(5, 1);
    f.text.print_text("a\n", true);
    expect_cursor(page, {7, 1, 0});
}

// Guards code 12 going through the screen's clear (page and cursor) rather than drawing.
TEST(TextOutputControlCodes, FormFeedClearsTheScreen) {
    TextFixture f;
    ScreenPage& page = f.mode9();
    fill_with_marks(page);
    f.locate(10, 10);
    f.text.print_text("\f", false);
    expect_cursor(page, {1, 1, 0});
    EXPECT_EQ(snapshot(page), std::vector<std::uint8_t>(MODE9_WIDTH * MODE9_HEIGHT, 0));
}

// Guards the bell: it holds the program thread a quarter second without drawing, and a stop
// request cuts it short.
TEST(TextOutputControlCodes, BellPausesAndObeysTheStopRequest) {
    using Clock = std::chrono::steady_clock;
    TextFixture f;
    ScreenPage& page = f.mode9();
    f.locate(5, 5);
    const std::vector<std::uint8_t> before = snapshot(page);
    auto start = Clock::now();
    f.text.print_text("\a", false);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(BELL_PAUSE_MS));
    expect_cursor(page, {5, 5, 0});
    EXPECT_EQ(snapshot(page), before);

    f.state.stop_request = 1;
    start = Clock::now();
    f.text.print_text("\a", false);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(BELL_PAUSE_MS));
}

struct GlyphCase {
    int font;
    GlyphMode glyph_mode;
};

// Guards glyph drawing for every font and glyph mode: the right rows of the bitmap (the
// 8x14 cell drops the first and last 8x16 rows), which pixels each mode writes, and the cell
// position from the cursor.
TEST(TextOutputGlyphs, FontsAndGlyphModes) {
    const GlyphCase cases[] = {
        {FONT_8X8, GlyphMode::both},        {FONT_8X14, GlyphMode::both},
        {FONT_8X16, GlyphMode::both},       {FONT_8X14, GlyphMode::foreground},
        {FONT_8X14, GlyphMode::background}, {FONT_8X8, GlyphMode::foreground},
    };
    constexpr std::uint8_t MARK = 9;
    constexpr std::uint32_t FOREGROUND = 14;
    constexpr std::uint32_t BACKGROUND = 2;
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "font " << c.font << " glyph mode " << static_cast<int>(c.glyph_mode));
        TextFixture f;
        ScreenPage& page = f.mode9();
        page_memory::fill(page.pixels, MARK, MODE9_WIDTH * MODE9_HEIGHT);
        page.font = c.font;
        page.glyph_mode = c.glyph_mode;
        page.foreground = FOREGROUND;
        page.background = BACKGROUND;
        page.cursor_row = 3;
        page.cursor_column = 4;
        f.text.draw_glyph('g');
        const int height = font_height(c.font);
        const int x0 = 3 * 8;
        const int y0 = 2 * height;
        for (int y = 0; y < MODE9_HEIGHT; ++y) {
            for (int x = 0; x < MODE9_WIDTH; ++x) {
                std::uint8_t expected = MARK;
                if (x >= x0 && x < x0 + 8 && y >= y0 && y < y0 + height) {
                    const bool lit = glyph_lit(c.font, 'g', y - y0, x - x0);
                    if (lit && c.glyph_mode != GlyphMode::background) expected = FOREGROUND;
                    if (!lit && c.glyph_mode != GlyphMode::foreground) expected = BACKGROUND;
                }
                ASSERT_EQ(pixel(page, x, y), expected) << "x " << x << " y " << y;
            }
        }
        expect_cursor(page, {3, 4, 0});
    }
}

// Guards the result line as the benchmark prints it: "Result: ", the number with its
// leading and trailing blank, in colour 11 on background 0, and nothing outside the cells.
TEST(TextOutputGlyphs, ResultLineGoldenPicture) {
    TextFixture f;
    ScreenPage& page = f.mode9();
    f.text.set_colours(11, 0, ColourGiven::foreground);
    f.locate(10, 10);
    f.text.print_items({"Result: ", 14.28125}, true);
    EXPECT_EQ(f.state.pending_error.load(), 0u);
    expect_cursor(page, {11, 1, 0});

    const std::string shown = "Result:  14.28125 ";
    const int x0 = 9 * 8;
    const int y0 = 9 * 14;
    for (int y = 0; y < MODE9_HEIGHT; ++y) {
        for (int x = 0; x < MODE9_WIDTH; ++x) {
            std::uint8_t expected = 0;
            const int cell = (x - x0) / 8;
            if (x >= x0 && y >= y0 && y < y0 + 14 && cell < static_cast<int>(shown.size())) {
                const auto code = static_cast<std::uint8_t>(shown[static_cast<std::size_t>(cell)]);
                expected = (GLYPH_BITS_8X16[code * 16u + static_cast<unsigned>(y - y0) + 1] &
                            (0x80u >> ((x - x0) % 8))) != 0
                               ? 11
                               : 0;
            }
            ASSERT_EQ(pixel(page, x, y), expected) << "x " << x << " y " << y;
        }
    }
    // The picture must not be blank by accident.
    EXPECT_EQ(pixel(page, x0 + 0 * 8 + 1, y0 + 3), 11);  // the R's stem
}

// Guards the number item: its blank is part of the item, so it fits or breaks as a whole.
TEST(TextOutputNumbers, NumberItems) {
    TextFixture f;
    ScreenPage& page = f.mode9();
    f.locate(5, 1);
    f.text.print_number(0.0);
    expect_cursor(page, {5, 4, 0});
    f.text.print_number(-2.5);
    expect_cursor(page, {5, 9, 0});
    f.locate(5, 72);
    f.text.print_number(14.28125);  // " 14.28125 " is 10 characters: 72 + 10 - 1 > 80
    expect_cursor(page, {6, 11, 0});
    f.locate(5, 71);
    f.text.print_number(14.28125);
    expect_cursor(page, {5, 80, 1});
}

std::pair<std::uint8_t, std::uint8_t> cell(const ScreenPage& page, int row, int column) {
    const std::uint8_t* p =
        page.pixels + (static_cast<std::size_t>(row - 1) * page.width + (column - 1)) * 2;
    return {page_memory::load_byte(p), page_memory::load_byte(p + 1)};
}

// Guards the start-up text page: cells hold code and attribute, the same wrap rules apply,
// and scrolling moves cell rows and blanks the freed row with the colour attribute.
TEST(TextOutputTextPage, CellsWrapAndScroll) {
    TextFixture f;
    ScreenPage& page = *f.screen.active_page();
    ASSERT_EQ(page.is_text, 1);
    f.text.set_colours(17, 4, ColourGiven::foreground | ColourGiven::background);
    ASSERT_EQ(f.state.pending_error.load(), 0u);
    f.locate(3, 79);
    f.text.print_text("ab", false);
    EXPECT_EQ(cell(page, 3, 79), std::make_pair(std::uint8_t{'a'}, std::uint8_t{1 + 4 * 16 + 128}));
    expect_cursor(page, {3, 80, 1});
    f.text.print_text("", true);
    expect_cursor(page, {4, 1, 0});

    f.locate(24, 80);
    f.text.print_text("z", true);
    expect_cursor(page, {24, 1, 0});
    EXPECT_EQ(cell(page, 23, 80).first, 'z');
    EXPECT_EQ(cell(page, 2, 79).first, 'a');  // row 3 moved up to row 2
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(cell(page, 24, column),
                  std::make_pair(std::uint8_t{32}, std::uint8_t{1 + 4 * 16 + 128}));
    }
    EXPECT_EQ(cell(page, 25, 1),
              std::make_pair(std::uint8_t{32}, std::uint8_t{7}));  // below the window

    f.text.fit_line(std::string(80, 'x'));
    expect_cursor(page, {24, 1, 0});
    f.locate(24, 2);
    f.text.fit_line(std::string(80, 'x'));
    expect_cursor(page, {24, 1, 0});
}

}  // namespace
}  // namespace tq
