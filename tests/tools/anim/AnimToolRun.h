// Runs the movra-anim program of the build with the given arguments: its exit status and its
// standard output and error, merged.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace animtool
{
struct ToolRun
{
    int status = -1;
    std::string output;
};

inline ToolRun RunAnimTool(const std::string& arguments)
{
    ToolRun run;
    if (FILE* pipe = popen((std::string(MOVRA_ANIM_TOOL) + " " + arguments + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            run.output.append(buffer, got);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}
} // namespace animtool
