#include "benchmark/run_sequence.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "benchmark/command_line.h"
#include "benchmark/cube_flight.h"
#include "benchmark/cube_scene.h"
#include "benchmark/run_plot.h"
#include "runtime/core/fpe_signal.h"
#include "runtime/devices/timer.h"
#include "runtime/platform/file_write.h"
#include "runtime/platform/startup.h"
#include "runtime/screen/number_format.h"

namespace tq {

namespace {

static_assert(std::string_view(CREDIT_LINE).size() == 20,
              "the credit line is centred as 20 characters");
static_assert(std::string_view(NOTICE_LINE).size() == 28,
              "the notice line is centred as 28 characters");

constexpr CubeStatementLines FINAL_CUBE_LINES{55, 56, 57, 58, 59, 60};

// A counted loop as the program's loops run: the running value is kept in 32 bits, stored
// into the 16-bit variable, and only then compared with the final value, so the variable
// holds the first value past the end once the loop is left.
template <typename Body>
void counted_loop(std::int16_t& variable, std::int32_t first, std::int32_t last, std::int32_t step,
                  Body body) {
    const auto past_end = [last, step](std::int32_t value) {
        return step > 0 ? value > last : value < last;
    };
    variable = static_cast<std::int16_t>(first);
    if (past_end(first)) return;
    for (;;) {
        body();
        const std::int32_t running = std::int32_t{variable} + step;
        variable = static_cast<std::int16_t>(running);
        if (past_end(running)) return;
    }
}

// The local date, as the plot's heading gives it.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The report on standard output, where scripts take it (the screen shows the same number),
// and the plot when one was asked for. What cannot be written is said on standard error,
// and the program, which goes on to its end as always, then ends with
// EXIT_REPORT_NOT_WRITTEN.
void hand_in_results(const RunFigures& figures, const RunOptions& options, StandardOutput output,
                     const ProgramServices& rt) {
    const NumberText shown = format_double(figures.result_s);
    std::string_view result_text = shown.view();
    if (!result_text.empty() && result_text.front() == ' ') result_text.remove_prefix(1);
    const std::string failure =
        write_to_standard_output(output, format_report(figures, result_text, options.report));
    if (!failure.empty()) {
        std::fprintf(stderr, "tessaloquine: cannot write the report: %s\n", failure.c_str());
        rt.shutdown.set_exit_status(EXIT_REPORT_NOT_WRITTEN);
    }
    if (options.plot_path.empty()) return;
    const std::string date = today();
    const PlotHeading heading{result_text, date, rt.window.screen_width.load(),
                              rt.window.screen_height.load()};
    // The name is the user's: taken from the folder the program was started from.
    const std::string plot_failure = platform::write_file(
        platform::start_folder(), options.plot_path, plot_svg(figures, heading));
    if (plot_failure.empty()) return;
    std::fprintf(stderr, "tessaloquine: cannot write the plot: %s: %s\n",
                 quoted_argument(options.plot_path, SHOWN_PATH_BYTES).c_str(),
                 plot_failure.c_str());
    rt.shutdown.set_exit_status(EXIT_REPORT_NOT_WRITTEN);
}

// A key wait, or unattended a moment that a key may cut short.
void wait_for_key_or(Timer& timer, bool unattended, int moment_ms) {
    if (unattended) {
        timer.sleep_wait_for(moment_ms);
    } else {
        timer.sleep_wait();
    }
}

}  // namespace

void run_benchmark(const ProgramServices& rt, const RunOptions& options, StandardOutput output) {
    // The extended divisions of the cube (cube_scene.cpp) are long double, the x87's
    // 64-bit-mantissa format, which is the precision Linux starts the unit at: none to set.
    install_fpe_signal(rt.errors);
    double start_time = 0.0;
    double end_time = 0.0;
    std::int16_t cycle = 0;
    std::int16_t colour = 0;
    std::int16_t distance = 0;
    CubeScene scene(rt.state, rt.errors, rt.lines, rt.random, rt.status_port);
    RunReport report(rt.raise_intervals, rt.program_clock, rt.shown_pictures,
                     static_cast<std::size_t>(options.workload.cycles) * options.workload.colours);

    const auto end_statement = [&scene](std::uint32_t line) { scene.end_statement(line); };

    rt.window.set_window_title("Tessaloquine");
    end_statement(1);
    if (!options.windowed)
        rt.window.set_fullscreen(FULLSCREEN_METHOD_STRETCH, FullscreenGiven::none);
    end_statement(2);
    rt.random.seed_random(686);
    end_statement(3);
    scene.x_offset = -50;
    end_statement(6);
    scene.y_offset = -150;
    end_statement(7);
    rt.screen.set_screen_mode(MODE_EGA_640X350, NOT_GIVEN, NOT_GIVEN, ModeGiven::mode);
    rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
    end_statement(17);
    rt.text.set_text_position(10, 22, NOT_GIVEN, NOT_GIVEN, NOT_GIVEN,
                              LocateGiven::row | LocateGiven::column);
    end_statement(18);
    rt.text.print_items({HEADLINE}, true);
    end_statement(19);
    rt.text.set_text_position(11, 28, NOT_GIVEN, NOT_GIVEN, NOT_GIVEN,
                              LocateGiven::row | LocateGiven::column);
    rt.text.set_colours(10, NOT_GIVEN, ColourGiven::foreground);
    end_statement(20);
    rt.text.print_items({CREDIT_LINE}, true);
    end_statement(21);
    rt.text.set_text_position(12, 23, NOT_GIVEN, NOT_GIVEN, NOT_GIVEN,
                              LocateGiven::row | LocateGiven::column);
    rt.text.set_colours(11, NOT_GIVEN, ColourGiven::foreground);
    end_statement(22);
    rt.text.print_items({NOTICE_LINE}, true);
    end_statement(23);

    wait_for_key_or(rt.timer, options.unattended, UNATTENDED_TITLE_MS);
    start_time = rt.timer.timer_read();
    report.begin();
    rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
    end_statement(24);
    rt.screen.set_screen_mode(MODE_EGA_640X350, NOT_GIVEN, NOT_GIVEN, ModeGiven::mode);
    end_statement(25);
    scene.last_edge = 11;
    end_statement(26);
    scene.edge_table.create(scene.last_edge);
    end_statement(27);

    counted_loop(cycle, 1, options.workload.cycles, 1, [&] {
        end_statement(28);
        counted_loop(colour, 1, options.workload.colours, 1, [&] {
            rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
            end_statement(29);
            scene.reload_edges();
            counted_loop(distance, FLIGHT_FIRST_DISTANCE, FLIGHT_LAST_DISTANCE, -FLIGHT_STEP, [&] {
                report.frame_started(rt.status_port);
                scene.animation_frame(distance, colour);
                report.frame_ended(rt.status_port);
                end_statement(53);
            });
            scene.draw_cube(distance, colour, FINAL_CUBE_LINES);
            end_statement(62);
            report.pass_ended();
        });
        scene.data.restore_data();
        end_statement(63);
    });

    end_time = rt.timer.timer_read();
    rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
    end_statement(65);
    rt.text.set_text_position(10, 10, NOT_GIVEN, NOT_GIVEN, NOT_GIVEN,
                              LocateGiven::row | LocateGiven::column);
    // A run that passed midnight is not negative: the screen, the report and the picture
    // all give this one number.
    const double result_s = timer_span_s(start_time, end_time);
    // A printed number brings its own trailing blank: that is the one blank after it.
    rt.text.print_items({"Result: ", result_s}, true);
    hand_in_results(report.figures(result_s), options, output, rt);
    wait_for_key_or(rt.timer, options.unattended, UNATTENDED_RESULT_MS);
    end_statement(66);
    if (options.unattended) {
        rt.program_end.end_without_prompt();
    } else {
        rt.program_end.end_program();
    }
}

}  // namespace tq
