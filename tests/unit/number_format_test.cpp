#include "runtime/screen/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tq {
namespace {

struct DoubleCase {
    double value;
    const char* text;
};

// Guards every step of the rendering: digit count, re-rounding of a 16th digit 9, the
// exponent form with D and its width, the fixed form and the removed leading zero.
TEST(FormatDouble, ResultsTable) {
    const DoubleCase cases[] = {
        {0.0, " 0"},
        {-0.0, " 0"},
        {1.0, " 1"},
        {-1.0, "-1"},
        {-2.5, "-2.5"},
        {0.5, " .5"},
        {1.0 / 3.0, " .3333333333333333"},
        {2.0 / 3.0, " .6666666666666666"},
        {0.1 + 0.2, " .3"},
        {0.1 + 0.7, " .8"},
        {0.9999999999999999, " 1"},
        {1.000000000000009, " 1.00000000000001"},   // a 16th digit 9 after a 15th that is not
        {1.000000000000091, " 1.000000000000091"},  // a 15th digit 9 before a 16th that is not
        {14.28125, " 14.28125"},
        {123456.789, " 123456.789"},
        {1e15, " 1000000000000000"},
        {1e16, " 1D+16"},
        {123456789012345678.0, " 1.234567890123457D+17"},
        {1e-5, " .00001"},
        {1e-16, " .0000000000000001"},
        {1e-17, " 1D-17"},
        {0.01234567890123456, " 1.234567890123456D-02"},
        {-0.05, "-.05"},
        {1.5e-16, " 1.5D-16"},
        {1e100, " 1D+100"},
        {-1.2345e-300, "-1.2345D-300"},
        {9.999999999999999e22, " 1D+23"},
        {100.0, " 100"},
        {1.5, " 1.5"},
        // Every place where the exponent's printed width changes (two digits with a leading
        // zero below 10, three from 100 up), on both sides of zero and for both signs of the
        // exponent, with all sixteen digits next to the 100, up to the largest and smallest
        // doubles.
        {1.234567890123456e-9, " 1.234567890123456D-09"},
        {-1.234567890123456e-9, "-1.234567890123456D-09"},
        {1.234567890123456e-10, " 1.234567890123456D-10"},
        {-1.234567890123456e-10, "-1.234567890123456D-10"},
        {1e99, " 1D+99"},
        {-1e99, "-1D+99"},
        {-1e100, "-1D+100"},
        {1e-99, " 1D-99"},
        {-1e-99, "-1D-99"},
        {1e-100, " 1D-100"},
        {-1e-100, "-1D-100"},
        {9.999999999999998e99, " 9.999999999999998D+99"},  // the last double below 1D+100
        {-9.999999999999998e99, "-9.999999999999998D+99"},
        {9.999999999999998e-100, " 9.999999999999998D-100"},  // the last below 1D-99
        {-9.999999999999998e-100, "-9.999999999999998D-100"},
        {std::numeric_limits<double>::max(), " 1.797693134862316D+308"},
        {-std::numeric_limits<double>::max(), "-1.797693134862316D+308"},
        {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
        {-std::numeric_limits<double>::denorm_min(), "-4.940656458412465D-324"},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(format_double(c.value).view()), c.text);
    }
}

// Guards the edges of the fixed range next to the table's values, where an off-by-one in
// either test flips the form.
TEST(FormatDouble, FixedRangeBoundaries) {
    EXPECT_EQ(format_double(123456789012345.6).view(), " 123456789012345.6");
    EXPECT_EQ(format_double(1000000000000001.0).view(), " 1000000000000001");
    EXPECT_EQ(format_double(2e-16).view(), " .0000000000000002");
    EXPECT_EQ(format_double(1.2e-16).view(), " 1.2D-16");
    EXPECT_EQ(format_double(-1e16).view(), "-1D+16");
}

// Guards the re-rounding when it carries into the exponent or the integer part.
TEST(FormatDouble, ReRoundingCarries) {
    EXPECT_EQ(format_double(-0.9999999999999999).view(), "-1");
    EXPECT_EQ(format_double(9.999999999999999e-6).view(), " .00001");
    EXPECT_EQ(format_double(99.99999999999999).view(), " 100");
    EXPECT_EQ(format_double(999999999999999.9).view(), " 1000000000000000");
}

// Guards against a stray blank at the end or a missing one in front, over many values.
TEST(FormatDouble, BlankOnlyInFrontOfNonNegativeValues) {
    for (double v = -1e6; v < 1e6; v += 1234.5678) {
        const std::string text(format_double(v).view());
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.back(), ' ') << text;
        EXPECT_EQ(text.front(), v < 0 ? '-' : ' ') << text;
    }
}

// Guards against walking digits that infinities and NaNs do not have.
TEST(FormatDouble, NonFiniteValuesDoNotBreakTheLayout) {
    EXPECT_EQ(format_double(std::numeric_limits<double>::infinity()).view(), " INF");
    EXPECT_EQ(format_double(-std::numeric_limits<double>::infinity()).view(), "-INF");
    EXPECT_LE(format_double(std::numeric_limits<double>::quiet_NaN()).length, 4u);
}

struct SingleCase {
    float value;
    const char* text;
};

// Guards the seven-digit sibling: its own thresholds, letter E and no re-rounding.
TEST(FormatSingle, Table) {
    const SingleCase cases[] = {
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {0.1f, " .1"},
        {-2.5f, "-2.5"},
        {1234567.0f, " 1234567"},
        {1e7f, " 1E+07"},
        {16777216.0f, " 1.677722E+07"},
        {1e-7f, " .0000001"},
        {1e-8f, " 1E-08"},
        {0.0000000074505806f, " 7.450581E-09"},
        {0.99999994f, " .9999999"},  // no re-rounding of a 7th digit 9
        {1.0f / 3.0f, " .3333333"},
        // Every exponent width a single reaches, on both sides of zero: two digits with a
        // leading zero below 10, and never three, up to the largest and smallest singles.
        {-1e7f, "-1E+07"},
        {1e9f, " 1E+09"},
        {-1e9f, "-1E+09"},
        {1e10f, " 1E+10"},
        {-1e10f, "-1E+10"},
        {1e-9f, " 1E-09"},
        {-1e-9f, "-1E-09"},
        {1e-10f, " 1E-10"},
        {-1e-10f, "-1E-10"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {-std::numeric_limits<float>::max(), "-3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
    };
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(format_single(c.value).view()), c.text);
    }
}

// Guards the sign conventions: a blank for signed non-negative values, always for unsigned.
TEST(FormatIntegers, Table) {
    EXPECT_EQ(format_integer(0).view(), " 0");
    EXPECT_EQ(format_integer(42).view(), " 42");
    EXPECT_EQ(format_integer(-42).view(), "-42");
    EXPECT_EQ(format_integer(std::numeric_limits<std::int64_t>::min()).view(),
              "-9223372036854775808");
    EXPECT_EQ(format_unsigned(0).view(), " 0");
    EXPECT_EQ(format_unsigned(std::numeric_limits<std::uint64_t>::max()).view(),
              " 18446744073709551615");
}

}  // namespace
}  // namespace tq
