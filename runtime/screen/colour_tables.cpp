#include "runtime/screen/colour_tables.h"

namespace tq {

namespace {

constexpr std::array<Colour, 16> TEXT_COLOURS = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

constexpr std::array<std::uint8_t, 16> GREY_RAMP = {0x00, 0x14, 0x20, 0x2D, 0x39, 0x45, 0x51, 0x61,
                                                    0x71, 0x82, 0x92, 0xA2, 0xB6, 0xCA, 0xE3, 0xFF};

// One wheel of 24 hues around the colour hexagon between a low and a high channel level:
// blue to magenta to red to yellow to green to cyan and back towards blue.
void add_hue_wheel(std::array<Colour, 256>& colours, int& next, unsigned low, unsigned high) {
    const auto level = [low, high](int step) {
        return low + (high - low) * static_cast<unsigned>(step) / 4;
    };
    for (int hue = 0; hue < 24; ++hue) {
        const int edge = hue / 4;
        const int step = hue % 4;
        unsigned r = low, g = low, b = low;
        switch (edge) {
            case 0:
                b = high;
                r = level(step);
                break;  // blue -> magenta
            case 1:
                r = high;
                b = level(4 - step);
                break;  // magenta -> red
            case 2:
                r = high;
                g = level(step);
                break;  // red -> yellow
            case 3:
                g = high;
                r = level(4 - step);
                break;  // yellow -> green
            case 4:
                g = high;
                b = level(step);
                break;  // green -> cyan
            default:
                b = high;
                g = level(4 - step);
                break;  // cyan -> blue
        }
        colours[static_cast<std::size_t>(next++)] = OPAQUE | r << 16 | g << 8 | b;
    }
}

}  // namespace

std::array<Colour, 256> make_default_colours() {
    std::array<Colour, 256> colours{};
    for (std::size_t i = 0; i < 16; ++i) colours[i] = OPAQUE | TEXT_COLOURS[i];
    for (std::size_t i = 0; i < 16; ++i) colours[16 + i] = OPAQUE | 0x010101u * GREY_RAMP[i];
    int next = 32;
    for (unsigned high : {0xFFu, 0x71u, 0x41u}) {
        add_hue_wheel(colours, next, 0, high);
        add_hue_wheel(colours, next, high / 2, high);
        add_hue_wheel(colours, next, high * 45 / 64, high);
    }
    for (int i = next; i < 256; ++i) colours[static_cast<std::size_t>(i)] = OPAQUE;
    return colours;
}

}  // namespace tq
