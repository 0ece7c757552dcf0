#include "runtime/app/window_identity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tq {
namespace {

// Guards against an icon that loses part of its drawing at a small size: the frame that
// marks it out on a dark panel, or a face of the cube drawn over by another; and against
// square corners where the installed icon is rounded.
TEST(WindowIdentity, EveryIconSizeShowsTheFrameTheCubeAndRoundedCorners) {
    struct Part {
        const char* name;
        std::uint32_t colour;
    };
    const Part parts[] = {{"background", 0xFF000000},
                          {"frame", 0xFF555555},
                          {"far face", 0xFF5555FF},
                          {"edges towards the viewer", 0xFFFF55FF},
                          {"near face", 0xFF55FFFF}};
    const std::vector<std::uint32_t> images = window_icon_images();
    std::size_t at = 0;
    for (const int size : WINDOW_ICON_SIZES) {
        SCOPED_TRACE("size " + std::to_string(size));
        ASSERT_LE(at + 2, images.size());
        ASSERT_EQ(images[at], static_cast<std::uint32_t>(size));
        ASSERT_EQ(images[at + 1], static_cast<std::uint32_t>(size));
        const auto pixels = static_cast<std::size_t>(size) * size;
        ASSERT_LE(at + 2 + pixels, images.size());
        const auto pixel = [&](int x, int y) {
            return images[at + 2 + static_cast<std::size_t>(y) * size + x];
        };
        const std::set<std::uint32_t> colours(images.begin() + at + 2,
                                              images.begin() + at + 2 + pixels);
        for (const Part& part : parts) EXPECT_EQ(colours.count(part.colour), 1u) << part.name;
        for (const auto& [x, y] :
             {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
            EXPECT_EQ(pixel(x, y) >> 24, 0u) << "corner " << x << "," << y;
        }
        EXPECT_EQ(pixel(size / 2, 0), 0xFF555555u) << "no frame along the top";
        at += 2 + pixels;
    }
    EXPECT_EQ(at, images.size()) << "more than the listed sizes";
}

}  // namespace
}  // namespace tq
