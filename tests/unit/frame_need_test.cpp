#include "runtime/display/frame_need.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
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

// Every combination of the facts text_frame_need looks at, in the order of TextPageFacts'
// fields.
std::vector<TextPageFacts> every_text_page_facts() {
    std::vector<TextPageFacts> all;
    for (int bits = 0; bits < 128; ++bits) {
        all.push_back({(bits & 64) != 0, (bits & 32) != 0, (bits & 16) != 0, (bits & 8) != 0,
                       (bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0});
    }
    return all;
}

std::string describe(const TextPageFacts& f) {
    return std::string("fits ") + (f.copy_fits ? "1" : "0") + " valid " +
           (f.last_frame_valid ? "1" : "0") + " palette " + (f.palette_changed ? "1" : "0") +
           " cursor moved " + (f.cursor_moved ? "1" : "0") + " blink " +
           (f.blink_phase_changed ? "1" : "0") + " cursor phase " +
           (f.cursor_phase_changed ? "1" : "0") + " cells " + (f.cells_changed ? "1" : "0");
}

// Guards the text step's decision by its rules: a stale or missing copy, a mode change or a
// palette change must paint every cell (a kept cell would show old colours or another mode's
// picture), a moved cursor or a turned blink or cursor phase must build even on unchanged
// cells, and only a page where nothing changed may cost no frame.
TEST(TextFrameNeed, Rules) {
    using Facts = const TextPageFacts&;
    const auto cells_kept = [](Facts f) {
        return f.copy_fits && f.last_frame_valid && !f.palette_changed;
    };
    const auto still = [cells_kept](Facts f) {
        return cells_kept(f) && !f.cursor_moved && !f.blink_phase_changed &&
               !f.cursor_phase_changed;
    };
    const struct {
        const char* name;
        std::function<bool(Facts)> applies;
        TextNeed need;
    } rules[] = {
        {"no copy of the page's size: every cell", [](Facts f) { return !f.copy_fits; },
         TextNeed::every_cell},
        {"after a mode change: every cell", [](Facts f) { return !f.last_frame_valid; },
         TextNeed::every_cell},
        {"a changed palette: every cell",
         [](Facts f) { return f.copy_fits && f.last_frame_valid && f.palette_changed; },
         TextNeed::every_cell},
        {"otherwise a moved cursor: the changed cells",
         [cells_kept](Facts f) { return cells_kept(f) && f.cursor_moved; },
         TextNeed::changed_cells},
        {"otherwise a turned blink phase: the changed cells",
         [cells_kept](Facts f) { return cells_kept(f) && f.blink_phase_changed; },
         TextNeed::changed_cells},
        {"otherwise a turned cursor phase: the changed cells",
         [cells_kept](Facts f) { return cells_kept(f) && f.cursor_phase_changed; },
         TextNeed::changed_cells},
        {"otherwise changed cells: those", [still](Facts f) { return still(f) && f.cells_changed; },
         TextNeed::changed_cells},
        {"otherwise nothing", [still](Facts f) { return still(f) && !f.cells_changed; },
         TextNeed::nothing},
    };
    for (const TextPageFacts& facts : every_text_page_facts()) {
        for (const auto& rule : rules) {
            if (rule.applies(facts)) {
                EXPECT_EQ(text_frame_need(facts), rule.need)
                    << rule.name << ": " << describe(facts);
            }
        }
    }
}

struct TextDecision {
    bool palette_compared;
    bool cells_compared;
    TextNeed need;
};

// The text step's decision as it has always been made: the copy and the mode change decide
// validity, the palette is compared only then, and the cells only when nothing else changed.
TextDecision as_always(const TextPageFacts& f) {
    bool valid = f.copy_fits && f.last_frame_valid;
    const bool palette_compared = valid;
    if (valid && f.palette_changed) valid = false;
    const bool still =
        valid && !f.cursor_moved && !f.blink_phase_changed && !f.cursor_phase_changed;
    if (still && !f.cells_changed) return {palette_compared, true, TextNeed::nothing};
    return {palette_compared, still, valid ? TextNeed::changed_cells : TextNeed::every_cell};
}

// Guards the same decision over every combination of its inputs, and that the palette and
// the cells are compared only where they decide.
TEST(TextFrameNeed, FullMatrix) {
    for (const TextPageFacts& facts : every_text_page_facts()) {
        SCOPED_TRACE(describe(facts));
        const TextDecision expected = as_always(facts);
        EXPECT_EQ(palette_comparison_decides(facts), expected.palette_compared);
        EXPECT_EQ(cell_comparison_decides(facts), expected.cells_compared);
        EXPECT_EQ(text_frame_need(facts), expected.need);
    }
}

}  // namespace
}  // namespace tq
