// The display loop's pace as it happened: the time between consecutive raises of the
// retrace, kept as a histogram, and the time of the latest raise. The report of a run and the
// pacing benchmark read it; nothing in the run depends on it.
//
// THREADING: record() runs on the display-loop thread, the one writer; any thread may read.
// Every field is a relaxed atomic: a reader may see a raise counted in one field and not yet
// in another, which matters to no figure taken from a whole run.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tq {

class RaiseIntervals {
  public:
    static constexpr std::int64_t BIN_US = 10;
    // Intervals of this length and longer share the last bin. They are stalls: the display
    // loop stood still, with the whole process when it was stopped or the machine swapped,
    // and their whole time is kept apart.
    static constexpr std::int64_t LONGEST_US = 200000;

    static constexpr std::size_t BINS = LONGEST_US / BIN_US + 1;

    // The counts at one moment, to measure a span from. Large: make one ahead of time.
    struct Mark {
        std::array<std::uint32_t, BINS> bins{};
        std::uint64_t count = 0;
        std::uint64_t total_us = 0;
        std::uint64_t stalled_us = 0;
    };

    struct Summary {
        std::uint64_t intervals = 0;
        double mean_ms = 0.0;
        // The interval that 99% of them do not exceed, to a bin's width.
        double p99_ms = 0.0;
        double median_ms = 0.0;
        // The intervals of LONGEST_US and longer, and their time.
        std::uint64_t stalls = 0;
        double stalled_ms = 0.0;
    };

    // At each raise, with the clock's reading in microseconds.
    void record(std::int64_t now_us);

    std::int64_t last_raise_us() const { return last_raise_us_.load(std::memory_order_relaxed); }
    void mark(Mark& at) const;
    // The intervals recorded since `at`; since a zero Mark, all of them.
    Summary since(const Mark& at) const;
    // Each bin's count of the intervals recorded since `at`, into `out`.
    void counts_since(const Mark& at, Mark& out) const;

  private:
    std::array<std::atomic<std::uint32_t>, BINS> bins_{};
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> total_us_{0};
    std::atomic<std::uint64_t> stalled_us_{0};
    std::atomic<std::int64_t> last_raise_us_{-1};
};

}  // namespace tq
