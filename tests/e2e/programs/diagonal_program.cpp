// A small program that exercises the runtime's frame without the benchmark: it shows the
// start-up screen for a while once the window exists, then sets the title "Tessaloquine",
// asks for full screen, sets mode 9, draws a white diagonal from (270, 100) to (369, 199) and
// waits for the stop.
#include "runtime/app/runtime.h"
#include "runtime/platform/process.h"
#include "runtime/screen/page_memory.h"

namespace tq {

namespace {

constexpr int STAND_IN_STARTUP_SCREEN_MS = 2000;

// Sleeps in short steps, stopping the thread as soon as a stop is requested.
void wait_ms(const ProgramServices& runtime, int ms) {
    for (int waited = 0; ms < 0 || waited < ms; waited += 10) {
        platform::sleep_ms(10);
        if (runtime.state.event_pending.load() != 0) runtime.errors.statement_check(0);
    }
}

void run_diagonal_program(const ProgramServices& runtime) {
    // The start-up screen stays for a while once the window is there, so that it can be
    // seen (and tested) as it is.
    while (runtime.state.window_exists.load() == 0) wait_ms(runtime, 10);
    wait_ms(runtime, STAND_IN_STARTUP_SCREEN_MS);
    runtime.window.set_window_title("Tessaloquine");
    runtime.window.set_fullscreen(FULLSCREEN_METHOD_STRETCH, FullscreenGiven::none);
    runtime.screen.set_screen_mode(MODE_EGA_640X350, 0, 0, ModeGiven::mode);
    runtime.screen.clear_screen(0, 0, ClearGiven::none);
    if (ScreenPage* page = runtime.screen.active_page()) {
        for (int i = 0; i < 100; ++i) {
            page_memory::store_byte(
                page->pixels + static_cast<std::size_t>(100 + i) * page->width + 270 + i, 15);
        }
    }
    wait_ms(runtime, -1);
}

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    runtime->start(argc, argv, tq::run_diagonal_program);
}
