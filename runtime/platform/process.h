// Process-level services of the platform: sleeping and ending the process.
#pragma once

namespace tq::platform {

// Sleeps about `ms` milliseconds (Linux sleeps are already accurate to well under 1 ms);
// 0 yields the processor.
void sleep_ms(int ms);

// Makes the calling thread's sleeps end as close to their time as the system allows (a
// thread's sleeps may otherwise run late by a default slack of 50 us each).
void sleep_precisely_on_this_thread();

// Whether the process has as many files open as it may (or the system has): then nothing
// that opens one, such as a display connection or a library, can work. When it is,
// `limit` receives the process's limit.
[[nodiscard]] bool out_of_file_descriptors(long* limit);

// Flushes standard output and ends the process at once with the status, from any thread.
// Static clean-up does not run: the other threads are still alive and may be using it.
[[noreturn]] void exit_process(int status);

}  // namespace tq::platform
