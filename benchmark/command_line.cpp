#include "benchmark/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "runtime/app/version.h"

namespace tq {

namespace {

// The window toolkit's own options on X11; the first two take a value.
constexpr std::array<std::string_view, 2> TOOLKIT_OPTIONS_WITH_VALUE = {"-display", "-geometry"};
constexpr std::array<std::string_view, 5> TOOLKIT_FLAGS = {"-iconic", "-sync", "-direct",
                                                           "-indirect", "-gldebug"};

// How much of an argument a message shows: enough to recognise it, and one line however long
// the argument is.
constexpr std::size_t SHOWN_ARGUMENT_BYTES = 40;

template <std::size_t N>
bool among(const std::array<std::string_view, N>& options, std::string_view argument) {
    return std::find(options.begin(), options.end(), argument) != options.end();
}

CommandLine usage_error(std::string error) {
    CommandLine line;
    line.action = CommandAction::usage_error;
    line.error = std::move(error);
    return line;
}

}  // namespace

std::string quoted_argument(std::string_view argument) {
    std::size_t shown = argument.size();
    if (shown > SHOWN_ARGUMENT_BYTES) {
        shown = SHOWN_ARGUMENT_BYTES;
        // Not through a UTF-8 character: back to the first byte of the one the cut falls in.
        while (shown > 0 && (static_cast<unsigned char>(argument[shown]) & 0xC0) == 0x80) --shown;
    }
    std::string text = "'";
    for (const char c : argument.substr(0, shown)) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    text += '\'';
    if (shown < argument.size()) text += "... (" + std::to_string(argument.size()) + " bytes)";
    return text;
}

CommandLine parse_command_line(const std::vector<std::string>& arguments,
                               const Workload& default_workload) {
    CommandLine line;
    line.options.workload = default_workload;
    line.toolkit_arguments.push_back(arguments.empty() ? "tessaloquine" : arguments[0]);
    bool options_ended = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The program takes no arguments but options: a plain word is a mistyped option (a
        // `short` would start the half-hour run) or a stray one, never something to hand on.
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            return usage_error("unexpected argument " + quoted_argument(argument));
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            line.action = CommandAction::help;
            return line;
        } else if (argument == "--version") {
            line.action = CommandAction::version;
            return line;
        } else if (argument == "--windowed") {
            line.options.windowed = true;
        } else if (argument == "--short") {
            line.options.workload = SHORT_WORKLOAD;
        } else if (argument == "--json") {
            line.options.report = ReportFormat::json;
        } else if (argument == "--plot") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                return usage_error("option '--plot' needs a file name");
            }
            line.options.plot_path = arguments[++i];
        } else if (argument == "--unattended") {
            line.options.unattended = true;
        } else if (among(TOOLKIT_OPTIONS_WITH_VALUE, argument)) {
            if (i + 1 == arguments.size()) {
                return usage_error("option '" + argument + "' needs a value");
            }
            if (argument == "-display") line.display_name = arguments[i + 1];
            line.toolkit_arguments.push_back(argument);
            line.toolkit_arguments.push_back(arguments[++i]);
        } else if (among(TOOLKIT_FLAGS, argument)) {
            line.toolkit_arguments.push_back(argument);
        } else {
            return usage_error("unknown option " + quoted_argument(argument));
        }
    }
    return line;
}

std::string usage_text(const std::string& program_name) {
    return "Usage: " + program_name + " [OPTION]... [TOOLKIT OPTION]...\n" +
           R"(A graphics benchmark: a wireframe cube flies at you 750 times, every drawn and every
erased picture paced on an emulated vertical retrace; the result is the time in seconds.

Options:
  --windowed    keep the 640x350 window instead of switching to full screen
  --short       run the short workload: two passes, about five seconds
  --json        print the report of a completed run as one JSON object
  --plot FILE   write a picture of a completed run (SVG): each pass's time and the
                display loop's intervals
  --unattended  for scripts: start the run after two seconds of the title, and end
                two seconds after the result; no key needed, the keys still act
  --help        show this help and exit
  --version     show the version and exit
The window toolkit's options work as well: -display NAME, -geometry WxH+X+Y, -iconic,
-sync, -direct, -indirect, -gldebug.

Keys:
  any key               start the run; on the result, bring up the end prompt; then end
  Alt+Enter             full screen stretched, smoothed, square pixels, smoothed, windowed
  Pause                 hold the program until the next key (the pause counts in the result)
  Ctrl+Break, Alt+F4    end at once, without a result

A completed run prints its result and the figures behind it on standard output.
Exit status: 0 when the program ends, however it is ended; 1 without a usable display;
2 for a bad option or argument; 3 when the report or the picture could not be written.
)";
}

std::string version_text() { return "tessaloquine " + std::string(PROGRAM_VERSION) + "\n"; }

}  // namespace tq
