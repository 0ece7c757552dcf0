#include "runtime/screen/number_format.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace tq {

namespace {

// Room for a scientific rendering (at most 23 characters) and its terminator.
using Scratch = std::array<char, 32>;

// Scientific form with `digits` significant digits, always laid out as: sign, first
// digit, point, the further digits, letter, exponent sign, three exponent digits. The C
// library writes two exponent digits below 100; those are widened to three so that every
// position is fixed. False for infinities and NaNs, which have no digits to walk.
bool render_scientific(double value, int digits, Scratch& s) {
    const int full = digits + 7;
    const int n = std::snprintf(s.data(), s.size(), "% .*E", digits - 1, value);
    if (n == full) return true;
    if (n != full - 1) return false;
    s[full - 1] = s[full - 2];
    s[full - 2] = s[full - 3];
    s[full - 3] = '0';
    s[full] = '\0';
    return true;
}

struct Precision {
    int digits;              // significant digits of the scientific form
    char letter;             // exponent letter of the printed exponent form
    int max_fixed_exponent;  // above it the exponent form is used
    int min_fixed_scale;     // exponent less digit count below it uses the exponent form
};

constexpr Precision DOUBLE_PRECISION{16, 'D', 15, -17};
constexpr Precision SINGLE_PRECISION{7, 'E', 6, -8};

NumberText copy_of(const Scratch& s) {
    NumberText out;
    for (std::size_t i = 0; i < s.size() && s[i] != '\0'; ++i) out.push_back(s[i]);
    return out;
}

// Turns the scientific form into the printed one: trailing zeros dropped, then either
// the exponent form cut from it or a fixed rendering of the value itself.
NumberText finish(double value, const Scratch& s, const Precision& p) {
    const int exponent_sign = p.digits + 3;
    const int exponent_digits = p.digits + 4;

    int count = p.digits;
    for (int pos = p.digits + 1; pos >= 1; --pos) {
        if (s[static_cast<std::size_t>(pos)] == '0') {
            --count;
        } else if (s[static_cast<std::size_t>(pos)] != '.') {
            break;
        }
    }
    NumberText out;
    if (count == 0) {  // negative zero too
        out.push_back(' ');
        out.push_back('0');
        return out;
    }

    const auto digit = [&s](int pos) { return s[static_cast<std::size_t>(pos)] - '0'; };
    int exponent =
        digit(exponent_digits) * 100 + digit(exponent_digits + 1) * 10 + digit(exponent_digits + 2);
    if (s[static_cast<std::size_t>(exponent_sign)] == '-') exponent = -exponent;

    if (exponent > p.max_fixed_exponent || exponent - count < p.min_fixed_scale) {
        const int last = count == 1 ? 1 : count + 1;  // a single digit goes without its point
        for (int i = 0; i <= last; ++i) out.push_back(s[static_cast<std::size_t>(i)]);
        out.push_back(p.letter);
        out.push_back(s[static_cast<std::size_t>(exponent_sign)]);
        const int first =
            (exponent > -100 && exponent < 100) ? exponent_digits + 1 : exponent_digits;
        for (int i = first; i <= exponent_digits + 2; ++i)
            out.push_back(s[static_cast<std::size_t>(i)]);
        return out;
    }

    // The fixed form renders the value again: its digits are those rounded to the decimals.
    const int decimals = std::max(0, count - exponent - 1);
    const int n = std::snprintf(out.chars.data(), out.chars.size(), "% .*f", decimals, value);
    out.length = std::min(static_cast<std::size_t>(std::max(n, 0)), out.chars.size() - 1);
    if (out.length > 1 && out.chars[1] == '0') {
        std::memmove(&out.chars[1], &out.chars[2], out.length - 2);
        --out.length;
    }
    return out;
}

}  // namespace

NumberText format_double(double value) {
    Scratch s;
    if (!render_scientific(value, DOUBLE_PRECISION.digits, s)) return copy_of(s);
    // A 16th digit 9 is mostly binary noise (0.1 + 0.7): show the value with 15 digits.
    if (s[17] == '9') {
        Scratch r;
        render_scientific(value, DOUBLE_PRECISION.digits - 1, r);
        std::copy_n(r.begin(), 17, s.begin());
        s[17] = '0';
        std::copy_n(r.begin() + 18, 4, s.begin() + 19);
    }
    s[18] = DOUBLE_PRECISION.letter;
    return finish(value, s, DOUBLE_PRECISION);
}

NumberText format_single(float value) {
    Scratch s;
    if (!render_scientific(value, SINGLE_PRECISION.digits, s)) return copy_of(s);
    s[9] = SINGLE_PRECISION.letter;
    return finish(value, s, SINGLE_PRECISION);
}

NumberText format_integer(std::int64_t value) {
    NumberText out;
    const int n = std::snprintf(out.chars.data(), out.chars.size(), "% " PRId64, value);
    out.length = static_cast<std::size_t>(std::max(n, 0));
    return out;
}

NumberText format_unsigned(std::uint64_t value) {
    NumberText out;
    const int n = std::snprintf(out.chars.data(), out.chars.size(), " %" PRIu64, value);
    out.length = static_cast<std::size_t>(std::max(n, 0));
    return out;
}

}  // namespace tq
