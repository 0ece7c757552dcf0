// The cube scene wired as the benchmark wires it, on a mode-9 page, without threads; and
// the same with the real display loop beside it. Shared by the scene's tests and the
// benchmarks that time it.
#pragma once

#include <thread>

#include "benchmark/cube_scene.h"
#include "tests/support/test_support.h"

namespace tq::testing {

struct CubeSceneFixture : CoreFixture {
    ScreenPage& page = set_mode9();
    CubeScene scene{state, errors, lines, random, status_port};

    // What the run sequence does before the first frame.
    void prepare() {
        scene.x_offset = -50;
        scene.y_offset = -150;
        scene.last_edge = 11;
        scene.edge_table.create(scene.last_edge);
        scene.reload_edges();
    }

    // One raise that a frame's two waits take, its first report and its raised part: the
    // port has been read before it, and the clock stands still, so the raised part lasts.
    void raise_once() {
        clock.set_us(0);
        status_port.read_port(STATUS_PORT);
        retrace.raise();
    }
};

// The scene paced by the real display loop, which converts the page into frames meanwhile.
// The loop ends the process when it ends, and uses the fixture until then: make it with new
// and never destroy it.
struct PacedCubeSceneFixture : CubeSceneFixture {
    // As start-up starts it: from then on a mode change waits for the display step.
    void start_display_loop() {
        state.display_loop_started.store(1);
        std::thread([this] { display_loop.run(); }).detach();
    }
};

}  // namespace tq::testing
