// The real display loop on its own thread. It ends the process when it ends, so each case
// runs in a child process of its own (a death test) and reports through its exit status and
// standard error; the anchored messages also fail on any sanitizer report in the child.
#include "runtime/display/display_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "benchmark/cube_flight.h"
#include "runtime/platform/process.h"
#include "tests/support/cube_scene_fixture.h"

namespace tq {
namespace {

using namespace std::chrono_literals;
using Scene = testing::PacedCubeSceneFixture;

constexpr int TOO_LATE_STATUS = 99;

// Ends the child if the case has not finished by then, so that a hang fails.
void end_process_after(std::chrono::seconds bound) {
    std::thread([bound] {
        std::this_thread::sleep_for(bound);
        std::fputs("did not finish in time\n", stderr);
        platform::exit_process(TOO_LATE_STATUS);
    }).detach();
}

// The program's end: its threads finished, the end handed to the display loop, which ends
// the process with SHUTDOWN_EXIT_STATUS.
[[noreturn]] void end_through_the_display_loop(FrameState& state) {
    state.threads_finished.store(ALL_THREADS_FINISHED);
    state.end_request.store(1);
    for (;;) platform::sleep_ms(10);
}

TEST(DisplayLoopDeathTest, TheBenchmarksFramesCostOneRaiseEach) {
    // Guards against frames that cost two display intervals each, as when a raise has no
    // raised part and every wait needs a raise of its own; counted from the raises
    // themselves, not from what the port reports.
    constexpr int WARM_UP_FRAMES = 5;
    constexpr int FRAMES = 60;
    // Room for a few frames of a loaded machine that missed their raise.
    constexpr std::uint32_t MOST_RAISES = FRAMES + FRAMES / 4;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            end_process_after(60s);
            auto* scene = new Scene();
            scene->random.seed_random(686);
            scene->prepare();
            scene->start_display_loop();
            const auto frame = [scene](int i) {
                scene->scene.animation_frame(flight_distance(i), 9);
            };
            for (int i = 0; i < WARM_UP_FRAMES; ++i) frame(i);
            const std::uint32_t before = scene->retrace.raise_count();
            for (int i = WARM_UP_FRAMES; i < WARM_UP_FRAMES + FRAMES; ++i) frame(i);
            const std::uint32_t raises = scene->retrace.raise_count() - before;
            std::fprintf(stderr, "%d frames took %u raises\n", FRAMES, raises);
            if (raises > MOST_RAISES) platform::exit_process(1);
            end_through_the_display_loop(scene->state);
        },
        ::testing::ExitedWithCode(SHUTDOWN_EXIT_STATUS), "^60 frames took [0-9]+ raises\n$");
}

// Each thread's timer slack as the kernel applies it to that thread's sleeps, by thread id
// (/proc/TID/timerslack_ns: the task folders have no such file).
std::vector<std::pair<long, long>> timer_slacks_ns() {
    std::vector<std::pair<long, long>> slacks;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string thread = task.path().filename().string();
        std::ifstream file("/proc/" + thread + "/timerslack_ns");
        long slack = -1;
        file >> slack;
        slacks.emplace_back(std::stol(thread), slack);
    }
    return slacks;
}

TEST(DisplayLoopDeathTest, OnlyTheDisplayLoopsSleepsHaveNoSlack) {
    // Guards the pass's timing where it takes effect: without its own slack setting the
    // loop's sleeps each run up to 50 us late, a pass up to 0.1 ms longer, inside every bound
    // a timed test could set; and a setting made on another thread is no use to it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            end_process_after(20s);
            auto* scene = new Scene();
            scene->state.threads_finished.store(TIMER_THREAD_FINISHED);
            std::atomic<long> loop_thread{0};
            scene->state.display_loop_started.store(1);
            std::thread([scene, &loop_thread] {
                loop_thread.store(static_cast<long>(gettid()));
                scene->display_loop.run();
            }).detach();
            while (scene->retrace.raise_count() == 0) platform::sleep_ms(1);
            for (const auto& [thread, slack] : timer_slacks_ns()) {
                std::fprintf(stderr, "%s: %ld ns\n",
                             thread == loop_thread.load() ? "display loop" : "other", slack);
            }
            scene->state.threads_finished.fetch_or(PROGRAM_THREAD_FINISHED);
            end_through_the_display_loop(scene->state);
        },
        ::testing::ExitedWithCode(SHUTDOWN_EXIT_STATUS),
        "^(other: [1-9][0-9]{3,} ns\n)*display loop: 1 ns\n(other: [1-9][0-9]{3,} ns\n)*$");
}

TEST(DisplayLoopDeathTest, CloseOrEndRequestStopsTheProgramThenEndsTheProcess) {
    // Guards the display loop's way out: a close or end request must end a wait of the
    // program with the stop, and the process only once the program thread has finished,
    // with the shutdown's status.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "close request" : "end request");
        EXPECT_EXIT(
            {
                end_process_after(20s);
                auto* scene = new Scene();
                scene->state.threads_finished.store(TIMER_THREAD_FINISHED);
                scene->start_display_loop();
                std::thread([scene, close] {
                    std::this_thread::sleep_for(100ms);
                    if (close) {
                        scene->state.close_request.fetch_or(CLOSE_BUTTON);
                    } else {
                        scene->state.end_request.store(1);
                    }
                }).detach();
                // A wait that only the stop can end.
                scene->status_port.wait_port(STATUS_PORT, 0, 0, WaitGiven::none);
                std::fprintf(stderr, "the wait ended%s\n",
                             scene->state.stop_request.load() != 0 ? " on the stop" : "");
                scene->state.threads_finished.fetch_or(PROGRAM_THREAD_FINISHED);
                for (;;) platform::sleep_ms(10);
            },
            ::testing::ExitedWithCode(SHUTDOWN_EXIT_STATUS), "^the wait ended on the stop\n$");
    }
}

TEST(DisplayLoopDeathTest, ModeChangesAreFencedFromTheDisplayStep) {
    // Guards the handshake between a mode change and the display step: without it the step
    // reads pages while they are released (a crash or a sanitizer report), and without the
    // step's answer the change hangs.
    constexpr std::uint32_t RAISES = 60;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            end_process_after(60s);
            auto* scene = new Scene();
            scene->start_display_loop();
            const std::uint32_t first = scene->retrace.raise_count();
            // Each change waits for a display step; unfenced they would come thick and fast.
            for (int i = 0; scene->retrace.raise_count() - first < RAISES; ++i) {
                scene->screen.set_screen_mode(i % 2 == 0 ? MODE_TEXT : MODE_EGA_640X350, 0, 0,
                                              ModeGiven::mode);
            }
            std::fputs("done\n", stderr);
            end_through_the_display_loop(scene->state);
        },
        ::testing::ExitedWithCode(SHUTDOWN_EXIT_STATUS), "^done\n$");
}

}  // namespace
}  // namespace tq
