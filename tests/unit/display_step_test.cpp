#include "runtime/display/display_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/display/change_history.h"
#include "runtime/screen/page_memory.h"
#include "runtime/screen/text_output.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

using testing::CoreFixture;

struct DisplayFixture : ::testing::Test, CoreFixture {
    // The frame the last step made ready, or null when it built nothing.
    const DisplayFrame* run_step() {
        const std::int64_t before = frames.next_frame_order.load();
        step.display_step();
        for (const DisplayFrame& f : frames.all_frames()) {
            if (f.order.load() == before && f.state.load() == FrameStatus::ready) return &f;
        }
        return nullptr;
    }
    // What the consumer does: show the newest ready frame.
    void show_newest() { frames.take_newest_for_showing(); }
};

// The start-up screen must present as a black 640x400 picture.
TEST_F(DisplayFixture, BlankStartupPageIsBlack640x400) {
    const DisplayFrame* frame = run_step();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 640);
    EXPECT_EQ(frame->height, 400);
    for (int i = 0; i < 640 * 400; ++i)
        ASSERT_EQ(frame->buffer[static_cast<std::size_t>(i)], 0xFF000000u) << i;
}

// An unchanged page must cost no frame, yet the window must learn that a step happened.
TEST_F(DisplayFixture, UnchangedPageBuildsNothingButOrderAdvances) {
    set_mode9();
    ASSERT_NE(run_step(), nullptr);
    show_newest();
    const std::int64_t latest = frames.latest_frame_order.load();
    EXPECT_EQ(run_step(), nullptr);
    EXPECT_EQ(frames.latest_frame_order.load(), latest + 1);
    int free_frames = 0;
    for (const DisplayFrame& f : frames.all_frames())
        free_frames += f.state.load() == FrameStatus::free;
    EXPECT_EQ(free_frames, 2);
}

// Each of these changes must produce a new frame showing it.
TEST_F(DisplayFixture, ChangesThatBuildAFrame) {
    ScreenPage& page = set_mode9();
    ASSERT_NE(run_step(), nullptr);

    page_memory::store_byte(page.pixels + 5 * 640 + 7, 12);
    const DisplayFrame* pixel = run_step();
    ASSERT_NE(pixel, nullptr) << "pixel change";
    EXPECT_EQ(pixel->buffer[5 * 640 + 7], 0xFFFF5555u);

    page_memory::store_u32(&page.palette->entries[0], 0xFF123456u);
    const DisplayFrame* palette = run_step();
    ASSERT_NE(palette, nullptr) << "palette-only change";
    EXPECT_EQ(palette->buffer[0], 0xFF123456u);

    handshake.force_new_frame.store(true);
    ASSERT_NE(run_step(), nullptr) << "forced";
    EXPECT_FALSE(handshake.force_new_frame.load());
    EXPECT_EQ(run_step(), nullptr);
}

// A mode change swaps the page: the next step must build even if it looks the same.
TEST_F(DisplayFixture, ModeChangeForcesABuild) {
    set_mode9();
    ASSERT_NE(run_step(), nullptr);
    screen.set_screen_mode(MODE_TEXT, 0, 0, ModeGiven::mode);
    set_mode9();
    const DisplayFrame* frame = run_step();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->height, 350);
}

// Converting through the pair table must match a plain lookup, also for indexes above 15.
TEST(ConvertIndexed, MatchesPlainLookup) {
    std::array<Colour, 256> palette;
    for (std::size_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | static_cast<Colour>(i * 0x010203u);
    std::vector<std::uint8_t> pixels(1003);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i % 37 == 0 ? 200 + i % 50 : i % 16);
    std::vector<std::uint32_t> out(pixels.size());
    DisplayStep::convert_indexed(pixels.data(), palette.data(), out.data(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(out[i], palette[pixels[i]]) << i;
}

// With two frames ready and one shown, the older ready one is overwritten, the newer kept.
TEST_F(DisplayFixture, OlderReadyFrameIsReusedWhenNoneIsFree) {
    ScreenPage& page = set_mode9();
    ASSERT_NE(run_step(), nullptr);
    show_newest();
    page_memory::store_byte(page.pixels, 1);
    const DisplayFrame* older = run_step();
    page_memory::store_byte(page.pixels, 2);
    const DisplayFrame* newer = run_step();
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    const std::int64_t newer_order = newer->order.load();

    page_memory::store_byte(page.pixels, 3);
    const DisplayFrame* reused = run_step();
    EXPECT_EQ(reused, older);
    EXPECT_EQ(newer->state.load(), FrameStatus::ready);
    EXPECT_EQ(newer->order.load(), newer_order);
}

// While a mode change holds the page, the step must answer and read nothing.
TEST_F(DisplayFixture, ModeChangeAskedIsGrantedAndNothingBuilt) {
    set_mode9();
    handshake.mode_change_state.store(ModeChange::asked);
    const std::int64_t next = frames.next_frame_order.load();
    step.display_step();
    EXPECT_EQ(handshake.mode_change_state.load(), ModeChange::granted);
    EXPECT_EQ(frames.next_frame_order.load(), next);
    for (const DisplayFrame& f : frames.all_frames()) EXPECT_EQ(f.state.load(), FrameStatus::free);
}

// A text cell change repaints that cell on top of the previous picture.
TEST_F(DisplayFixture, TextCellChangeRepaintsTheCell) {
    ASSERT_NE(run_step(), nullptr);
    show_newest();
    ScreenPage& page = *screen.visible_page();
    page_memory::store_byte(page.pixels + (2 * 80 + 3) * 2, 'A');
    page_memory::store_byte(page.pixels + (2 * 80 + 3) * 2 + 1, 0x1E);  // yellow on blue
    const DisplayFrame* frame = run_step();
    ASSERT_NE(frame, nullptr);
    const GlyphTables& glyphs = screen.glyphs();
    const std::uint8_t* glyph = glyphs.rows(16, 'A');
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const std::uint32_t expected = glyph[y * 8 + x] ? 0xFFFFFF55u : 0xFF0000AAu;
            ASSERT_EQ(frame->buffer[static_cast<std::size_t>((2 * 16 + y) * 640 + 3 * 8 + x)],
                      expected)
                << x << "," << y;
        }
    }
    EXPECT_EQ(frame->buffer[0], 0xFF000000u);
}

// Guards the text cursor that printing moves on the program thread while the display step
// reads it (run under ThreadSanitizer too): both sides must use atomics, and the pictures
// built meanwhile must still end on what was printed.
TEST_F(DisplayFixture, PrintingOnATextPageWhileDisplayStepsRun) {
    constexpr int LINES = 400;
    // The printer goes on until the display has stepped this often, so that the two overlap.
    constexpr int STEPS = 20;
    std::atomic<int> steps{0};
    std::atomic<bool> printing{true};
    std::thread printer([&] {
        for (int line = 0; line < LINES || steps.load() < STEPS; ++line) {
            // A full row left open owes its break; a bare locate then marks it 2.
            text.print_text(std::string(80, static_cast<char>('a' + line % 26)), line % 2 == 0);
            text.set_text_position(0, 0, 1, 0, 0, LocateGiven::cursor_shown);
        }
        printing.store(false);
    });
    while (printing.load()) {
        run_step();
        show_newest();
        step.count_display_pass();
        steps.store(steps.load() + 1);
    }
    printer.join();
    run_step();
    const FrameChoice shown = frames.take_newest_for_showing();
    ASSERT_NE(shown.index, NO_FRAME);

    // The same page converted from nothing.
    DisplayHandshake fresh_handshake;
    FramePool fresh_frames;
    DisplayStep fresh{screen, fresh_handshake, fresh_frames, dialogs};
    fresh.display_step();
    const FrameChoice reference = fresh_frames.take_newest_for_showing();
    ASSERT_NE(reference.index, NO_FRAME);
    const DisplayFrame& a = frames.frame(shown.index);
    const DisplayFrame& b = fresh_frames.frame(reference.index);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_TRUE(
        std::equal(a.buffer.get(), a.buffer.get() + std::size_t{640} * 400, b.buffer.get()));
    EXPECT_TRUE(dialogs.shown.empty());
}

// Guards partial conversion: a frame buffer brought up to date from an older picture, and a
// changed region that a window showing the base picture redraws, must give exactly what a
// full conversion gives, whatever order the three buffers rotate in.
TEST_F(DisplayFixture, FramesBuiltFromChangesEqualFullConversionsOfThePage) {
    ScreenPage& page = set_mode9();
    std::mt19937 random(17);
    std::vector<std::uint32_t> shown_picture;  // what a window showing frames would hold
    for (int step_number = 0; step_number < 200; ++step_number) {
        SCOPED_TRACE("step " + std::to_string(step_number));
        // A few small strokes, sometimes none, sometimes a palette change.
        const int strokes = static_cast<int>(random() % 4);
        for (int k = 0; k < strokes; ++k) {
            const int x = static_cast<int>(random() % 600), y = static_cast<int>(random() % 340);
            const auto colour = static_cast<std::uint8_t>(random() % 16);
            for (int i = 0; i < 30; ++i) {
                page_memory::store_byte(page.pixels + (y + i / 3) * 640 + x + i % 40, colour);
            }
        }
        if (random() % 40 == 0)
            page_memory::store_u32(&page.palette->entries[3], 0xFF000000u | random());
        const DisplayFrame* built = run_step();
        if (built == nullptr) continue;
        std::vector<std::uint32_t> expected(640 * 350);
        DisplayStep::convert_indexed(page.pixels, page.palette->entries.data(), expected.data(),
                                     expected.size());
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), built->buffer.get()));
        // The consumer shows this one only now and then, as a busy window would.
        if (random() % 3 == 0) continue;
        const std::int64_t shown_before = frames.shown_picture();
        show_newest();
        if (shown_picture.empty() || built->base_picture == 0 ||
            built->base_picture > shown_before) {
            shown_picture = expected;
            continue;
        }
        const PixelRect r = built->changed;
        for (int y = r.y0; y <= r.y1; ++y) {
            for (int x = r.x0; x <= r.x1; ++x) {
                shown_picture[static_cast<std::size_t>(y * 640 + x)] =
                    built->buffer[static_cast<std::size_t>(y * 640 + x)];
            }
        }
        ASSERT_EQ(shown_picture, expected) << "a change outside the changed region";
    }
}

}  // namespace
}  // namespace tq
