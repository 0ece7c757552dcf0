// The memory check and the shared heap, each tried in a child process under a limit of
// address space (a limit once lowered cannot be raised again, and would hold the test
// runner's own threads to it).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/process.h"

namespace tq {
namespace {

constexpr std::size_t MB = std::size_t{1} << 20;
constexpr int CHILD_FAILED = 99;
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZER_BUILD = true;
#else
constexpr bool SANITIZER_BUILD = false;
#endif

std::size_t mapped_bytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Runs `body` in a child allowed `headroom` bytes of address space beyond what it maps at
// the fork; its result is the child's exit status.
int in_child_with_headroom(std::size_t headroom, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        const auto limit = static_cast<rlim_t>(mapped_bytes() + headroom);
        const rlimit address_space{limit, limit};
        if (setrlimit(RLIMIT_AS, &address_space) != 0) _exit(CHILD_FAILED);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return CHILD_FAILED;
    return WEXITSTATUS(status);
}

// Guards the check that refuses a run before the GL driver can crash for want of memory: it
// must tell what fits under the limit from what does not.
TEST(MemoryLimit, MemoryAvailableTellsWhatFitsUnderTheLimit) {
    if (SANITIZER_BUILD) GTEST_SKIP() << "a sanitizer's runtime cannot run under a limit";
    const struct {
        std::size_t asked;
        bool fits;
    } rows[] = {{16 * MB, true}, {128 * MB, true}, {512 * MB, false}, {4096 * MB, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.asked / MB) + " MB of 256 MB left");
        EXPECT_EQ(
            in_child_with_headroom(256 * MB, [&] { return platform::memory_available(row.asked); }),
            row.fits ? 1 : 0);
    }
}

// Guards against the C library's reservation of 64 MB of address space for each thread's
// heap using a limit up: threads that each allocate a little must, under a limit, take
// little more than their stacks.
TEST(MemoryLimit, ThreadsShareOneHeapUnderALimit) {
    if (SANITIZER_BUILD) GTEST_SKIP() << "a sanitizer's runtime cannot run under a limit";
    constexpr int THREADS = 6;
    constexpr std::size_t MOST_GROWTH = 128 * MB;  // six 8 MB stacks, and room
    const int grew_little = in_child_with_headroom(1024 * MB, [] {
        platform::share_one_heap_under_address_limit();
        const std::size_t before = mapped_bytes();
        std::atomic<int> allocated{0};
        std::atomic<bool> release{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < THREADS; ++i) {
            threads.emplace_back([&] {
                // Held until every thread has allocated, so none can hand its heap on.
                // Volatile, or the compiler drops a block that is only freed.
                char* volatile block = static_cast<char*>(std::malloc(1000));
                if (block != nullptr) block[0] = 1;
                ++allocated;
                while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds{1});
                std::free(block);
            });
        }
        while (allocated.load() < THREADS)
            std::this_thread::sleep_for(std::chrono::milliseconds{1});
        const std::size_t growth = mapped_bytes() - before;
        release = true;
        for (std::thread& thread : threads) thread.join();
        return growth < MOST_GROWTH ? 1 : 0;
    });
    EXPECT_EQ(grew_little, 1);
}

}  // namespace
}  // namespace tq
