#include "runtime/display/frame_need.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tq {
namespace {

// Every combination of the facts frame_need looks at, in the order of PageFacts' fields.
std::vector<PageFacts> every_page_facts() {
    std::vector<PageFacts> all;
    for (int bits = 0; bits < 32; ++bits) {
        all.push_back(
            {(bits & 16) != 0, (bits & 8) != 0, (bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0});
    }
    return all;
}

// Guards the display step's decision by its rules: a stale or missing copy, a forced frame, a
// mode change or a palette change must rebuild everything (else stale pixels stay on the
// screen), and only an unchanged page may cost no frame.
TEST(FrameNeed, Rules) {
    using Facts = const PageFacts&;
    const struct {
        const char* name;
        std::function<bool(Facts)> applies;
        FrameNeed need;
    } rules[] = {
        {"no copy of the page's size: the whole picture", [](Facts f) { return !f.copy_fits; },
         FrameNeed::whole_picture},
        {"forced: the whole picture", [](Facts f) { return f.forced; }, FrameNeed::whole_picture},
        {"after a mode change: the whole picture", [](Facts f) { return !f.last_frame_valid; },
         FrameNeed::whole_picture},
        {"a changed palette: the whole picture",
         [](Facts f) { return f.copy_fits && f.palette_changed; }, FrameNeed::whole_picture},
        {"otherwise an unchanged page: nothing",
         [](Facts f) { return page_comparison_decides(f) && !f.page_changed; }, FrameNeed::nothing},
        {"otherwise a changed page: its region",
         [](Facts f) { return page_comparison_decides(f) && f.page_changed; },
         FrameNeed::changed_region},
    };
    for (const PageFacts& facts : every_page_facts()) {
        for (const auto& rule : rules) {
            if (rule.applies(facts)) {
                EXPECT_EQ(frame_need(facts), rule.need) << rule.name;
            }
        }
    }
}

// Guards the same decision over every combination of its inputs, and that the costly
// comparison of the page is asked for only where it decides.
TEST(FrameNeed, FullMatrix) {
    constexpr FrameNeed N = FrameNeed::nothing;
    constexpr FrameNeed R = FrameNeed::changed_region;
    constexpr FrameNeed W = FrameNeed::whole_picture;
    struct Row {
        bool copy_fits, forced, last_frame_valid, palette_changed, page_changed;
        bool compared;
        FrameNeed need;
    };
    const Row rows[] = {
        // A copy of another size, or none: never compared.
        {0, 0, 0, 0, 0, 0, W},
        {0, 0, 0, 0, 1, 0, W},
        {0, 0, 0, 1, 0, 0, W},
        {0, 0, 0, 1, 1, 0, W},
        {0, 0, 1, 0, 0, 0, W},
        {0, 0, 1, 0, 1, 0, W},
        {0, 0, 1, 1, 0, 0, W},
        {0, 0, 1, 1, 1, 0, W},
        {0, 1, 0, 0, 0, 0, W},
        {0, 1, 0, 0, 1, 0, W},
        {0, 1, 0, 1, 0, 0, W},
        {0, 1, 0, 1, 1, 0, W},
        {0, 1, 1, 0, 0, 0, W},
        {0, 1, 1, 0, 1, 0, W},
        {0, 1, 1, 1, 0, 0, W},
        {0, 1, 1, 1, 1, 0, W},
        // The copy fits.
        {1, 0, 0, 0, 0, 0, W},
        {1, 0, 0, 0, 1, 0, W},
        {1, 0, 0, 1, 0, 0, W},
        {1, 0, 0, 1, 1, 0, W},
        {1, 0, 1, 0, 0, 1, N},
        {1, 0, 1, 0, 1, 1, R},
        {1, 0, 1, 1, 0, 0, W},
        {1, 0, 1, 1, 1, 0, W},
        {1, 1, 0, 0, 0, 0, W},
        {1, 1, 0, 0, 1, 0, W},
        {1, 1, 0, 1, 0, 0, W},
        {1, 1, 0, 1, 1, 0, W},
        {1, 1, 1, 0, 0, 0, W},
        {1, 1, 1, 0, 1, 0, W},
        {1, 1, 1, 1, 0, 0, W},
        {1, 1, 1, 1, 1, 0, W},
    };
    for (const Row& row : rows) {
        const PageFacts facts{row.copy_fits, row.forced, row.last_frame_valid, row.palette_changed,
                              row.page_changed};
        SCOPED_TRACE(::testing::Message() << "fits " << row.copy_fits << " forced " << row.forced
                                          << " valid " << row.last_frame_valid << " palette "
                                          << row.palette_changed << " page " << row.page_changed);
        EXPECT_EQ(page_comparison_decides(facts), row.compared);
        EXPECT_EQ(frame_need(facts), row.need);
    }
}

}  // namespace
}  // namespace tq
