// Soak: the short-workload program, run after run, under a random storm of key events with
// pauses and full-screen cycles among them. Every other run is also ended at a random moment
// by a close request, Alt+F4 or Ctrl+Break; the rest are driven to their end with keys (the
// title, the result wait, the end prompt). Each run prints its seed; TQ_TEST_SEED=<seed> with
// that run's filter replays it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/rig/key_storm.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/support/test_seed.h"

// Key symbols last: their macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using testing::test_seed;
using testing::TestSeed;

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The normal build's runs meet the rare moments at the program's own speed; a sanitizer's
// finding needs its path taken once, not the moment, so there every ending is taken once.
constexpr int RUNS = SANITIZER_BUILD ? 6 : 20;
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 700;
constexpr int STORM_BURSTS = 20;
constexpr int EVENTS_PER_BURST = 100;
constexpr milliseconds DRIVE_KEY_EVERY{250};
constexpr milliseconds POLL{50};
constexpr milliseconds LONGEST_PAUSE{300};
constexpr milliseconds WINDOW_CHANGE_BOUND{1000};
// A run lasts six to thirteen seconds: the title, 306 paced frames, the result and the
// prompt, with the storm's pauses and full-screen cycles among them (a sanitizer adds
// little: the retrace paces the run). A run still going after this has hung, and the soak
// goes on with the next one.
constexpr milliseconds RUN_BOUND = milliseconds{25000} + answer_bound(milliseconds{5000});
constexpr milliseconds END_BOUND = answer_bound(milliseconds{5000});
constexpr milliseconds LATEST_ENDING{12000};

enum class Ending { driven, close_request, alt_f4, ctrl_break };

const char* name(Ending ending) {
    switch (ending) {
        case Ending::driven:
            return "driven to its end";
        case Ending::close_request:
            return "close request";
        case Ending::alt_f4:
            return "Alt+F4";
        case Ending::ctrl_break:
            return "Ctrl+Break";
    }
    return "?";
}

class SoakTest : public ::testing::TestWithParam<int> {};

// Guards against a crash, a hang, a lost end or a sanitizer finding when keys, pauses,
// full-screen cycles and the ends of the program meet at arbitrary moments.
TEST_P(SoakTest, RunUnderKeyStormEndsWithStatusZero) {
    const int run_number = GetParam();
    const TestSeed seed = test_seed();
    std::mt19937 random(seed.value);
    // Each early ending in turn, so that every kind is in every build's runs.
    const Ending ending =
        run_number % 2 == 0 ? Ending::driven : static_cast<Ending>(1 + run_number / 2 % 3);
    const auto random_moment = [&random] {
        return milliseconds{random() % static_cast<unsigned>(LATEST_ENDING.count())};
    };
    const milliseconds end_at = random_moment();
    std::printf("soak run %d: %s", run_number, name(ending));
    if (ending != Ending::driven)
        std::printf(" at %lld ms", static_cast<long long>(end_at.count()));
    std::printf("\n");
    std::fflush(stdout);
    SCOPED_TRACE(::testing::Message() << seed << ", " << name(ending));

    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    program.x.give_focus(program.window);
    KeyStorm storm(program.server->display_name(), static_cast<unsigned>(random()));
    const auto start = steady_clock::now();
    const auto running = [&] { return program.run.wait_exit(milliseconds{0}).running(); };
    const auto ending_due = [&] {
        return ending != Ending::driven && steady_clock::now() - start >= end_at;
    };

    // The storm, with now and then a pause and its resume, or a step of the full-screen cycle
    // (the smaller window may lose the pointer, and with it the keys, so focus goes back).
    for (int burst = 0; burst < STORM_BURSTS && !ending_due(); ++burst) {
        storm.blow(EVENTS_PER_BURST);
        switch (random() % 8) {
            case 0:
                storm.release_all();  // Pause with Ctrl down would be Break
                program.x.press_key(XK_Pause);
                std::this_thread::sleep_for(milliseconds{random() % LONGEST_PAUSE.count()});
                program.x.press_key(XK_Shift_L);
                break;
            case 1: {
                // Keys sent while the window changes size may miss it, and a lost release
                // leaves a key held for the program: wait for the new size, then focus it.
                storm.release_all();
                const std::optional<WindowInfo> before = program.x.window_info(program.window);
                program.x.press_key(XK_Return, {XK_Alt_L});
                wait_until(
                    [&] {
                        const std::optional<WindowInfo> now = program.x.window_info(program.window);
                        return !before || !now || now->rect.width != before->rect.width ||
                               now->rect.height != before->rect.height;
                    },
                    WINDOW_CHANGE_BOUND);
                program.x.give_focus(program.window);
                break;
            }
            default:
                break;
        }
        // The storm's keys also answer the waits: it may carry the run to its end.
        if (!running()) break;
    }
    program.x.give_focus(program.window);
    storm.release_all();
    // A release the window missed (focus moves while the window changes) leaves a modifier
    // held for the program, and then a plain key types nothing at the end prompt; a tap of
    // each modifier, as a user would give, releases it.
    for (const KeySymbol modifier :
         {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R}) {
        program.x.press_key(modifier);
    }

    // Driven runs get a key every so often. The others get at most one, at a random moment,
    // so that their end meets the title, the animation, the result wait or the end prompt.
    auto next_key = steady_clock::now();
    if (ending != Ending::driven) {
        next_key = random() % 2 == 0 ? steady_clock::time_point::max() : start + random_moment();
    }
    ExitStatus status;
    bool ended_by_key = false;
    while (status.running() && steady_clock::now() - start < RUN_BOUND) {
        if (ending_due()) {
            program.x.give_focus(program.window);
            switch (ending) {
                case Ending::close_request:
                    program.x.send_close_request(program.window);
                    break;
                case Ending::alt_f4:
                    program.x.press_key(XK_F4, {XK_Alt_L});
                    break;
                case Ending::ctrl_break:
                    program.x.press_key(XK_Pause, {XK_Control_L});
                    break;
                case Ending::driven:
                    break;
            }
            ended_by_key = true;
            status = program.run.wait_exit(END_BOUND);
            EXPECT_FALSE(status.running()) << name(ending) << " did not end the program";
            break;
        }
        if (steady_clock::now() >= next_key) {
            program.x.press_key(XK_space);
            next_key = ending == Ending::driven ? next_key + DRIVE_KEY_EVERY
                                                : steady_clock::time_point::max();
        }
        status = program.run.wait_exit(POLL);
    }
    if (ending != Ending::driven && !ended_by_key) {
        std::printf("soak run %d: its keys carried it to the end before the %s\n", run_number,
                    name(ending));
    }
    EXPECT_TRUE(status.exited_with(0)) << status;
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakTest, ::testing::Range(0, RUNS));

// Guards against a crash that comes once in many ordinary runs (a key at the title, the
// result, two keys), such as a race of the display step with the program's drawing. Too long
// for CI: scripts/short-run-soak.sh runs it, TQ_SHORT_RUNS times.
TEST(ShortRunsTest, DISABLED_ManyOrdinaryRunsEndWithStatusZero) {
    const char* given = std::getenv("TQ_SHORT_RUNS");
    const int runs = given != nullptr ? std::atoi(given) : 500;
    const auto began = steady_clock::now();
    int ended_well = 0;
    for (int run_number = 1; run_number <= runs; ++run_number) {
        ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
        program.x.give_focus(program.window);
        const auto has_result = [&] {
            return program.run.stdout_text().find("result") != std::string::npos;
        };
        // The title comes within start-up's wait for the next second; a key before it is not
        // seen, so another follows until the run has its result.
        const auto start = steady_clock::now();
        while (!has_result() && program.run.wait_exit(milliseconds{0}).running() &&
               steady_clock::now() - start < RUN_BOUND) {
            program.x.press_key(XK_space);
            std::this_thread::sleep_for(milliseconds{1500});
        }
        program.x.press_key(XK_space);
        std::this_thread::sleep_for(milliseconds{300});
        program.x.press_key(XK_space);
        const ExitStatus status = program.run.wait_exit(END_BOUND);
        EXPECT_TRUE(status.exited_with(0) && has_result())
            << "run " << run_number << ": " << status << "\n"
            << program.run.stderr_text();
        ended_well += status.exited_with(0) && has_result();
    }
    const auto minutes =
        std::chrono::duration_cast<std::chrono::seconds>(steady_clock::now() - began).count() /
        60.0;
    std::printf("%d of %d short runs ended with their result and status 0, in %.1f minutes\n",
                ended_well, runs, minutes);
}

}  // namespace
}  // namespace tq::e2e
