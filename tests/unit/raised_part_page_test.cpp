// The page kept from the retrace's raised part: which page a picture is made of, and the
// hand-over of the kept bytes between the program thread and the display loop.
#include "runtime/display/raised_part_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/screen/page_memory.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

using testing::CoreFixture;

void fill_square(ScreenPage& page, int x0, int side, std::uint8_t colour) {
    for (int y = 10; y < 10 + side; ++y)
        for (int x = x0; x < x0 + side; ++x)
            page_memory::store_byte(page.pixels + y * page.width + x, colour);
}

std::size_t lit_in_picture(const FramePool& frames) {
    std::size_t lit = 0;
    for (const DisplayFrame& f : frames.all_frames()) {
        if (f.state.load() != FrameStatus::ready) continue;
        for (int i = 0; i < f.width * f.height; ++i) lit += f.buffer[i] != 0xFF000000u ? 1 : 0;
    }
    return lit;
}

// The picture shows whichever of the kept page and the page as it is has more drawn; a
// kept page the step cannot use is passed over.
TEST(RaisedPartPage, APictureShowsTheKeptPageOnlyWhereItShowsMore) {
    struct Case {
        std::string name;
        int kept_side;   // a square drawn when the page is kept, then erased
        int later_side;  // a square drawn after that, elsewhere
        bool mode_change_between;
        std::size_t lit_expected;
    };
    const std::vector<Case> cases = {
        {"the drawing erased within the raised part", 6, 0, false, 36},
        {"a larger drawing since", 6, 8, false, 64},
        {"an equal drawing since: the page as it is", 6, 6, false, 36},
        {"nothing kept", 0, 5, false, 25},
        {"kept before a mode change", 6, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreFixture f;
        ScreenPage* page = &f.set_mode9();
        f.step.display_step();
        f.frames.take_newest_for_showing();
        if (c.kept_side > 0) {
            fill_square(*page, 0, c.kept_side, 12);
            f.raised_part_page.second_report_given();
            fill_square(*page, 0, c.kept_side, 0);
        }
        if (c.mode_change_between) {
            // As the handshake does while the display loop runs: the step grants it.
            f.state.display_loop_started.store(1);
            std::atomic<bool> changed{false};
            std::thread program([&] {
                f.screen.set_screen_mode(MODE_TEXT, 0, 0, ModeGiven::mode);
                page = &f.set_mode9();
                changed.store(true);
            });
            while (f.handshake.mode_change_state.load() != ModeChange::asked)
                std::this_thread::yield();
            // No picture of the new mode may show what was kept in the old.
            std::size_t most_lit = 0;
            while (!changed.load()) {
                f.step.display_step();
                most_lit = std::max(most_lit, lit_in_picture(f.frames));
                f.frames.take_newest_for_showing();
            }
            program.join();
            EXPECT_EQ(most_lit, 0u);
        }
        if (c.later_side > 0) fill_square(*page, 100, c.later_side, 14);
        f.step.display_step();
        EXPECT_EQ(lit_in_picture(f.frames), c.lit_expected);
    }
}

// Guards the hand-over: the program keeps page after page while the display loop reads the
// last one kept; a read must never see bytes the program writes meanwhile (run under
// ThreadSanitizer too), so every kept page read is one whole page of one colour.
TEST(RaisedPartPage, AKeptPageIsNeverWrittenWhileTheDisplayStepReadsIt) {
    constexpr long KEEPS = 20000;
    CoreFixture f;
    ScreenPage& page = f.set_mode9();
    const std::size_t n = static_cast<std::size_t>(page.width) * page.height;
    std::atomic<bool> done{false};
    std::thread program([&] {
        for (long i = 0; i < KEEPS; ++i) {
            page_memory::fill(page.pixels, static_cast<std::uint8_t>(i % 15 + 1), n);
            f.raised_part_page.second_report_given();
        }
        done.store(true);
    });
    long reads = 0;
    long torn = 0;
    while (!done.load()) {
        const KeptPageHold hold(&f.raised_part_page, page);
        if (hold.kept() == nullptr) continue;
        ++reads;
        const std::uint8_t first = hold.kept()->pixels[0];
        for (std::size_t i = 0; i < n; ++i)
            torn += page_memory::load_byte(hold.kept()->pixels + i) != first ? 1 : 0;
    }
    program.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " kept pages read";
}

}  // namespace
}  // namespace tq
