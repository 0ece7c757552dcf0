/*
 * Calls layout_dialog with a text, a button count and a screen size, and checks the returned rows
 * and rectangles without opening a window. Small tables of cases drive the wrapping and bad-input
 * tests, with generated texts for the long ones. Two further tests stand apart: one compares the
 * glyph strip with the font tables bit by bit, the other runs X11Dialogs under a display name that
 * cannot be opened and restores the environment afterwards.
 */
#include "runtime/platform/x11_dialog_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/glyphs/fonts.h"
#include "runtime/platform/x11_dialog_box.h"
#include "runtime/platform/x11_dialogs.h"

namespace tq::platform {
namespace {

using Lines = std::vector<std::string>;

struct WrapCase {
    const char* name;
    std::string text;
    Lines lines;
};

// On a 272-pixel screen a line holds 24 columns. Guards the wrapping rules.
TEST(LayoutDialog, WrapsAndKeepsLineBreaks) {
    // In the second case "the quick brown fox jumps" would take 25 columns, one too many, so the
    // break falls back to the blank after "fox". In the fourth, 23 letters and five blanks run
    // past column 24, and the whole run of blanks goes, not just one.
    const WrapCase cases[] = {
        {"line breaks kept",
         "Line: 36\nIllegal function call\nContinue?",
         {"Line: 36", "Illegal function call", "Continue?"}},
        {"wraps at the last blank that fits",
         "the quick brown fox jumps over the lazy dog",
         {"the quick brown fox", "jumps over the lazy dog"}},
        {"a word longer than a line is cut",
         std::string(30, 'x'),
         {std::string(24, 'x'), std::string(6, 'x')}},
        {"blanks at the break vanish",
         "abcdefghijklmnopqrstuvw     xyz",
         {"abcdefghijklmnopqrstuvw", "xyz"}},
        {"carriage returns dropped, tabs as blanks", "a\tb\r\nc", {"a b", "c"}},
        {"empty text keeps one row", "", {""}},
        {"empty lines kept", "a\n\nb", {"a", "", "b"}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout_dialog(c.text, 1, 272, 1024).lines, c.lines);
    }
}

// Guards "sized to its text, centred": the report box of an error at line 36.
TEST(LayoutDialog, SizedToTheTextAndCentred) {
    const DialogLayout l =
        layout_dialog("Line: 36 (in main module)\nIllegal function call\nContinue?", 2, 1280, 1024);
    // The first line is the longest: "Line: 36 (in main module)" has 25 characters, against 21 and
    // 9 for the others.
    EXPECT_EQ(l.columns, 25);
    EXPECT_EQ(l.box.width, 25 * DIALOG_CELL_WIDTH + 2 * DIALOG_TEXT_MARGIN);
    EXPECT_EQ(l.box.x, (1280 - l.box.width) / 2);
    EXPECT_EQ(l.box.y, (1024 - l.box.height) / 2);
    // Must stop the test on a wrong count, since the next line indexes both buttons.
    ASSERT_EQ(l.buttons.size(), 2u);
    EXPECT_LT(l.buttons[0].x + l.buttons[0].width, l.buttons[1].x);  // Yes left of No, apart
}

struct BadInputCase {
    const char* name;
    std::string text;
    int buttons;
    int screen_width;
    int screen_height;
};

std::string many_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Grows by five characters at a time, so the result can exceed the length by up to four; 5000 and
// 200000 come out exact.
std::string prose(std::size_t length) {
    std::string text;
    while (text.size() < length) text += "word ";
    return text;
}

// Guards a usable box whatever the text: it fits the screen, the text stays above the
// buttons, and the buttons lie inside the box.
TEST(LayoutDialog, BadInputKeepsTheBoxUsable) {
    const BadInputCase cases[] = {
        {"one huge word", std::string(200000, 'w'), 2, 1280, 1024},
        {"long prose", prose(200000), 2, 1280, 1024},
        {"many lines", many_lines(5000), 1, 1280, 1024},
        {"many lines on a small screen", many_lines(5000), 2, 640, 400},
        {"long prose on a tiny screen", prose(5000), 2, 320, 200},
    };
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogLayout l = layout_dialog(c.text, c.buttons, c.screen_width, c.screen_height);
        EXPECT_GE(l.box.x, 0);
        EXPECT_GE(l.box.y, 0);
        EXPECT_LE(l.box.x + l.box.width, c.screen_width);
        EXPECT_LE(l.box.y + l.box.height, c.screen_height);
        EXPECT_LE(l.columns, DIALOG_MAX_COLUMNS);
        for (const std::string& line : l.lines) EXPECT_LE(static_cast<int>(line.size()), l.columns);
        // Text and strip positions count from the box's own corner, while box.x and box.y count
        // from the screen's.
        EXPECT_LE(l.text_y + static_cast<int>(l.lines.size()) * DIALOG_CELL_HEIGHT, l.strip.y);
        EXPECT_LE(l.text_x + l.columns * DIALOG_CELL_WIDTH, l.box.width);
        ASSERT_EQ(static_cast<int>(l.buttons.size()), c.buttons);
        for (const DialogRect& b : l.buttons) {
            // Two opposite corners are enough for upright rectangles; the -1 gives the last pixel
            // inside the button.
            EXPECT_TRUE(l.strip.contains(b.x, b.y));
            EXPECT_TRUE(l.strip.contains(b.x + b.width - 1, b.y + b.height - 1));
            EXPECT_LE(l.strip.y + l.strip.height, l.box.height);
        }
    }
}

// Guards the sign that text was left out: the last shown row ends in "...".
TEST(LayoutDialog, ClippedTextEndsInAnEllipsis) {
    const DialogLayout l = layout_dialog(many_lines(1000), 1, 640, 400);
    // The premise of the test: if all 1000 rows fitted, nothing would be cut and no dots would be
    // due.
    ASSERT_LT(l.lines.size(), 1000u);
    EXPECT_EQ(l.lines.front(), "line 0");
    EXPECT_TRUE(l.lines.back().ends_with("...")) << l.lines.back();
    const DialogLayout fits = layout_dialog(many_lines(3), 1, 640, 400);
    EXPECT_FALSE(fits.lines.back().ends_with("..."));
}

// Guards the bit order of the X bitmap: a mirrored strip would draw every glyph backwards.
TEST(GlyphStrip, MatchesTheGlyphTables) {
    const GlyphTables tables;
    const GlyphStrip strip = make_glyph_strip();
    for (int code = 0; code < 256; ++code) {
        const std::uint8_t* rows = tables.rows(FONT_8X16, static_cast<std::uint8_t>(code));
        for (int row = 0; row < 16; ++row) {
            // The strip holds the 256 glyphs side by side, one byte each per pixel row: row 2 of
            // code 65 is byte 2 * 256 + 65 = 577.
            const unsigned bits = strip[static_cast<std::size_t>(row * 256 + code)];
            for (int x = 0; x < 8; ++x) {
                // The lowest bit is the leftmost pixel, while the font table spends a whole entry
                // on each pixel.
                ASSERT_EQ((bits >> x) & 1u, rows[row * 8 + x] != 0 ? 1u : 0u)
                    << code << " " << row << " " << x;
            }
        }
    }
}

// Guards the no-display path: the text reaches stderr and the answer is not No.
TEST(X11Dialogs, WithoutADisplayPrintsAndGoesOn) {
    const char* saved = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the pointer getenv returned; after that, saved is only
    // compared with null.
    const std::string previous = saved != nullptr ? saved : "";
    setenv("DISPLAY", "unix:no-such-display.0", 1);
    X11Dialogs dialogs;
    ::testing::internal::CaptureStderr();
    const DialogAnswer answer = dialogs.show(
        {"Unhandled Error #5", "Line: 1 (in main module)\nContinue?", DialogButtons::yes_no});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // An unset variable must be unset again, not left empty, so that later tests in this process
    // see the original environment.
    if (saved != nullptr) {
        setenv("DISPLAY", previous.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    EXPECT_NE(answer, DialogAnswer::no);
    EXPECT_NE(printed.find("Unhandled Error #5\nLine: 1 (in main module)\nContinue?"),
              std::string::npos)
        << printed;
}

}  // namespace
}  // namespace tq::platform
