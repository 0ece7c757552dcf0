#include "runtime/platform/process.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "runtime/platform/temporary_name_guard.h"

namespace tq::platform {

ClosedStandardDescriptors hold_closed_standard_descriptors() {
    ClosedStandardDescriptors closed;
    for (const auto& [fd, was_closed] :
         {std::pair{STDIN_FILENO, &closed.input}, std::pair{STDOUT_FILENO, &closed.output},
          std::pair{STDERR_FILENO, &closed.error}}) {
        // EBADF is the error that means closed; a descriptor that is open is left as it is.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        *was_closed = true;
        // The lowest free number: this one, since those below are open or held already.
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // If open returned another number, /dev/null is copied onto fd and the spare descriptor
        // closed.
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
    return closed;
}

void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

void sleep_ms(int ms) { sleep_us(std::int64_t{ms} * 1000); }

void sleep_us(std::int64_t us) {
    if (us <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void sleep_precisely_on_this_thread() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

bool out_of_file_descriptors(long* limit) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    // Other failures say nothing about the limits, so the answer is no and *limit stays unwritten.
    if (errno != EMFILE && errno != ENFILE) return false;
    rlimit files{};
    *limit = getrlimit(RLIMIT_NOFILE, &files) == 0 ? static_cast<long>(files.rlim_cur) : -1;
    return true;
}

bool memory_available(std::size_t bytes) {
    // Writable and private, so that a system that commits memory strictly counts it too.
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Only ENOMEM counts as a shortage: a zero length, refused with EINVAL, still answers true.
    if (block == MAP_FAILED) return errno != ENOMEM;
    munmap(block, bytes);
    return true;
}

void share_one_heap_under_address_limit() {
    rlimit address_space{};
    if (getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur != RLIM_INFINITY)
        mallopt(M_ARENA_MAX, 1);
}

bool short_of_memory() { return !memory_available(SHORTAGE_MARGIN_BYTES); }

bool thread_stack_fits() {
    pthread_attr_t defaults;
    if (pthread_getattr_default_np(&defaults) != 0) return true;
    std::size_t stack_bytes = 0;
    const bool known = pthread_attr_getstacksize(&defaults, &stack_bytes) == 0;
    pthread_attr_destroy(&defaults);
    return !known || memory_available(stack_bytes);
}

std::optional<std::size_t> stack_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<std::size_t>(limit.rlim_cur);
}

void end_out_of_memory(std::string_view what) {
    // Put together here and written at once: printing to standard error takes a buffer of
    // 8 KB on the stack, more than the stack limits this names leave.
    char line[256];
    const int length = std::snprintf(line, sizeof line, "tessaloquine: out of memory: %.*s\n",
                                     static_cast<int>(what.size()), what.data());
    if (length > 0) {
        const auto kept = std::min(static_cast<std::size_t>(length), sizeof line - 1);
        line[kept - 1] = '\n';
        static_cast<void>(write_all(STDERR_FILENO, {line, kept}));
    }
    exit_process(EXIT_OUT_OF_MEMORY);
}

int write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void exit_process(int status) {
    // A file being written under a temporary name when another thread ends the process (a
    // lost display, say) leaves nothing behind.
    remove_guarded_name();
    ignore_broken_pipes();
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace tq::platform
