#include "shell/command_line.h"

#include "resources/version.h"

namespace {

constexpr const char* kLinkEnvironment = "KRDTL_LINK";

bool IsKnownLink(const std::string& link) {
    return link == "sim" || link == "usb";
}

ProgramOptions Failure(std::string error) {
    ProgramOptions options;
    options.action = ProgramOptions::Action::Error;
    options.error = std::move(error);
    return options;
}

}  // namespace

ProgramOptions::Action EarlyAction(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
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
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            options.action = ProgramOptions::Action::Help;
            return options;
        } else if (!optionsEnded && arg == "--version") {
            options.action = ProgramOptions::Action::Version;
            return options;
        } else if (!optionsEnded && (arg == "--link" || arg.starts_with("--link="))) {
            std::string link;
            if (arg == "--link") {
                if (i + 1 == args.size()) {
                    return Failure("--link needs a value: sim or usb");
                }
                link = args[++i];
            } else {
                link = arg.substr(arg.find('=') + 1);
            }
            if (!IsKnownLink(link)) {
                return Failure("unknown link '" + link + "': use sim or usb");
            }
            options.link = link;
        } else if (!optionsEnded && (arg == "--device" || arg.starts_with("--device="))) {
            const bool separate = arg == "--device";
            if (separate && i + 1 == args.size()) {
                return Failure("--device needs a value: a device id from krdtl list");
            }
            const std::string device = separate ? args[++i] : arg.substr(arg.find('=') + 1);
            if (device.empty()) {
                return Failure("--device needs a value: a device id from krdtl list");
            }
            options.device = device;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            return Failure("unknown option '" + arg + "'");
        } else if (options.file) {
            return Failure("only one file can be opened; got '" + *options.file + "' and '" + arg +
                           "'");
        } else {
            options.file = arg;
        }
    }
    return options;
}

std::string UsageText() {
    return std::string(
               "Usage: krdtlusb [--link sim|usb] [--device ID] [FILE]\n"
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
