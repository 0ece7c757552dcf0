// End-to-end tests of --plot: the picture of a completed run, read as XML against the JSON
// report of the same run, and where it goes. How the picture draws its figures is the unit
// tests' (run_plot_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/benchmark_screens.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/xvfb_server.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds EXIT_BOUND = answer_bound(milliseconds{2000});
constexpr milliseconds PROMPT_WAIT{300};
// Start-up, the unattended title's and result's moments and the short run between them.
constexpr milliseconds UNATTENDED_RUN_BOUND = answer_bound(milliseconds{25000});
constexpr int EXIT_REPORT_NOT_WRITTEN = 3;
// What a command printed on standard output, and whether it ended with status 0.
struct CommandOutput {
    std::string text;
    bool ok = false;
};

CommandOutput run_command(const std::string& command) {
    CommandOutput output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.text.append(buffer, got);
    output.ok = pclose(pipe) == 0;
    return output;
}

std::string file_text(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every value of `attribute` on the elements of `element` with class `kind`, in order.
std::vector<std::string> attribute_values(const std::string& svg_path, const std::string& element,
                                          const std::string& kind, const std::string& attribute) {
    const CommandOutput output =
        run_command("xmllint --xpath \"//*[local-name()='" + element + "'][@class='" + kind +
                    "']/@" + attribute + "\" '" + svg_path + "' 2>/dev/null");
    std::vector<std::string> values;
    const std::string opening = attribute + "=\"";
    for (std::size_t at = output.text.find(opening); at != std::string::npos;
         at = output.text.find(opening, at)) {
        at += opening.size();
        const std::size_t end = output.text.find('"', at);
        if (end == std::string::npos) break;
        values.push_back(output.text.substr(at, end - at));
        at = end;
    }
    return values;
}

class PlotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tq-plot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Runs the short program to its result with `arguments`, takes the report, and ends it
    // at the prompt; the exit status is checked against `status`.
    nlohmann::json completed_run(const std::vector<std::string>& arguments, int status,
                                 std::string* errors = nullptr,
                                 const std::function<void(ProgramOnScreen&)>& during = {}) {
        ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, arguments);
        start_run(program);
        if (during) during(program);
        std::string shown;
        const std::string report = report_after_result(program, shown);
        program.x.press_key(XK_space);
        std::this_thread::sleep_for(PROMPT_WAIT);
        program.x.press_key(XK_space);
        const ExitStatus exit = program.run.wait_exit(EXIT_BOUND);
        EXPECT_TRUE(exit.exited_with(status)) << exit;
        if (errors != nullptr) *errors = program.run.stderr_text();
        expect_no_sanitizer_report(program.run);
        return nlohmann::json::parse(report, nullptr, false);
    }

    std::string folder;
};

// Guards against a picture that is not well-formed, reaches outside itself, leaves out
// passes or buckets, or shows other numbers than the report.
TEST_F(PlotTest, ACompletedRunsPictureShowsTheReportsNumbers) {
    const std::string svg = folder + "/run.svg";
    const nlohmann::json json = completed_run({"--json", "--plot", svg}, 0);
    ASSERT_FALSE(json.is_discarded());
    ASSERT_TRUE(run_command("xmllint --noout '" + svg + "'").ok) << "not well-formed XML";
    const std::string text = file_text(svg);
    for (const char* outside : {"<script", "href", "url(", "@import", "@font-face"}) {
        EXPECT_EQ(text.find(outside), std::string::npos) << outside;
    }
    EXPECT_NE(text.find("Tessaloquine result: "), std::string::npos);
    EXPECT_NE(text.find(std::to_string(SCREEN_WIDTH) + "\xC3\x97" + std::to_string(SCREEN_HEIGHT)),
              std::string::npos)
        << "no screen size in the heading";

    const std::vector<std::string> seconds =
        attribute_values(svg, "circle", "pass", "data-seconds");
    const auto& pass_seconds = json["pass_seconds"];
    ASSERT_EQ(seconds.size(), 2u) << "the short run's two passes";
    ASSERT_EQ(pass_seconds.size(), seconds.size());
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        EXPECT_EQ(std::stod(seconds[i]), pass_seconds[i].get<double>()) << "pass " << i + 1;
    }
    double sum = 0.0;
    for (const auto& s : pass_seconds) sum += s.get<double>();
    EXPECT_NEAR(sum, json["result"].get<double>(), 0.5) << "the passes make up the run";

    const auto& edges = json["interval_histogram"]["edges_ms"];
    const auto& counts = json["interval_histogram"]["counts"];
    ASSERT_EQ(edges.size(), counts.size() + 1);
    std::vector<std::string> expected_from, expected_count;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i].get<long>() == 0) continue;
        char edge[32];
        std::snprintf(edge, sizeof edge, "%.1f", edges[i].get<double>());
        expected_from.push_back(edge);
        expected_count.push_back(std::to_string(counts[i].get<long>()));
    }
    ASSERT_FALSE(expected_count.empty());
    EXPECT_EQ(attribute_values(svg, "rect", "bar", "data-from"), expected_from);
    EXPECT_EQ(attribute_values(svg, "rect", "bar", "data-count"), expected_count);
}

// Guards against a pause that the picture hides, or shows in another pass than the one it
// fell in.
TEST_F(PlotTest, APauseShowsInThePassItFellIn) {
    constexpr milliseconds INTO_THE_RUN{1000}, PAUSED{1500};
    const std::string svg = folder + "/paused.svg";
    const nlohmann::json json =
        completed_run({"--json", "--plot", svg}, 0, nullptr, [&](ProgramOnScreen& program) {
            std::this_thread::sleep_for(INTO_THE_RUN);
            program.x.press_key(XK_Pause);
            std::this_thread::sleep_for(PAUSED);
            program.x.press_key(XK_space);
        });
    ASSERT_FALSE(json.is_discarded());
    const auto& paused = json["pass_paused_s"];
    ASSERT_EQ(paused.size(), 2u);
    const std::size_t pass = paused[0].get<double>() > 0.0 ? 0 : 1;
    EXPECT_GT(paused[pass].get<double>(), 1.0);
    EXPECT_EQ(paused[1 - pass].get<double>(), 0.0);
    const std::vector<std::string> kinds = attribute_values(svg, "circle", "pass", "data-kind");
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[pass], "paused");
    EXPECT_NE(kinds[1 - pass], "paused");
    EXPECT_NE(file_text(svg).find("held by Pause"), std::string::npos);
}

// Guards against a plot whose failure goes unsaid, that leaves a part-written file, or whose
// message carries the name's control characters raw to the terminal.
TEST_F(PlotTest, APictureThatCannotBeWrittenIsSaidOnceAndEndsWithStatusThree) {
    const std::string svg = folder + "/no such\nfolder\x1b[31m/run\r.svg";
    std::string errors;
    const nlohmann::json json =
        completed_run({"--json", "--plot", svg}, EXIT_REPORT_NOT_WRITTEN, &errors);
    EXPECT_FALSE(json.is_discarded()) << "the report is written all the same";
    EXPECT_EQ(errors, "tessaloquine: cannot write the plot: '" + folder +
                          "/no such?folder?[31m/run?.svg': No such file or directory\n");
    EXPECT_EQ(run_command("ls -A '" + folder + "'").text, "") << "something was left behind";
}

// Guards against relative names taken from the program's own folder, where start-up moves
// the working directory, instead of the one the user started it from: the picture's, and an
// X authority file's, which the toolkit reads after the move (the display then refused the
// program). And against a name at the length limit that fails for a longer temporary one.
TEST_F(PlotTest, RelativeNamesAreTakenFromTheFolderTheProgramWasStartedIn) {
    const std::string name(NAME_MAX, 'p');
    XvfbServer xvfb(SCREEN_WIDTH, SCREEN_HEIGHT, XvfbServer::Root::black,
                    XvfbServer::Access::refused);
    ASSERT_TRUE(run_command("cp '" + xvfb.authority_path() + "' '" + folder + "/cookie'").ok);
    ProgramRun run("env", xvfb.display_name(),
                   {"-C", folder, SHORT_PROGRAM_PATH, "--unattended", "--plot", name}, {},
                   {"XAUTHORITY=cookie"});
    const ExitStatus status = run.wait_exit(UNATTENDED_RUN_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << status << ", stderr:\n" << run.stderr_text();
    EXPECT_EQ(run_command("ls -A '" + folder + "'").text, "cookie\n" + name + "\n");
    EXPECT_TRUE(run_command("xmllint --noout '" + folder + "/" + name + "'").ok);
    const std::string program_folder =
        std::string(SHORT_PROGRAM_PATH).substr(0, std::string(SHORT_PROGRAM_PATH).rfind('/'));
    EXPECT_NE(access((program_folder + "/" + name).c_str(), F_OK), 0)
        << "written beside the program";
    expect_no_sanitizer_report(run);
}

}  // namespace
}  // namespace tq::e2e
