#include "runtime/screen/page_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tq {
namespace {

struct ChangedRectCase {
    const char* name;
    std::vector<std::pair<int, int>> differing;  // (x, y) of bytes that differ
    PixelRect expected;
};

// Guards the region a changed page is converted and presented in: too small leaves stale
// pixels on the screen (a row between the first and last difference that reaches further
// left or right, a last byte in a partial word), too large only costs.
TEST(ChangedRect, SmallestRectangleAroundEveryDifference) {
    constexpr int WIDTH = 40;
    constexpr int HEIGHT = 6;
    const ChangedRectCase cases[] = {
        {"equal", {}, {}},
        {"one byte", {{5, 2}}, {5, 2, 5, 2}},
        {"first and last byte of the page", {{0, 0}, {39, 5}}, {0, 0, 39, 5}},
        {"a middle row reaches further left and right",
         {{20, 1}, {2, 3}, {37, 3}, {21, 4}},
         {2, 1, 37, 4}},
        {"the last byte of a row that is not a whole word", {{39, 2}}, {39, 2, 39, 2}},
        {"first of a row ends after the last's start", {{30, 0}, {3, 1}}, {3, 0, 30, 1}},
    };
    for (const ChangedRectCase& c : cases) {
        SCOPED_TRACE(c.name);
        alignas(64) std::array<std::uint8_t, WIDTH * HEIGHT> page{};
        alignas(64) std::array<std::uint8_t, WIDTH * HEIGHT> copy{};
        for (const auto& [x, y] : c.differing) page[static_cast<std::size_t>(y * WIDTH + x)] = 9;
        EXPECT_EQ(page_memory::changed_rect(page.data(), copy.data(), WIDTH, HEIGHT), c.expected);
    }
}

}  // namespace
}  // namespace tq
