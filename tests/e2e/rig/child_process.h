// A child process of the test: started with its own argument list, environment and output
// files, waited for within a bound, and always killed and reaped when the object goes.
//
// THREADING: the test thread only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tq::e2e {

struct ExitStatus {
    enum class Kind { running, exited, signalled };
    Kind kind = Kind::running;
    int code = 0;    // exit status when exited
    int signal = 0;  // signal number when signalled

    bool running() const { return kind == Kind::running; }
    bool exited_with(int status) const { return kind == Kind::exited && code == status; }
};

std::ostream& operator<<(std::ostream& out, const ExitStatus& status);
// gtest prints values through this.
void PrintTo(const ExitStatus& status, std::ostream* out);

// Resource limits the child starts under; -1 keeps the test's own.
struct ProcessLimits {
    long open_files = -1;
    long address_space_bytes = -1;  // what `ulimit -v` sets, in bytes
    long stack_bytes = -1;          // what `ulimit -s` sets, in bytes: also new threads' stacks
};

struct SpawnOptions {
    std::vector<std::string> argv;  // argv[0] is the executable: a path, or a name found in PATH
    std::vector<std::string> env;   // NAME=value entries
    int stdout_fd = -1;             // -1 leaves the test's own
    int stderr_fd = -1;
    bool stdout_closed = false;  // the child starts with descriptor 1 closed, as `>&-` leaves it
    int inherited_fd = -1;       // kept open across exec under its own number, -1 for none
    ProcessLimits limits;
};

// This process's environment (or `base`) with `name` set to `value`, or removed when
// `value` is empty.
std::vector<std::string> environment_with(const std::string& name,
                                          const std::optional<std::string>& value);
std::vector<std::string> environment_with(const std::string& name,
                                          const std::optional<std::string>& value,
                                          const std::vector<std::string>& base);

class ChildProcess {
  public:
    // Throws std::runtime_error when the process cannot be started.
    explicit ChildProcess(const SpawnOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits up to `bound` for the exit; the status says "running" when the bound passed.
    ExitStatus wait_exit(std::chrono::milliseconds bound);
    // Sends `signal`, waits up to `grace`, then kills outright; always reaps.
    ExitStatus stop(int signal, std::chrono::milliseconds grace);
    // Whether the process still holds its file table: false once it has begun to exit, which
    // is before the X server sees its connection close.
    bool holds_open_files() const;

  private:
    ExitStatus poll_exit();

    pid_t pid_ = -1;
    ExitStatus status_;
};

}  // namespace tq::e2e
