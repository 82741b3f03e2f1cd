/*
 * Edits paths as text and touches the file system only to create directories. SimplifyPath first
 * has StripPathRootPrefix remove any root, then splits the rest on "/" and rebuilds it piece by
 * piece. CreateDirectoryRecursive climbs with DeleteLastPathNameComponent until it finds an
 * existing parent. The folder getters join fixed names to what the system-folder functions report,
 * and those for documents and caches also create the folder.
 */
#include "base/PathUtilities.h"

#include <climits>

#include "base/FileUtilities.h"
#include "base/SystemFolders.h"

std::string AppendPathName(std::string_view a, std::string_view b)
{
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    std::string result(a);
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    // One of the two slashes is dropped, so "a/" and "/b" give "a/b".
    if (aSlash && bSlash)
        result.append(b.substr(1));
    else if (!aSlash && !bSlash)
    {
        result += '/';
        result.append(b);
    }
    else
        result.append(b);
    return result;
}

std::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (!extension.empty())
    {
        result += '.';
        result.append(extension);
    }
    return result;
}

std::string GetPathNameExtension(std::string_view path)
{
    // Scans backwards and stops at the first "/", so a dot in a folder name does not count:
    // "dir.d/file" has no extension.
    for (size_t i = path.size(); i > 0; --i)
    {
        const char c = path[i - 1];
        if (c == '/')
            break;
        if (c == '.')
            return std::string(path.substr(i));
    }
    return std::string();
}

std::string DeletePathNameExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(path);
    // A dot before the last "/" belongs to a folder, so "a.b/c" comes back whole.
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string GetLastPathNameComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Empty both for a name without "/" and for an entry directly under the root, such as "/a".
std::string DeleteLastPathNameComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::vector<std::string> SplitString(const char* characters, size_t length, char separator)
{
    std::vector<std::string> pieces;
    if (!characters)
        return pieces;
    size_t start = 0;
    // Runs one step past the last character so that the final piece is closed without a trailing
    // separator. The length test comes first, which keeps characters[length] from being read.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || characters[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(characters + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

namespace
{
// Skips count "/" found at or after start (each time continuing right after
// the one found) and removes everything before the last one skipped.
void RemoveRootBeforeSlashes(std::string& path, size_t start, int count)
{
    size_t position = start;
    for (int i = 0; i < count; ++i)
    {
        const size_t slash = path.find('/', position);
        if (slash == std::string::npos)
            break;
        position = slash + 1;
    }
    // The last slash skipped is kept, so what remains still starts with "/". Callers pass a start
    // of at least 3, so the subtraction cannot wrap even when no slash is found.
    const size_t cut = position - 1;
    path.erase(0, cut < path.size() ? cut : path.size());
}
}

std::string StripPathRootPrefix(std::string_view input)
{
    std::string path(input);
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    // The "?" and "." forms also begin with "//", so they have to be handled before the plain
    // share form.
    if (path.starts_with("//?/"))
    {
        // Start lies one character into the first name after the prefix. "//?/UNC/server/share/x"
        // skips the slashes after server and share and leaves "/x"; "//?/C:/x" has a colon, skips
        // one slash and also leaves "/x".
        const size_t start = path.compare(4, 4, "UNC/") == 0 ? 9 : 5;
        const bool hasColon = path.find(':', 4) != std::string::npos;
        RemoveRootBeforeSlashes(path, start, hasColon ? 1 : 2);
    }
    if (path.starts_with("//./"))
        RemoveRootBeforeSlashes(path, 5, 1);
    if (path.starts_with("//"))
        RemoveRootBeforeSlashes(path, 3, 2);
    // Everything through the first colon goes, wherever it stands: "C:/a" becomes "/a" and "C:a"
    // becomes "a".
    const size_t colon = path.find(':');
    if (colon != std::string::npos)
        path.erase(0, colon + 1);
    return path;
}

std::string SimplifyPath(std::string_view input, bool relative)
{
    const std::string stripped = StripPathRootPrefix(input);
    // Runs of "/" become one.
    std::string path;
    path.reserve(stripped.size());
    for (char c : stripped)
    {
        if (c == '/' && !path.empty() && path.back() == '/')
            continue;
        path += c;
    }
    if (path.empty())
        return path;
    const bool leadingSlash = path.front() == '/';
    const bool trailingSlash = path.back() == '/';

    std::vector<std::string> pieces;
    // The pieces are temporaries owned by this loop, so they can be moved out instead of copied.
    for (std::string& piece : SplitString(path.data(), path.size(), '/'))
    {
        if (piece == ".")
            continue;
        if (piece == "..")
        {
            // Nothing is left to climb out of. "../a" stays as it is, or becomes "a" when relative
            // is set.
            if (pieces.empty())
            {
                if (!relative)
                    pieces.push_back(std::move(piece));
            }
            else if (pieces.back() == "..")
            {
                // A ".." above a kept ".." climbs further; removing the kept
                // one would turn "../../a" into "a".
                pieces.push_back(std::move(piece));
            }
            else
                pieces.pop_back();
            continue;
        }
        pieces.push_back(std::move(piece));
    }
    // Paths that fold away completely, such as "a/..", give empty text.
    if (pieces.empty())
        return std::string();

    std::string result;
    result.reserve(path.size() + 1);
    if (leadingSlash && !relative)
        result += '/';
    for (const std::string& piece : pieces)
    {
        result += piece;
        result += '/';
    }
    // Each piece was followed by "/", so the last one is removed unless the input ended with a
    // slash. For example, "/a/./b/../c" becomes "/a/c".
    if (!trailingSlash)
        result.pop_back();
    return result;
}

namespace
{
// Applied once the parent is known to be a directory.
bool CreateDirectoryWithParent(const std::string& path)
{
    if (IsDirectoryAtPath(path))
        return true;
    // A file already holding the name cannot become a directory, so the whole creation fails.
    if (IsFileAtPath(path))
        return false;
    return CreateDirectoryAtPath(path);
}

bool ParentIsDirectory(const std::string& path)
{
    // An empty parent counts as missing.
    const std::string parent = DeleteLastPathNameComponent(path);
    return !parent.empty() && IsDirectoryAtPath(parent);
}
}

bool CreateDirectoryRecursive(const std::string& path)
{
    // The system refuses any path this long, so nothing could be created; the
    // walk up would otherwise keep a copy of every one of its prefixes.
    if (path.size() >= PATH_MAX)
        return false;
    // Walks up to the first existing parent, then creates downwards; a loop
    // rather than recursion so that a path of any length cannot exhaust the stack.
    std::vector<std::string> pending;
    std::string current = path;
    // With only "/var" present, "/var/a/b/c" puts itself and "/var/a/b" on the pending list and
    // stops at "/var/a". The walk fails when no "/" is left to climb past.
    while (!ParentIsDirectory(current))
    {
        if (current.find('/') == std::string::npos)
            return false;
        pending.push_back(current);
        current = DeleteLastPathNameComponent(current);
    }
    if (!CreateDirectoryWithParent(current))
        return false;
    // The deepest path was pushed first, so going backwards creates each parent before its child.
    for (size_t i = pending.size(); i > 0; --i)
    {
        if (!CreateDirectoryWithParent(pending[i - 1]))
            return false;
    }
    return true;
}

std::string GetDataFolder()
{
    return AppendPathName(GetApplicationFolder(), "Data");
}

std::string GetRawDataFolder()
{
    return AppendPathName(GetDataFolder(), "Raw");
}

namespace
{
// Creates the folder when it is missing, so asking for the path can change the disk. A caller has
// to treat empty text as no folder available.
std::string ExistingSearchPath(int kind)
{
    std::string path = GetSystemSearchPath(kind);
    if (path.empty() || !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}
}

std::string GetDocumentsFolderPath()
{
    return ExistingSearchPath(kSearchPathDocuments);
}

std::string GetCacheFolderPath()
{
    return ExistingSearchPath(kSearchPathCaches);
}
