// The count of the emulated retrace's raises, as the layers below the retrace itself see it:
// the program's clock books the raises that come while Pause holds the program.
//
// THREADING: raise_count() may be called from any thread.
#pragma once

#include <cstdint>

namespace tq {

// Raise counts are taken modulo 2^31: subtract them with raises_between.
inline constexpr std::uint32_t RAISE_COUNT_MASK = 0x7FFFFFFF;

inline std::uint32_t raises_between(std::uint32_t earlier, std::uint32_t later) {
    return (later - earlier) & RAISE_COUNT_MASK;
}

class RaiseCount {
  public:
    virtual ~RaiseCount() = default;
    virtual std::uint32_t raise_count() const = 0;
};

}  // namespace tq
