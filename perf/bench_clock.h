// The clocks the benchmarks read, in milliseconds: wall time and processor time.
#pragma once

#include <pthread.h>
#include <time.h>

namespace tq::bench {

inline double clock_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double wall_ms() { return clock_ms(CLOCK_MONOTONIC); }

// The calling thread's processor time.
inline double thread_cpu_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }

inline double thread_cpu_ms(pthread_t thread) {
    clockid_t clock{};
    pthread_getcpuclockid(thread, &clock);
    return clock_ms(clock);
}

}  // namespace tq::bench
