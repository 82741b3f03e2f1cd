/*
 * Answers where folders are from values the callers set or, without those, from the running
 * process. One mutex guards the stored folders. Each has a flag beside it, so that empty text can
 * be a stored answer. Search paths are built from the home folder at each call and follow a later
 * change of it.
 */
#include "base/SystemFolders.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
std::mutex g_FoldersMutex;
bool g_ApplicationFolderKnown = false;
std::string g_ApplicationFolder;
bool g_HomeFolderSet = false;
std::string g_HomeFolder;

std::string ExecutableFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink adds no terminator, so the returned length marks the end of the path.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return std::string();
    std::string path(buffer.data(), (size_t)n);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // An executable directly in the root keeps "/", where cutting at the slash would leave
    // nothing.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
}

std::string GetApplicationFolder()
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    if (!g_ApplicationFolderKnown)
    {
        g_ApplicationFolder = ExecutableFolder();
        // Set even when the lookup failed, so it is not tried again.
        g_ApplicationFolderKnown = true;
    }
    return g_ApplicationFolder;
}

void SetApplicationFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    g_ApplicationFolder = path;
    g_ApplicationFolderKnown = true;
}

std::string GetUserHomeFolder()
{
    {
        // The lock covers only the stored value; the login lookup runs without it.
        std::lock_guard<std::mutex> lock(g_FoldersMutex);
        if (g_HomeFolderSet)
            return g_HomeFolder;
    }
    return GetLoginHomeFolder();
}

std::string GetLoginHomeFolder()
{
    if (const char* home = getenv("HOME"); home && home[0] == '/')
        return home;
    passwd entry;
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A missing entry also returns 0, with found left null, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

void SetUserHomeFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    g_HomeFolder = path;
    g_HomeFolderSet = true;
}

std::string GetSystemSearchPath(int kind)
{
    const char* relative = nullptr;
    if (kind == kSearchPathDocuments)
        relative = "Documents";
    else if (kind == kSearchPathCaches)
        relative = "Library/Caches";
    else
        return std::string();
    std::string home = GetUserHomeFolder();
    if (home.empty())
        return std::string();
    if (home.back() != '/')
        home += '/';
    return home + relative;
}
