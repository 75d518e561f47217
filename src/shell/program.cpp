#include "shell/program.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/link_environment.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/display_check.h"
#include "shell/shell_dialogs.h"
#include "shell/termination_signals.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

std::vector<std::string> ArgumentsAfterProgram(int argc, char** argv) {
    return {argv + std::min(argc, 1), argv + argc};
}

// A signal while the application starts can only come in through a start-up message box's
// own event loop: it closes the box, as its OK would, and the start-up ends there. Once the
// window runs, a signal ends the program as Exit does.
void OnTerminationSignal(COmbrixtp2App& app, const bool& running) {
    if (running) {
        app.OnAppExit();
    } else if (QWidget* box = QApplication::activeModalWidget()) {
        box->close();
    }
}

// Prints --help or --version; returns the exit status, or none when the program is to run.
std::optional<int> AnswerEarly(ProgramOptions::Action action) {
    switch (action) {
        case ProgramOptions::Action::Help:
            std::fputs(UsageText().c_str(), stdout);
            return EXIT_SUCCESS;
        case ProgramOptions::Action::Version:
            std::fputs(VersionText().c_str(), stdout);
            return EXIT_SUCCESS;
        default:
            return std::nullopt;
    }
}

// A command line or an environment the program cannot run with: one line, status 2.
int Refuse(const std::string& reason) {
    std::fprintf(stderr, "krdtlusb: %s\n", reason.c_str());
    return kExitUsage;
}

}  // namespace

int RunProgram(int argc, char** argv) {
    if (const auto status = AnswerEarly(EarlyAction(ArgumentsAfterProgram(argc, argv)))) {
        return *status;
    }
    TerminationSignals terminationSignals;
    auto display = std::make_unique<DisplayCheck>();
    if (const auto& missing = display->Missing()) {
        std::fprintf(stderr, "krdtlusb: %s\n", missing->c_str());
        return kExitFailure;
    }

    QApplication application(argc, argv);
    display.reset();  // Qt holds a connection of its own now
    // Qt has taken its own options out of argv; the rest are taken as the bytes they are, so a
    // file name that is not UTF-8 still names its file.
    const ProgramOptions options = ParseCommandLine(ArgumentsAfterProgram(argc, argv));
    if (options.action == ProgramOptions::Action::Error) {
        return Refuse(options.error);
    }
    if (const auto status = AnswerEarly(options.action)) {
        return *status;
    }
    if (options.link) {
        // Read by the link library when the first open attempt initialises it.
        setenv("KRDTL_LINK", options.link->c_str(), 1);
    }
    if (const LinkEnvironment link = ReadLinkEnvironment(); !link.error.empty()) {
        return Refuse(link.error);
    }
    if (options.device) {
        setenv("KRDTL_DEVICE", options.device->c_str(), 1);
    }

    QtShellDialogs dialogs;
    COmbrixtp2App app(dialogs);
    bool running = false;
    terminationSignals.Watch([&app, &running] { OnTerminationSignal(app, running); });
    if (!app.InitInstance(options)) {
        return kExitFailure;
    }
    running = true;
    return application.exec();
}
