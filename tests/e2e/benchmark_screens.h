// The benchmark's screens as the end-to-end tests wait for them and read them: the title,
// the run's start, the result line.
//
// THREADING: the test thread only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/wait.h"

namespace tq::e2e {

// Start-up waits up to a second for the clock's next second, then switches to full screen.
inline constexpr milliseconds TITLE_BOUND{20000};
inline constexpr milliseconds CUBE_BOUND{5000};
// 306 frames of one or two display intervals, with room for a loaded machine.
inline constexpr milliseconds RESULT_BOUND{30000};
inline constexpr milliseconds PICTURE_POLL{50};

inline constexpr std::string_view HEADLINE = "Tessaloquine    [Windows XP,7]";
inline constexpr std::string_view CREDIT_LINE = "by Tessaloquine devs";
inline constexpr std::string_view NOTICE_LINE = "Press any key to begin test.";
inline constexpr std::string_view RESULT_LABEL = "Result: ";
inline constexpr int RESULT_ROW = 10;
inline constexpr int RESULT_COLUMN = 10;

// The short workload: one cycle of two passes of distances 800 down to 40 in steps of 5.
inline constexpr int SHORT_FRAMES = 2 * 153;

PagePicture title_page();
void expect_no_sanitizer_report(const ProgramRun& run);

// Waits for `condition` on the page's picture; on failure the last picture is saved and
// its file name returned in the message.
template <typename Condition>
::testing::AssertionResult picture_shows(ProgramOnScreen& program, const char* what,
                                         milliseconds bound, Condition&& condition,
                                         PagePicture* shown = nullptr) {
    PagePicture page;
    const bool held = wait_until(
        [&] {
            page = read_page(program.x);
            return condition(page);
        },
        bound, PICTURE_POLL);
    if (shown != nullptr) *shown = page;
    if (held) return ::testing::AssertionSuccess();
    save_page(page, picture_file(what));
    return ::testing::AssertionFailure()
           << "no " << what << " within " << bound.count() << " ms; last picture saved as "
           << picture_file(what) << "; the program is " << program.run.wait_exit(milliseconds{0});
}

// The title screen exactly, then the keys to the window.
void wait_for_title_screen(ProgramOnScreen& program);
// Up to the run's first picture: the title screen cleared away.
void start_run(ProgramOnScreen& program);

struct ResultScreen {
    PagePicture page;
    std::string number_text;                         // as printed, with its leading blank or sign
    std::chrono::steady_clock::time_point appeared;  // when a picture first showed it
};

// The time of the run in seconds, as printed (a run that passed midnight too).
double run_seconds(const ResultScreen& result);

// The number of a result line on the page, as printed with its leading blank or sign.
std::optional<std::string> printed_number(const PagePicture& page);
// Waits for the result line and reads it once it stands still.
std::optional<ResultScreen> wait_for_result(ProgramOnScreen& program,
                                            milliseconds bound = RESULT_BOUND);
// The page as the result screen must show it.
PagePicture result_page(const ResultScreen& result);
// A completed run's report on standard output, read once the result is on the screen, and
// the result as the screen shows it (without its leading blank). Empty without a result.
std::string report_after_result(ProgramOnScreen& program, std::string& shown_number);

}  // namespace tq::e2e
