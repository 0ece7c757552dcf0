// The printed forms of numbers: at most 16 significant digits for a double (7 for a
// single), trailing zeros dropped, no zero before the point, a blank before non-negative
// values, and an exponent form with D (E for singles) outside the fixed range.
//
// THREADING: pure functions without shared state; any thread may call them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tq {

// A formatted number kept inline, so that printing one allocates nothing. Room for the
// longest rendering (23 characters) and the blank that printing appends.
struct NumberText {
    std::array<char, 32> chars{};
    std::size_t length = 0;

    std::string_view view() const { return {chars.data(), length}; }
    void push_back(char c) {
        if (length < chars.size()) chars[length++] = c;
    }
};

NumberText format_double(double value);
NumberText format_single(float value);
// Every signed width prints alike: a blank before a non-negative value, a minus otherwise.
NumberText format_integer(std::int64_t value);
// Every unsigned width prints alike: always a blank, then the digits.
NumberText format_unsigned(std::uint64_t value);

}  // namespace tq
