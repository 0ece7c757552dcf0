#include "runtime/screen/screen.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace tq {
namespace {

using testing::CoreFixture;

struct ScreenTest : ::testing::Test, CoreFixture {};

// A fresh mode-9 page must start exactly as programs expect it.
TEST_F(ScreenTest, FreshMode9Page) {
    const ScreenPage& p = set_mode9();
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 350);
    EXPECT_EQ(p.font, 14);
    EXPECT_EQ(p.foreground, 15u);
    EXPECT_EQ(p.background, 0u);
    EXPECT_EQ(p.colour_mask, 15u);
    EXPECT_EQ(p.cursor_row, 1);
    EXPECT_EQ(p.cursor_column, 1);
    EXPECT_EQ(p.print_top, 1);
    EXPECT_EQ(p.print_bottom, 24);
    EXPECT_EQ(p.graphics_x, 320.0f);
    EXPECT_EQ(p.graphics_y, 175.0f);
    EXPECT_EQ(p.view_right, 639);
    EXPECT_EQ(p.view_bottom, 349);
    for (int i = 0; i < 640 * 350; ++i) ASSERT_EQ(p.pixels[i], 0) << i;
    EXPECT_EQ(screen.visible_page(), &p);
    EXPECT_FALSE(screen.startup_screen_intact());
}

// Mode 9's palette: brown comes from EGA colour 20, and red, green and blue must not swap.
TEST_F(ScreenTest, Mode9Palette) {
    const Palette& palette = *set_mode9().palette;
    const Colour expected[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                                 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(palette.entries[i], expected[i]) << i;
    EXPECT_EQ(palette.entries[16], 0u);
    EXPECT_EQ(EGA_COLOURS[20], 0xFFAA5500u);
    EXPECT_EQ(screen.default_colours()[6], 0xFFAA5500u);
}

// Setting the mode that is already set must keep picture, colours, cursor and owed break.
TEST_F(ScreenTest, SettingMode9AgainKeepsEverything) {
    ScreenPage& p = set_mode9();
    p.foreground = 11;
    p.cursor_row = 13;
    p.wrap_pending = 1;
    p.pixels[1000] = 7;
    screen.set_screen_mode(9, 0, 0, ModeGiven::mode);
    EXPECT_EQ(screen.active_page(), &p);
    EXPECT_EQ(p.foreground, 11u);
    EXPECT_EQ(p.cursor_row, 13);
    EXPECT_EQ(p.wrap_pending, 1);
    EXPECT_EQ(p.pixels[1000], 7);
}

// Unsupported modes must be refused with error 5 and leave the screen as it was.
TEST_F(ScreenTest, UnsupportedModesRaiseError5) {
    for (const int mode : {3, 14}) {
        ScreenPage* before = screen.active_page();
        state.pending_error.store(0);
        screen.set_screen_mode(mode, 0, 0, ModeGiven::mode);
        EXPECT_EQ(state.pending_error.load(), 5u) << mode;
        EXPECT_EQ(screen.active_page(), before) << mode;
    }
}

// The start-up screen: 80x25 cells of light-grey blanks, font 16, print window 1 to 24.
TEST_F(ScreenTest, StartupScreen) {
    const ScreenPage& p = *screen.visible_page();
    EXPECT_TRUE(p.is_text);
    EXPECT_EQ(p.width, 80);
    EXPECT_EQ(p.height, 25);
    EXPECT_EQ(p.font, 16);
    EXPECT_EQ(p.foreground, 7u);
    EXPECT_EQ(p.print_bottom, 24);
    EXPECT_EQ(p.pixels[0], 32);
    EXPECT_EQ(p.pixels[1], 7);
    EXPECT_TRUE(screen.startup_screen_intact());
}

// Clearing fills the page with the background and sends the cursor to the print window's top.
TEST_F(ScreenTest, ClearScreenKeepsOwedBreak) {
    ScreenPage& p = set_mode9();
    p.pixels[5] = 9;
    p.print_top = 3;
    p.cursor_row = 10;
    p.cursor_column = 40;
    p.wrap_pending = 1;
    p.graphics_x = 1;
    screen.clear_screen(0, 0, ClearGiven::none);
    EXPECT_EQ(p.pixels[5], 0);
    EXPECT_EQ(p.cursor_row, 3);
    EXPECT_EQ(p.cursor_column, 1);
    EXPECT_EQ(p.wrap_pending, 1);
    EXPECT_EQ(p.graphics_x, 320.0f);
}

// While an error is pending, screen operations must do nothing.
TEST_F(ScreenTest, PendingErrorBlocksOperations) {
    state.pending_error.store(6);
    screen.set_screen_mode(9, 0, 0, ModeGiven::mode);
    EXPECT_TRUE(screen.active_page()->is_text);
}

}  // namespace
}  // namespace tq
