// A set of flags of one enumeration whose enumerators are single bits, for the `given`
// arguments that say which optional arguments an operation received. An enumeration
// takes part by specialising is_flag, which gives it `a | b`.
#pragma once

#include <cstdint>
#include <type_traits>

namespace tq {

template <typename Flag>
inline constexpr bool is_flag = false;

template <typename Flag>
requires std::is_enum_v<Flag>
class FlagSet {
  public:
    using Bits = std::underlying_type_t<Flag>;

    constexpr FlagSet() = default;
    // Implicit, so that one flag can be passed where a set is expected.
    constexpr FlagSet(Flag flag) : bits_(static_cast<Bits>(flag)) {}

    // True when any flag of `flags` is in the set.
    constexpr bool has(FlagSet flags) const { return (bits_ & flags.bits_) != 0; }
    constexpr Bits bits() const { return bits_; }

    friend constexpr FlagSet operator|(FlagSet a, FlagSet b) {
        return FlagSet(static_cast<Bits>(a.bits_ | b.bits_));
    }
    friend constexpr bool operator==(FlagSet, FlagSet) = default;

  private:
    explicit constexpr FlagSet(Bits bits) : bits_(bits) {}

    Bits bits_ = 0;
};

template <typename Flag>
requires is_flag<Flag>
constexpr FlagSet<Flag> operator|(Flag a, Flag b) { return FlagSet<Flag>(a) | b; }

// The value passed for an argument whose `given` flag is clear; the operation does not read it.
inline constexpr std::int32_t NOT_GIVEN = 0;

}  // namespace tq
