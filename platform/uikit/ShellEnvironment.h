#pragma once
// Where the application's folders are on Linux, and the start-up step that
// puts the shell in place before the engine runs: the log destination, the
// bundle, Documents, Library and Caches folders, the engine's application and
// home folders, and XDG_CONFIG_HOME pointed at Documents.
//
//   bundle     the data folder's parent
//   home       $XDG_DATA_HOME/movra (default ~/.local/share/movra)
//   Documents  <home>/Documents, also XDG_CONFIG_HOME once the shell is set up
//   Library    <home>/Library
//   Caches     $XDG_CACHE_HOME/movra (default ~/.cache/movra); <home>/Library/Caches
//              is a symbolic link to it, so the engine's search path for
//              caches lands there too
#include <string>

#include "platform/uikit/ShellOptions.h"

inline constexpr const char* kShellApplicationName = "movra";

struct ShellFolders
{
    std::string bundle;
    std::string data;
    std::string home;
    std::string documents;
    std::string library;
    std::string caches;
};

// The XDG base folder named by the variable: an absolute path as it is, a
// relative one under the working folder; when unset or empty, the user's home
// joined with the fallback (".local/share", ".cache", ".config"). Empty when
// no home is known.
std::string GetXdgBaseFolder(const char* variable, const char* fallbackUnderHome);

// The folders for a data folder under the current environment. The data folder
// must be named "Data"; a relative one is taken from the current directory.
bool ComputeShellFolders(const std::string& dataFolder, ShellFolders& folders, std::string& error);
// Creates home, Documents, Library and Caches (not the data folder) and the
// link from <home>/Library/Caches to Caches.
bool CreateShellFolders(const ShellFolders& folders, std::string& error);

// The whole start-up step for the process entry: opens the log when one is
// named, makes the folders, sets the engine's application folder (the bundle)
// and user home folder (home) and points XDG_CONFIG_HOME at Documents.
// Answers false with the reason in `error` on failure.
bool SetupShell(const ShellOptions& options, std::string& error);
// The folders of the last successful SetupShell (empty before).
const ShellFolders& GetShellFolders();

// Sends the engine console to a file (truncated) instead of standard output. Errors,
// assertions and warnings start with "error: ", "assert: " and "warning: " there.
bool OpenShellLog(const std::string& path, std::string& error);
void CloseShellLog();
