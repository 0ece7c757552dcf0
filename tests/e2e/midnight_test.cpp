// End-to-end tests of a run that passes local midnight: the program is given a time zone
// (TZ) whose midnight comes a few seconds into its unattended run, once plainly and once
// where summer time begins at that midnight. The screen, the JSON report and the picture must
// all give the time the run took.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/e2e/benchmark_screens.h"
#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/x_session.h"
#include "tests/e2e/rig/xvfb_server.h"

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

constexpr int SECONDS_PER_DAY = 24 * 3600;
// From the program's start to its local midnight. Start-up takes the calendar's next second
// as the timer's origin, the unattended title shows for two seconds, and the short run lasts
// about five: midnight then falls in the run's middle, even after a start-up a second or
// two slow.
constexpr int MIDNIGHT_AFTER_S = 5;
// Start-up, the title's moment and the run, with room for a sanitizer build.
constexpr milliseconds RESULT_AFTER_START_BOUND = answer_bound(milliseconds{20000});
// Between the timer's last reading and the test seeing the result on the screen.
constexpr double RESULT_SHOWN_SLACK_S = 1.0;

struct MidnightCase {
    const char* name;
    bool summer_time_begins;  // the clock goes from 23:59:59 to 01:00:00
};

void PrintTo(const MidnightCase& c, std::ostream* out) { *out << c.name; }

// "TQS-01:02:03": local time 1:02:03 ahead of UTC, in POSIX's inverted sign.
std::string posix_offset(long ahead_s) {
    const long magnitude = std::labs(ahead_s);
    char text[32];
    std::snprintf(text, sizeof text, "%c%02ld:%02ld:%02ld", ahead_s >= 0 ? '-' : '+',
                  magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
    return text;
}

// A POSIX TZ value in which local midnight falls at the calendar time `midnight`; with
// summer time beginning then, to last half a year.
std::string zone_with_midnight_at(std::time_t midnight, bool summer_time_begins) {
    long ahead_s = (SECONDS_PER_DAY - midnight % SECONDS_PER_DAY) % SECONDS_PER_DAY;
    if (ahead_s > SECONDS_PER_DAY / 2) ahead_s -= SECONDS_PER_DAY;
    std::string zone = "TQS" + posix_offset(ahead_s);
    if (!summer_time_begins) return zone;
    // The day that begins at that midnight, counted from 0 on the 1st of January.
    const std::time_t local_midnight = midnight + ahead_s;
    std::tm day{};
    gmtime_r(&local_midnight, &day);
    return zone + "TQD," + std::to_string(day.tm_yday) + "/0," +
           std::to_string((day.tm_yday + 182) % 365) + "/0";
}

std::string file_text(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class MidnightTest : public ::testing::TestWithParam<MidnightCase> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tq-midnight-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string folder;
};

// Guards against a run across midnight that gives minus most of a day on the screen, in
// the report or in the picture, or a time other than the run's; and against a timer that
// follows the summer time's jump (an hour more).
TEST_P(MidnightTest, ARunThatPassesMidnightGivesTheTimeItTook) {
    const MidnightCase& c = GetParam();
    const std::string svg = folder + "/run.svg";
    XvfbServer xvfb(SCREEN_WIDTH, SCREEN_HEIGHT);
    const std::time_t midnight = std::time(nullptr) + 1 + MIDNIGHT_AFTER_S;
    const auto calendar_s = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const std::string zone = zone_with_midnight_at(midnight, c.summer_time_begins);
    SCOPED_TRACE("TZ=" + zone);
    ProgramRun run(SHORT_PROGRAM_PATH, xvfb.display_name(),
                   {"--unattended", "--json", "--plot", svg}, {}, {"TZ=" + zone});
    XSession x(xvfb.display_name());

    std::optional<std::string> number;
    ASSERT_TRUE(wait_until([&] { return (number = printed_number(read_page(x))).has_value(); },
                           RESULT_AFTER_START_BOUND, PICTURE_POLL))
        << "no result on the screen; the program is " << run.wait_exit(milliseconds{0})
        << ", stderr:\n"
        << run.stderr_text();
    const double result_seen_s = calendar_s();
    const ExitStatus status = run.wait_exit(answer_bound(milliseconds{4000}));
    EXPECT_TRUE(status.exited_with(0)) << status;

    const double shown = std::stod(*number);
    const std::string shown_text = number->substr((*number)[0] == ' ' ? 1 : 0);
    ASSERT_GE(shown, 0.0) << "printed \"" << *number << "\"";
    // The run's span, as the test saw it, must hold midnight, or the case tests nothing.
    EXPECT_LE(result_seen_s - shown - RESULT_SHOWN_SLACK_S, static_cast<double>(midnight))
        << "the run began after midnight";
    EXPECT_GE(result_seen_s, static_cast<double>(midnight)) << "the run ended before midnight";

    const std::string report = run.stdout_text();
    const nlohmann::json json = nlohmann::json::parse(report, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << "not JSON: " << report;
    // The screen prints 16 significant digits at most; a reading after midnight, small and
    // so of fine steps, can give the difference more.
    EXPECT_NEAR(json.value("result", -1.0), shown, 1e-14 * shown) << report;
    // The run's time: its raises at the display loop's pace, within a tick of the timer
    // either way.
    const double paced_s = json.value("retraces", 0) * json.value("interval_mean_ms", 0.0) / 1000.0;
    EXPECT_NEAR(shown, paced_s, 2 * 0.055 + 0.05 * paced_s) << report;
    EXPECT_NE(file_text(svg).find("Tessaloquine result: " + shown_text + " s"), std::string::npos)
        << "the picture's heading gives another result";
    expect_no_sanitizer_report(run);
}

INSTANTIATE_TEST_SUITE_P(Zones, MidnightTest,
                         ::testing::Values(MidnightCase{"Midnight", false},
                                           MidnightCase{"SummerTimeBeginsAtMidnight", true}),
                         [](const ::testing::TestParamInfo<MidnightCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tq::e2e
