// krdtl: a KRD-TL device from the shell (krdtl --help, krdtl(1)).
#include <csignal>

#include "cli/krdtl.h"

int main(int argc, char** argv) {
    // A reader of stdout that went away ends the output, not the program in the middle of a send.
    std::signal(SIGPIPE, SIG_IGN);
    return RunKrdtl(std::vector<std::string>(argv + 1, argv + argc), CliStreams{});
}
