#pragma once
// Runs the krdtl program as a process: its stdin from a string, its stdout and stderr and its exit
// status taken whole.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_files.h"

extern char** environ;

namespace krdtltest {

struct Finished {
    int status = -1;  // the exit status; -1 when the process did not exit by itself
    std::string out;
    std::string err;
};

// Runs `program` with `args` in the environment of this process, stdin reading `input`.
inline Finished RunProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input = "") {
    const TempFolder folder;
    const std::string in = folder.File("in");
    const std::string out = folder.File("out");
    const std::string err = folder.File("err");
    WriteFile(in, input);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    Finished finished;
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        finished.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    finished.out = Contents(out);
    finished.err = Contents(err);
    return finished;
}

}  // namespace krdtltest
