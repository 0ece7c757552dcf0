// End-to-end test of a program short of memory: the short program under address-space limits
// around the edge where it stops fitting. Every run must end as a whole run or as one line
// naming the shortage with status 1; never a storm of alerts, a crash, or a display blamed
// while the X server is alive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/benchmark_screens.h"
#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/child_process.h"
#include "tests/e2e/rig/output_file.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/x_session.h"
#include "tests/e2e/rig/xvfb_server.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

constexpr long MB = 1024L * 1024L;
// Start-up, the five-second run and the two end keys, with room for a loaded machine.
constexpr milliseconds RUN_BOUND{60000};
constexpr milliseconds POLL{100};
constexpr milliseconds END_KEY_GAP{300};
constexpr int SHORTAGE_STATUS = 1;
constexpr const char* SHORTAGE_LINE_START = "tessaloquine: out of memory: ";
constexpr const char* OWN_LINE_START = "tessaloquine: ";

struct LimitedRun {
    ExitStatus status;
    int alerts = 0;            // message boxes titled "Alert" that appeared
    bool completed = false;    // the result screen was reached
    std::string last_picture;  // saved when the program was still running at the bound
    std::string stdout_text;
    std::string stderr_text;
};

std::ostream& operator<<(std::ostream& out, const LimitedRun& run) {
    return out << run.status << ", " << run.alerts << " alerts, "
               << (run.completed ? "completed" : "not completed") << ", last picture "
               << (run.last_picture.empty() ? "not saved" : run.last_picture)
               << "\n--- stdout ---\n"
               << run.stdout_text << "--- stderr ---\n"
               << run.stderr_text;
}

// Drives the short program under the limit as a user would: answers every alert, starts
// the run at the title screen and ends it at the result; stops at the program's exit.
LimitedRun run_under_limit(const XvfbServer& xvfb, long address_space_bytes) {
    ProgramRun run(SHORT_PROGRAM_PATH, xvfb.display_name(), {},
                   {.address_space_bytes = address_space_bytes});
    XSession x(xvfb.display_name());
    LimitedRun outcome;
    std::set<WindowId> alerts_seen;
    bool started = false;
    const PagePicture title = title_page();
    PagePicture page;
    wait_until(
        [&] {
            if (!run.wait_exit(milliseconds{0}).running()) return true;
            for (const WindowId box : x.viewable_windows_titled("Alert")) {
                if (alerts_seen.insert(box).second) {
                    x.give_focus(box);
                    x.press_key(XK_Return);
                }
            }
            if (!alerts_seen.empty()) return false;
            const std::optional<WindowId> window = x.wait_for_program_window(run.pid(), {});
            if (!window) return false;
            page = read_page(x);
            if (!started && page == title) {
                x.give_focus(*window);
                x.press_key(XK_space);
                started = true;
            } else if (started && !outcome.completed && printed_number(page)) {
                outcome.completed = true;
                x.press_key(XK_space);
                std::this_thread::sleep_for(END_KEY_GAP);
                x.press_key(XK_space);
            }
            return false;
        },
        RUN_BOUND, POLL);
    outcome.status = run.wait_exit(milliseconds{0});
    if (outcome.status.running()) {
        save_page(page, picture_file("short-of-memory-last"));
        outcome.last_picture = picture_file("short-of-memory-last");
    }
    outcome.alerts = static_cast<int>(alerts_seen.size());
    outcome.stdout_text = run.stdout_text();
    outcome.stderr_text = run.stderr_text();
    return outcome;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(start, 0) == 0) found.push_back(line);
    }
    return found;
}

// Guards against a program short of memory showing the same alert again and again, crashing
// in the GL driver, or ending with "lost the connection to the X display" while the server
// lives: from the lowest limit that starts it to one it runs in, each run is a whole run or
// one line of its own naming the shortage, with status 1.
TEST(ShortOfMemoryTest, EachLimitGivesAWholeRunOrOneLineNamingTheShortage) {
    if (SANITIZER_BUILD) {
        GTEST_SKIP() << "a sanitizer's runtime reserves more address space than any limit here";
    }
    XvfbServer xvfb(SCREEN_WIDTH, SCREEN_HEIGHT);
    int refused = 0, completed = 0;
    for (const long limit_mb : {48L, 200L, 300L, 360L, 380L, 400L, 440L, 600L}) {
        SCOPED_TRACE("ulimit -v " + std::to_string(limit_mb * 1024));
        const LimitedRun run = run_under_limit(xvfb, limit_mb * MB);
        EXPECT_EQ(run.alerts, 0) << run;
        EXPECT_EQ(run.stderr_text.find("lost the connection"), std::string::npos) << run;
        const std::vector<std::string> own_lines = lines_starting(run.stderr_text, OWN_LINE_START);
        if (run.completed && run.status.exited_with(0)) {
            ++completed;
            std::printf("ulimit -v %ld: a whole run\n", limit_mb * 1024);
            EXPECT_NE(run.stdout_text.find("Tessaloquine result: "), std::string::npos) << run;
            EXPECT_TRUE(own_lines.empty()) << run;
            continue;
        }
        ++refused;
        std::printf("ulimit -v %ld: %s\n", limit_mb * 1024,
                    own_lines.empty() ? "(no line)" : own_lines[0].c_str());
        EXPECT_TRUE(run.status.exited_with(SHORTAGE_STATUS)) << run;
        // Nothing else either: refused before the GL driver loads, nothing of it speaks.
        EXPECT_EQ(lines_starting(run.stderr_text, "").size(), 1u) << run;
        EXPECT_EQ(own_lines.size(), 1u) << run;
        if (!own_lines.empty()) {
            EXPECT_EQ(own_lines[0].rfind(SHORTAGE_LINE_START, 0), 0u) << run;
        }
    }
    EXPECT_GT(refused, 0) << "no limit was too low: the test no longer reaches the shortage";
    EXPECT_GT(completed, 0) << "no limit was enough: the test no longer reaches a whole run";
}

// Guards against a thread that cannot be had aborting the program without a word, or being
// put down to the system in general: a default thread stack (`ulimit -s`) larger than the
// address space left is a shortage of memory, and is named so.
TEST(ShortOfMemoryTest, AThreadStackThatCannotBeHadIsNamedAsTheShortage) {
    if (SANITIZER_BUILD) {
        GTEST_SKIP() << "a sanitizer's runtime reserves more address space than any limit here";
    }
    XvfbServer xvfb(SCREEN_WIDTH, SCREEN_HEIGHT);
    ProgramRun run(SHORT_PROGRAM_PATH, xvfb.display_name(), {},
                   {.address_space_bytes = 1024 * MB, .stack_bytes = 2048 * MB});
    const ExitStatus status = run.wait_exit(milliseconds{5000});
    EXPECT_TRUE(status.exited_with(SHORTAGE_STATUS)) << status;
    EXPECT_EQ(run.stderr_text(), "tessaloquine: out of memory: cannot start the program thread\n");
}

// Guards against a small stack (`ulimit -s`) ending the program without a word: a crash in
// the message boxes' glyphs, in printing the line itself (standard error's printing takes
// 8 KB of stack), or in the GL driver's compiler on the main thread once the window is up.
// It is a shortage, named in one line before any window opens. Each limit is tried a few
// times, since the stack starts at another place in its page on every start. Under 16 KB the
// system's loader has room for the program's libraries only beside a small environment, so
// that limit is tried with DISPLAY alone; 32 KB with the test's whole environment.
TEST(ShortOfMemoryTest, ASmallStackIsNamedAsTheShortageBeforeAnyWindow) {
    if (SANITIZER_BUILD) GTEST_SKIP() << "a sanitizer's runtime needs more stack than these limits";
    constexpr int TRIES = 5;
    XvfbServer xvfb(SCREEN_WIDTH, SCREEN_HEIGHT);
    const std::vector<std::string> display_alone{"DISPLAY=" + xvfb.display_name()};
    const std::vector<std::string> whole_environment =
        environment_with("DISPLAY", xvfb.display_name());
    for (const auto& [stack_kb, environment] :
         {std::pair{16L, &display_alone}, std::pair{32L, &whole_environment}}) {
        for (int run = 0; run < TRIES; ++run) {
            SCOPED_TRACE("ulimit -s " + std::to_string(stack_kb) + ", start " +
                         std::to_string(run));
            OutputFile errors;
            ChildProcess program({.argv = {SHORT_PROGRAM_PATH},
                                  .env = *environment,
                                  .stderr_fd = errors.fd(),
                                  .limits = {.stack_bytes = stack_kb * 1024}});
            const ExitStatus status = program.wait_exit(milliseconds{5000});
            EXPECT_TRUE(status.exited_with(SHORTAGE_STATUS)) << status << "\n" << errors.text();
            EXPECT_EQ(errors.text(),
                      "tessaloquine: out of memory: a run needs a stack of 512 KB, "
                      "more than the limit of " +
                          std::to_string(stack_kb) + " KB (ulimit -s)\n");
        }
    }
}

}  // namespace
}  // namespace tq::e2e
