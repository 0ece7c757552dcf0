// Process-level services of the platform: the standard descriptors, sleeping and ending the
// process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tq::platform {

inline constexpr int EXIT_OUT_OF_MEMORY = 1;
// A failure with less than this left to map is put down to the shortage: the GL driver and
// the X libraries fail, or crash, well before the last megabyte is gone.
inline constexpr std::size_t SHORTAGE_MARGIN_BYTES = std::size_t{64} << 20;

// Which of the standard descriptors 0, 1 and 2 the process found closed.
struct ClosedStandardDescriptors {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Opens /dev/null on each of the standard descriptors that is closed, so that no file or
// connection opened later takes its number: the X connection on descriptor 1 would get the
// report's bytes. Main thread, first thing in main, before anything opens a file.
ClosedStandardDescriptors hold_closed_standard_descriptors();

// A write to a pipe or socket whose reader has gone then fails with EPIPE instead of the
// signal ending the process. Main thread, before other threads start.
void ignore_broken_pipes();

// Writes all of `content` to the descriptor, going on after interruptions and short
// writes. 0 when done, else the errno of the write that failed.
[[nodiscard]] int write_all(int fd, std::string_view content);

// Sleeps about `ms` milliseconds (Linux sleeps are already accurate to well under 1 ms);
// 0 yields the processor.
void sleep_ms(int ms);
// The same in microseconds: one system sleep as sleep_ms makes, for a time finer than it.
void sleep_us(std::int64_t us);

// Makes the calling thread's sleeps end as close to their time as the system allows (a
// thread's sleeps may otherwise run late by a default slack of 50 us each).
void sleep_precisely_on_this_thread();

// Whether the process has as many files open as it may (or the system has): then nothing
// that opens one, such as a display connection or a library, can work. When it is,
// `limit` receives the process's limit.
[[nodiscard]] bool out_of_file_descriptors(long* limit);

// Whether `bytes` more of address space, and of the system's committed memory, can be had
// now. Maps them without touching a page and gives them back.
[[nodiscard]] bool memory_available(std::size_t bytes);

// Under a limit of address space, keeps every thread's heap in one arena: the C library
// otherwise reserves 64 MB of address space for each thread's own, until the limit is used
// up by reservations and the GL driver's allocations fail. Without a limit, changes nothing.
// Main thread, before other threads start.
void share_one_heap_under_address_limit();

// After an operation failed: whether the process is so short of memory that the shortage is
// the cause to name.
[[nodiscard]] bool short_of_memory();

// Whether a new thread's stack, as big as the system gives one by default (the stack limit
// of `ulimit -s`), can be had now.
[[nodiscard]] bool thread_stack_fits();

// The stack limit (`ulimit -s`): the main thread's stack, and new threads' by default. None
// when there is no limit.
[[nodiscard]] std::optional<std::size_t> stack_limit();

// Ends the process with one line on standard error, "tessaloquine: out of memory: " and
// `what`, and status 1. Any thread.
[[noreturn]] void end_out_of_memory(std::string_view what);

// Flushes standard output and ends the process at once with the status, from any thread.
// Static clean-up does not run: the other threads are still alive and may be using it. A
// flush that fails is let go, and a reader that has gone raises no signal: the process ends
// with `status` whatever became of its output.
[[noreturn]] void exit_process(int status);

}  // namespace tq::platform
