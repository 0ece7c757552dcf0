#include "benchmark/benchmark_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "benchmark/command_line.h"
#include "benchmark/run_report.h"
#include "benchmark/run_sequence.h"
#include "runtime/app/runtime.h"
#include "runtime/platform/process.h"
#include "runtime/window/window_backend.h"

namespace tq {

namespace {

constexpr int EXIT_BAD_OPTION = 2;

// The answer to --help or --version on standard output; one that cannot get there is said
// on standard error, as a lost report is, and ends with the report's status.
int answer(StandardOutput output, const std::string& text, const char* what) {
    const std::string failure = write_to_standard_output(output, text);
    if (failure.empty()) return 0;
    std::fprintf(stderr, "tessaloquine: cannot write the %s: %s\n", what, failure.c_str());
    return EXIT_REPORT_NOT_WRITTEN;
}

}  // namespace

void benchmark_main(int argc, char** argv, const Workload& default_workload) {
    // First, before anything opens a file that could take the number of a closed one.
    const platform::ClosedStandardDescriptors closed = platform::hold_closed_standard_descriptors();
    platform::ignore_broken_pipes();
    const std::vector<std::string> arguments(argv, argv + argc);
    // Kept until the process ends: the toolkit holds on to the argument vector.
    const auto* line = new CommandLine(
        parse_command_line(arguments, default_workload, toolkit_command_line_options()));
    // Messages name the program as its file is named, without the folder.
    std::string program = arguments.empty() ? "tessaloquine" : arguments[0];
    program.erase(0, program.find_last_of('/') + 1);
    const StandardOutput output =
        closed.output ? StandardOutput::closed_at_start : StandardOutput::open;
    switch (line->action) {
        case CommandAction::help:
            platform::exit_process(
                answer(output, usage_text(program, toolkit_command_line_options()), "help"));
        case CommandAction::version:
            platform::exit_process(answer(output, version_text(), "version"));
        case CommandAction::usage_error:
            std::fputs(refusal_text(program, line->error).c_str(), stderr);
            platform::exit_process(EXIT_BAD_OPTION);
        case CommandAction::run:
            break;
    }
    auto* toolkit_argv = new std::vector<char*>();
    for (const std::string& argument : line->toolkit_arguments) {
        toolkit_argv->push_back(const_cast<char*>(argument.c_str()));
    }
    toolkit_argv->push_back(nullptr);

    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new Runtime();
    if (!line->display_name.empty()) runtime->use_display(line->display_name);
    const RunOptions options = line->options;
    runtime->start(
        static_cast<int>(line->toolkit_arguments.size()), toolkit_argv->data(),
        [options, output](const ProgramServices& rt) { run_benchmark(rt, options, output); });
}

}  // namespace tq
