/*
 * Turns a message text, a button count and a screen size into the rectangles and rows of a box.
 * Limits come first: the screen gives the most columns and rows, then the text is wrapped to them,
 * and the box is sized from the rows that result. Wrapping works on views into the caller's text
 * and copies only finished rows. Button and strip positions are relative to the box, while the box
 * itself is placed on the screen.
 */
#include "runtime/platform/x11_dialog_layout.h"

#include <algorithm>

namespace tq::platform {

namespace {

constexpr std::string_view ELLIPSIS = "...";

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view trim_left(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// Appends the rows of one source line; stops once `limit` rows exist, since a text far
// longer than the screen would otherwise cost time for rows nobody sees.
void wrap_line(std::string_view line, std::size_t columns, std::size_t limit,
               std::vector<std::string>& rows) {
    bool wrapped = false;
    while (line.size() > columns && rows.size() < limit) {
        // The search includes index `columns`, so a word ending exactly at the edge still fits:
        // with 5 columns, "hello world" finds the blank at 5 and gives "hello" and "world".
        const std::size_t blank = line.rfind(' ', columns);
        // With nothing but blanks before the break, breaking there would give an empty row, so the
        // line is cut at the full width instead. That cut advances only because `columns` is at
        // least 1.
        if (blank == std::string_view::npos || trim_right(line.substr(0, blank)).empty()) {
            rows.emplace_back(line.substr(0, columns));
            line.remove_prefix(columns);
        } else {
            rows.emplace_back(trim_right(line.substr(0, blank)));
            line = trim_left(line.substr(blank));
        }
        wrapped = true;
    }
    // An empty source line keeps its empty row, but a remainder emptied by trimming after a wrap
    // adds none.
    if (rows.size() < limit && (!wrapped || !line.empty())) rows.emplace_back(line);
}

std::vector<std::string> wrap_text(std::string_view text, std::size_t columns, std::size_t limit) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (rows.size() < limit) {
        // Without a further line break, npos becomes the text's size. Empty text, or text ending
        // in a break, therefore yields a last empty row.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        wrap_line(line, columns, limit, rows);
        if (end == text.size()) break;
        start = end + 1;
    }
    // A tab has no glyph of its own here; a blank keeps the columns honest.
    for (std::string& row : rows) std::replace(row.begin(), row.end(), '\t', ' ');
    return rows;
}

}  // namespace

DialogLayout layout_dialog(std::string_view text, int button_count, int screen_width,
                           int screen_height) {
    const int buttons = std::max(1, button_count);
    const int buttons_width = buttons * DIALOG_BUTTON_WIDTH + (buttons - 1) * DIALOG_BUTTON_GAP;
    const int min_width = std::max(DIALOG_MIN_WIDTH, buttons_width + 2 * DIALOG_STRIP_PADDING);
    // The buttons win over a narrow screen: the box may exceed the screen rather than lose them.
    const int max_width = std::max(min_width, screen_width - 2 * DIALOG_SCREEN_MARGIN);
    const int max_columns =
        std::clamp((max_width - 2 * DIALOG_TEXT_MARGIN) / DIALOG_CELL_WIDTH, 1, DIALOG_MAX_COLUMNS);

    const int strip_height = DIALOG_BUTTON_HEIGHT + 2 * DIALOG_STRIP_PADDING;
    const int fixed_height = DIALOG_TEXT_MARGIN + DIALOG_TEXT_GAP_BELOW + strip_height;
    const int max_rows = std::max(
        1, (screen_height - 2 * DIALOG_SCREEN_MARGIN - DIALOG_FRAME_ALLOWANCE - fixed_height) /
               DIALOG_CELL_HEIGHT);

    DialogLayout layout;
    const auto row_limit = static_cast<std::size_t>(max_rows);
    // One row beyond the limit is requested purely as a sign that text was left over.
    layout.lines = wrap_text(text, static_cast<std::size_t>(max_columns), row_limit + 1);
    if (layout.lines.size() > row_limit) {
        layout.lines.resize(row_limit);
        std::string& last = layout.lines.back();
        // Makes room for the dots first: at 80 columns the row keeps at most 77 characters.
        last.resize(std::min(last.size(), static_cast<std::size_t>(std::max(0, max_columns - 3))));
        last.append(ELLIPSIS.substr(0, static_cast<std::size_t>(std::min(3, max_columns))));
    }
    for (const std::string& line : layout.lines) {
        layout.columns = std::max(layout.columns, static_cast<int>(line.size()));
    }

    const int rows = static_cast<int>(layout.lines.size());
    const int width =
        std::max(min_width, layout.columns * DIALOG_CELL_WIDTH + 2 * DIALOG_TEXT_MARGIN);
    const int height = fixed_height + rows * DIALOG_CELL_HEIGHT;
    layout.box = {std::max(0, (screen_width - width) / 2),
                  std::max(0, (screen_height - height) / 2), width, height};
    layout.text_x = DIALOG_TEXT_MARGIN;
    layout.text_y = DIALOG_TEXT_MARGIN;
    layout.strip = {0, height - strip_height, width, strip_height};

    // Right-aligned, in the order given, as desktop message boxes usually place them.
    int x = width - DIALOG_STRIP_PADDING - buttons_width;
    // Two buttons in a 240-wide box start at x = 44 and 142; the last ends at 230, leaving the
    // padding of 10.
    for (int i = 0; i < buttons; ++i) {
        layout.buttons.push_back(
            {x, layout.strip.y + DIALOG_STRIP_PADDING, DIALOG_BUTTON_WIDTH, DIALOG_BUTTON_HEIGHT});
        x += DIALOG_BUTTON_WIDTH + DIALOG_BUTTON_GAP;
    }
    return layout;
}

}  // namespace tq::platform
