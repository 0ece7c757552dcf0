// The benchmark's command line: its own options, and the window toolkit's, which are handed
// on; anything else is refused. A plain start without options runs the benchmark as it
// always has.
//
// THREADING: main thread, before start-up. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "benchmark/run_options.h"

namespace tq {

enum class CommandAction { run, help, version, usage_error };

struct CommandLine {
    CommandAction action = CommandAction::run;
    RunOptions options;
    // For the window toolkit: the program name and every argument that is not ours.
    std::vector<std::string> toolkit_arguments;
    // The display named by the toolkit's -display option, empty for DISPLAY's.
    std::string display_name;
    // With usage_error: what was wrong, in one line.
    std::string error;
};

CommandLine parse_command_line(const std::vector<std::string>& arguments,
                               const Workload& default_workload);

// An argument as a message names it: in quotes, control characters as '?', and cut short
// (with its length given) when it is long. Pure.
std::string quoted_argument(std::string_view argument);

std::string usage_text(const std::string& program_name);
std::string version_text();

}  // namespace tq
