#pragma once
// krdtl, the command-line companion of the window: its whole run but for the process around it.

#include <string>
#include <vector>

#include "cli/cli_link.h"

// Runs krdtl with `args`, the arguments after the program's name, on `streams`, and returns the
// exit status (cli_options.h). --link and --device are handed to the link library through
// KRDTL_LINK and KRDTL_DEVICE of this process.
int RunKrdtl(const std::vector<std::string>& args, CliStreams streams);
