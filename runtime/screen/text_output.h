// Text on the active page: the locate and colour operations, and printing, which draws
// cells at the text cursor, wraps at the right edge and scrolls the print window. On a
// pixel page a cell is a glyph drawn pixel by pixel; on a text page it is a code and an
// attribute. Failures raise error 5 through the error trap; every operation of a statement
// keeps the pending-error rule (FrameState::error_pending).
//
// THREADING: program thread only. The display loop reads the page bytes and the text cursor
// written here concurrently; they go through page_memory.h and RelaxedField (relaxed
// atomics), and a half-drawn glyph may be presented.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/core/flag_set.h"
#include "runtime/screen/screen.h"

namespace tq {

// `given` flags of set_text_position.
enum class LocateGiven : std::int32_t {
    row = 1,
    column = 2,
    cursor_shown = 4,
    first_line = 8,
    last_line = 16,
};
template <>
inline constexpr bool is_flag<LocateGiven> = true;
// `given` flags of set_colours.
enum class ColourGiven : std::int32_t { foreground = 1, background = 2, third = 4 };
template <>
inline constexpr bool is_flag<ColourGiven> = true;

// How long the bell code (7) holds the program thread.
inline constexpr int BELL_PAUSE_MS = 250;

// One item of a print statement: a text, or a number printed in its formatted form.
class PrintItem {
  public:
    PrintItem(std::string_view text) : text_(text) {}
    PrintItem(const char* text) : text_(text) {}
    PrintItem(const std::string& text) : text_(text) {}
    PrintItem(double value) : value_(value), is_number_(true) {}

    bool is_number() const { return is_number_; }
    std::string_view text() const { return text_; }
    double value() const { return value_; }

  private:
    std::string_view text_;
    double value_ = 0.0;
    bool is_number_ = false;
};

class TextOutput {
  public:
    // Draws into the screen's active page at the time of each call.
    TextOutput(FrameState& state, ErrorTrap& errors, Screen& screen);

    void set_text_position(std::int32_t row, std::int32_t column, std::int32_t cursor_shown,
                           std::int32_t first_line, std::int32_t last_line,
                           FlagSet<LocateGiven> given);
    void set_colours(std::uint32_t foreground, std::uint32_t background,
                     FlagSet<ColourGiven> given);

    // Starts a new line first when the text would not fit in the rest of the row.
    void fit_line(std::string_view text);
    // Draws the bytes at the cursor, acting on control codes; end_line ends the line after.
    void print_text(std::string_view text, bool end_line);
    void new_line();
    // Paints one cell at the cursor without moving it.
    void draw_glyph(std::uint8_t code);
    // One number item: the formatted number and a blank, fitted and printed like a text.
    void print_number(double value);

    // A print statement: each item fitted and printed, the rest skipped once an error is
    // pending; end_line ends the line after the last item.
    void print_items(std::initializer_list<PrintItem> items, bool end_line);

    // For the program's end, which is no statement of the program and so runs even with an
    // error pending: the bottom text row becomes the whole print window, the cursor at its
    // start, so that ending the line blanks it.
    void print_window_to_bottom_row();

  private:
    void print_item(std::string_view text);
    // Prints one character at the cursor and moves on; past the right edge it breaks the line,
    // or owes the break (wrap_pending) when the print keeps the line open. Returns true when
    // the line was broken.
    bool put_character(ScreenPage& page, std::uint8_t code, bool break_at_edge);
    bool control_code(ScreenPage& page, std::uint8_t code, bool break_at_edge);
    void bell_pause();

    FrameState& state_;
    ErrorTrap& errors_;
    Screen& screen_;
};

}  // namespace tq
