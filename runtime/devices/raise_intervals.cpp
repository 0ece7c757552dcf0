/*
 * Keeps a histogram of the times between successive raises, with running sums for the mean and the
 * stalls. The counters only grow; a reader takes a mark and later subtracts it, so several readers
 * can measure their own spans without a reset. Percentiles come from the bins and are therefore
 * rounded up to a bin edge.
 */
#include "runtime/devices/raise_intervals.h"

#include <algorithm>

namespace tq {

namespace {
constexpr auto RELAXED = std::memory_order_relaxed;
}  // namespace

void RaiseIntervals::record(std::int64_t now_us) {
    const std::int64_t last = last_raise_us_.load(RELAXED);
    last_raise_us_.store(now_us, RELAXED);
    // A negative last time means there is no earlier raise, so this one only starts the first
    // interval.
    if (last < 0) return;
    const std::int64_t interval = std::max<std::int64_t>(0, now_us - last);
    const auto bin = static_cast<std::size_t>(std::min(interval, LONGEST_US) / BIN_US);
    // A separate load and store loses no count only while a single thread records.
    bins_[bin].store(bins_[bin].load(RELAXED) + 1, RELAXED);
    total_us_.store(total_us_.load(RELAXED) + static_cast<std::uint64_t>(interval), RELAXED);
    if (interval >= LONGEST_US) {
        stalled_us_.store(stalled_us_.load(RELAXED) + static_cast<std::uint64_t>(interval),
                          RELAXED);
    }
    count_.store(count_.load(RELAXED) + 1, RELAXED);
}

// The counters are copied one by one, so a raise recorded meanwhile may be in some of them and not
// in others.
void RaiseIntervals::mark(Mark& at) const {
    for (std::size_t i = 0; i < BINS; ++i) at.bins[i] = bins_[i].load(RELAXED);
    at.count = count_.load(RELAXED);
    at.total_us = total_us_.load(RELAXED);
    at.stalled_us = stalled_us_.load(RELAXED);
}

void RaiseIntervals::counts_since(const Mark& at, Mark& out) const {
    for (std::size_t i = 0; i < BINS; ++i) out.bins[i] = bins_[i].load(RELAXED) - at.bins[i];
    out.count = count_.load(RELAXED) - at.count;
    out.total_us = total_us_.load(RELAXED) - at.total_us;
    out.stalled_us = stalled_us_.load(RELAXED) - at.stalled_us;
}

RaiseIntervals::Summary RaiseIntervals::since(const Mark& at) const {
    Summary summary;
    summary.intervals = count_.load(RELAXED) - at.count;
    if (summary.intervals == 0) return summary;
    summary.mean_ms =
        static_cast<double>(total_us_.load(RELAXED) - at.total_us) / 1000.0 / summary.intervals;
    summary.stalls = bins_[BINS - 1].load(RELAXED) - at.bins[BINS - 1];
    summary.stalled_ms = static_cast<double>(stalled_us_.load(RELAXED) - at.stalled_us) / 1000.0;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < BINS; ++i) total += bins_[i].load(RELAXED) - at.bins[i];
    // The bin's upper edge: no interval in it is longer.
    const auto at_share = [&](double q) {
        // The rank of the wanted interval, counted from 1: with 100 intervals the median is rank
        // 49 + 1 = 50 and the 99th percentile is rank 98 + 1 = 99.
        const auto wanted = static_cast<std::uint64_t>(q * static_cast<double>(total - 1)) + 1;
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < BINS; ++i) {
            seen += bins_[i].load(RELAXED) - at.bins[i];
            if (seen >= wanted) return static_cast<double>((i + 1) * BIN_US) / 1000.0;
        }
        return static_cast<double>(LONGEST_US) / 1000.0;
    };
    // Must come before at_share is called, where total - 1 would wrap for an unsigned zero.
    if (total == 0) return summary;
    summary.median_ms = at_share(0.5);
    summary.p99_ms = at_share(0.99);
    return summary;
}

}  // namespace tq
