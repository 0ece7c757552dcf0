// The minor-axis coordinates of a line: an accumulator that starts at the first end point
// and adds the slope in single precision at every step, rounded half away from zero.
//
// step_accumulator gives exactly what the plain float loop (step_accumulator_float) gives,
// but faster: the accumulator is kept as an integer count of the slope's lowest bit, and
// while it stays within one binary exponent range a float addition rounds every step the
// same way, so the step becomes one integer addition. Steps that leave the range are
// rounded as a float addition would round them, with integers.
//
// THREADING: pure functions.
#pragma once

#include <bit>
#include <cstdint>

namespace tq {

// The plain loop: `plot(i, minor)` for i in 0 to count - 1.
template <typename Plot>
void step_accumulator_float(std::int32_t start, float slope, std::int32_t count, Plot plot) {
    float acc = static_cast<float>(start);
    for (std::int32_t i = 0; i < count; ++i) {
        const double a = acc;  // the half is added without narrowing
        plot(i, static_cast<std::int32_t>(a >= 0 ? a + 0.5 : a - 0.5));
        acc += slope;
    }
}

namespace accumulator_detail {

inline constexpr int MANTISSA_BITS = 24;

inline int bit_length(std::uint64_t v) { return 64 - std::countl_zero(v); }

// a + s rounded to 24 significant bits, ties to even: a single-precision addition on
// values counted in units of 2^-F.
inline std::int64_t add_rounded(std::int64_t a, std::int64_t s) {
    const std::int64_t t = a + s;
    const std::uint64_t magnitude =
        t < 0 ? static_cast<std::uint64_t>(-t) : static_cast<std::uint64_t>(t);
    const int excess = bit_length(magnitude) - MANTISSA_BITS;
    if (excess <= 0) return t;
    const std::uint64_t unit = std::uint64_t{1} << excess;
    const std::uint64_t rest = magnitude & (unit - 1);
    std::uint64_t rounded = magnitude - rest;
    if (rest > unit / 2 || (rest == unit / 2 && (rounded & unit) != 0)) rounded += unit;
    return t < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}

// Within one exponent range of the accumulator a + s rounds to a + step.
struct Run {
    std::int64_t low = 0, high = 0;  // the range of a + s for which the run holds
    std::int64_t step = 0;
    bool valid = false;
};

inline Run run_for(std::int64_t a, std::int64_t s) {
    if (a < 0) return {};
    const int excess = bit_length(static_cast<std::uint64_t>(a)) - MANTISSA_BITS;
    if (excess <= 0) return {0, std::int64_t{1} << MANTISSA_BITS, s, true};  // sums are exact
    const std::int64_t unit = std::int64_t{1} << excess;
    const std::int64_t rest = s & (unit - 1);
    if (rest == unit / 2) return {};  // ties round by the accumulator's last bit: not constant
    const std::int64_t step = ((s + unit / 2) >> excess) << excess;
    return {std::int64_t{1} << (excess + MANTISSA_BITS - 1),
            std::int64_t{1} << (excess + MANTISSA_BITS), step, true};
}

}  // namespace accumulator_detail

template <typename Plot>
void step_accumulator(std::int32_t start, float slope, std::int32_t count, Plot plot) {
    using namespace accumulator_detail;
    if (slope == 0.0f) {
        for (std::int32_t i = 0; i < count; ++i) plot(i, start);
        return;
    }
    // slope = ±mantissa * 2^-fraction_bits: the accumulator counts units of the slope's
    // lowest bit, and is always a whole number of them.
    const auto bits = std::bit_cast<std::uint32_t>(slope);
    const int biased_exponent = static_cast<int>((bits >> 23) & 0xFF);
    const int fraction_bits = 150 - biased_exponent;
    if (start < 0 || start >= (1 << 20) || biased_exponent == 0 || fraction_bits < 1 ||
        fraction_bits > 40) {
        step_accumulator_float(start, slope, count, plot);
        return;
    }
    const auto mantissa = static_cast<std::int64_t>((bits & 0x7FFFFF) | 0x800000);
    const std::int64_t s = (bits >> 31) != 0 ? -mantissa : mantissa;
    const std::int64_t half = std::int64_t{1} << (fraction_bits - 1);
    std::int64_t a = std::int64_t{start} << fraction_bits;
    Run run = run_for(a, s);
    for (std::int32_t i = 0; i < count; ++i) {
        plot(i, static_cast<std::int32_t>(a >= 0 ? (a + half) >> fraction_bits
                                                 : -((-a + half) >> fraction_bits)));
        const std::int64_t sum = a + s;
        if (run.valid && sum >= run.low && sum < run.high) {
            a += run.step;
        } else {
            a = add_rounded(a, s);
            run = run_for(a, s);
        }
    }
}

}  // namespace tq
