// A program that uses the runtime as other old programs would, off the benchmark's path:
// the wait for the retrace to end before the wait for it to begin, a read loop with no wait,
// drawing at random moments, text that scrolls, a palette changed while animating, a mode
// change mid-run, and an animation the user pauses. Full screen, mode 9.
//
// After each phase the page stands still: the program writes it (16 palette entries, then
// the 640x350 pixel bytes) to "<TQ_PAGE_DUMP_DIR>/<phase>.page", prints "phase <phase>" and
// waits for a key, so that a test can compare the screen with the page it should show.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "runtime/app/runtime.h"
#include "runtime/platform/process.h"
#include "tests/e2e/programs/page_dump.h"

namespace tq {

namespace {

constexpr int FRAMES_PER_PHASE = 60;
constexpr FlagSet<LineGiven> LINE_GIVEN = LineGiven::first_point | LineGiven::colour;

void end_statement(const ProgramServices& rt) {
    if (rt.state.event_pending.load() != 0) rt.errors.statement_check(0);
}

void line(const ProgramServices& rt, int x1, int y1, int x2, int y2, int colour) {
    rt.lines.draw_line(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                       static_cast<float>(y2), static_cast<std::uint32_t>(colour), LINE_NO_BOX, 0,
                       LINE_GIVEN);
    end_statement(rt);
}

// A slanted bar that moves right one step a frame, in the frame's colour.
void bar(const ProgramServices& rt, int frame, int colour) {
    const int x = 20 + frame * 9;
    for (int k = 0; k < 4; ++k) line(rt, x + k, 20, x + k + 60, 330, colour);
}

void end_phase(const ProgramServices& rt, const char* phase) {
    testing::dump_visible_page(rt.screen, phase);
    std::printf("phase %s\n", phase);
    std::fflush(stdout);
    rt.timer.sleep_wait();
    end_statement(rt);
}

void run_old_habits(const ProgramServices& rt) {
    rt.window.set_window_title("Tessaloquine");
    rt.window.set_fullscreen(FULLSCREEN_METHOD_STRETCH, FullscreenGiven::none);
    rt.screen.set_screen_mode(MODE_EGA_640X350, NOT_GIVEN, NOT_GIVEN, ModeGiven::mode);
    rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
    std::mt19937 random(1234);

    // Wait for the retrace to end, then for it to begin: the xor form first.
    for (int frame = 0; frame < FRAMES_PER_PHASE; ++frame) {
        if (frame > 0) bar(rt, frame - 1, 0);
        bar(rt, frame, 1 + frame % 15);
        rt.status_port.wait_port(STATUS_PORT, RETRACE_BIT, RETRACE_BIT, WaitGiven::xor_mask);
        rt.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
        end_statement(rt);
    }
    end_phase(rt, "xor-then-plain");

    // A read loop of its own, with no wait at all.
    rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
    for (int frame = 0; frame < FRAMES_PER_PHASE; ++frame) {
        while ((rt.status_port.read_port(STATUS_PORT) & RETRACE_BIT) == 0) end_statement(rt);
        if (frame > 0) bar(rt, frame - 1, 0);
        bar(rt, frame, 14);
    }
    end_phase(rt, "read-loop");

    // Drawing at random moments against the display steps, some of it put back at once.
    for (int i = 0; i < 400; ++i) {
        const int x = static_cast<int>(random() % 640), y = static_cast<int>(random() % 350);
        line(rt, x, y, static_cast<int>(random() % 640), static_cast<int>(random() % 350),
             static_cast<int>(random() % 16));
        ScreenPage& page = *rt.screen.active_page();
        std::uint8_t* at = page.pixels + random() % (640 * 350);
        const std::uint8_t old = page_memory::load_byte(at);
        page_memory::store_byte(at, 15);
        page_memory::store_byte(at, old);
        platform::sleep_ms(static_cast<int>(random() % 3));
    }
    end_phase(rt, "random-moments");

    // Text that scrolls the page.
    for (int n = 1; n <= 40; ++n) {
        rt.text.set_colours(static_cast<std::uint32_t>(1 + n % 15), NOT_GIVEN,
                            ColourGiven::foreground);
        rt.text.print_text("line " + std::to_string(n) + " of the scrolling text", true);
        end_statement(rt);
    }
    end_phase(rt, "scrolling-text");

    // The palette changed while the picture moves.
    rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
    for (int frame = 0; frame < FRAMES_PER_PHASE; ++frame) {
        ScreenPage& page = *rt.screen.active_page();
        page_memory::store_u32(&page.palette->entries[1 + frame % 15],
                               0xFF000000u | (random() & 0xFFFFFFu));
        if (frame > 0) bar(rt, frame - 1, 0);
        bar(rt, frame, 1 + frame % 15);
        rt.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
        end_statement(rt);
    }
    end_phase(rt, "palette");

    // A mode change mid-run, there and back.
    rt.screen.set_screen_mode(MODE_TEXT, NOT_GIVEN, NOT_GIVEN, ModeGiven::mode);
    rt.text.print_text("a text page for a moment", true);
    for (int i = 0; i < 10; ++i)
        rt.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
    rt.screen.set_screen_mode(MODE_EGA_640X350, NOT_GIVEN, NOT_GIVEN, ModeGiven::mode);
    for (int frame = 0; frame < 10; ++frame) {
        bar(rt, frame, 1 + frame);
        rt.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
        end_statement(rt);
    }
    end_phase(rt, "mode-change");

    // An animation that the test pauses and resumes.
    std::printf("animating\n");
    std::fflush(stdout);
    for (int frame = 0; frame < 3 * FRAMES_PER_PHASE; ++frame) {
        if (frame > 0) bar(rt, (frame - 1) % FRAMES_PER_PHASE, 0);
        bar(rt, frame % FRAMES_PER_PHASE, 1 + frame % 15);
        rt.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
        end_statement(rt);
    }
    end_phase(rt, "pause");

    rt.program_end.end_program();
}

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    runtime->start(argc, argv, tq::run_old_habits);
}
