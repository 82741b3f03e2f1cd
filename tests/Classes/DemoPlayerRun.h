#pragma once
// Runs the demo player as scripts/run.sh does, headless on the built demo data, for the
// suites that check what a whole run leaves behind (its log, its last frame).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace DemoPlayerRun
{
// Starts `player` with `arguments` (the program name first), its user folders under `home`
// and its standard output and error in `output` (its error in `errors` instead when that names a
// file), and waits for it. Returns the wait status, or -1 with `error` set when the player
// cannot be started.
inline int Run(const std::string& player, std::vector<std::string> arguments, const std::filesystem::path& home,
               const std::string& output, std::string& error, const std::string& errors = std::string())
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (strncmp(*entry, "XDG_", 4) != 0)
            environment.push_back(*entry);
    environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
    environment.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    // The media scene's recording shows its preview; no one would tap Done.
    environment.push_back("MOVRA_REPLAY_PREVIEW=done");
    std::vector<char*> argv, envp;
    for (std::string& text : arguments)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errors.empty())
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, player.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        error = "cannot start " + player + ": " + strerror(spawned);
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
    {
        error = "cannot wait for " + player + ": " + strerror(errno);
        return -1;
    }
    return status;
}
} // namespace DemoPlayerRun
