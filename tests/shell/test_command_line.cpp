// The program's command line: options, the file to load, and what is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"

namespace {

using Action = ProgramOptions::Action;
using Args = std::vector<std::string>;

// An empty link or file means the option or name is absent. These two are compared only when the
// expected action is not Error.
struct Case {
    const char* what;
    Args args;
    Action action;
    std::optional<std::string> link;
    std::optional<std::string> file;
};

TEST(CommandLineTest, ParsesOptionsAndOneFile) {
    const Case cases[] = {
        {"empty: a new document", {}, Action::Run, {}, {}},
        {"one file", {"log.txt"}, Action::Run, {}, "log.txt"},
        {"link as two words", {"--link", "sim"}, Action::Run, "sim", {}},
        {"link with =", {"--link=usb", "a b.txt"}, Action::Run, "usb", "a b.txt"},
        {"file before the option", {"log.txt", "--link", "sim"}, Action::Run, "sim", "log.txt"},
        {"a lone dash is a file name", {"-"}, Action::Run, {}, "-"},
        {"after -- a dash starts a file name", {"--", "--help"}, Action::Run, {}, "--help"},
        {"help wins over what follows", {"--help", "--bogus"}, Action::Help, {}, {}},
        {"short help", {"-h"}, Action::Help, {}, {}},
        {"version", {"--link", "sim", "--version"}, Action::Version, "sim", {}},
        {"unknown option", {"--bogus"}, Action::Error, {}, {}},
        {"unknown link", {"--link", "serial"}, Action::Error, {}, {}},
        {"link without a value", {"--link"}, Action::Error, {}, {}},
        {"two files", {"a.txt", "b.txt"}, Action::Error, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramOptions options = ParseCommandLine(c.args);
        EXPECT_EQ(options.action, c.action);
        // For a refused command line only the message is checked: it must not be empty and must
        // fit on one line.
        if (c.action == Action::Error) {
            EXPECT_FALSE(options.error.empty());
            EXPECT_EQ(options.error.find('\n'), std::string::npos);
        } else {
            EXPECT_EQ(options.link, c.link);
            EXPECT_EQ(options.file, c.file);
        }
    }
}

TEST(CommandLineTest, TheSessionLogAndItsTimeStamps) {
    struct LogCase {
        const char* what;
        Args args;
        std::optional<std::string> log;
        bool timestamps;
        std::optional<std::string> file;
    };
    const LogCase cases[] = {
        {"log as two words", {"--log", "s.log", "doc.txt"}, "s.log", false, "doc.txt"},
        {"log with =", {"--log=s.log"}, "s.log", false, {}},
        {"time stamps", {"--log-timestamps", "--log", "s.log"}, "s.log", true, {}},
        {"a log named like an option", {"--log", "--link"}, "--link", false, {}},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramOptions options = ParseCommandLine(c.args);
        EXPECT_EQ(options.action, Action::Run);
        EXPECT_EQ(options.log, c.log);
        EXPECT_EQ(options.logTimestamps, c.timestamps);
        EXPECT_EQ(options.file, c.file);
    }
    // Both a missing value and an empty value after '=' are refused.
    for (const Args& wrong : {Args{"--log"}, Args{"--log="}}) {
        EXPECT_EQ(ParseCommandLine(wrong).action, Action::Error);
    }
    EXPECT_NE(UsageText().find("--log-timestamps"), std::string::npos);
}

// A row without a device expects Error. The failure output names the row by its first argument.
TEST(CommandLineTest, DeviceNamesOneOfSeveral) {
    const struct {
        Args args;
        std::optional<std::string> device;  // none: the command line is refused
        std::optional<std::string> file;
    } cases[] = {
        {{"--device", "1-1.4"}, "1-1.4", {}},
        {{"--device=KRD0002", "a.txt"}, "KRD0002", "a.txt"},
        {{"--link", "sim", "--device", "sim"}, "sim", {}},
        {{"--device"}, {}, {}},
        {{"--device="}, {}, {}},
    };
    for (const auto& c : cases) {
        const ProgramOptions options = ParseCommandLine(c.args);
        // Every row that has a device expects Run, so "sim" is accepted as a device alongside
        // --link sim.
        EXPECT_EQ(options.action, c.device ? Action::Run : Action::Error) << c.args[0];
        EXPECT_EQ(options.device, c.device);
        EXPECT_EQ(options.file, c.file);
    }
    EXPECT_NE(UsageText().find("--device ID"), std::string::npos);
}

// EarlyAction works on the raw arguments, with Qt's own -platform still among them. --help or
// --version wins over what follows, "--" ends the search so a later --help is a file name, and a
// plain name gives Run.
TEST(CommandLineTest, HelpAndVersionAreFoundBeforeAnythingElseIsParsed) {
    // Qt's own options are still on the command line at that point.
    EXPECT_EQ(EarlyAction({"-platform", "offscreen", "--help"}), Action::Help);
    EXPECT_EQ(EarlyAction({"--version", "--bogus"}), Action::Version);
    EXPECT_EQ(EarlyAction({"--", "--help"}), Action::Run);
    EXPECT_EQ(EarlyAction({"log.txt"}), Action::Run);
}

TEST(CommandLineTest, VersionComesFromTheVersionBlock) {
    // The text is compared exactly, trailing newline included.
    EXPECT_EQ(VersionText(), "krdtlusb 1.0.1.0\n");
    EXPECT_NE(UsageText().find("--link sim|usb"), std::string::npos);
}

}  // namespace
