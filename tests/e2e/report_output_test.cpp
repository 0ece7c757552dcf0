// End-to-end tests of a report that cannot reach standard output: closed when the program
// starts, a full device, a pipe whose reader has gone. The run and its screens go on as
// always; one line on standard error and the exit status say that the report was lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/benchmark_screens.h"
#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/x_session.h"
#include "tests/e2e/rig/xvfb_server.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds EXIT_BOUND = answer_bound(milliseconds{2000});
constexpr milliseconds MESSAGE_BOUND = answer_bound(milliseconds{2000});
constexpr milliseconds PROMPT_WAIT{300};
// As the README and the manual page give it.
constexpr int EXIT_REPORT_NOT_WRITTEN = 3;

struct SinkCase {
    const char* name;
    StdoutSink sink;
    int error;               // the write's errno, 0 for a standard output closed at start
    const char* descriptor;  // what descriptor 1 of the program leads to, up to its end
    std::vector<std::string> arguments;
};

const SinkCase SINK_CASES[] = {
    {"Closed", StdoutSink::closed, 0, "/dev/null", {}},
    {"ClosedJson", StdoutSink::closed, 0, "/dev/null", {"--json"}},
    {"Full", StdoutSink::full_device, ENOSPC, "/dev/full", {}},
    {"FullJson", StdoutSink::full_device, ENOSPC, "/dev/full", {"--json"}},
    {"ReaderGone", StdoutSink::gone_reader, EPIPE, "pipe:", {}},
    {"ReaderGoneJson", StdoutSink::gone_reader, EPIPE, "pipe:", {"--json"}},
};

void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.name; }

// Where the program's descriptor leads, as /proc shows it ("socket:[...]" for a connection).
std::string descriptor_target(pid_t pid, int fd) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[256] = {};
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "(closed)";
}

class ReportOutputTest : public ::testing::TestWithParam<SinkCase> {};

// Guards against a lost report that goes unsaid with status 0 (a full device), kills the
// program (SIGPIPE from a gone reader), or is written into whatever file or connection took
// the number of a standard output closed at start (the X connection); and against the
// failure changing the result screen or the end prompt.
TEST_P(ReportOutputTest, ALostReportIsSaidOnceAndEndsTheProgramWithItsStatus) {
    const SinkCase& c = GetParam();
    const std::string line = std::string("tessaloquine: cannot write the report: ") +
                             (c.error == 0 ? "standard output is closed" : std::strerror(c.error)) +
                             "\n";
    XvfbServer xvfb(SCREEN_WIDTH, SCREEN_HEIGHT);
    ProgramRun run(SHORT_PROGRAM_PATH, xvfb.display_name(), c.arguments, {}, {}, c.sink);
    XSession x(xvfb.display_name());
    const std::optional<WindowId> window =
        x.wait_for_program_window(run.pid(), WINDOW_APPEAR_BOUND);
    ASSERT_TRUE(window.has_value())
        << "the program is " << run.wait_exit(milliseconds{0}) << ", stderr:\n"
        << run.stderr_text();
    // Every connection and file of start-up is open by now.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        EXPECT_EQ(descriptor_target(run.pid(), fd).find("socket:"), std::string::npos)
            << "descriptor " << fd << " is a connection";
    }
    EXPECT_EQ(descriptor_target(run.pid(), STDOUT_FILENO).rfind(c.descriptor, 0), 0u)
        << descriptor_target(run.pid(), STDOUT_FILENO);

    const PagePicture title = title_page();
    ASSERT_TRUE(wait_until([&] { return read_page(x) == title; }, TITLE_BOUND, PICTURE_POLL));
    x.give_focus(*window);
    x.press_key(XK_space);
    const auto result_shown = [&] { return printed_number(read_page(x)).has_value(); };
    wait_until([&] { return result_shown() || !run.wait_exit(milliseconds{0}).running(); },
               RESULT_BOUND, PICTURE_POLL);
    ASSERT_TRUE(result_shown()) << "no result on the screen; the program is "
                                << run.wait_exit(milliseconds{0}) << ", stderr:\n"
                                << run.stderr_text();
    EXPECT_TRUE(wait_until([&] { return run.stderr_text() == line; }, MESSAGE_BOUND))
        << run.stderr_text();

    EXPECT_TRUE(run.wait_exit(milliseconds{0}).running()) << "the result did not wait for a key";
    x.press_key(XK_space);
    std::this_thread::sleep_for(PROMPT_WAIT);
    EXPECT_TRUE(run.wait_exit(milliseconds{0}).running()) << "the end prompt did not wait";
    x.press_key(XK_space);
    const ExitStatus status = run.wait_exit(EXIT_BOUND);
    EXPECT_TRUE(status.exited_with(EXIT_REPORT_NOT_WRITTEN)) << status;
    EXPECT_EQ(run.stderr_text(), line);
    expect_no_sanitizer_report(run);
}

INSTANTIATE_TEST_SUITE_P(Sinks, ReportOutputTest, ::testing::ValuesIn(SINK_CASES),
                         [](const ::testing::TestParamInfo<SinkCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tq::e2e
