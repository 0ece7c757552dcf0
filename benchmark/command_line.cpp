#include "benchmark/command_line.h"

#include <algorithm>
#include <string_view>

#include "runtime/app/version.h"

namespace tq {

namespace {

// The usage text's paragraphs are this wide at most; our options' lines, this wide.
constexpr std::size_t USAGE_LINE_BYTES = 88;
constexpr std::size_t OPTION_LINE_BYTES = 84;

// One of our options: its name, the value it takes (as the usage names it, and as a refusal
// says it is missing; a flag takes none), the usage's words for it, and what it sets. An
// option that takes a value takes the next argument, which may not be empty.
struct ProgramOption {
    std::string_view name;
    std::string_view value = {};
    std::string_view value_words = {};
    std::string_view help;
    void (*set)(CommandLine& line, const std::string& value);
};

// In the usage's order.
constexpr ProgramOption PROGRAM_OPTIONS[] = {
    {.name = "--windowed",
     .help = "keep the 640x350 window instead of switching to full screen",
     .set = [](CommandLine& line, const std::string&) { line.options.windowed = true; }},
    {.name = "--short",
     .help = "run the short workload: two passes, about five seconds",
     .set = [](CommandLine& line, const std::string&) { line.options.workload = SHORT_WORKLOAD; }},
    {.name = "--json",
     .help = "print the report of a completed run as one JSON object",
     .set = [](CommandLine& line,
               const std::string&) { line.options.report = ReportFormat::json; }},
    {.name = "--plot",
     .value = "FILE",
     .value_words = "a file name",
     .help = "write a picture of a completed run (SVG): each pass's time and the display loop's "
             "intervals. A relative FILE is taken from the folder the program was started in; "
             "a file is replaced whole, a device or a FIFO is written into",
     .set = [](CommandLine& line, const std::string& file) { line.options.plot_path = file; }},
    {.name = "--unattended",
     .help = "for scripts: start the run after two seconds of the title, and end two seconds "
             "after the result; no key needed, the keys still act",
     .set = [](CommandLine& line, const std::string&) { line.options.unattended = true; }},
    {.name = "--help",
     .help = "show this help and exit",
     .set = [](CommandLine& line, const std::string&) { line.action = CommandAction::help; }},
    {.name = "--version",
     .help = "show the version and exit",
     .set = [](CommandLine& line, const std::string&) { line.action = CommandAction::version; }},
};

// The option of `options` that `argument` is, or none; as case-sensitive as the toolkit.
template <typename Option>
const Option* find_option(std::span<const Option> options, std::string_view argument) {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [argument](const Option& o) { return o.name == argument; });
    return found == options.end() ? nullptr : &*found;
}

// `words` after `start`, a blank between two and after a start that does not end in one; a
// word that would make its line longer than `width` begins the next line, after `indent`
// blanks. Without the line's end.
std::string wrapped(std::string start, const std::vector<std::string>& words, std::size_t width,
                    std::size_t indent) {
    std::string text = std::move(start);
    std::size_t line_start = 0;
    bool blank_before = !text.empty() && text.back() != ' ';
    for (const std::string& word : words) {
        if (blank_before && text.size() - line_start + 1 + word.size() > width) {
            text += '\n';
            line_start = text.size();
            text.append(indent, ' ');
        } else if (blank_before) {
            text += ' ';
        }
        text += word;
        blank_before = true;
    }
    return text;
}

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

std::string option_with_value(std::string_view name, std::string_view value) {
    std::string text(name);
    if (!value.empty()) text.append(" ").append(value);
    return text;
}

// "  --plot FILE   write a picture ...", the words in a column after the widest option.
std::string program_options_paragraph() {
    std::size_t widest = 0;
    for (const ProgramOption& option : PROGRAM_OPTIONS) {
        widest = std::max(widest, option_with_value(option.name, option.value).size());
    }
    const std::size_t column = 2 + widest + 2;
    std::string text;
    for (const ProgramOption& option : PROGRAM_OPTIONS) {
        std::string start = "  " + option_with_value(option.name, option.value);
        start.append(column - start.size(), ' ');
        text += wrapped(std::move(start), words_of(option.help), OPTION_LINE_BYTES, column) + '\n';
    }
    return text;
}

// "The window toolkit's options work as well: -display NAME, ..." as a paragraph, each option
// with its value kept on one line.
std::string toolkit_options_paragraph(std::span<const ToolkitOption> options) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < options.size(); ++i) {
        items.push_back(option_with_value(options[i].name, options[i].value) +
                        (i + 1 == options.size() ? '.' : ','));
    }
    return wrapped("The window toolkit's options work as well:", items, USAGE_LINE_BYTES, 0) + '\n';
}

// Starts from a fresh CommandLine, so the options gathered before the error are dropped.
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
        } else if (const ProgramOption* option =
                       find_option<ProgramOption>(PROGRAM_OPTIONS, argument)) {
            std::string value;
            if (!option->value.empty()) {
                if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                    return usage_error("option '" + argument + "' needs " +
                                       std::string(option->value_words));
                }
                value = arguments[++i];
            }
            option->set(line, value);
            // --help and --version answer at once, whatever follows them.
            if (line.action != CommandAction::run) return line;
        } else if (const ToolkitOption* option = find_option(toolkit_options, argument)) {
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
)" + program_options_paragraph() +
           toolkit_options_paragraph(toolkit_options) +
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
