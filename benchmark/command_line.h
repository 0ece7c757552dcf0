// The benchmark's command line: its own options, and the window toolkit's, which are handed
// on; anything else is refused. A plain start without options runs the benchmark as it
// always has.
//
// THREADING: main thread, before start-up. Pure.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "benchmark/run_options.h"
#include "runtime/window/window_backend.h"

namespace tq {

enum class CommandAction { run, help, version, usage_error };

struct CommandLine {
    CommandAction action = CommandAction::run;
    RunOptions options;
    // For the window toolkit: the program name and every argument that is not ours.
    std::vector<std::string> toolkit_arguments;
    // The display named by the toolkit's option that names one, empty for DISPLAY's.
    std::string display_name;
    // With usage_error: what was wrong, in one line.
    std::string error;
};

// `toolkit_options`: the window backend's (toolkit_command_line_options()).
CommandLine parse_command_line(const std::vector<std::string>& arguments,
                               const Workload& default_workload,
                               std::span<const ToolkitOption> toolkit_options);

// How much of an argument a message shows: enough to recognise it, and one line however long
// the argument is.
inline constexpr std::size_t SHOWN_ARGUMENT_BYTES = 40;
// A file name is shown whole, up to the longest path the system takes.
inline constexpr std::size_t SHOWN_PATH_BYTES = 4096;

// An argument as a message names it: in quotes, control characters as '?', and cut short
// (with its length given) when it is longer than `most_bytes`. Pure.
std::string quoted_argument(std::string_view argument,
                            std::size_t most_bytes = SHOWN_ARGUMENT_BYTES);

std::string usage_text(const std::string& program_name,
                       std::span<const ToolkitOption> toolkit_options);
// What standard error gets for a usage_error: the error, and a hint at --help.
std::string refusal_text(const std::string& program_name, const std::string& error);
std::string version_text();

}  // namespace tq
