// The pacing of the benchmark's frames over the real display loop: this thread runs the
// benchmark's own frame (busy work, cube drawn, busy work, retrace wait, cube erased, retrace
// wait) while the display loop runs on its own thread, as in the program.
//
// Counted per frame: the raises it consumed (one is the pace; two means a missed retrace) and
// which of its two waits slept until a raise. The drawn phase is the frame's first wait
// sleeping, so the cube is on the page for the whole interval; the erased phase is the second
// wait sleeping, with the cube on the page for microseconds only. A phase switch is a frame
// whose sleeping wait is not the one of the frame before. Also measured: how long after a raise
// a sleeping wait returned (the display loop notes each raise's time), the display loop's
// interval between raises, and the waiting thread's processor time as a share of wall time.
// The interval's baseline, measured first on the same machine: a thread that only sleeps the
// pass's two sleeps, as precisely as the display loop asks for, with no work between, as many
// passes as there are frames (a short baseline misses the machine's rarer late wake-ups).
//
//   pacing_bench [--frames N] [--load]
// --load runs two busy processes beside it, one per core of a two-core machine.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "benchmark/cube_flight.h"
#include "benchmark/cube_scene.h"
#include "perf/bench_clock.h"
#include "runtime/core/retrace_timing.h"
#include "runtime/devices/raise_intervals.h"
#include "runtime/display/display_loop.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "tests/support/cube_scene_fixture.h"

namespace tq {
namespace {

constexpr int DEFAULT_FRAMES = 10000;
constexpr int WARM_UP_FRAMES = 20;
constexpr int BUSY_PROCESSES = 2;

enum class Sleeper { none, first, second, both };

struct FrameRecord {
    std::uint32_t raises = 0;
    Sleeper sleeper = Sleeper::none;
};

double percentile_ms(std::vector<std::int64_t> us, double q) {
    if (us.empty()) return 0.0;
    std::sort(us.begin(), us.end());
    return static_cast<double>(
               us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))]) /
           1000.0;
}

std::vector<pid_t> start_busy_processes() {
    std::vector<pid_t> busy;
    for (int i = 0; i < BUSY_PROCESSES; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
        if (pid > 0) busy.push_back(pid);
    }
    return busy;
}

// The display loop's two sleeps alone, on a thread of their own.
void measure_bare_sleeps(RaiseIntervals& intervals, int passes) {
    std::thread([&] {
        platform::sleep_precisely_on_this_thread();
        for (int i = 0; i <= passes; ++i) {
            platform::sleep_us(RETRACE_QUIET_US);
            intervals.record(platform::clock_us());
            platform::sleep_us(RETRACE_RAISED_US);
        }
    }).join();
}

[[noreturn]] void run(int frames, bool load) {
    // Lives until the process ends; the display-loop thread keeps using it.
    auto* rig = new testing::PacedCubeSceneFixture();
    rig->random.seed_random(686);
    rig->prepare();
    const std::vector<pid_t> busy = load ? start_busy_processes() : std::vector<pid_t>{};
    const auto bare = std::make_unique<RaiseIntervals>();
    measure_bare_sleeps(*bare, frames);
    rig->start_display_loop();

    std::vector<FrameRecord> records(static_cast<std::size_t>(frames));
    std::vector<std::int64_t> wake_us;
    wake_us.reserve(static_cast<std::size_t>(frames) * 2);
    // A wait slept if a raise came while it waited; then it returned this long after it.
    const auto wait = [&](bool measured) {
        const std::uint32_t before = rig->retrace.raise_count();
        rig->status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
        const std::int64_t returned_us = platform::clock_us();
        const bool slept = rig->retrace.raise_count() != before;
        if (slept && measured)
            wake_us.push_back(returned_us - rig->raise_intervals.last_raise_us());
        return slept;
    };

    std::int64_t wall_start_us = 0;
    double cpu_start_ms = 0;
    const auto span_start = std::make_unique<RaiseIntervals::Mark>();
    std::uint32_t raises_before = 0;
    for (int i = -WARM_UP_FRAMES; i < frames; ++i) {
        const bool measured = i >= 0;
        if (i == 0) {
            wall_start_us = platform::clock_us();
            cpu_start_ms = bench::thread_cpu_ms();
            rig->raise_intervals.mark(*span_start);
            raises_before = rig->retrace.raise_count();
        }
        const std::int16_t distance = flight_distance(i + WARM_UP_FRAMES);
        rig->scene.busy_work(distance);
        rig->scene.draw_cube(distance, 9);
        rig->scene.busy_work(distance);
        const bool first_slept = wait(measured);
        rig->scene.draw_cube(distance, 0);
        const bool second_slept = wait(measured);
        if (!measured) continue;
        FrameRecord& r = records[static_cast<std::size_t>(i)];
        r.raises = rig->retrace.raise_count() - raises_before;
        raises_before += r.raises;
        r.sleeper = first_slept && second_slept ? Sleeper::both
                    : first_slept               ? Sleeper::first
                    : second_slept              ? Sleeper::second
                                                : Sleeper::none;
    }
    const double wall_ms = static_cast<double>(platform::clock_us() - wall_start_us) / 1000.0;
    const double cpu_ms = bench::thread_cpu_ms() - cpu_start_ms;
    const RaiseIntervals::Summary span = rig->raise_intervals.since(*span_start);
    for (const pid_t pid : busy) kill(pid, SIGKILL);
    for (const pid_t pid : busy) waitpid(pid, nullptr, 0);

    long two_intervals = 0, no_interval = 0, raises = 0, drawn = 0, erased = 0, switches = 0;
    Sleeper phase = Sleeper::none;
    for (const FrameRecord& r : records) {
        raises += r.raises;
        two_intervals += r.raises >= 2;
        no_interval += r.raises == 0;
        if (r.sleeper != Sleeper::first && r.sleeper != Sleeper::second) continue;
        (r.sleeper == Sleeper::first ? drawn : erased) += 1;
        if (phase != Sleeper::none && r.sleeper != phase) ++switches;
        phase = r.sleeper;
    }
    std::printf("pacing of %d frames%s\n", frames,
                load ? ", both cores loaded by two busy processes" : "");
    std::printf("  raises consumed: %ld (%.4f per frame)\n", raises,
                static_cast<double>(raises) / frames);
    std::printf("  frames that cost two intervals: %ld (%.3f%%), that cost none: %ld\n",
                two_intervals, 100.0 * static_cast<double>(two_intervals) / frames, no_interval);
    std::printf("  drawn phase: %ld frames, erased phase: %ld frames, phase switches: %ld\n", drawn,
                erased, switches);
    std::printf(
        "  wake-up after a raise: median %.3f ms, 99th percentile %.3f ms (%zu waits slept)\n",
        percentile_ms(wake_us, 0.5), percentile_ms(wake_us, 0.99), wake_us.size());
    std::printf(
        "  display loop's interval: mean %.3f ms, median %.2f ms, 99th percentile %.2f ms "
        "(%llu intervals)\n",
        span.mean_ms, span.median_ms, span.p99_ms, static_cast<unsigned long long>(span.intervals));
    const RaiseIntervals::Summary baseline = bare->since(*std::make_unique<RaiseIntervals::Mark>());
    std::printf(
        "  baseline, the pass's sleeps alone: median %.2f ms, 99th percentile %.2f ms; "
        "ratio of 99th percentiles %.3f\n",
        baseline.median_ms, baseline.p99_ms, span.p99_ms / baseline.p99_ms);
    std::printf("  waiting thread: %.1f ms processor time in %.1f ms wall time = %.2f%%\n", cpu_ms,
                wall_ms, 100.0 * cpu_ms / wall_ms);
    platform::exit_process(0);
}

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    int frames = tq::DEFAULT_FRAMES;
    bool load = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--load") == 0) {
            load = true;
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--load]\n", argv[0]);
            return 2;
        }
    }
    tq::run(frames, load);
}
