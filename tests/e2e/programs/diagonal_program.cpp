// A small program that exercises the runtime's frame without the benchmark: it shows the
// start-up screen for a while once the window exists, then sets the title "Tessaloquine",
// asks for full screen, sets mode 9, draws a white diagonal from (270, 100) to (369, 199) and
// a light green frame on the page's first and last rows and columns, and waits for the stop.
// With TQ_DIAGONAL_BLINK=1 in its environment it keeps a small blue square near the top-left
// corner blinking meanwhile, so that pictures keep coming (and are shown by regions) while a
// test changes the window.
#include <cstdlib>
#include <cstring>

#include "runtime/app/runtime.h"
#include "runtime/platform/process.h"
#include "runtime/screen/page_memory.h"

namespace tq {

namespace {

constexpr int STARTUP_SCREEN_MS = 2000;
// About two display steps: every picture differs from the one before.
constexpr int BLINK_MS = 40;
constexpr int BLINK_X0 = 20, BLINK_Y0 = 20, BLINK_SIZE = 20;
constexpr std::uint8_t BLINK_COLOUR = 1;

// Sleeps in short steps, stopping the thread as soon as a stop is requested.
void wait_ms(const ProgramServices& rt, int ms) {
    for (int waited = 0; ms < 0 || waited < ms; waited += 10) {
        platform::sleep_ms(10);
        if (rt.state.event_pending.load() != 0) rt.errors.statement_check(0);
    }
}

void run_diagonal_program(const ProgramServices& rt) {
    // The start-up screen stays for a while once the window is there, so that it can be
    // seen (and tested) as it is.
    while (rt.state.window_exists.load() == 0) wait_ms(rt, 10);
    wait_ms(rt, STARTUP_SCREEN_MS);
    rt.window.set_window_title("Tessaloquine");
    rt.window.set_fullscreen(FULLSCREEN_METHOD_STRETCH, FullscreenGiven::none);
    rt.screen.set_screen_mode(MODE_EGA_640X350, 0, 0, ModeGiven::mode);
    rt.screen.clear_screen(0, 0, ClearGiven::none);
    ScreenPage* page = rt.screen.active_page();
    if (page == nullptr) wait_ms(rt, -1);
    const auto set = [&](int x, int y, std::uint8_t colour) {
        page_memory::store_byte(page->pixels + static_cast<std::size_t>(y) * page->width + x,
                                colour);
    };
    for (int i = 0; i < 100; ++i) set(270 + i, 100 + i, 15);
    for (int x = 0; x < page->width; ++x) {
        set(x, 0, 10);
        set(x, page->height - 1, 10);
    }
    for (int y = 0; y < page->height; ++y) {
        set(0, y, 10);
        set(page->width - 1, y, 10);
    }
    const char* blink = std::getenv("TQ_DIAGONAL_BLINK");
    if (blink == nullptr || std::strcmp(blink, "1") != 0) wait_ms(rt, -1);
    for (std::uint8_t colour = BLINK_COLOUR;; colour ^= BLINK_COLOUR) {
        for (int y = BLINK_Y0; y < BLINK_Y0 + BLINK_SIZE; ++y) {
            for (int x = BLINK_X0; x < BLINK_X0 + BLINK_SIZE; ++x) set(x, y, colour);
        }
        wait_ms(rt, BLINK_MS);
    }
}

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    runtime->start(argc, argv, tq::run_diagonal_program);
}
