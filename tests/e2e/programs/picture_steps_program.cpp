// A program that steps through pictures of the cube, one per key, for the tests that compare
// what the window shows after drawing only the changed part with what it shows after drawing
// everything. Full screen, mode 9; each key erases the cube and draws it at another distance
// in another colour, and writes the page it drew as "step-<n>" (page_dump.h).
#include <string>

#include "benchmark/cube_scene.h"
#include "runtime/app/runtime.h"
#include "tests/e2e/programs/cube_page.h"
#include "tests/e2e/programs/page_dump.h"

namespace tq {

namespace {

constexpr int DISTANCE_STEP = 37;
constexpr int NEAREST = 40;
constexpr int FARTHEST = 800;

std::int16_t distance_of(int step) {
    return static_cast<std::int16_t>(FARTHEST - (step * DISTANCE_STEP) % (FARTHEST - NEAREST));
}

void run_picture_steps(const ProgramServices& rt) {
    CubeScene scene(rt.state, rt.errors, rt.lines, rt.random, rt.status_port);
    testing::start_cube_page(rt, scene);
    for (int step = 0;; ++step) {
        if (step > 0) scene.draw_cube(distance_of(step - 1), 0);
        scene.draw_cube(distance_of(step), static_cast<std::int16_t>(1 + step % 15));
        testing::dump_visible_page(rt.screen, ("step-" + std::to_string(step)).c_str());
        rt.timer.sleep_wait();
        scene.end_statement(0);
    }
}

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    runtime->start(argc, argv, tq::run_picture_steps);
}
