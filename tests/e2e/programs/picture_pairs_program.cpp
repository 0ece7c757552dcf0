// A program that shows the benchmark's pass boundary once per key: the last, largest cube of a
// pass, then, a few retraces later and by itself, the next pass's first cubes on a cleared
// page, each a little nearer, every second retrace. It writes the pages (page_dump.h) as
// "pair-<n>-waiting" as it begins to wait for the key, "pair-<n>-last" and
// "pair-<n>-first-<k>" once it has drawn each. It draws just after a retrace, as the benchmark
// does, so that the display step, which follows the retrace a millisecond later, finds each
// page drawn whole. For the tests of pictures that follow one another quickly.
#include <string>

#include "benchmark/cube_scene.h"
#include "runtime/app/runtime.h"
#include "runtime/core/retrace_timing.h"
#include "tests/e2e/programs/cube_page.h"
#include "tests/e2e/programs/page_dump.h"

namespace tq {

namespace {

constexpr std::int16_t LAST_DISTANCE = 35;
constexpr std::int16_t FIRST_DISTANCE = 800;
constexpr std::int16_t DISTANCE_STEP = 5;
constexpr int FIRST_CUBES = 15;
// Time enough for the display step to build the last cube's picture (it runs every second
// pass), and little enough that the next picture follows it at once.
constexpr int RETRACES_BETWEEN = 3;

void wait_retraces(const ProgramServices& rt, CubeScene& scene, int retraces) {
    for (int i = 0; i < retraces; ++i) {
        rt.status_port.wait_port(STATUS_PORT, RETRACE_BIT, NOT_GIVEN, WaitGiven::none);
        scene.end_statement(0);
    }
}

void run_picture_pairs(const ProgramServices& rt) {
    CubeScene scene(rt.state, rt.errors, rt.lines, rt.random, rt.status_port);
    testing::start_cube_page(rt, scene);
    for (int pair = 0;; ++pair) {
        const std::string name = "pair-" + std::to_string(pair);
        testing::dump_visible_page(rt.screen, (name + "-waiting").c_str());
        rt.timer.sleep_wait();
        scene.end_statement(0);
        const auto colour = static_cast<std::int16_t>(1 + pair % 14);
        wait_retraces(rt, scene, 1);
        rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
        scene.draw_cube(LAST_DISTANCE, colour);
        testing::dump_visible_page(rt.screen, (name + "-last").c_str());
        wait_retraces(rt, scene, RETRACES_BETWEEN);
        rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
        for (int k = 0; k < FIRST_CUBES; ++k) {
            if (k > 0) wait_retraces(rt, scene, DISPLAY_PASSES_PER_STEP);
            scene.draw_cube(static_cast<std::int16_t>(FIRST_DISTANCE - k * DISTANCE_STEP),
                            static_cast<std::int16_t>(colour + 1));
            testing::dump_visible_page(rt.screen, (name + "-first-" + std::to_string(k)).c_str());
        }
    }
}

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    runtime->start(argc, argv, tq::run_picture_pairs);
}
