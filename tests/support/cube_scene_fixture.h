// The cube scene wired as the benchmark wires it, on a mode-9 page, without threads.
// Shared by the scene's tests and the benchmarks that time it.
#pragma once

#include "benchmark/cube_scene.h"
#include "tests/support/test_support.h"

namespace tq::testing {

struct CubeSceneFixture : ScreenFixture {
    ScreenPage& page = set_mode9();
    LineDrawing lines{screen, errors};
    RandomNumbers random{state};
    RetraceSignal retrace;
    StatusPort port{errors, retrace};
    CubeScene scene{errors, lines, random, port};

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
        port.read_port(STATUS_PORT);
        retrace.raise();
    }
};

}  // namespace tq::testing
