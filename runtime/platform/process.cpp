#include "runtime/platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace tq::platform {

ClosedStandardDescriptors hold_closed_standard_descriptors() {
    ClosedStandardDescriptors closed;
    for (const auto& [fd, was_closed] :
         {std::pair{STDIN_FILENO, &closed.input}, std::pair{STDOUT_FILENO, &closed.output},
          std::pair{STDERR_FILENO, &closed.error}}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        *was_closed = true;
        // The lowest free number: this one, since those below are open or held already.
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
    return closed;
}

void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

void sleep_ms(int ms) {
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void sleep_precisely_on_this_thread() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

bool out_of_file_descriptors(long* limit) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    if (errno != EMFILE && errno != ENFILE) return false;
    rlimit files{};
    *limit = getrlimit(RLIMIT_NOFILE, &files) == 0 ? static_cast<long>(files.rlim_cur) : -1;
    return true;
}

void exit_process(int status) {
    ignore_broken_pipes();
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace tq::platform
