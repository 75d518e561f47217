/*
 * Turns krdtl's arguments into a KrdtlOptions in fixed stages: link options before the command,
 * the command word, then the command's own options mixed with its operands, and last a check of
 * the operand count per command. A Parser walks the arguments with one cursor, next_, that all
 * stages share, so each stage starts where the one before stopped. The first stage that fails
 * records its reason in options_.error and Parse turns the action into Error.
 * ParseKrdtlCommandLine looks for --help and --version before any of this, so they win over a bad
 * command line. The usage and version texts are built here too.
 */
#include "cli/cli_options.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "resources/version.h"

namespace {

using Command = KrdtlOptions::Command;

// An argument not in this map fails in ParseCommand as an unknown command.
const std::map<std::string, Command> kCommands = {
    {"list", Command::List},
    {"send", Command::Send},
    {"receive", Command::Receive},
    {"term", Command::Term},
};

// The options each command takes.
const std::map<Command, std::set<std::string>> kCommandOptions = {
    {Command::List, {}},
    {Command::Send, {"--quiet"}},
    {Command::Receive, {"--timeout"}},
    {Command::Term, {"--receive", "--log", "--log-timestamps", "--quiet"}},
};

// Options that take no value; ParseCommandOption sets logTimestamps for any member of this set.
const std::set<std::string> kFlags = {"--log-timestamps"};

// 24 * 60 * 60 * 1000 = 86400000, the bound both parsers share and the one their error messages
// quote.
constexpr long kLongestWaitMilliseconds = 24L * 60 * 60 * 1000;  // a day

// A whole number of milliseconds, 0 to a day.
std::optional<std::chrono::milliseconds> ParseMilliseconds(const std::string& text) {
    long value = -1;
    // from_chars for long takes digits with an optional minus sign and nothing else: "500" gives
    // 500 ms, "500ms" fails because end stops before "ms", "+5" and "" fail with an error, and
    // "-1" parses but fails value < 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > kLongestWaitMilliseconds) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(value);
}

// Seconds, with a fraction if need be, above 0 and up to a day.
std::optional<std::chrono::milliseconds> ParseSeconds(const std::string& text) {
    double value = 0;
    // The double form also takes a fraction or an exponent: "1.5" gives 1500 ms and "2e1" gives
    // 20000 ms; "nan" and "inf" are stopped by isfinite.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0 || value * 1000 > kLongestWaitMilliseconds) {
        return std::nullopt;
    }
    // lround rounds to the nearest millisecond: "0.0015" is 1.5 ms and becomes 2 ms.
    return std::chrono::milliseconds(std::lround(value * 1000));
}

class Parser {
  public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    KrdtlOptions Parse() {
        // The stages short-circuit, so a later stage never runs on a cursor left mid-way by a
        // failed one.
        if (!ParseLinkOptions() || !ParseCommand() || !ParseCommandArguments() ||
            !CheckOperands()) {
            options_.action = KrdtlOptions::Action::Error;
        }
        return options_;
    }

  private:
    bool Fail(std::string reason) {
        options_.error = std::move(reason);
        return false;
    }

    // Splits "--name=value"; a bare "--name" takes the next argument as its value.
    bool TakeValue(const std::string& arg, std::string& name, std::string& value) {
        // The name ends at the first '=', so "--log=a=b" gives the value "a=b".
        const auto equals = arg.find('=');
        name = arg.substr(0, equals);
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
            return true;
        }
        // A bare option takes the next argument whatever it looks like: "--receive --log" makes
        // "--log" the file name.
        if (next_ >= args_.size()) {
            return Fail("option " + name + " needs a value");
        }
        value = args_[next_++];
        return true;
    }

    bool ParseLinkOptions() {
        // The loop stops at the command word or at "--"; a "--" here is then read by ParseCommand
        // as an unknown command '--'.
        while (next_ < args_.size() && args_[next_].starts_with("--") && args_[next_] != "--") {
            const std::string arg = args_[next_++];
            std::string name;
            std::string value;
            const std::string bare = arg.substr(0, arg.find('='));
            // Only the two link options may stand before the command; a command option there fails
            // as unknown.
            if (bare != "--link" && bare != "--device") {
                return Fail("unknown option " + bare);
            }
            if (!TakeValue(arg, name, value)) {
                return false;
            }
            if (name == "--link") {
                if (value != "sim" && value != "usb") {
                    return Fail("--link takes sim or usb, not '" + value + "'");
                }
                options_.link = value;
            } else {
                if (value.empty()) {
                    return Fail("--device needs a device id (see krdtl list)");
                }
                options_.device = value;
            }
        }
        return true;
    }

    bool ParseCommand() {
        if (next_ >= args_.size()) {
            return Fail("no command given (list, send, receive or term)");
        }
        const auto found = kCommands.find(args_[next_]);
        if (found == kCommands.end()) {
            return Fail("unknown command '" + args_[next_] + "' (list, send, receive or term)");
        }
        options_.command = found->second;
        ++next_;
        return true;
    }

    bool ParseCommandArguments() {
        // Operands and options may mix, as in "send a --quiet 10 b"; after "--" every argument,
        // even one starting with "--", is a file.
        bool operandsOnly = false;
        while (next_ < args_.size()) {
            const std::string arg = args_[next_++];
            if (operandsOnly || !arg.starts_with("--")) {
                options_.files.push_back(arg);
            } else if (arg == "--") {
                operandsOnly = true;
            } else if (!ParseCommandOption(arg)) {
                return false;
            }
        }
        return true;
    }

    bool ParseCommandOption(const std::string& arg) {
        const std::string bare = arg.substr(0, arg.find('='));
        // at() cannot throw: ParseCommand set the command from kCommands, and every command there
        // has an entry in kCommandOptions.
        if (!kCommandOptions.at(options_.command).contains(bare)) {
            return Fail("option " + bare + " does not go with this command");
        }
        if (kFlags.contains(bare)) {
            // "--log-timestamps=x" carries a value and is refused.
            if (bare != arg) {
                return Fail("option " + bare + " takes no value");
            }
            options_.logTimestamps = true;
            return true;
        }
        std::string name;
        std::string value;
        if (!TakeValue(arg, name, value)) {
            return false;
        }
        return ApplyValue(name, value);
    }

    bool ApplyValue(const std::string& name, const std::string& value) {
        // Only the options of kCommandOptions get here, so the last branch below is --log.
        if (name == "--quiet") {
            const auto quiet = ParseMilliseconds(value);
            if (!quiet) {
                return Fail("--quiet takes milliseconds, 0 to 86400000, not '" + value + "'");
            }
            options_.quiet = *quiet;
        } else if (name == "--timeout") {
            options_.timeout = ParseSeconds(value);
            if (!options_.timeout) {
                return Fail("--timeout takes seconds above 0, up to 86400, not '" + value + "'");
            }
        } else if (value.empty()) {
            return Fail(name + " needs a file name");
        } else if (name == "--receive") {
            options_.receivePath = value;
        } else {
            options_.logPath = value;
        }
        return true;
    }

    bool CheckOperands() {
        const std::size_t count = options_.files.size();
        switch (options_.command) {
            case Command::Send:
                // Fail returns false, so each case is true when the count fits and otherwise
                // records the reason and gives false.
                return count > 0 || Fail("send needs at least one file");
            case Command::Receive:
                return count == 1 || Fail("receive takes exactly one file");
            case Command::List:
            case Command::Term:
                // files[0] exists here, since this side runs only when the count is not 0.
                return count == 0 || Fail("unexpected argument '" + options_.files[0] + "'");
        }
        return true;
    }

    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
    KrdtlOptions options_;
};

}  // namespace

KrdtlOptions ParseKrdtlCommandLine(const std::vector<std::string>& args) {
    // The scan stops at "--", so a file named "--help" after it stays a file; before it, "send x
    // --bogus --help" still prints the help.
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "--version") {
            KrdtlOptions early;
            early.action =
                arg == "--help" ? KrdtlOptions::Action::Help : KrdtlOptions::Action::Version;
            return early;
        }
    }
    return Parser(args).Parse();
}

std::string KrdtlUsageText() {
    return "Usage: krdtl [--link sim|usb] [--device ID] COMMAND [ARGUMENTS]\n"
           "       krdtl --help | --version\n"
           "\n"
           "Drives a KRD-TL device from the shell.\n"
           "\n"
           "Commands:\n"
           "  list                      the matching devices attached now: id, serial number,\n"
           "                            vendor:product id, product, whether you may open it\n"
           "  send FILE... [--quiet MS] each file as data frames and an end frame; device text\n"
           "                            to stdout until the device has been quiet for MS\n"
           "                            milliseconds (default 500)\n"
           "  receive FILE [--timeout SECONDS]\n"
           "                            the next file the device sends, written to FILE\n"
           "  term [--receive FILE] [--log FILE] [--log-timestamps] [--quiet MS]\n"
           "                            each line of stdin as a text frame; device text to\n"
           "                            stdout, link messages to stderr, device files to the\n"
           "                            receive file, the session appended to the log\n"
           "\n"
           "Options:\n"
           "  --link sim|usb   the simulated device (try it without hardware) or a real one\n"
           "                   (default: KRDTL_LINK, else usb)\n"
           "  --device ID      which of several devices: its id or serial number from 'krdtl\n"
           "                   list' (default: KRDTL_DEVICE, else the first)\n"
           "\n"
           "Exit status: 0 done, 1 the link could not be opened or was lost, 2 a bad command\n"
           "line, 3 a file could not be read or written, 4 a timeout.\n"
           "See krdtl(1).\n";
}

std::string KrdtlVersionText() {
    std::string version;
    // The parts are joined by dots: parts 1, 2 and 3 give "1.2.3".
    for (const std::uint16_t part : kFileVersion) {
        version += (version.empty() ? "" : ".") + std::to_string(part);
    }
    return "krdtl " + version + "\n";
}
