/*
 * Turns the program's arguments into ProgramOptions and supplies the texts printed for help and
 * version. EarlyAction only scans for --help or --version, so those can be answered before the
 * window system starts. ParseCommandLine walks the arguments once, and OptionValue advances the
 * shared index when a value sits in the next argument. Parsing stops at the first help, version or
 * error; an error result carries only the action and a one-line reason, with every other field at
 * its default.
 */
#include "shell/command_line.h"

#include "resources/version.h"

namespace {

constexpr const char* kLinkEnvironment = "KRDTL_LINK";

// --link accepts only these two names; anything else is refused rather than passed on.
bool IsKnownLink(const std::string& link) {
    return link == "sim" || link == "usb";
}

ProgramOptions Failure(std::string error) {
    ProgramOptions options;
    options.action = ProgramOptions::Action::Error;
    options.error = std::move(error);
    return options;
}

// Whether `arg` is option `name`, alone or as "name=value".
bool IsValueOption(const std::string& arg, const std::string& name) {
    // Requiring "=" after the name keeps a longer option from matching a shorter one:
    // --log-timestamps is neither "--log" nor starts with "--log=", so it reaches its own branch.
    return arg == name || arg.starts_with(name + "=");
}

// The value of a value option at args[i]: after its "=", or the next argument (taken).
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i) {
    const std::string& arg = args[i];
    // Only the first "=" splits, so "--device=a=b" gives "a=b", and "--log=" gives an empty value,
    // which the --log and --device branches refuse.
    if (const auto equals = arg.find('='); equals != std::string::npos) {
        return arg.substr(equals + 1);
    }
    // A value option given as the last argument has nothing to take, and i is left unchanged.
    if (i + 1 == args.size()) {
        return std::nullopt;
    }
    // The pre-increment moves the caller's index onto the value, so the loop's own ++i steps past
    // it: for {"--link","sim","f.txt"}, i goes from 0 to 1 here, then to 2 in the loop, and f.txt
    // becomes the file.
    return args[++i];
}

}  // namespace

ProgramOptions::Action EarlyAction(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // Arguments after "--" are file names, so a file called --help does not trigger help.
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            return ProgramOptions::Action::Help;
        }
        if (arg == "--version") {
            return ProgramOptions::Action::Version;
        }
    }
    return ProgramOptions::Action::Run;
}

ProgramOptions ParseCommandLine(const std::vector<std::string>& args) {
    ProgramOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Every option test is guarded by !optionsEnded, so after "--" each argument, even one
        // starting with '-', falls through to the file branches.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            options.action = ProgramOptions::Action::Help;
            return options;
        } else if (!optionsEnded && arg == "--version") {
            options.action = ProgramOptions::Action::Version;
            return options;
        } else if (!optionsEnded && IsValueOption(arg, "--link")) {
            const std::optional<std::string> link = OptionValue(args, i);
            if (!link) {
                return Failure("--link needs a value: sim or usb");
            }
            if (!IsKnownLink(*link)) {
                return Failure("unknown link '" + *link + "': use sim or usb");
            }
            options.link = *link;
        } else if (!optionsEnded && IsValueOption(arg, "--log")) {
            options.log = OptionValue(args, i);
            if (!options.log || options.log->empty()) {
                return Failure("--log needs a file name");
            }
        } else if (!optionsEnded && arg == "--log-timestamps") {
            options.logTimestamps = true;
        } else if (!optionsEnded && IsValueOption(arg, "--device")) {
            const std::optional<std::string> device = OptionValue(args, i);
            if (!device || device->empty()) {
                return Failure("--device needs a value: a device id from krdtl list");
            }
            options.device = *device;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            return Failure("unknown option '" + arg + "'");
        } else if (options.file) {
            return Failure("only one file can be opened; got '" + *options.file + "' and '" + arg +
                           "'");
        } else {
            options.file = arg;
        }
    }
    // With no arguments the result is Action::Run with every optional empty, which starts a new
    // document.
    return options;
}

std::string UsageText() {
    return std::string(
               "Usage: krdtlusb [--link sim|usb] [--device ID] [--log FILE [--log-timestamps]]\n"
               "                [FILE]\n"
               "       krdtlusb --help | --version\n"
               "\n"
               "A line terminal for KRD-TL series USB devices. Without FILE the terminal\n"
               "starts empty and the link to the device opens at once; with FILE the\n"
               "terminal shows that file's text and the link opens a moment later.\n"
               "\n"
               "  --link sim|usb  the device to talk to: the simulated device, or a real\n"
               "                  one over USB (the default); sets ") +
           kLinkEnvironment +
           "\n"
           "  --device ID     which of several devices to open: its id or serial number\n"
           "                  as krdtl list shows them (default: the first); sets\n"
           "                  KRDTL_DEVICE\n"
           "  --log LOG       append the whole session to the file LOG, as Transfer >\n"
           "                  Log to File... does\n"
           "  --log-timestamps  start each line of the log with its local time\n"
           "  --help          show this text and exit\n"
           "  --version       show the version and exit\n"
           "\n"
           "No device at hand? Try --link sim: a simulated device that answers help.\n"
           "\n"
           "Environment: KRDTL_LINK (sim or usb) as --link; KRDTL_USB_ID=vvvv:pppp picks\n"
           "the USB device (default 1209:000d); KRDTL_DEVICE as --device. See man\n"
           "krdtlusb.\n";
}

std::string VersionText() {
    return "krdtlusb " + DottedVersion(kFileVersion) + "\n";
}
