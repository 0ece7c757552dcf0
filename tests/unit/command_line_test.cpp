#include "benchmark/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/window/freeglut/freeglut_options.h"

namespace tq {
namespace {

// Rows fill these fields by position, so a new field belongs at the end with a default; one put in
// the middle would shift the values of the longer rows. A row may stop early: what it leaves out
// stands for an option not given.
struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    CommandAction action;
    std::vector<std::string> toolkit;  // after the program name
    bool windowed = false;
    bool short_workload = false;
    bool json = false;
    // The value of -display, expected here in addition to the toolkit list: the parser reports the
    // name and still passes the option on.
    std::string display = "";
    std::string plot = "";
    bool unattended = false;
};

// Guards against our options reaching the toolkit, the toolkit's being refused or losing
// their values, and anything unknown, options and plain words alike, being run with instead
// of refused.
TEST(ParseCommandLine, SortsOurOptionsFromTheToolkitsAndRefusesTheRest) {
    // An option that takes a value consumes the next argument whatever it looks like. For
    // {"-geometry", "--short"} both words must reach the toolkit and short_workload stays false,
    // so the full workload's cycles are expected. In the help row --help comes before --bogus, and
    // the result is help, not a refusal.
    const ParseCase cases[] = {
        {"no options", {}, CommandAction::run, {}},
        {"ours", {"--windowed", "--short", "--json"}, CommandAction::run, {}, true, true, true},
        {"unattended",
         {"--unattended", "--short"},
         CommandAction::run,
         {},
         false,
         true,
         false,
         "",
         "",
         true},
        {"toolkit options with values",
         {"-display", ":3", "-geometry", "320x200+5+5", "-iconic"},
         CommandAction::run,
         {"-display", ":3", "-geometry", "320x200+5+5", "-iconic"},
         false,
         false,
         false,
         ":3"},
        {"a value that looks like our option stays a value",
         {"-geometry", "--short"},
         CommandAction::run,
         {"-geometry", "--short"}},
        {"a plain word", {"word"}, CommandAction::usage_error, {}},
        {"a lone dash", {"-"}, CommandAction::usage_error, {}},
        {"an empty argument", {""}, CommandAction::usage_error, {}},
        {"a plain word after a toolkit option's value",
         {"-display", ":3", "word"},
         CommandAction::usage_error,
         {}},
        {"-- alone ends the options", {"--windowed", "--"}, CommandAction::run, {}, true},
        {"after -- nothing is an option, and nothing else is taken",
         {"--", "--short"},
         CommandAction::usage_error,
         {}},
        {"a plot's file, even one that looks like an option",
         {"--plot", "--short"},
         CommandAction::run,
         {},
         false,
         false,
         false,
         "",
         "--short"},
        {"a plot without its file", {"--plot"}, CommandAction::usage_error, {}},
        {"a plot with an empty file name", {"--plot", ""}, CommandAction::usage_error, {}},
        {"help", {"--windowed", "--help", "--bogus"}, CommandAction::help, {}, true},
        {"version", {"--version"}, CommandAction::version, {}},
        {"unknown", {"--short", "--bogus"}, CommandAction::usage_error, {}},
        {"toolkit option lacking its value", {"-geometry"}, CommandAction::usage_error, {}},
        {"every toolkit flag", {"-iconic"}, CommandAction::run, {"-iconic"}},
        {"every toolkit flag", {"-sync"}, CommandAction::run, {"-sync"}},
        {"every toolkit flag", {"-direct"}, CommandAction::run, {"-direct"}},
        {"every toolkit flag", {"-indirect"}, CommandAction::run, {"-indirect"}},
        {"every toolkit flag", {"-gldebug"}, CommandAction::run, {"-gldebug"}},
        {"a geometry alone names no display",
         {"-geometry", "100x100"},
         CommandAction::run,
         {"-geometry", "100x100"}},
        {"every toolkit option among ours, in order, each value after its option",
         {"-sync", "--windowed", "-geometry", "1x1+0+0", "-direct", "--json", "-display", ":7",
          "-indirect", "--unattended", "-gldebug", "-iconic"},
         CommandAction::run,
         {"-sync", "-geometry", "1x1+0+0", "-direct", "-display", ":7", "-indirect", "-gldebug",
          "-iconic"},
         true,
         false,
         true,
         ":7",
         "",
         true},
        {"display lacking its value", {"-display"}, CommandAction::usage_error, {}},
        {"a toolkit flag takes no value", {"-sync", "value"}, CommandAction::usage_error, {}},
        {"toolkit options are case-sensitive", {"-Sync"}, CommandAction::usage_error, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser expects the program name first, as in argv, so it is put before each row's
        // arguments.
        std::vector<std::string> arguments{"tessaloquine"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // FULL_WORKLOAD is the workload to use when --short is absent, which the cycles check
        // below relies on.
        const CommandLine line =
            parse_command_line(arguments, FULL_WORKLOAD, freeglut::command_line_options());
        EXPECT_EQ(line.action, c.action);
        // A refused line has to carry a message, but its wording is left to the next test. The
        // other fields are not compared, as a refusal gives nothing to run with.
        if (c.action == CommandAction::usage_error) {
            EXPECT_FALSE(line.error.empty());
            continue;
        }
        // Help and version rows end here: just their action is compared, so the settings in such a
        // row have no effect on the outcome.
        if (c.action != CommandAction::run) continue;
        // The program name must stay at the front of the toolkit's arguments too. A row with an
        // empty toolkit list therefore expects a list of one element, not an empty one.
        std::vector<std::string> toolkit{"tessaloquine"};
        toolkit.insert(toolkit.end(), c.toolkit.begin(), c.toolkit.end());
        EXPECT_EQ(line.toolkit_arguments, toolkit);
        EXPECT_EQ(line.options.windowed, c.windowed);
        // The cycles stand for the whole workload, which tells the two apart as long as their
        // cycle counts differ.
        EXPECT_EQ(line.options.workload.cycles,
                  c.short_workload ? SHORT_WORKLOAD.cycles : FULL_WORKLOAD.cycles);
        EXPECT_EQ(line.options.report == ReportFormat::json, c.json);
        EXPECT_EQ(line.display_name, c.display);
        EXPECT_EQ(line.options.plot_path, c.plot);
        EXPECT_EQ(line.options.unattended, c.unattended);
    }
}

// Guards against a refusal that does not name the argument, or that prints a huge or
// multi-line one whole: the message must stay one line of sensible length.
TEST(ParseCommandLine, ARefusalQuotesTheArgumentOnOneShortLine) {
    // Far beyond the 40 bytes a message quotes, so the cut and the byte count both show.
    const std::string long_word(5000, 'x');
    struct Case {
        const char* name;
        std::string argument;
        std::string error;
    };
    // The count in brackets is the length of the whole argument in bytes, not of the part left
    // out. In the last row that is 39 + 2 + 5000 = 5041; a cut at 40 bytes would split the
    // two-byte character, so 39 are quoted. Newline, tab and 0x7f each become one question mark,
    // which keeps the message on one line.
    const Case cases[] = {
        {"a word", "short", "unexpected argument 'short'"},
        {"an empty one", "", "unexpected argument ''"},
        {"control characters", "a\nb\tc\x7f", "unexpected argument 'a?b?c?'"},
        {"an unknown option", "--bogus", "unknown option '--bogus'"},
        {"a long one, cut", long_word,
         "unexpected argument '" + std::string(40, 'x') + "'... (5000 bytes)"},
        // "\xc3\xa9" is one character: the cut goes before it, not through it.
        {"cut before a character of two bytes", std::string(39, 'x') + "\xc3\xa9" + long_word,
         "unexpected argument '" + std::string(39, 'x') + "'... (5041 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each argument is passed alone after the program name, so the refusal can come from
        // nothing else.
        const CommandLine line = parse_command_line({"tessaloquine", c.argument}, FULL_WORKLOAD,
                                                    freeglut::command_line_options());
        EXPECT_EQ(line.action, CommandAction::usage_error);
        EXPECT_EQ(line.error, c.error);
    }
}

// Guards the line between what a refusal shows as it is and what it shows as '?': the edges
// of the control characters (NUL, the last below the blank, DEL) and of what is printed (the
// blank, '!', '~', the quote itself, bytes of UTF-8 characters).
TEST(ParseCommandLine, ARefusalShowsEveryByteButControlCharactersAsItIs) {
    struct Case {
        const char* name;
        std::string byte;
        std::string shown;
    };
    const Case cases[] = {
        {"NUL", std::string(1, '\0'), "?"},
        {"the first control character after NUL", "\x01", "?"},
        {"the last control character", "\x1f", "?"},
        {"the blank", " ", " "},
        {"the first mark", "!", "!"},
        {"the quote", "'", "'"},
        {"the last printable character", "~", "~"},
        {"DEL", "\x7f", "?"},
        {"the first byte above ASCII", "\x80", "\x80"},
        {"the last continuation byte", "\xbf", "\xbf"},
        {"a lead byte", "\xc3", "\xc3"},
        {"the last byte", "\xff", "\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Between other characters, so that neither end of the quoting hides it; in both
        // refusals that quote the argument.
        for (const std::string& kind :
             {std::string("unexpected argument"), std::string("unknown option")}) {
            const std::string start = kind == "unknown option" ? "--a" : "a";
            const CommandLine line =
                parse_command_line({"tessaloquine", start + c.byte + "b"}, FULL_WORKLOAD,
                                   freeglut::command_line_options());
            EXPECT_EQ(line.error, kind + " '" + start + c.shown + "b'");
        }
    }
}

// Guards against a file name in a message cut to an argument's length (a long path loses
// the name that matters) or carrying its control characters raw to the terminal.
TEST(QuotedArgument, AFileNameIsShownWholeWithItsControlCharactersEscaped) {
    // Built by appending: GCC 12 warns falsely on a literal added to a long string.
    const std::string folder = std::string("/home/user/runs/").append(100, 'd');
    const std::string path = folder + "/a\nb\r\x1b[31m.svg";
    EXPECT_EQ(quoted_argument(path, SHOWN_PATH_BYTES),
              std::string("'").append(folder).append("/a?b??[31m.svg'"));
    const std::string longest(SHOWN_PATH_BYTES + 1, 'p');
    EXPECT_EQ(quoted_argument(longest, SHOWN_PATH_BYTES),
              std::string("'").append(SHOWN_PATH_BYTES, 'p').append("'... (4097 bytes)"));
}

// Guards the usage text's list of the toolkit's options, which comes from the window
// backend: every option named, each with its value, on lines as wide as the text's own.
TEST(UsageText, NamesTheToolkitsOptions) {
    const std::string text = usage_text("tessaloquine", freeglut::command_line_options());
    // The expected piece begins with the --version line and runs on to the Keys heading, so it
    // fixes where the list stands as well as its wording. A change to the toolkit's options, their
    // order or the wrapping after -iconic has to be made here too. On failure the whole text is
    // printed, since the search itself shows no difference.
    EXPECT_NE(text.find("  --version     show the version and exit\n"
                        "The window toolkit's options work as well: -display NAME, -geometry "
                        "WxH+X+Y, -iconic,\n-sync, -direct, -indirect, -gldebug.\n\nKeys:\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace tq
