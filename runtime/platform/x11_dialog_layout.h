// Where everything in a message box goes: the text cut into lines that fit the screen, the
// box's size and position, and the buttons. Pure, so the rules for long texts, many lines
// and small screens are tested without a display.
//
// THREADING: no shared state; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq::platform {

// Text is drawn in 8x16 cells of the code-page-437 glyphs.
inline constexpr int DIALOG_CELL_WIDTH = 8;
inline constexpr int DIALOG_CELL_HEIGHT = 16;

inline constexpr int DIALOG_TEXT_MARGIN = 24;     // left, right and above the text
inline constexpr int DIALOG_TEXT_GAP_BELOW = 22;  // between the text and the button strip
inline constexpr int DIALOG_BUTTON_WIDTH = 88;
inline constexpr int DIALOG_BUTTON_HEIGHT = 26;
inline constexpr int DIALOG_BUTTON_GAP = 10;
inline constexpr int DIALOG_STRIP_PADDING = 10;  // around the buttons in their strip
inline constexpr int DIALOG_MIN_WIDTH = 240;
inline constexpr int DIALOG_MAX_COLUMNS = 80;  // longer lines wrap, as prose does
// Kept free around the box, and for a window manager's frame above it.
inline constexpr int DIALOG_SCREEN_MARGIN = 16;
inline constexpr int DIALOG_FRAME_ALLOWANCE = 32;

struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool operator==(const DialogRect&) const = default;
};

struct DialogLayout {
    // The box's window, in screen coordinates.
    DialogRect box;
    // The text as drawn: one string per row, each at most `columns` characters.
    std::vector<std::string> lines;
    int columns = 0;
    int text_x = 0;
    int text_y = 0;
    // The grey strip along the bottom, and the buttons in it from left to right.
    DialogRect strip;
    std::vector<DialogRect> buttons;
};

// Line breaks in `text` are kept; lines longer than the screen allows wrap at a blank where
// there is one; beyond the rows the screen allows, the last shown row ends in "...". The
// buttons are always inside the box.
DialogLayout layout_dialog(std::string_view text, int button_count, int screen_width,
                           int screen_height);

}  // namespace tq::platform
