// The fixed colour tables that page palettes are filled from. Colours are 0xAARRGGBB.
#pragma once

#include <array>
#include <cstdint>

namespace tq {

using Colour = std::uint32_t;

inline constexpr Colour OPAQUE = 0xFF000000u;

// EGA palette register values of mode 9's sixteen colours: brown (6) is EGA colour 20.
inline constexpr std::array<std::uint8_t, 16> MODE9_PALETTE_MAP = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                   56, 57, 58, 59, 60, 61, 62, 63};

// The 64 colours of the EGA six-bit rule: bits 0 to 2 give blue, green and red at two
// thirds, bits 3 to 5 the same channels at one third.
constexpr std::array<Colour, 64> make_ega_colours() {
    std::array<Colour, 64> colours{};
    for (unsigned i = 0; i < 64; ++i) {
        const auto channel = [i](unsigned bit) {
            return 0xAAu * ((i >> bit) & 1) + 0x55u * ((i >> (bit + 3)) & 1);
        };
        colours[i] = OPAQUE | channel(2) << 16 | channel(1) << 8 | channel(0);
    }
    return colours;
}

inline constexpr std::array<Colour, 64> EGA_COLOURS = make_ega_colours();

// The 256 default colours: the sixteen text colours, a grey ramp, hue wheels, black.
std::array<Colour, 256> make_default_colours();

}  // namespace tq
