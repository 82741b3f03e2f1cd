/*
 * Decides whether a path given as text may be used, by comparing it part by part with the allowed
 * root folders. Checks on the text alone come first; then links are resolved in both the path and
 * each root, so the two are compared in the same form. The root list is one shared static without
 * a lock, so set it before other threads check paths.
 */
#include "game/app/voice/VoicePaths.h"

#include <filesystem>
#include <system_error>

#include "base/PathUtilities.h"
#include "game/app/GameHost.h"
#include "game/app/GameMain.h"

namespace Game::VoicePaths
{
namespace
{
namespace fs = std::filesystem;

std::vector<std::string>& SetRoots()
{
    static std::vector<std::string> roots;
    return roots;
}

// The path with every link of its existing part resolved.
fs::path Resolved(const fs::path& path)
{
    // weakly_canonical accepts a file that does not exist yet; on an error the path is only
    // normalized as text.
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

// Compares whole parts, so /data/voice2 is not below /data/voice, while the root itself counts as
// below.
bool IsBelow(const fs::path& path, const fs::path& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p)
    {
        // A trailing separator of the root is an empty last part.
        if (r->empty() && std::next(r) == root.end())
            return true;
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}
} // namespace

void SetAllowedRoots(std::vector<std::string> roots) { SetRoots() = std::move(roots); }

std::vector<std::string> AllowedRoots()
{
    if (!SetRoots().empty())
        return SetRoots();
    GameHost& host = GameHost::Get();
    return {host.DataPath(), GameMain::GetDataRoot(), GetDocumentsFolderPath(), host.TemporaryCachePath()};
}

bool IsAllowed(const std::string& text, std::string* reason)
{
    auto refuse = [reason](const char* why)
    {
        if (reason)
            *reason = why;
        return false;
    };
    if (text.empty())
        return refuse("empty path");
    if (text.find('\0') != std::string::npos)
        return refuse("path holds a NUL character");
    const fs::path path(text);
    if (!path.is_absolute())
        return refuse("relative path");
    // Tested on the unresolved parts, since resolving would fold a ".." away.
    for (const fs::path& part : path)
        if (part == "..")
            return refuse("path leaves its folder (\"..\")");
    const fs::path resolved = Resolved(path);
    for (const std::string& root : AllowedRoots())
    {
        // A root without parts would match every path in IsBelow.
        if (root.empty() || !fs::path(root).is_absolute())
            continue;
        if (IsBelow(resolved, Resolved(fs::path(root))))
            return true;
    }
    return refuse("path is outside the data, persistent and cache folders");
}
} // namespace Game::VoicePaths
