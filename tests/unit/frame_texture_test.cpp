#include "runtime/window/frame_texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tq {
namespace {

// Guards the padding that keeps a filtered edge in the picture's own colours: the last
// column and row repeated once, the rest black, and no copy at all without memory.
TEST(PaddedCopy, RepeatsTheLastColumnAndRowOnceAndGivesNothingWithoutMemory) {
    const std::vector<std::uint32_t> picture = {1, 2, 3,  //
                                                4, 5, 6};
    const auto padded = padded_copy(picture.data(), 3, 2, 5, 4);
    ASSERT_NE(padded, nullptr);
    const std::vector<std::uint32_t> expected = {1, 2, 3, 3, 0,  //
                                                 4, 5, 6, 6, 0,  //
                                                 4, 5, 6, 6, 0,  //
                                                 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint32_t>(padded.get(), padded.get() + 20), expected);

    const auto exact = padded_copy(picture.data(), 3, 2, 3, 2);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(exact.get(), exact.get() + 6), picture)
        << "a picture that fits needs no repeat";

    EXPECT_EQ(padded_copy(picture.data(), 3, 2, 4, 4, [](std::size_t) { return nullptr; }),
              nullptr);
}

// Guards the upload's fallbacks: each tried only after the one before failed, in order, and
// failure only when all did.
TEST(UploadWithFallbacks, TriesEachInOrderUntilOneWorks) {
    struct Case {
        bool plain, padded, mipmapped;
        UploadOutcome outcome;
        std::string tried;
    };
    const Case cases[] = {
        {true, true, true, UploadOutcome::plain, "p"},
        {false, true, true, UploadOutcome::padded, "pd"},
        {false, false, true, UploadOutcome::mipmapped, "pdm"},
        {false, false, false, UploadOutcome::failed, "pdm"},
    };
    for (const Case& c : cases) {
        std::string tried;
        const UploadOutcome outcome = upload_with_fallbacks(
            [&] { return tried += 'p', c.plain; }, [&] { return tried += 'd', c.padded; },
            [&] { return tried += 'm', c.mipmapped; });
        EXPECT_EQ(outcome, c.outcome) << c.tried;
        EXPECT_EQ(tried, c.tried);
    }
}

}  // namespace
}  // namespace tq
