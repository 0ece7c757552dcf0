// The hand-over of pictures from the display step to the window, against an adversary: the
// program side (the program's drawing and the display step) and the window side (the
// redisplay timer, on_display and the toolkit's events) run at random speeds. The program
// draws, clears the page, changes the palette and the screen mode, keeps pages of the raised
// part and asks for full screen; the window side skips, stalls and draws late, the manager
// answers resizes late, other windows uncover parts of ours, the screen changes size,
// Alt+Enter steps the presentation modes and Pause holds the drawing. The real DisplayStep,
// FramePool and Presentation run; below them a double of the GL and of the window keeps a mirror of
// what the texture holds, what is drawn and what the window shows, and every upload, drawing and
// present acts on it.
//
// Checked against the pages the program made (hand_over_model.h): the window shows exactly
// one picture the display step built, placed one way, never parts of two; after a window
// change it is drawn whole; each on_display leaves the newest picture finished before it on
// screen; every picture is on screen within three display steps while the window side keeps
// its cadence. Run in lockstep on one thread (seeded, replayable, the producer let in halfway
// through each read of a frame buffer) and with the program side on a thread of its own, so
// that the sanitizers see the sharing.
#include "tests/unit/hand_over_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "tests/support/test_seed.h"
#include "tests/support/test_steps.h"

namespace tq {
namespace {

using testing::TestSeed;

// Steps of the lockstep model, and program-side steps of the threaded one; TQ_HAND_OVER_STEPS
// sets the first. Under the sanitizers a step costs ten to sixty times as much; the thread
// sanitizer looks for what the threaded run shares, the address sanitizer at every read.
#if defined(__SANITIZE_THREAD__)
constexpr long DEFAULT_LOCKSTEP_STEPS = 10000;
constexpr long THREADED_PROGRAM_STEPS = 15000;
#elif defined(__SANITIZE_ADDRESS__)
constexpr long DEFAULT_LOCKSTEP_STEPS = 100000;
constexpr long THREADED_PROGRAM_STEPS = 20000;
#else
constexpr long DEFAULT_LOCKSTEP_STEPS = 1000000;
constexpr long THREADED_PROGRAM_STEPS = 60000;
#endif

void print_counts(const char* run, const model::Counts& c) {
    std::printf(
        "%s: %ld steps, %ld display steps, %ld pictures, %ld displays, %ld whole and %ld region "
        "presents, %ld uploads refused, %ld window changes, %ld checks of the latency\n",
        run, c.steps, c.display_steps, c.pictures, c.displays, c.whole_presents, c.region_presents,
        c.refused_uploads, c.window_changes, c.latency_checks);
    std::fflush(stdout);
}

TEST(HandOverModel, TheWindowShowsOneWholePictureOfThePageAndKeepsUpInLockstep) {
    const TestSeed seed = testing::test_seed();
    model::HandOver hand_over(seed.value, model::Sharing::lockstep);
    const long steps =
        testing::steps_from_environment("TQ_HAND_OVER_STEPS", DEFAULT_LOCKSTEP_STEPS);
    std::mt19937 random(seed.value ^ 0x5eedu);
    // Phases of a few hundred steps, each with its own share of steps for the window side:
    // none (a stalled main thread), a few, about half, nearly all (a stalled program).
    constexpr double WINDOW_SHARES[] = {0.0, 0.2, 0.5, 0.5, 0.5, 0.8, 1.0};
    double window_share = 0.5;
    for (long step = 0; step < steps && !hand_over.failed(); ++step) {
        if (random() % 300 == 0) window_share = WINDOW_SHARES[random() % std::size(WINDOW_SHARES)];
        if (std::uniform_real_distribution<double>(0, 1)(random) < window_share) {
            hand_over.window_step();
        } else {
            hand_over.program_step();
        }
    }
    print_counts("lockstep", hand_over.counts());
    EXPECT_EQ(hand_over.first_failure(), "") << seed;
    EXPECT_GT(hand_over.counts().region_presents, 0) << "the model never showed a region";
}

TEST(HandOverModel, TheWindowShowsOneWholePictureOfThePageWithTheProgramOnItsOwnThread) {
    const TestSeed seed = testing::test_seed();
    model::HandOver hand_over(seed.value, model::Sharing::threads);
    std::atomic<bool> program_done{false};
    std::thread program([&] {
        std::mt19937 random(seed.value ^ 0x9e3779b9u);
        for (long step = 0; step < THREADED_PROGRAM_STEPS && !hand_over.failed(); ++step) {
            hand_over.program_step();
            // Random speeds: now and then the program side gives way or sleeps a little.
            if (random() % 64 == 0) std::this_thread::yield();
            if (random() % 2048 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        program_done.store(true);
    });
    std::mt19937 random(seed.value ^ 0x7f4a7c15u);
    while (!program_done.load() && !hand_over.failed()) {
        hand_over.window_step();
        if (random() % 32 == 0) std::this_thread::yield();
        if (random() % 1024 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    program.join();
    print_counts("threads", hand_over.counts());
    EXPECT_EQ(hand_over.first_failure(), "") << seed;
}

}  // namespace
}  // namespace tq
