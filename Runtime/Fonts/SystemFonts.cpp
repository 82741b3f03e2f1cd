// Installed fonts: the font-engine globals, the scan of the shell's font folders, the map
// from family and style to file and face, and the order in which family names are tried.
#include <climits>
#include <cstdlib>
#include <ft2build.h>
#include <map>
#include <set>
#include FT_FREETYPE_H

#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Fonts/IOSFontFaceTable.h"
#include "Runtime/Memory/MemoryManager.h"
#include "base/FileUtilities.h"
#include "base/PathUtilities.h"

namespace
{
FontEngineNameList* g_FontFolders = nullptr;
FontEngineNameList* g_FallbackNames = nullptr;

FontEngineNameList* NewFontEngineNameList()
{
    return NewWithLabel<FontEngineNameList>(kFontEngineMemoryLabel, __FILE__, __LINE__,
                                            STLAllocator<std::string>(kFontEngineMemoryLabel));
}
SystemFontMapType* g_SystemFontMap = nullptr;

// Indexed by the style bits from StyleFromFaceFlags, so the order must match their values: no
// bits, bold, italic, both.
const char* const kCanonicalStyleNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};

int StyleFromFaceFlags(int32_t styleFlags)
{
    int style = 0;
    if (styleFlags & FT_STYLE_FLAG_BOLD)
        style |= kStyleFlagBold;
    if (styleFlags & FT_STYLE_FLAG_ITALIC)
        style |= kStyleFlagItalic;
    return style;
}

// The resolved path of a folder, or the path itself when it cannot be resolved.
std::string RealFolderPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Depth first, each folder before its subfolders; a folder reached twice (through links) is
// listed once, so a link loop ends.
template <class FolderList>
void ListSubfoldersOnce(const std::string& folder, FolderList& folders, std::set<std::string>& seen)
{
    std::set<std::string> entries;
    if (!ListDirectory(folder, entries))
        return;
    for (const std::string& entry : entries)
    {
        if (!IsDirectoryAtPath(entry))
            continue;
        // The resolved path is recorded before descending, so a link back to a folder already
        // entered fails the insert and the recursion ends.
        if (!seen.insert(RealFolderPath(entry)).second)
            continue;
        folders.push_back(entry);
        ListSubfoldersOnce(entry, folders, seen);
    }
}

bool ContainsFace(FT_Face face, uint32_t code)
{
    // FreeType returns glyph index 0 for a character the face does not map.
    return face != nullptr && FT_Get_Char_Index(face, code) != 0;
}

// Sets removed only when the part was found and never clears it, so the caller must start it at
// false.
std::string RemoveFirst(const std::string& text, const std::string& part, bool& removed)
{
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return text;
    removed = true;
    return text.substr(0, at) + text.substr(at + part.size());
}
}

FontShellServices& GetFontShellServices()
{
    static FontShellServices services;
    return services;
}

void DynamicFontEngine::Initialize()
{
    if (g_FontFolders == nullptr)
        g_FontFolders = NewFontEngineNameList();
    IOSFontFaceTable::Create();
    if (g_FallbackNames == nullptr)
        g_FallbackNames = NewFontEngineNameList();
}

void DynamicFontEngine::Cleanup()
{
    DeleteWithLabel(g_FontFolders, kFontEngineMemoryLabel);
    g_FontFolders = nullptr;
    IOSFontFaceTable::Destroy();
    DeleteWithLabel(g_FallbackNames, kFontEngineMemoryLabel);
    g_FallbackNames = nullptr;
}

// The list is built on the first call after Initialize and then kept until Cleanup, so platform
// names supplied later are not picked up. Without Initialize the result is an empty list.
// References to the built list end with Cleanup.
const FontEngineNameList& GetFallbackFontNames()
{
    static const FontEngineNameList kNone;
    if (g_FallbackNames == nullptr)
        return kNone;
    if (!g_FallbackNames->empty())
        return *g_FallbackNames;
    static const char* const kEngineNames[] = {"Arial",         "Arial Unicode MS", "Microsoft Sans Serif",
                                               "Microsoft YaHei", "Gulim",          "Malgun Gothic",
                                               "MS Gothic"};
    for (const char* name : kEngineNames)
        g_FallbackNames->push_back(name);
    if (GetFontShellServices().getPlatformFallbackFontNames != nullptr)
        if (const char* const* names = GetFontShellServices().getPlatformFallbackFontNames())
            for (; *names != nullptr; ++names)
                g_FallbackNames->push_back(*names);
    // Added after the platform's names so that it is tried last of all.
    g_FallbackNames->push_back("LastResort");
    return *g_FallbackNames;
}

void ListSubfolders(const std::string& folder, std::vector<std::string>& folders)
{
    std::set<std::string> seen;
    // Folders already in the caller's list count as seen, so the call only appends, without
    // listing them again.
    for (const std::string& known : folders)
        seen.insert(RealFolderPath(known));
    ListSubfoldersOnce(folder, folders, seen);
}

const FontEngineNameList& GetSystemFontFolderList()
{
    static const FontEngineNameList kNone;
    return g_FontFolders != nullptr ? *g_FontFolders : kNone;
}

// Refills the global folder list first, then collects font files folder by folder. Paths come out
// in folder order and sorted within a folder, and BuildSystemFontMap depends on that order when
// two faces claim the same key.
void ScanSystemFontFiles(std::vector<std::string>& paths)
{
    paths.clear();
    if (g_FontFolders == nullptr)
        g_FontFolders = NewFontEngineNameList();
    FontEngineNameList& folders = *g_FontFolders;
    folders.clear();
    std::set<std::string> seen;
    if (GetFontShellServices().getSystemFontFolders != nullptr)
    {
        if (const char* const* roots = GetFontShellServices().getSystemFontFolders())
        {
            for (; *roots != nullptr; ++roots)
            {
                const std::string root = *roots;
                // Skips a root that resolves to a folder already listed, for example one found
                // below an earlier root.
                if (!seen.insert(RealFolderPath(root)).second)
                    continue;
                folders.push_back(root);
                ListSubfoldersOnce(root, folders, seen);
            }
        }
    }
    for (const std::string& folder : folders)
    {
        std::set<std::string> entries;
        if (!ListDirectory(folder, entries))
            continue;
        for (const std::string& entry : entries)
        {
            std::string extension = GetPathNameExtension(entry);
            // Lowers ASCII letters only, so "TTF" and "ttf" both match whatever the locale.
            for (char& c : extension)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            if (extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont")
                paths.push_back(entry);
        }
    }
}

// Asks the table by base name first and opens the file with FreeType only when the table does not
// know it. A file the table knows is never opened here, even when the requested face is missing
// from it; the result is then false with faceCount set.
bool GetSystemFontFaceInfo(const std::string& path, std::string& familyName, std::string& styleName,
                           int32_t& styleFlags, int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount)
{
    const std::string baseName = DeletePathNameExtension(GetLastPathNameComponent(path));
    bool faceFound = false;
    if (IOSFontFaceTable::Find(baseName, familyName, styleName, styleFlags, faceFlags, faceIndex, faceCount,
                               faceFound))
        return faceFound;
    FT_Library library = GetDynamicFontLibrary();
    FT_Face face = nullptr;
    if (library == nullptr || FT_New_Face(library, path.c_str(), faceIndex, &face) != 0)
        return false;
    // Set before the family name check, so a caller looping over faces learns the count even if
    // this face is rejected.
    faceCount = static_cast<int32_t>(face->num_faces);
    if (face->family_name == nullptr)
    {
        FT_Done_Face(face);
        return false;
    }
    // The names belong to the face, so they are copied before FT_Done_Face releases it.
    familyName = face->family_name;
    styleName = face->style_name != nullptr ? face->style_name : "";
    styleFlags = static_cast<int32_t>(face->style_flags);
    faceFlags = static_cast<int32_t>(face->face_flags);
    FT_Done_Face(face);
    return true;
}

// Frees the old map and builds a new one, so pointers obtained earlier from GetSystemFontMap are
// no longer valid.
void BuildSystemFontMap()
{
    FreeSystemFontMap();
    g_SystemFontMap = NewWithLabel<SystemFontMapType>(
        kFontEngineMemoryLabel, __FILE__, __LINE__, std::less<FontFaceKey>(),
        SystemFontMapType::allocator_type(kFontEngineMemoryLabel));
    std::vector<std::string> paths;
    ScanSystemFontFiles(paths);
    for (const std::string& path : paths)
    {
        // Starts at 1 so that face 0 is always asked for; that call then sets the real count and
        // extends the loop. If the file cannot be opened the count stays 1 and the loop ends.
        int32_t faceCount = 1;
        std::string family, style;
        for (int32_t faceIndex = 0; faceIndex < faceCount; ++faceIndex)
        {
            int32_t styleFlags = 0, faceFlags = 0;
            if (!GetSystemFontFaceInfo(path, family, style, styleFlags, faceFlags, faceIndex, faceCount))
                continue;
            // Faces with bitmap strikes only are left out. Rows from the table pass the same test,
            // so they need the scalable flag too.
            if ((faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
                continue;
            const int fontStyle = StyleFromFaceFlags(styleFlags);
            const FontFaceKey key(family, fontStyle);
            auto found = g_SystemFontMap->find(key);
            if (found == g_SystemFontMap->end())
                g_SystemFontMap->emplace(key, std::make_pair(path, faceIndex));
            else if ((found->second.first != path || found->second.second != faceIndex) &&
                     style == kCanonicalStyleNames[fontStyle])
                found->second = std::make_pair(path, faceIndex);
        }
    }
}

void FreeSystemFontMap()
{
    DeleteWithLabel(g_SystemFontMap, kFontEngineMemoryLabel);
    g_SystemFontMap = nullptr;
}

const SystemFontMapType* GetSystemFontMap()
{
    return g_SystemFontMap;
}

// Looks in the font's own cache, then in the caches of the fallback fonts, then in the system map,
// which is built on first need. A face found in a fallback font's cache is returned without being
// added to this one.
FT_Face FindFaceForNameAndStyle(FontFaceCache& cache, const FontFaceKey& key,
                                std::span<const PPtr<Font>> fallbackFonts)
{
    // A hit counts even when it holds null, which records an earlier failed open.
    auto cached = cache.find(key);
    if (cached != cache.end())
        return cached->second;
    for (const PPtr<Font>& reference : fallbackFonts)
    {
        Font* fallback = reference.Get();
        if (fallback == nullptr)
            continue;
        auto found = fallback->GetFaceCache().find(key);
        if (found != fallback->GetFaceCache().end())
            return found->second;
    }
    if (g_SystemFontMap == nullptr)
        BuildSystemFontMap();
    auto system = g_SystemFontMap->find(key);
    if (system == g_SystemFontMap->end() || system->second.first.empty())
        return nullptr;
    // The entry is made before the file is opened and stays null on failure, so a broken file is
    // not opened again for each character. Names absent from the map returned above and leave no
    // entry.
    FT_Face& entry = cache[key];
    entry = nullptr;
    FT_Library library = GetDynamicFontLibrary();
    if (library != nullptr && FT_New_Face(library, system->second.first.c_str(), system->second.second, &entry) != 0)
        entry = nullptr;
    return entry;
}

FT_Face FindFaceWithRegularFallback(FontFaceCache& cache, const FontFaceKey& key,
                                    std::span<const PPtr<Font>> fallbackFonts, uint32_t code)
{
    FT_Face face = FindFaceForNameAndStyle(cache, key, fallbackFonts);
    if (ContainsFace(face, code))
        return face;
    // Style 0 was just tried, so there is no plainer face left to ask for.
    if (key.second == 0)
        return nullptr;
    face = FindFaceForNameAndStyle(cache, FontFaceKey(key.first, 0), fallbackFonts);
    return ContainsFace(face, code) ? face : nullptr;
}

// Returns the first face that has a glyph for the code. The caller's names go first, each as
// written and then with style words stripped; the engine's fallback names follow with the
// requested style. Null means that none of them has the character.
FT_Face FindFaceForNames(FontFaceCache& cache, std::span<const std::string> names,
                         std::span<const PPtr<Font>> fallbackFonts, int style, uint32_t code)
{
    for (const std::string& name : names)
    {
        if (FT_Face face = FindFaceWithRegularFallback(cache, FontFaceKey(name, style), fallbackFonts, code))
            return face;
        bool removed = false;
        int styled = style;
        bool bold = false, italic = false;
        // Style words in a name become style bits: "Arial Bold Italic" with style 0 is looked up
        // again as "Arial" with bold and italic set. Bits already requested are kept.
        std::string s = RemoveFirst(name, " Bold", bold);
        if (bold)
            styled |= kStyleFlagBold;
        s = RemoveFirst(s, " Italic", italic);
        if (italic)
            styled |= kStyleFlagItalic;
        removed = bold || italic;
        // Without a removed word the key would equal the one just tried, so the second lookup is
        // skipped.
        if (removed)
            if (FT_Face face = FindFaceWithRegularFallback(cache, FontFaceKey(s, styled), fallbackFonts, code))
                return face;
    }
    for (const std::string& name : GetFallbackFontNames())
        if (FT_Face face = FindFaceWithRegularFallback(cache, FontFaceKey(name, style), fallbackFonts, code))
            return face;
    return nullptr;
}
