#include "benchmark/command_line.h"

#include <algorithm>
#include <string_view>

#include "runtime/app/version.h"

namespace tq {

namespace {

// The usage text's paragraphs are this wide at most.
constexpr std::size_t USAGE_LINE_BYTES = 88;

// The toolkit's option that `argument` is, or none; as case-sensitive as the toolkit.
const ToolkitOption* find_toolkit_option(std::span<const ToolkitOption> options,
                                         std::string_view argument) {
    const auto found =
        std::find_if(options.begin(), options.end(),
                     [argument](const ToolkitOption& o) { return o.name == argument; });
    return found == options.end() ? nullptr : &*found;
}

// "The window toolkit's options work as well: -display NAME, ..." as a paragraph, each option
// with its value kept on one line.
std::string toolkit_options_paragraph(std::span<const ToolkitOption> options) {
    std::string text = "The window toolkit's options work as well:";
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < options.size(); ++i) {
        std::string item(options[i].name);
        if (!options[i].value.empty()) {
            item += ' ';
            item += options[i].value;
        }
        item += i + 1 == options.size() ? '.' : ',';
        if (text.size() - line_start + 1 + item.size() > USAGE_LINE_BYTES) {
            text += '\n';
            line_start = text.size();
        } else {
            text += ' ';
        }
        text += item;
    }
    text += '\n';
    return text;
}

CommandLine usage_error(std::string error) {
    CommandLine line;
    line.action = CommandAction::usage_error;
    line.error = std::move(error);
    return line;
}

}  // namespace

std::string quoted_argument(std::string_view argument, std::size_t most_bytes) {
    std::size_t shown = argument.size();
    if (shown > most_bytes) {
        shown = most_bytes;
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
                               const Workload& default_workload,
                               std::span<const ToolkitOption> toolkit_options) {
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
        } else if (const ToolkitOption* option = find_toolkit_option(toolkit_options, argument)) {
            if (option->value.empty()) {
                line.toolkit_arguments.push_back(argument);
                continue;
            }
            if (i + 1 == arguments.size()) {
                return usage_error("option '" + argument + "' needs a value");
            }
            if (option->names_display) line.display_name = arguments[i + 1];
            line.toolkit_arguments.push_back(argument);
            line.toolkit_arguments.push_back(arguments[++i]);
        } else {
            return usage_error("unknown option " + quoted_argument(argument));
        }
    }
    return line;
}

std::string usage_text(const std::string& program_name,
                       std::span<const ToolkitOption> toolkit_options) {
    return "Usage: " + program_name + " [OPTION]... [TOOLKIT OPTION]...\n" +
           R"(A graphics benchmark: a wireframe cube flies at you 750 times, every drawn and every
erased picture paced on an emulated vertical retrace; the result is the time in seconds.

Options:
  --windowed    keep the 640x350 window instead of switching to full screen
  --short       run the short workload: two passes, about five seconds
  --json        print the report of a completed run as one JSON object
  --plot FILE   write a picture of a completed run (SVG): each pass's time and the
                display loop's intervals. A relative FILE is taken from the folder
                the program was started in; a file is replaced whole, a device or a
                FIFO is written into
  --unattended  for scripts: start the run after two seconds of the title, and end
                two seconds after the result; no key needed, the keys still act
  --help        show this help and exit
  --version     show the version and exit
)" + toolkit_options_paragraph(toolkit_options) +
           R"(
Keys:
  any key               start the run; on the result, bring up the end prompt; then end
  Alt+Enter             full screen stretched, smoothed, square pixels, smoothed, windowed
  Pause                 hold the program until the next key (the pause counts in the result)
  Ctrl+Break, Alt+F4    end at once, without a result

A completed run prints its result and the figures behind it on standard output.
Exit status: 0 when the program ends, however it is ended; 1 without a usable display;
2 for a bad option or argument; 3 when the report, the picture, or this help or the
version, could not be written.
)";
}

std::string refusal_text(const std::string& program_name, const std::string& error) {
    return program_name + ": " + error + "\nTry '" + program_name +
           " --help' for more information.\n";
}

std::string version_text() { return "tessaloquine " + std::string(PROGRAM_VERSION) + "\n"; }

}  // namespace tq
