#include "shell/program.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

std::vector<std::string> ArgumentsAfterProgram(const QStringList& arguments) {
    std::vector<std::string> args;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        args.push_back(arguments[i].toStdString());
    }
    return args;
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
    const ProgramOptions options = ParseCommandLine(ArgumentsAfterProgram(application.arguments()));
    if (options.action == ProgramOptions::Action::Error) {
        std::fprintf(stderr, "krdtlusb: %s\nTry 'krdtlusb --help'.\n", options.error.c_str());
        return kExitUsage;
    }
    if (const auto status = AnswerEarly(options.action)) {
        return *status;
    }
    if (options.link) {
        // Read by the link library when the first open attempt initialises it.
        setenv("KRDTL_LINK", options.link->c_str(), 1);
    }
    if (options.device) {
        setenv("KRDTL_DEVICE", options.device->c_str(), 1);
    }

    QtShellDialogs dialogs;
    COmbrixtp2App app(dialogs);
    if (!app.InitInstance(options)) {
        return kExitFailure;
    }
    terminationSignals.Watch([&app] { app.OnAppExit(); });
    return application.exec();
}
