/*
 * Recognises the benchmark's title, run and result screens by comparing screenshots with pages
 * drawn here or by reading their text cells. A test passes through them in order: the title must
 * show before the key that starts the run, and the result is polled for, then read a second time.
 * The report on standard output is fetched only after that second reading.
 */
#include "tests/e2e/benchmark_screens.h"

#include <cstdio>
#include <thread>

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {

PagePicture title_page() {
    PagePicture page;
    draw_text(page, 10, 22, HEADLINE, WHITE);
    draw_text(page, 11, 28, CREDIT_LINE, LIGHT_GREEN);
    draw_text(page, 12, 23, NOTICE_LINE, LIGHT_CYAN);
    return page;
}

void expect_no_sanitizer_report(const ProgramRun& run) {
    EXPECT_EQ(sanitizer_report(run.stderr_text()), "");
}

void wait_for_title_screen(ProgramOnScreen& program) {
    const PagePicture expected = title_page();
    ASSERT_TRUE(picture_shows(program, "title-screen", TITLE_BOUND,
                              [&](const PagePicture& page) { return page == expected; }));
    program.x.give_focus(program.window);
}

// Waiting for a cube here would depend on a screenshot catching one, which slow sanitizer
// builds may not.
void start_run(ProgramOnScreen& program) {
    wait_for_title_screen(program);
    program.x.press_key(XK_space);
    const PagePicture title = title_page();
    ASSERT_TRUE(picture_shows(program, "run-started", CUBE_BOUND,
                              [&](const PagePicture& page) { return !(page == title); }));
}

std::optional<std::string> printed_number(const PagePicture& page) {
    if (!row_shows(page, RESULT_ROW, RESULT_COLUMN, RESULT_LABEL, LIGHT_CYAN)) return std::nullopt;
    const std::string cells = read_number_cells(
        page, RESULT_ROW, RESULT_COLUMN + static_cast<int>(RESULT_LABEL.size()), LIGHT_CYAN);
    // A blank or a minus, the number, one blank, then blanks to the end of the row.
    const std::size_t end = cells.find(' ', 1);
    // For " 12.5  " the search starts past the leading blank and gives end 5. An end of 1 means
    // nothing follows the blank or sign, and no end means the text runs to the edge of the row.
    if (end == std::string::npos || end < 2) return std::nullopt;
    if (cells.find_first_not_of(' ', end) != std::string::npos) return std::nullopt;
    if (cells[0] != ' ' && cells[0] != '-') return std::nullopt;
    return cells.substr(0, end);
}

std::optional<ResultScreen> wait_for_result(ProgramOnScreen& program, milliseconds bound) {
    const bool shown = picture_shows(program, "result", bound, [](const PagePicture& page) {
        return printed_number(page).has_value();
    });
    // Taken before the pause below, so that the 200 ms don't count towards the time of appearance.
    const auto appeared = std::chrono::steady_clock::now();
    EXPECT_TRUE(shown);
    if (!shown) return std::nullopt;
    // The first matching picture may have caught the line half drawn, so only the second reading
    // is kept.
    std::this_thread::sleep_for(milliseconds{200});
    ResultScreen result{read_page(program.x), {}, appeared};
    const std::optional<std::string> number = printed_number(result.page);
    if (!number) {
        save_page(result.page, picture_file("result-changed"));
        ADD_FAILURE() << "the result line changed after it was shown, picture saved as "
                      << picture_file("result-changed");
        return std::nullopt;
    }
    result.number_text = *number;
    return result;
}

double run_seconds(const ResultScreen& result) { return std::stod(result.number_text); }

PagePicture result_page(const ResultScreen& result) {
    PagePicture page;
    // The number brings its own leading blank or minus, so nothing is added between it and the
    // label.
    draw_text(page, RESULT_ROW, RESULT_COLUMN, std::string(RESULT_LABEL) + result.number_text + " ",
              LIGHT_CYAN);
    return page;
}

std::string report_after_result(ProgramOnScreen& program, std::string& shown_number) {
    const std::optional<ResultScreen> result = wait_for_result(program);
    if (!result) return {};
    // Drops a leading blank but keeps a minus: " 12.5" becomes "12.5".
    shown_number = result->number_text.substr(result->number_text[0] == ' ' ? 1 : 0);
    std::string report;
    // Output may arrive later than the picture, so it is polled for up to two seconds; each try
    // overwrites the report, which stays empty on a timeout.
    wait_until([&] { return !(report = program.run.stdout_text()).empty(); }, milliseconds{2000});
    std::printf("%s", report.c_str());
    return report;
}

}  // namespace tq::e2e
