#pragma once
// Runs the krdtl program as a process: its stdin from a string, its stdout and stderr and its exit
// status taken whole.

#include <fcntl.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/prctl.h>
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

// How the program runs: as this process's user, or, when that is root, without the capabilities
// that pass by file permissions, as a user's program would (so a device node of mode 000 cannot
// be opened).
enum class FileAccess { AsThisProcess, Checked };

// Where the program's stderr goes: a file, or a terminal (a pseudo-terminal read by the test).
enum class ErrorStream { File, Terminal };

// What stands in the pseudo-terminal `master` once its other end has closed (less than its
// buffer holds, about 4 KiB).
inline std::string DrainTerminal(int master) {
    std::string text;
    char chunk[1024];
    for (ssize_t count; (count = ::read(master, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(count));
    }
    return text;
}

// Runs `program` with `args` in the environment of this process, stdin reading `input`.
inline Finished RunProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input = "",
                           FileAccess access = FileAccess::AsThisProcess,
                           ErrorStream errorStream = ErrorStream::File) {
    const TempFolder folder;
    const std::string in = folder.File("in");
    const std::string out = folder.File("out");
    const std::string err = folder.File("err");
    WriteFile(in, input);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    const int master =
        errorStream == ErrorStream::Terminal ? ::posix_openpt(O_RDWR | O_NOCTTY) : -1;
    if (master >= 0) {
        ::grantpt(master);
        ::unlockpt(master);
    }
    const std::string terminal = master >= 0 ? ::ptsname(master) : err;
    Finished finished;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec in a process with threads.
        if (access == FileAccess::Checked) {
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        }
        ::dup2(::open(in.c_str(), O_RDONLY), 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644), 2);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
        finished.status = WEXITSTATUS(wstatus);
    }
    finished.out = Contents(out);
    finished.err = master >= 0 ? DrainTerminal(master) : Contents(err);
    if (master >= 0) {
        ::close(master);
    }
    return finished;
}

}  // namespace krdtltest
