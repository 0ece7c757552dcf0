// The steady state allocates nothing: 100 animation frames of the cube, paced on the retrace
// of the real display loop, which converts the page into frames on its own thread meanwhile.
// Counts every heap allocation of the process across those frames (it must be 0; the exit
// status is 1 otherwise). Times a paced frame against the display loop's nominal pass
// (one retrace period of sleep), and gives the frame's work without its waits for scale.
#include <cstdio>

#include "benchmark/cube_flight.h"
#include "benchmark/cube_scene.h"
#include "benchmark/run_report.h"
#include "perf/allocation_counter.h"
#include "perf/bench_clock.h"
#include "runtime/core/retrace_timing.h"
#include "runtime/display/display_loop.h"
#include "runtime/platform/process.h"
#include "tests/support/cube_scene_fixture.h"

namespace tq {
namespace {

constexpr int FRAMES = 100;
// Enough display passes for every frame buffer and page copy to be allocated.
constexpr int WARM_UP_FRAMES = 50;
constexpr std::int16_t COLOUR = 9;

struct Span {
    long allocations;
    double ms_per_frame;
};

template <typename Frame>
Span measure(Frame frame) {
    const long allocations_before = bench::allocations_so_far();
    const double start = bench::wall_ms();
    for (int i = 0; i < FRAMES; ++i) frame(flight_distance(i));
    const double elapsed = bench::wall_ms() - start;
    return {bench::allocations_so_far() - allocations_before, elapsed / FRAMES};
}

[[noreturn]] void run() {
    // Lives until the process ends; the display-loop thread keeps using it.
    auto* rig = new testing::PacedCubeSceneFixture();
    rig->random.seed_random(686);
    rig->prepare();

    const Span work = measure([rig](std::int16_t distance) {
        rig->scene.busy_work(distance);
        rig->scene.draw_cube(distance, COLOUR);
        rig->scene.busy_work(distance);
        rig->scene.draw_cube(distance, 0, ERASE_CUBE_LINES);
    });

    rig->start_display_loop();
    for (int i = 0; i < WARM_UP_FRAMES; ++i) rig->scene.animation_frame(flight_distance(i), COLOUR);

    const long set_up = bench::allocations_so_far();
    const std::int64_t frames_before = rig->frames.latest_frame_order.load();
    // As the run counts them for its report; each frame ends a pass here, so that the passes'
    // bookkeeping is among what is counted.
    RunReport report(rig->raise_intervals, rig->program_clock, rig->shown_pictures, FRAMES);
    report.begin();
    const Span paced = measure([rig, &report](std::int16_t distance) {
        report.frame_started(rig->status_port);
        rig->scene.animation_frame(distance, COLOUR);
        report.frame_ended(rig->status_port);
        report.pass_ended();
    });
    const RunFigures counted = report.figures(0.0);
    const std::int64_t pictures = rig->frames.latest_frame_order.load() - frames_before;

    std::printf("heap allocations while setting up (the counter at work): %ld\n", set_up);
    std::printf(
        "heap allocations across %d animation frames (program thread and display loop): %ld\n",
        FRAMES, paced.allocations);
    std::printf("display steps that converted the page meanwhile: %lld\n",
                static_cast<long long>(pictures));
    std::printf("frames counted for the report: %llu, costing %llu raises\n",
                static_cast<unsigned long long>(counted.frames),
                static_cast<unsigned long long>(counted.retraces));
    std::printf(
        "frame's work alone (no display loop, no waits): %.3f ms per frame, %ld allocations\n",
        work.ms_per_frame, work.allocations);
    constexpr double nominal_pass_ms = RETRACE_PERIOD_US / 1000.0;
    std::printf("paced animation frame: %.3f ms per frame = %.3fx the nominal pass of %g ms\n",
                paced.ms_per_frame, paced.ms_per_frame / nominal_pass_ms, nominal_pass_ms);
    std::fflush(stdout);
    platform::exit_process(paced.allocations == 0 && work.allocations == 0 ? 0 : 1);
}

}  // namespace
}  // namespace tq

int main() { tq::run(); }
