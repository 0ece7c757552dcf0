// Holds the calling thread to one processor while it lives. Threads that share a processor
// run in turns; with a waker that gives way (below), its woken thread runs before the
// waker's next instruction, so a wake given before the change it announces is lost every time
// instead of once in a million, as on two processors.
//
// THREADING: each thread pins itself.
#pragma once

#include <sched.h>

namespace tq::testing {

class OnOneProcessor {
  public:
    // The processor the calling thread may run on first: one every pinned thread can have.
    static int first_allowed() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) return cpu;
        }
        return 0;
    }

    explicit OnOneProcessor(int cpu) {
        CPU_ZERO(&before_);
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneProcessor() { sched_setaffinity(0, sizeof before_, &before_); }
    OnOneProcessor(const OnOneProcessor&) = delete;
    OnOneProcessor& operator=(const OnOneProcessor&) = delete;

    bool pinned() const { return pinned_; }

  private:
    cpu_set_t before_;
    bool pinned_ = false;
};

// Makes the calling thread give way at once to any thread it wakes on its processor (the
// idle policy, which every ordinary thread preempts): its waiter then runs between the wake
// and whatever the waker does next. No thread may raise itself back; use a thread of its own.
inline bool give_way_to_woken_threads() {
    sched_param none{};
    return sched_setscheduler(0, SCHED_IDLE, &none) == 0;
}

}  // namespace tq::testing
