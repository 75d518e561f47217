#pragma once
// krdtl's command line.
//
//   krdtl [--link sim|usb] [--device ID] COMMAND [ARGUMENTS]
//     list
//     send FILE... [--quiet MS]
//     receive FILE [--timeout SECONDS]
//     term [--receive FILE] [--log FILE] [--log-timestamps] [--quiet MS]
//   krdtl --help | --version
//
// The link options come before the command; a command's own options may stand anywhere after
// it, as "--name value" or "--name=value". After "--" every argument is a file name.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The exit statuses, the same for every command.
enum KrdtlStatus : int {
    kKrdtlDone = 0,
    kKrdtlLinkFailed = 1,  // the link could not be opened, or was lost
    kKrdtlUsage = 2,       // a bad command line
    kKrdtlFileFailed = 3,  // a file could not be read or written
    kKrdtlTimeout = 4,
};

struct KrdtlOptions {
    enum class Action { Run, Help, Version, Error };
    enum class Command { List, Send, Receive, Term };

    Action action = Action::Run;
    std::optional<std::string> link;    // for KRDTL_LINK: "sim" or "usb"
    std::optional<std::string> device;  // for KRDTL_DEVICE
    Command command = Command::List;
    std::vector<std::string> files;          // send: the files; receive: the one file
    std::optional<std::string> receivePath;  // term --receive
    std::optional<std::string> logPath;      // term --log
    bool logTimestamps = false;
    std::chrono::milliseconds quiet{500};
    std::optional<std::chrono::milliseconds> timeout;  // receive --timeout
    std::string error;  // what is wrong with the command line, for Action::Error
};

// Parses the arguments after the program's name. The first --help or --version wins over
// everything after it; anything wrong gives Action::Error with a one-line reason.
KrdtlOptions ParseKrdtlCommandLine(const std::vector<std::string>& args);

// What --help prints, ending in a line break.
std::string KrdtlUsageText();

// What --version prints: "krdtl" and the version, ending in a line break.
std::string KrdtlVersionText();
