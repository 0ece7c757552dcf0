/*
 * Starts a program with fork and execve and follows it to its end through one stored status. The
 * constructor resolves the path and builds the argument arrays before the fork; the child then
 * arranges its descriptors, applies its limits and execs. poll_exit does the reaping, wait_exit
 * repeats it within a bound, and stop and the destructor build on both, so a pid whose final
 * status is stored is not signalled again.
 */
#include "tests/e2e/rig/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/e2e/rig/wait.h"

extern char** environ;

namespace tq::e2e {

namespace {

constexpr std::chrono::milliseconds EXIT_POLL{2};
constexpr std::chrono::milliseconds REAP_BOUND{5000};
constexpr int EXEC_FAILED_STATUS = 127;

// Async-signal-safe: runs between fork and exec.
void close_all_above_stderr_except(int kept) {
    constexpr unsigned FIRST = STDERR_FILENO + 1;
    constexpr unsigned LAST = ~0U;
    if (kept < static_cast<int>(FIRST)) {
        close_range(FIRST, LAST, 0);
        return;
    }
    const auto kept_fd = static_cast<unsigned>(kept);
    // With 7 kept, this closes 3 to 6 and the next call closes 8 upwards. With 3 kept there is
    // nothing below it, and a range of 3 to 2 would be invalid.
    if (kept_fd > FIRST) close_range(FIRST, kept_fd - 1, 0);
    close_range(kept_fd + 1, LAST, 0);
}

// execve does not search PATH, so the search is done here. A name that is found nowhere comes back
// unchanged, and the failure then shows in the child's execve.
std::string resolve_executable(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        // The last folder has no colon after it, so find gives npos and min cuts that to the
        // length. For "/usr/bin:/bin" the ends are 8 and 13; start then becomes 14 and the loop
        // stops.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

// The pointers lead into the given strings, which must outlive them unchanged. The closing null is
// how execve finds the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

ExitStatus decode(int wait_status) {
    if (WIFEXITED(wait_status)) return {ExitStatus::Kind::exited, WEXITSTATUS(wait_status), 0};
    return {ExitStatus::Kind::signalled, 0, WTERMSIG(wait_status)};
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    switch (status.kind) {
        case ExitStatus::Kind::running:
            return out << "still running";
        case ExitStatus::Kind::exited:
            return out << "exited with status " << status.code;
        case ExitStatus::Kind::signalled:
            return out << "killed by signal " << status.signal << " (" << strsignal(status.signal)
                       << ")";
    }
    return out;
}

void PrintTo(const ExitStatus& status, std::ostream* out) { *out << status; }

std::vector<std::string> environment_with(const std::string& name,
                                          const std::optional<std::string>& value,
                                          const std::vector<std::string>& base) {
    std::vector<std::string> env;
    // The "=" belongs to the prefix so that replacing DISPLAY leaves an entry such as
    // DISPLAY_MODE=1 alone.
    const std::string prefix = name + "=";
    for (const std::string& entry : base) {
        if (entry.compare(0, prefix.size(), prefix) != 0) env.push_back(entry);
    }
    if (value && !value->empty()) env.push_back(prefix + *value);
    return env;
}

std::vector<std::string> environment_with(const std::string& name,
                                          const std::optional<std::string>& value) {
    std::vector<std::string> base;
    for (char** entry = environ; *entry != nullptr; ++entry) base.emplace_back(*entry);
    return environment_with(name, value, base);
}

ChildProcess::ChildProcess(const SpawnOptions& options) {
    if (options.argv.empty()) throw std::runtime_error("no program to start");
    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are allowed.
    const std::string path = resolve_executable(options.argv.front());
    std::vector<std::string> argv = options.argv;
    std::vector<std::string> env = options.env;
    std::vector<char*> c_argv = c_strings(argv);
    std::vector<char*> c_env = c_strings(env);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (pid_ == 0) {
        // The redirections come before the descriptors above 2 are closed, since the sources may
        // be among those.
        if (options.stdout_fd >= 0) dup2(options.stdout_fd, STDOUT_FILENO);
        if (options.stderr_fd >= 0) dup2(options.stderr_fd, STDERR_FILENO);
        if (options.stdout_closed) close(STDOUT_FILENO);
        // Descriptors the test runner left open would count against the child's limit and
        // make the start depend on who ran the test.
        close_all_above_stderr_except(options.inherited_fd);
        if (options.inherited_fd >= 0) {
            // With the close-on-exec flag still set, execve would close the descriptor that was
            // just spared.
            const int flags = fcntl(options.inherited_fd, F_GETFD);
            fcntl(options.inherited_fd, F_SETFD, flags & ~FD_CLOEXEC);
        }
        for (const auto& [resource, value] :
             {std::pair{RLIMIT_NOFILE, options.limits.open_files},
              std::pair{RLIMIT_AS, options.limits.address_space_bytes},
              std::pair{RLIMIT_STACK, options.limits.stack_bytes}}) {
            if (value < 0) continue;
            // Soft and hard limit get the same value, so an unprivileged child cannot raise its
            // limit again.
            const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
            setrlimit(resource, &limit);
        }
        execve(path.c_str(), c_argv.data(), c_env.data());
        // Reached only when execve fails. The parent's constructor has no part in this and does
        // not throw; the failure shows later as exit status 127.
        static constexpr char message[] = "e2e rig: exec failed\n";
        (void)!write(STDERR_FILENO, message, sizeof message - 1);
        // _exit skips the exit handlers and stdio buffers copied from the test process, which must
        // not run or be flushed twice.
        _exit(EXEC_FAILED_STATUS);
    }
}

ChildProcess::~ChildProcess() {
    if (status_.running()) stop(SIGKILL, REAP_BOUND);
}

ExitStatus ChildProcess::poll_exit() {
    if (!status_.running()) return status_;
    int wait_status = 0;
    // WNOHANG makes this return 0 while the child still runs, which leaves the status as it was.
    // Once reaped, the pid may be given to another process, hence the early return above.
    const pid_t reaped = waitpid(pid_, &wait_status, WNOHANG);
    if (reaped == pid_) status_ = decode(wait_status);
    return status_;
}

ExitStatus ChildProcess::wait_exit(std::chrono::milliseconds bound) {
    wait_until([this] { return !poll_exit().running(); }, bound, EXIT_POLL);
    return status_;
}

ExitStatus ChildProcess::stop(int signal, std::chrono::milliseconds grace) {
    // Polling first stores an exit that has already happened. A child that dies after this check
    // keeps its pid until it is reaped, so the signal cannot reach a stranger.
    if (!poll_exit().running()) return status_;
    kill(pid_, signal);
    if (!wait_exit(grace).running()) return status_;
    kill(pid_, SIGKILL);
    // A killed process is reaped at once; the bound only guards against a stuck kernel.
    wait_exit(REAP_BOUND);
    return status_;
}

bool ChildProcess::holds_open_files() const {
    const std::string folder = "/proc/" + std::to_string(pid_) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool any = false;
    while (const dirent* entry = readdir(dir)) {
        // The two dot entries are listed even for an empty table, so only another name counts as
        // an open descriptor.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            any = true;
            break;
        }
    }
    closedir(dir);
    return any;
}

}  // namespace tq::e2e
