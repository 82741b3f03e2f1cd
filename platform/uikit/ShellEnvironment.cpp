/*
 * Works out where the application's folders lie, creates them and tells the engine about them.
 * SetupShell runs the steps in order: the log is opened, ComputeShellFolders derives the paths
 * from the data folder and the environment, CreateShellFolders makes them on disk, and then the
 * engine's folders and XDG_CONFIG_HOME are set. The result is kept in a process-wide record that
 * GetShellFolders hands out. While a log file is open, a hook on the engine console writes its
 * lines there.
 */
#include "platform/uikit/ShellEnvironment.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"

namespace
{
// Written as the last step of SetupShell, so a failed set-up leaves the earlier contents.
ShellFolders g_ShellFolders;
// Owned by OpenShellLog and CloseShellLog; null while no log is open.
FILE* g_ShellLog = nullptr;

std::string CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX + 1);
    if (!getcwd(buffer.data(), buffer.size()))
        return std::string();
    return buffer.data();
}

// The console's levels of errors, assertions and warnings (ConsoleLevelForMode).
const char* ShellLogMark(int level)
{
    switch (level)
    {
    case 0: return "error: ";
    case 1: return "assert: ";
    case 2: return "warning: ";
    default: return nullptr;
    }
}

// Returns 1 when there is no file to write to and 0 once the line is written.
int ShellLogHook(int level, const char* format, va_list args)
{
    if (!g_ShellLog)
        return 1;
    // The file marks errors, assertions and warnings, so that a run's log can be searched
    // for them; the rest reads as the console does.
    if (const char* mark = ShellLogMark(level))
        fputs(mark, g_ShellLog);
    vfprintf(g_ShellLog, format, args);
    // Flushed after each message, so the lines before a crash are already in the file.
    fflush(g_ShellLog);
    return 0;
}

bool LinkCachesFolder(const ShellFolders& folders, std::string& error)
{
    const std::string link = AppendPathName(folders.library, "Caches");
    struct stat info;
    // lstat looks at the link itself; stat would follow it and report the folder behind it, or
    // fail on a link whose target is gone.
    if (lstat(link.c_str(), &info) == 0)
    {
        if (S_ISLNK(info.st_mode))
        {
            std::vector<char> target(PATH_MAX + 1);
            ssize_t n = readlink(link.c_str(), target.data(), target.size() - 1);
            // readlink adds no terminating zero, so the string is built from the length it
            // returns.
            if (n > 0 && std::string(target.data(), (size_t)n) == folders.caches)
                return true;
            // The cache home moved since the last run: follow it.
            unlink(link.c_str());
        }
        else
        {
            // A real folder from elsewhere is kept; the engine's caches then live there.
            WarningStringMsg("%s is a folder, not a link to %s; caches stay in it", link.c_str(),
                             folders.caches.c_str());
            return true;
        }
    }
    if (symlink(folders.caches.c_str(), link.c_str()) != 0)
    {
        error = "cannot link " + link + " to " + folders.caches + ": " + strerror(errno);
        return false;
    }
    return true;
}
}

// Given XDG_CACHE_HOME=tmp/cache in the working folder /work, the result is built from /work and
// tmp/cache. A null variable name goes straight to the fallback.
std::string GetXdgBaseFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* value = variable ? getenv(variable) : nullptr;
    if (value && value[0] == '/')
        return SimplifyPath(value, false);
    if (value && value[0] != '\0')
    {
        // A relative value is taken from the working folder, as a relative data folder is; the
        // user's real home is never used in its place.
        const std::string current = CurrentDirectory();
        if (!current.empty())
            return SimplifyPath(AppendPathName(current, value), false);
        WarningStringMsg("%s is the relative path %s and the working folder cannot be read; the default under "
                         "the home folder is used",
                         variable, value);
    }
    std::string home = GetLoginHomeFolder();
    if (home.empty())
        return std::string();
    return AppendPathName(home, fallbackUnderHome);
}

// Touches no disk folder, and fills the result only after all checks have passed. For "demo/Data/"
// in /work, data becomes /work/demo/Data and bundle /work/demo.
bool ComputeShellFolders(const std::string& dataFolder, ShellFolders& folders, std::string& error)
{
    if (dataFolder.empty())
    {
        error = "no data folder given";
        return false;
    }
    std::string data = dataFolder;
    if (data[0] != '/')
    {
        std::string current = CurrentDirectory();
        if (current.empty())
        {
            error = "cannot read the current directory to place the data folder " + dataFolder;
            return false;
        }
        data = AppendPathName(current, data);
    }
    data = SimplifyPath(data, false);
    // A trailing slash would hide the name "Data" from the check below. The size test keeps "/"
    // itself from becoming empty.
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    if (GetLastPathNameComponent(data) != "Data")
    {
        error = "the data folder must be named \"Data\": " + data;
        return false;
    }

    const std::string dataHome = GetXdgBaseFolder("XDG_DATA_HOME", ".local/share");
    const std::string cacheHome = GetXdgBaseFolder("XDG_CACHE_HOME", ".cache");
    if (dataHome.empty() || cacheHome.empty())
    {
        error = "no home folder is known (set HOME or XDG_DATA_HOME and XDG_CACHE_HOME)";
        return false;
    }

    folders.data = data;
    folders.bundle = DeleteLastPathNameComponent(data);
    // An absolute data folder with an empty parent lies directly under the root, as /Data does.
    if (folders.bundle.empty())
        folders.bundle.assign(1, '/');
    // This is the application's folder under the data home, not the user's login home. Caches
    // below is built on the cache home and so lies outside it.
    folders.home = AppendPathName(dataHome, kShellApplicationName);
    folders.documents = AppendPathName(folders.home, "Documents");
    folders.library = AppendPathName(folders.home, "Library");
    folders.caches = AppendPathName(cacheHome, kShellApplicationName);
    return true;
}

// The link comes last because Library must exist to hold it. A failure leaves the folders made so
// far; a later call can go over them again.
bool CreateShellFolders(const ShellFolders& folders, std::string& error)
{
    for (const std::string* folder : {&folders.home, &folders.documents, &folders.library, &folders.caches})
    {
        if (!CreateDirectoryRecursive(*folder))
        {
            error = "cannot create the folder " + *folder;
            return false;
        }
    }
    return LinkCachesFolder(folders, error);
}

bool SetupShell(const ShellOptions& options, std::string& error)
{
    // Opened first, so that warnings from the folder steps already reach the file.
    if (!options.logPath.empty() && !OpenShellLog(options.logPath, error))
        return false;
    ShellFolders folders;
    if (!ComputeShellFolders(options.dataFolder, folders, error) || !CreateShellFolders(folders, error))
        return false;
    SetApplicationFolder(folders.bundle);
    SetUserHomeFolder(folders.home);
    // The 1 overwrites a value the user has set.
    setenv("XDG_CONFIG_HOME", folders.documents.c_str(), 1);
    g_ShellFolders = folders;
    return true;
}

const ShellFolders& GetShellFolders()
{
    return g_ShellFolders;
}

// Opens the new file before closing the old one, so a path that cannot be opened leaves the
// current log running.
bool OpenShellLog(const std::string& path, std::string& error)
{
    FILE* file = fopen(path.c_str(), "w");
    if (!file)
    {
        error = "cannot open the log file " + path + ": " + strerror(errno);
        return false;
    }
    CloseShellLog();
    g_ShellLog = file;
    SetConsoleOutputHook(ShellLogHook);
    return true;
}

void CloseShellLog()
{
    if (!g_ShellLog)
        return;
    // The hook is removed before the file is closed, or a message in between would be written to a
    // closed stream.
    SetConsoleOutputHook(nullptr);
    fclose(g_ShellLog);
    g_ShellLog = nullptr;
}
