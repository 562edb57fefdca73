/*
 * Table-driven gtest checks of the programs' command-line handling: sorting Qt's own arguments
 * from the program's, the demo and monitor option parsers, whole-number parsing and the version
 * line. Each test lists cases of argument vectors with the expected outcome, runs the parser on
 * every case and tags any failure with the joined arguments, so the failing case can be told apart
 * in the output.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "command_line.h"
#include "demo_options.h"
#include "monitor_options.h"
#include "program_entry.h"
#include "qt_arguments.h"

namespace {

// Joins the arguments for failure messages, each followed by a space: {"-h", "--version"} gives
// "-h --version ", and no arguments give an empty string.
std::string Joined(const std::vector<std::string_view>& args)
{
    std::string text;
    for (const std::string_view arg : args)
        text += std::string(arg) + " ";
    return text;
}

TEST(QtArguments, QtsOwnGoToQtAndTheRestToTheProgram)
{
    struct Case {
        std::vector<std::string_view> Args;
        std::vector<std::string_view> Own;
        std::vector<std::string_view> Qt;
        std::string_view Error = {}; // a Qt argument without its value
    };
    // A value-taking Qt option (-platform, -style) may not take a following option as its value,
    // but -qwindowtitle takes its free text as it stands. A "--" sends itself and everything after
    // it to the program. The double-dash spelling --platform counts as Qt's, while any "=VALUE"
    // form stays with the program.
    const Case cases[] = {
        {{}, {}, {}},
        {{"-platform", "offscreen", "--help"}, {"--help"}, {"-platform", "offscreen"}},
        {{"--platform", "offscreen", "--flaky"}, {"--flaky"}, {"--platform", "offscreen"}},
        {{"-style=Fusion", "-reverse", "--history-minutes=5"}, {"--history-minutes=5"}, {"-style=Fusion", "-reverse"}},
        {{"-stylesheet", "a.qss", "--verbose"}, {"--verbose"}, {"-stylesheet", "a.qss"}},
        // Qt reads -platform=NAME as nothing: the program's parser refuses it.
        {{"--platform=offscreen"}, {"--platform=offscreen"}, {}},
        {{"--reverse=1"}, {"--reverse=1"}, {}},
        {{"--styles", "x"}, {"--styles", "x"}, {}},
        // Qt would start on its default platform, or on one named "--tray".
        {{"-platform"}, {}, {"-platform"}, "-platform takes a value"},
        {{"--flaky", "-platform", "--tray"}, {"--flaky"}, {"-platform"},
            "-platform takes a value, not the option '--tray'"},
        {{"-style", "-reverse"}, {}, {"-style"}, "-style takes a value, not the option '-reverse'"},
        {{"-qwindowtitle", "-- Погреб --", "--tray"}, {"--tray"}, {"-qwindowtitle", "-- Погреб --"}}, // free text
        {{"--", "-style", "x"}, {"--", "-style", "x"}, {}},
    };
    for (const Case& c : cases) {
        const SortedArguments sorted = SortOutQtArguments(c.Args);
        EXPECT_EQ(sorted.Own, c.Own) << Joined(c.Args);
        EXPECT_EQ(sorted.Qt, c.Qt) << Joined(c.Args);
        EXPECT_EQ(sorted.Error, c.Error) << Joined(c.Args);
    }
}

TEST(DemoOptions, TakesEveryValueFormAndRefusesWhatItCannotUse)
{
    struct Case {
        std::vector<std::string_view> Args;
        bool Ok;
        int HistoryMinutes = 0;
        int QuitAfterMs = -1; // -1: not set
        bool Flaky = false;
        bool Verbose = false;
        bool Help = false;
        bool Version = false;
    };
    // 525600 is 365 × 24 × 60, the largest accepted count; one more is refused. The hidden
    // --bench-report and --steady are accepted without changing any checked field, and "-h" sets
    // Help just as "--help" does.
    const Case cases[] = {
        {{}, true},
        {{"--history-minutes", "60"}, true, 60},
        {{"--history-minutes=1440", "--flaky", "--verbose"}, true, 1440, -1, true, true},
        {{"--quit-after=2500", "--bench-report", "--steady"}, true, 0, 2500},
        {{"--help"}, true, 0, -1, false, false, true},
        {{"-h", "--version"}, true, 0, -1, false, false, true, true},
        {{"--history-minutes"}, false},
        {{"--history-minutes=525600"}, true, 525600}, // a year, for the 30-day and year views
        {{"--history-minutes=525601"}, false},
        {{"--history-minutes=-1"}, false},
        {{"--history-minutes=1,5"}, false},
        {{"--history-minutes="}, false},
        {{"--history-file", "/tmp/kept.sqlite3"}, true},
        {{"--history-file="}, false},
        {{"--history-file=kept.sqlite3", "--history-minutes=5"}, false}, // no made-up rows in a named file
        {{"--quit-after=soon"}, false},
        {{"--flakey"}, false},
        {{"-platform=offscreen"}, false},
        {{"window"}, false},
    };
    for (const Case& c : cases) {
        DemoOptions options;
        std::string error;
        // ASSERT ends the whole test on the first case whose accept/refuse result differs, because
        // the field checks below would then be meaningless.
        ASSERT_EQ(ParseDemoOptions(c.Args, options, error), c.Ok) << Joined(c.Args) << error;
        // On refusal only the presence of an error text is checked; the options struct is not
        // compared.
        if (!c.Ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options.HistoryMinutes, c.HistoryMinutes) << Joined(c.Args);
        // Only a case that is exactly "--history-file PATH" expects a path, for example
        // "/tmp/kept.sqlite3". Every other accepted case expects an empty HistoryFile.
        EXPECT_EQ(options.HistoryFile, c.Args.size() == 2 && c.Args[0] == "--history-file" ? c.Args[1] : "")
            << Joined(c.Args);
        // QuitAfterMs is optional; value_or(-1) maps "not set" to the -1 the table uses.
        EXPECT_EQ(options.QuitAfterMs.value_or(-1), c.QuitAfterMs) << Joined(c.Args);
        EXPECT_EQ(options.Flaky, c.Flaky) << Joined(c.Args);
        EXPECT_EQ(options.Verbose, c.Verbose) << Joined(c.Args);
        EXPECT_EQ(options.Help, c.Help) << Joined(c.Args);
        EXPECT_EQ(options.Version, c.Version) << Joined(c.Args);
    }
}

// The usage text must name every public option and none of the hidden ones.
TEST(DemoOptions, HelpLeavesTheHiddenOptionsOut)
{
    const std::string_view usage = DemoUsage();
    for (const std::string_view option :
        {"--flaky", "--history-minutes", "--history-file", "--verbose", "--help", "--version"})
        EXPECT_NE(usage.find(option), std::string_view::npos) << option;
    for (const std::string_view hidden : {"--bench-report", "--quit-after", "--steady"})
        EXPECT_EQ(usage.find(hidden), std::string_view::npos) << hidden;
}

TEST(MonitorOptions, TakesHelpVersionAndTheHistoryFile)
{
    struct Case {
        std::vector<std::string_view> Args;
        bool Ok;
        bool Help = false;
        bool Version = false;
        std::string_view HistoryFile = {};
    };
    const Case cases[] = {
        {{}, true},
        {{"--help"}, true, true},
        {{"--version"}, true, false, true},
        {{"--history-file", "/srv/cellar history.sqlite3"}, true, false, false, "/srv/cellar history.sqlite3"},
        {{"--history-file=C:/Данные/h.sqlite3"}, true, false, false, "C:/Данные/h.sqlite3"},
        {{"--history-file"}, false},
        {{"--history-file="}, false},
        {{"--flaky"}, false},
        {{"--version=later"}, false},
    };
    for (const Case& c : cases) {
        MonitorOptions options;
        std::string error;
        // Unlike the demo test, the fields are compared even when parsing is refused. A refused
        // case therefore expects Help, Version and HistoryFile at their defaults.
        ASSERT_EQ(ParseMonitorOptions(c.Args, options, error), c.Ok) << Joined(c.Args) << error;
        EXPECT_EQ(options.Help, c.Help) << Joined(c.Args);
        EXPECT_EQ(options.Version, c.Version) << Joined(c.Args);
        EXPECT_EQ(options.HistoryFile, c.HistoryFile) << Joined(c.Args);
    }
}

TEST(MonitorOptions, TakesTrayToStartHidden)
{
    MonitorOptions options;
    std::string error;
    ASSERT_TRUE(ParseMonitorOptions({"--tray"}, options, error)) << error;
    EXPECT_TRUE(options.Tray);
    ASSERT_TRUE(ParseMonitorOptions({}, options, error)) << error;
    EXPECT_FALSE(options.Tray);
    // A plain flag given a value is refused.
    EXPECT_FALSE(ParseMonitorOptions({"--tray=later"}, options, error));
    EXPECT_NE(MonitorUsage().find("--tray"), std::string_view::npos);
}

TEST(CommandLine, WholeNumbersAreDigitsOnlyWithinTheirRange)
{
    struct Case {
        std::string_view Text;
        bool Ok;
        long Value = 0;
    };
    // The range is 0 to 1440 inclusive, and leading zeros are fine ("007" gives 7). Signs, spaces,
    // decimal separators and a 20-digit number beyond any long are refused.
    const Case cases[] = {{"0", true, 0}, {"1440", true, 1440}, {"007", true, 7}, {"1441", false}, {"", false},
        {"-1", false}, {"+1", false}, {" 1", false}, {"1 ", false}, {"1.0", false}, {"1,0", false},
        {"99999999999999999999", false}};
    for (const Case& c : cases) {
        // The sentinel -5 shows that a refused parse leaves the output untouched.
        long value = -5;
        ASSERT_EQ(ParseWholeNumber(c.Text, 0, 1440, value), c.Ok) << c.Text;
        EXPECT_EQ(value, c.Ok ? c.Value : -5) << c.Text;
    }
}

TEST(ProgramEntry, VersionLineIsTheNameAndTheVersion)
{
    const std::string line = VersionLine("sotra-probe");
    ASSERT_TRUE(line.starts_with("sotra-probe ")) << line;
    // Index 12 is the length of "sotra-probe ", so everything after the name and space must be
    // digits and dots, as in "sotra-probe 1.2.3".
    EXPECT_EQ(line.find_first_not_of("0123456789.", 12), std::string::npos) << line;
}

} // namespace
