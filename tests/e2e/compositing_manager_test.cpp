// End-to-end test of pictures that follow one another quickly under GNOME's compositing
// manager (mutter), which puts the screen together from the windows' own pictures. Given a
// window's new picture while it is still busy with the one before, it can keep showing the one
// before: a picture shown only where it changed then left the last, largest cube of one pass on
// the screen beside the next pass's cubes, for as long as that part did not change again, and
// the last picture before the window stood still never reached the screen. The test makes that
// happen on purpose: the program shows a pass boundary, and the test holds the server
// meanwhile, as a busy machine does, so that the pictures reach the manager all at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/frozen_picture.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/wait.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int PAIRS = 12;
// The program's pictures after the last cube of a pass (picture_pairs_program.cpp).
constexpr int FIRST_CUBES = 15;
constexpr milliseconds FULL_SCREEN_BOUND = answer_bound(milliseconds{20000});
constexpr milliseconds PAGE_WRITTEN_BOUND = answer_bound(milliseconds{5000});
// As a busy server or a stalled machine holds the clients: long enough for the program to
// draw the last cube's picture and several of the next pass's meanwhile, all of which then
// reach the manager at once.
constexpr milliseconds HOLD{200};
// From the end of the hold to the program's last picture on the screen, which it draws a few
// tenths of a second after the hold.
constexpr milliseconds SHOWN_BOUND = answer_bound(milliseconds{3000});

std::optional<PagePicture> wait_for_page(const std::string& path) {
    std::optional<PagePicture> page;
    wait_until([&] { return (page = page_written(path)).has_value(); }, PAGE_WRITTEN_BOUND);
    return page;
}

// Guards against a part of an older picture left on the screen beside newer ones, and against
// the last picture never reaching the screen: after each pass boundary the screen must come to
// show the program's last picture, and until then whole pictures the program showed, never
// parts of two.
TEST(GnomeManagerTest, APictureThatFollowsAnotherQuicklyReachesTheScreenWhole) {
    // Its own folder: the pages' names are those of every run.
    char pattern[] = "/tmp/tq-pairs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dump_dir = pattern;
    ProgramOnScreen program(PICTURE_PAIRS_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {},
                            WindowManagement::mutter, {"TQ_PAGE_DUMP_DIR=" + dump_dir});
    ASSERT_TRUE(wait_until([&] { return program.window_covers_screen(); }, FULL_SCREEN_BOUND))
        << "the window never covered the screen";
    std::vector<double> latencies_ms;
    for (int pair = 0; pair < PAIRS; ++pair) {
        SCOPED_TRACE("pass boundary " + std::to_string(pair));
        const std::string name = dump_dir + "/pair-" + std::to_string(pair);
        // The key must come once the program waits for it.
        const std::optional<PagePicture> before = wait_for_page(name + "-waiting.page");
        ASSERT_TRUE(before.has_value()) << "the program never waited for a key";
        ASSERT_TRUE(wait_until([&] { return read_page(program.x) == *before; }, SHOWN_BOUND))
            << "the page before the boundary never showed";
        program.x.press_key(XK_space);
        const std::optional<PagePicture> last = wait_for_page(name + "-last.page");
        ASSERT_TRUE(last.has_value()) << "the program drew no last cube";
        program.x.hold_server(HOLD);
        // Every picture the screen shows from here on, each once, to be judged once the
        // program has written all its pages.
        std::vector<PagePicture> seen;
        const std::string final_path = name + "-first-" + std::to_string(FIRST_CUBES - 1) + ".page";
        std::optional<PagePicture> final_page;
        Clock::time_point final_drawn;
        const bool reached = wait_until(
            [&] {
                PagePicture shown = read_page(program.x);
                if (seen.empty() || !(shown == seen.back())) seen.push_back(std::move(shown));
                if (!final_page && (final_page = page_written(final_path))) {
                    final_drawn = Clock::now();
                }
                return final_page && seen.back() == *final_page;
            },
            SHOWN_BOUND, milliseconds{2});
        if (!reached) {
            save_page(seen.back(), picture_file("shown"));
            report_frozen_picture(
                "the next pass's last picture never reached the screen; it shows " +
                (final_page ? std::to_string(pixels_unlike(seen.back(), *final_page)) +
                                  " page pixels unlike the last"
                            : std::string("something, and the program wrote no last page")) +
                " (" + picture_file("shown") + ")");
            return;
        }
        latencies_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - final_drawn).count());
        std::vector<PagePicture> pages{*before, *last};
        for (int k = 0; k < FIRST_CUBES; ++k) {
            const std::optional<PagePicture> first =
                page_written(name + "-first-" + std::to_string(k) + ".page");
            ASSERT_TRUE(first.has_value()) << "the program wrote no page of first cube " << k;
            pages.push_back(*first);
        }
        for (const PagePicture& shown : seen) {
            if (std::find(pages.begin(), pages.end(), shown) != pages.end()) continue;
            save_page(shown, picture_file("parts"));
            ADD_FAILURE() << "the screen showed parts of two pictures (" << picture_file("parts")
                          << ")";
            break;
        }
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    std::printf(
        "from the last page drawn to it on the screen, %zu pass boundaries: "
        "median %.0f ms, worst %.0f ms\n",
        latencies_ms.size(), latencies_ms[latencies_ms.size() / 2], latencies_ms.back());
    EXPECT_TRUE(program.run.wait_exit(milliseconds{0}).running());
    EXPECT_EQ(sanitizer_report(program.run.stderr_text()), "");
    std::filesystem::remove_all(dump_dir);
}

}  // namespace
}  // namespace tq::e2e
