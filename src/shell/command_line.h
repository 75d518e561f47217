#pragma once
// The program's command line: options first, then at most one file name.
//
//   krdtlusb [--link sim|usb] [--device ID] [--log FILE [--log-timestamps]] [FILE]
//   krdtlusb --help | --version
//
// --help and --version are answered before the window system is touched, so they work
// without a display. Qt's own options (-platform and the like) are taken out by Qt before
// the rest is parsed here.

#include <optional>
#include <string>
#include <vector>

struct ProgramOptions {
    enum class Action { Run, Help, Version, Error };

    Action action = Action::Run;
    std::optional<std::string> link;    // the backend for KRDTL_LINK: "sim" or "usb"
    std::optional<std::string> device;  // for KRDTL_DEVICE: which of several devices to open
    std::optional<std::string> file;    // the file to load instead of starting a new document
    std::optional<std::string> log;     // the session log to append to from the start
    bool logTimestamps = false;         // each line of the log starts with its local time
    std::string error;                  // what is wrong with the command line, for Action::Error
};

// Parses `args`, the arguments after the program's name. The first of --help and --version
// wins over everything after it; anything wrong gives Action::Error with a one-line reason.
// After "--" every argument is a file name.
ProgramOptions ParseCommandLine(const std::vector<std::string>& args);

// --help or --version among `args` (before any "--"), whatever else the command line holds:
// Help or Version; Run otherwise.
ProgramOptions::Action EarlyAction(const std::vector<std::string>& args);

// The text --help prints, ending in a line break.
std::string UsageText();

// The text --version prints: the program's name and its file version, ending in a line break.
std::string VersionText();
