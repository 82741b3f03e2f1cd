/*
 * Starts the desktop's launcher as a child process and leaves the waiting to a detached thread, so
 * the caller never blocks on it.
 */
#include "platform/uikit/DesktopBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

extern char** environ;

bool OpenInDesktopBrowser(const std::string& url, std::string* error)
{
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    // The error number comes back as the result, not through errno.
    const int result = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (result != 0)
    {
        if (error != nullptr)
            *error = std::strerror(result);
        return false;
    }
    // The launcher leaves no zombie behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}
