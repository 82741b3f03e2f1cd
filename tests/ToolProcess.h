#pragma once
// Runs a command-line program of the tree for a test and collects what it prints.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace movra_test
{
struct ToolRun
{
    int status = -1;       // the exit status, or -1 when the program did not exit normally
    std::string output;    // standard output and standard error, interleaved
};

// Runs `program arguments` through the shell (the program's path is quoted; the arguments
// are shell words as given) with standard error merged into the output.
inline ToolRun RunTool(const std::string& program, const std::string& arguments)
{
    ToolRun run;
    const std::string command = "'" + program + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
}  // namespace movra_test
