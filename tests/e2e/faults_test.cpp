// End-to-end tests of faults from outside the program: the X server dying under it, the
// window destroyed by another client, the keyboard focus moving away while keys are held, a
// cache folder with no room left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/benchmark_screens.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/xvfb_server.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds END_BOUND = answer_bound(milliseconds{1000});
constexpr int DISPLAY_LOST_STATUS = 1;
constexpr int TRIES_PER_MOMENT = 3;

struct Moment {
    const char* name;
    std::function<void(ProgramOnScreen&)> reach;
};

// Guards against a lost X server crashing the program, hanging it or ending it without a
// word: every connection's failure must end the process once, with status 1 and one line
// naming the display. Several tries at each moment, since which thread fails first is a race.
TEST(FaultsTest, AnXServerThatDiesEndsTheProgramWithOneLineAndStatusOne) {
    const Moment moments[] = {
        {"title screen", [](ProgramOnScreen& p) { wait_for_title_screen(p); }},
        {"mid-run",
         [](ProgramOnScreen& p) {
             start_run(p);
             std::this_thread::sleep_for(milliseconds{700});
         }},
        {"end prompt",
         [](ProgramOnScreen& p) {
             start_run(p);
             ASSERT_TRUE(wait_for_result(p).has_value());
             p.x.press_key(XK_space);
             std::this_thread::sleep_for(milliseconds{300});
         }},
    };
    for (const Moment& moment : moments) {
        for (int attempt = 1; attempt <= TRIES_PER_MOMENT; ++attempt) {
            SCOPED_TRACE(std::string(moment.name) + ", try " + std::to_string(attempt));
            ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
            ASSERT_NO_FATAL_FAILURE(moment.reach(program));
            program.x.abandon();
            program.server->kill_now();
            const ExitStatus status = program.run.wait_exit(END_BOUND);
            EXPECT_TRUE(status.exited_with(DISPLAY_LOST_STATUS)) << status;
            const std::string errors = program.run.stderr_text();
            EXPECT_EQ(errors, "tessaloquine: lost the connection to the X display " +
                                  program.server->display_name() + "\n");
            expect_no_sanitizer_report(program.run);
        }
    }
}

// Guards against the program living on without a window, unreachable by any key, when
// another client destroys its window (as a "close this window" tool does).
TEST(FaultsTest, AWindowDestroyedByAnotherClientEndsTheProgram) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(start_run(program));
    program.x.destroy_window(program.window);
    const ExitStatus status = program.run.wait_exit(END_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << status;
    expect_no_sanitizer_report(program.run);
}

// Guards against a key released while another window had the focus staying held: with Alt
// stuck, a plain F4 ends the run as Alt+F4 would, and the end prompt's space is Alt+space,
// which answers nothing.
TEST(FaultsTest, AKeyReleasedWhileTheFocusIsAwayDoesNotStayHeld) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {},
                            WindowManagement::openbox);
    ASSERT_NO_FATAL_FAILURE(wait_for_title_screen(program));
    program.x.key_down(XK_Alt_L);
    const WindowId elsewhere = program.x.create_plain_window();
    program.x.give_focus(elsewhere);
    std::this_thread::sleep_for(milliseconds{200});
    program.x.key_up(XK_Alt_L);
    program.x.give_focus(program.window);
    std::this_thread::sleep_for(milliseconds{200});

    program.x.press_key(XK_space);
    std::this_thread::sleep_for(milliseconds{500});
    program.x.press_key(XK_F4);
    EXPECT_TRUE(program.run.wait_exit(milliseconds{700}).running()) << "F4 ended the run";
    ASSERT_TRUE(wait_for_result(program).has_value());
    program.x.press_key(XK_space);
    std::this_thread::sleep_for(milliseconds{300});
    program.x.press_key(XK_space);
    const ExitStatus status = program.run.wait_exit(milliseconds{2000});
    EXPECT_TRUE(status.exited_with(0)) << "the prompt did not take the space: " << status;
    expect_no_sanitizer_report(program.run);
}

// Guards against a program out of file descriptors ending without a word, or blaming the
// display, which is there: the message must name the real cause. Near the edge, whether the
// threads of start-up find enough descriptors is a race; a start that gets them runs.
TEST(FaultsTest, TooFewFileDescriptorsAreNamedAsTheCause) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's runtime needs descriptors of its own before the program starts";
#endif
    XvfbServer xvfb(SCREEN_WIDTH, SCREEN_HEIGHT);
    int refused = 0;
    for (const long limit : {4L, 5L, 6L, 7L}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        ProgramRun run(SHORT_PROGRAM_PATH, xvfb.display_name(), {}, {.open_files = limit});
        const ExitStatus status = run.wait_exit(milliseconds{5000});
        if (status.running()) continue;
        ++refused;
        EXPECT_TRUE(status.exited_with(1)) << status;
        EXPECT_EQ(run.stderr_text(), "tessaloquine: too many open files (the limit is " +
                                         std::to_string(limit) + "): cannot use the display\n");
    }
    EXPECT_GT(refused, 0) << "no limit was too low: the test no longer reaches the fault";
}

// Guards against a full cache folder killing the program with SIGBUS inside the GL driver's
// shader cache, without a word: the cache folder (XDG_CACHE_HOME) is on a file system with no
// room left, a filled tmpfs mounted in a namespace of the program's own. The program draws
// with fixed-function GL and needs no such cache: the unattended run must reach its report.
TEST(FaultsTest, AFullCacheFolderDoesNotStopTheRun) {
    if (std::system("unshare -Urm true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no user and mount namespaces to mount a small file system in";
    }
    char pattern[] = "/tmp/tq-full-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string cache = pattern;
    // $0 is the cache folder, then the program and its arguments.
    const std::string fill_and_run =
        "mount -t tmpfs -o size=64k tmpfs \"$0\" || exit 97; "
        "head -c 1048576 /dev/zero > \"$0/fill\" 2>/dev/null; "
        "XDG_CACHE_HOME=\"$0\" exec \"$@\"";
    {
        XvfbServer xvfb(SCREEN_WIDTH, SCREEN_HEIGHT);
        ProgramRun run(
            "/usr/bin/unshare", xvfb.display_name(),
            {"-Urm", "sh", "-c", fill_and_run, cache, SHORT_PROGRAM_PATH, "--unattended"});
        const ExitStatus status = run.wait_exit(answer_bound(milliseconds{60000}));
        EXPECT_TRUE(status.exited_with(0)) << status << "\n" << run.stderr_text();
        EXPECT_NE(run.stdout_text().find("Tessaloquine result: "), std::string::npos)
            << run.stdout_text();
        EXPECT_EQ(sanitizer_report(run.stderr_text()), "");
    }
    rmdir(cache.c_str());
}

}  // namespace
}  // namespace tq::e2e
