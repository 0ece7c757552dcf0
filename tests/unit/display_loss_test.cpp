#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

// Xlib last: its macros would clash with the headers above.
#include <X11/Xlib.h>

#include "runtime/platform/x11_display_loss.h"
#include "tests/support/descriptor_text.h"

namespace tq {
namespace {

constexpr int TRIALS = 50;
constexpr int THREADS = 4;
// Long enough for every thread of the child to be inside the handler.
constexpr auto HANDLERS_ENTERED = std::chrono::milliseconds(20);

using testing::read_all;

// In a child: every connection's thread fails at the same moment into the handler, as when
// the X server goes away under several connections. Standard output is a full pipe with a
// report still in its buffer, which the parent reads only after HANDLERS_ENTERED: the first
// thread's exit is held up in its flush while the others come in. Never returns.
[[noreturn]] void fail_every_connection_at_once() {
    const std::string filler(static_cast<std::size_t>(fcntl(STDOUT_FILENO, F_GETPIPE_SZ)), '.');
    if (write(STDOUT_FILENO, filler.data(), filler.size()) != static_cast<ssize_t>(filler.size()))
        _exit(98);
    std::fputs("a report not yet flushed\n", stdout);
    platform::end_process_when_a_display_is_lost();
    const XIOErrorHandler handler = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(handler);
    std::atomic<int> ready{0};
    std::thread threads[THREADS];
    for (std::thread& thread : threads) {
        thread = std::thread([&] {
            ready.fetch_add(1);
            // Yielding: a thread that spins would keep a late one off a busy machine's cores.
            while (ready.load() < THREADS) std::this_thread::yield();
            handler(nullptr);
        });
    }
    for (std::thread& thread : threads) thread.join();
    _exit(99);  // the handler returned
}

// Guards the lost display's once-only guard: with several connections failing at once,
// one line and one exit with its status, never a line from each or a return into Xlib's
// exit() beside ours.
TEST(DisplayLoss, ConnectionsFailingAtOnceGiveOneLineAndOneExit) {
    for (int trial = 0; trial < TRIALS; ++trial) {
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(out[0]);
            close(err[0]);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            fail_every_connection_at_once();
        }
        close(out[1]);
        close(err[1]);
        std::this_thread::sleep_for(HANDLERS_ENTERED);
        const std::string output = read_all(out[0]);
        const std::string errors = read_all(err[0]);
        close(out[0]);
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == platform::EXIT_DISPLAY_LOST)
            << "trial " << trial << ": status " << status;
        ASSERT_EQ(errors, "tessaloquine: lost the connection to the X display (unnamed)\n")
            << "trial " << trial;
        EXPECT_NE(output.find("a report not yet flushed"), std::string::npos)
            << "the exit's flush lost standard output";
    }
}

}  // namespace
}  // namespace tq
