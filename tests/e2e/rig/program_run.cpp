/*
 * Starts a program with a prepared environment and output descriptors, and looks through its
 * stderr for a sanitizer report when the run ends. The constructor opens a special sink if one is
 * asked for, spawn_options() turns the arguments into what ChildProcess takes, and the destructor
 * stops the program before it reads what was written. The capture files are declared before the
 * process, so their descriptors exist by the time it is started.
 */
#include "tests/e2e/rig/program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace tq::e2e {

namespace {

// SIGKILL cannot be handled by the program, so there is no orderly end to wait for.
constexpr std::chrono::milliseconds KILL_GRACE{0};
constexpr const char* TSAN_SUPPRESSIONS = TQ_SANITIZER_SUPPRESSIONS_DIR "/tsan.supp";

// The descriptor for a sink other than the captured file or a closed descriptor, else -1.
int open_sink(StdoutSink sink) {
    int fd = -1;
    if (sink == StdoutSink::full_device) {
        fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else if (sink == StdoutSink::gone_reader) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            // With the read end closed, a write to the other end meets a broken pipe.
            close(ends[0]);
            fd = ends[1];
        }
    } else {
        return -1;
    }
    if (fd < 0) throw std::runtime_error(std::string("no output sink: ") + std::strerror(errno));
    return fd;
}

SpawnOptions spawn_options(const std::string& path, const std::optional<std::string>& display,
                           const std::vector<std::string>& arguments, int stdout_fd, int stderr_fd,
                           ProcessLimits limits, const std::vector<std::string>& environment,
                           StdoutSink sink, int sink_fd) {
    SpawnOptions options;
    options.argv.push_back(path);
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.env = environment_with("DISPLAY", display);
    // For ThreadSanitizer builds. It sleeps a second at the process exit while other threads
    // live, which would hide how fast the program ends. And the GL driver's own threads use
    // synchronisation it cannot see in uninstrumented code: their reports are suppressed by
    // the driver's name, so that races are looked for everywhere else.
    const char* tsan_options = std::getenv("TSAN_OPTIONS");
    std::string tsan = tsan_options != nullptr ? tsan_options : "";
    for (const std::string& option :
         {std::string("atexit_sleep_ms=0"), std::string("suppressions=") + TSAN_SUPPRESSIONS}) {
        // A flag that TSAN_OPTIONS already names is left as it is: with atexit_sleep_ms=50 set,
        // that value stays and the suppressions alone are added after a colon.
        const std::string_view flag(option.data(), option.find('='));
        if (tsan.find(flag) == std::string::npos)
            tsan.append(tsan.empty() ? "" : ":").append(option);
    }
    options.env = environment_with("TSAN_OPTIONS", tsan, options.env);
    for (const std::string& entry : environment) {
        // Split at the first equals sign, so A=b=c sets A to b=c; an entry has to contain one.
        const std::size_t equals = entry.find('=');
        options.env =
            environment_with(entry.substr(0, equals), entry.substr(equals + 1), options.env);
    }
    options.stdout_fd = sink_fd >= 0 ? sink_fd : stdout_fd;
    options.stdout_closed = sink == StdoutSink::closed;
    options.stderr_fd = stderr_fd;
    options.limits = limits;
    return options;
}

}  // namespace

ProgramRun::ProgramRun(const std::string& path, const std::optional<std::string>& display,
                       const std::vector<std::string>& arguments, ProcessLimits limits,
                       const std::vector<std::string>& environment, StdoutSink stdout_sink)
    : sink_fd_(open_sink(stdout_sink)),
      process_(spawn_options(path, display, arguments, stdout_.fd(), stderr_.fd(), limits,
                             environment, stdout_sink, sink_fd_)) {
    if (sink_fd_ >= 0) close(sink_fd_);
}

ProgramRun::~ProgramRun() {
    process_.stop(SIGKILL, KILL_GRACE);
    const std::string errors = stderr_text();
    const std::string report = sanitizer_report(errors);
    if (!report.empty()) {
        // ADD_FAILURE records the failure and lets the destructor run on.
        ADD_FAILURE() << "sanitizer report from the program: " << report << "\n--- stderr ---\n"
                      << errors;
    }
}

std::string sanitizer_report(const std::string& text) {
    static constexpr std::array<std::string_view, 3> markers = {
        "WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "runtime error:"};
    std::size_t first = std::string::npos;
    // npos is the largest value of its type, so an absent marker cannot win the minimum.
    for (const std::string_view marker : markers) first = std::min(first, text.find(marker));
    if (first == std::string::npos) return {};
    const std::size_t line_start = text.rfind('\n', first);
    const std::size_t begin = line_start == std::string::npos ? 0 : line_start + 1;
    // In "ok\nx.cpp:7: runtime error: y\n" the marker is at 12, the line begins at 3 and ends at
    // 28, so its 25 characters are returned. Without a closing newline the rest of the text is
    // taken.
    return text.substr(begin, text.find('\n', first) - begin);
}

}  // namespace tq::e2e
