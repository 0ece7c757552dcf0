// The pacing of the benchmark's frames: the real display loop runs on its own thread while
// this thread does the frame work and waits on the status port. First the benchmark's own
// pattern for two seconds, counting frames per raise (every wait made while the raised part
// of a pass lasts ends at once); then 1,000 waits, each begun after the raised part ended. A
// watcher thread timestamps every raise (it polls retrace_active every 100 us, so a raise
// is seen up to about 0.1 ms late and wake-up latencies read that much short). Reports the
// interval between raises, the wake-up latency of the waits that had to sleep, and the
// processor time of the waiting thread as a share of its wall time.
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "benchmark/cube_scene.h"
#include "runtime/display/display_loop.h"
#include "runtime/core/shutdown.h"
#include "runtime/platform/process.h"
#include "tests/support/cube_scene_fixture.h"

namespace tq {
namespace {

constexpr int WAITS = 1000;
constexpr int WARM_UP_WAITS = 10;
constexpr std::int64_t PATTERN_NS = 2000000000;
constexpr long WATCH_POLL_NS = 100000;
constexpr std::size_t MAX_RAISES = 4 * WAITS;

std::int64_t now_ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Percentiles {
    double median_ms, p99_ms;
};

Percentiles percentiles(std::vector<std::int64_t> ns) {
    if (ns.empty()) return {0, 0};
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double q) {
        return static_cast<double>(
                   ns[static_cast<std::size_t>(q * static_cast<double>(ns.size() - 1))]) /
               1e6;
    };
    return {at(0.5), at(0.99)};
}

struct Rig : testing::CubeSceneFixture {
    Shutdown shutdown{state};
    FramePool frames;
    DisplayRefresh refresh{screen, handshake, frames, dialogs};
    DisplayLoop display_loop{state, retrace, refresh, shutdown, nullptr};
};

[[noreturn]] void run() {
    // Lives until the process ends; the display-loop thread keeps using it.
    auto* rig = new Rig();
    rig->random.seed_random(686);
    rig->prepare();

    std::vector<std::int64_t> raises(MAX_RAISES);
    std::atomic<std::size_t> raise_count{0};
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        int last = 0;
        const timespec poll{0, WATCH_POLL_NS};
        while (watching.load()) {
            const int active = rig->retrace.retrace_active.load();
            if (active != 0 && last == 0) {
                const std::size_t i = raise_count.load();
                if (i < raises.size()) raises[i] = now_ns(CLOCK_MONOTONIC);
                raise_count.store(i + 1);
            }
            last = active;
            nanosleep(&poll, nullptr);
        }
    });
    rig->state.display_loop_started.store(1);
    std::thread([rig] { rig->display_loop.run(); }).detach();

    struct Wait {
        std::int64_t start_ns, end_ns;
    };
    std::vector<Wait> waits;
    waits.reserve(WAITS);
    const auto wait = [&] {
        const std::int64_t start = now_ns(CLOCK_MONOTONIC);
        rig->port.wait_port(STATUS_PORT, RETRACE_BIT, 0, 0);
        return Wait{start, now_ns(CLOCK_MONOTONIC)};
    };
    const auto wait_for_end_of_raise = [&] {
        rig->port.wait_port(STATUS_PORT, RETRACE_BIT, RETRACE_BIT, 1);
    };

    // The benchmark's own pattern first: how many frames pass per raise of the retrace.
    const std::int64_t pattern_start = now_ns(CLOCK_MONOTONIC);
    const std::size_t raises_before = raise_count.load();
    long pattern_frames = 0;
    while (now_ns(CLOCK_MONOTONIC) - pattern_start < PATTERN_NS) {
        const auto distance = static_cast<std::int16_t>(800 - 5 * (pattern_frames % 153));
        rig->scene.animation_frame(distance, 9);
        ++pattern_frames;
    }
    const std::size_t pattern_raises = raise_count.load() - raises_before;

    // Then waits that each begin outside the raised part, so that every one sleeps until a raise.
    std::int64_t wall_start = 0, cpu_start = 0;
    for (int i = -WARM_UP_WAITS; i < WAITS; ++i) {
        if (i == 0) {
            wall_start = now_ns(CLOCK_MONOTONIC);
            cpu_start = now_ns(CLOCK_THREAD_CPUTIME_ID);
        }
        const auto distance = static_cast<std::int16_t>(800 - 5 * ((i + WARM_UP_WAITS) % 153));
        rig->scene.busy_work(distance);
        rig->scene.draw_cube(distance, i % 2 == 0 ? 9 : 0);
        wait_for_end_of_raise();
        const Wait w = wait();
        if (i >= 0) waits.push_back(w);
    }
    const double wall_ms = static_cast<double>(now_ns(CLOCK_MONOTONIC) - wall_start) / 1e6;
    const double cpu_ms = static_cast<double>(now_ns(CLOCK_THREAD_CPUTIME_ID) - cpu_start) / 1e6;
    watching.store(false);
    watcher.join();

    const std::size_t seen = std::min(raise_count.load(), raises.size());
    std::vector<std::int64_t> intervals;
    for (std::size_t i = 1; i < seen; ++i) {
        if (raises[i - 1] >= waits.front().start_ns) intervals.push_back(raises[i] - raises[i - 1]);
    }
    std::vector<std::int64_t> latencies;
    std::size_t at_once = 0;
    for (const Wait& w : waits) {
        // The last raise the watcher saw before the wait ended.
        const auto last = std::upper_bound(
            raises.begin(), raises.begin() + static_cast<std::ptrdiff_t>(seen), w.end_ns);
        if (last == raises.begin() || *(last - 1) < w.start_ns) {
            ++at_once;  // a raise still unreported or still active: no sleep
            continue;
        }
        latencies.push_back(w.end_ns - *(last - 1));
    }
    const Percentiles interval = percentiles(intervals);
    const Percentiles latency = percentiles(latencies);
    std::printf(
        "benchmark pattern (draw, wait, erase, wait): %ld frames in %zu raises = %.1f frames per "
        "raise\n",
        pattern_frames, pattern_raises,
        static_cast<double>(pattern_frames) / static_cast<double>(pattern_raises));
    std::printf("status-port waits: %zu (%zu ended at once, %zu slept until a raise)\n",
                waits.size(), at_once, latencies.size());
    std::printf(
        "interval between raises: median %.2f ms, 99th percentile %.2f ms (%zu intervals)\n",
        interval.median_ms, interval.p99_ms, intervals.size());
    std::printf("wake-up after a raise:   median %.2f ms, 99th percentile %.2f ms\n",
                latency.median_ms, latency.p99_ms);
    std::printf("waiting thread: %.1f ms processor time in %.1f ms wall time = %.2f%%\n", cpu_ms,
                wall_ms, 100.0 * cpu_ms / wall_ms);
    platform::exit_process(0);
}

}  // namespace
}  // namespace tq

int main() { tq::run(); }
