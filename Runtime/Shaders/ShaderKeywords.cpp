/*
 * Turns keyword names into bit positions and edits the 64-bit sets built from them. Each name gets
 * the map's size at the moment it is added as its index, so indices run without gaps and stay
 * fixed until Cleanup drops the whole map. The set functions at the end go through Create, so
 * merely mentioning a name registers it.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>
#include <memory>
#include <set>

#include "Runtime/Memory/STLAllocator.h"
#include "base/Logging.h"

ShaderKeywordSet GlobalShaderKeywords = 0;

namespace
{
// Position in this array is the keyword's index: SPOT is 0, DIRECTIONAL 1 and HDR_LIGHT_PREPASS_ON
// 18. Inserting or reordering entries shifts the bits of those that follow.
const char* const kBuiltinKeywords[] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF",
    "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON",
};

// The map's storage is charged to the shader label.
constexpr MemoryLabel kKeywordMapLabel = 14; // MEMORY_LABEL_SHADER

struct KeywordMapState
{
    std::map<std::string, int, std::less<std::string>, STLAllocator<std::pair<const std::string, int>>> indices{
        STLAllocator<std::pair<const std::string, int>>(kKeywordMapLabel)};
    // Names refused for want of room, each reported once.
    std::set<std::string, std::less<std::string>, STLAllocator<std::string>> refused{
        STLAllocator<std::string>(kKeywordMapLabel)};
};
std::unique_ptr<KeywordMapState> gKeywordMap;
}

void InitBuiltinShaderKeywords()
{
    // The map has to exist before the loop, because Create calls back here while the pointer is
    // null.
    gKeywordMap = std::make_unique<KeywordMapState>();
    for (const char* name : kBuiltinKeywords)
        ShaderKeywordMap::Create(name);
}

namespace ShaderKeywordMap
{
int Create(const std::string& name)
{
    if (!gKeywordMap)
        InitBuiltinShaderKeywords();
    auto it = gKeywordMap->indices.find(name);
    if (it != gKeywordMap->indices.end())
        return it->second;
    // No single name is ever erased, so the size is the next unused index: the first name after
    // the built-ins gets 19, the last that fits 63.
    const int count = static_cast<int>(gKeywordMap->indices.size());
    if (count >= kMaxShaderKeywords)
    {
        // A dropped keyword makes shaders choose the wrong variant; say so once per name.
        if (gKeywordMap->refused.insert(name).second)
            ErrorStringMsg("Maximum number (%d) of shader keywords exceeded, keyword %s will be ignored.",
                           static_cast<int>(kMaxShaderKeywords), name.c_str());
        // The count is 64 here, an index that EnableKeyword and DisableKeyword ignore.
        return count;
    }
    gKeywordMap->indices.emplace(name, count);
    return count;
}

std::string GetName(int index)
{
    // The map is ordered by name, so finding an index means walking the entries.
    if (gKeywordMap)
        for (const auto& entry : gKeywordMap->indices)
            if (entry.second == index)
                return entry.first;
    return std::string();
}

int GetCount()
{
    return gKeywordMap ? static_cast<int>(gKeywordMap->indices.size()) : 0;
}

void Cleanup()
{
    gKeywordMap.reset();
}
}

ShaderKeywordSet ShaderKeywordSetFromNames(const std::vector<std::string>& names)
{
    ShaderKeywordSet set = 0;
    // Repeated names set the same bit again, and names refused by a full map add nothing.
    for (const std::string& name : names)
        EnableKeyword(set, ShaderKeywordMap::Create(name));
    return set;
}

void EnableGlobalKeyword(const std::string& name)
{
    EnableKeyword(GlobalShaderKeywords, ShaderKeywordMap::Create(name));
}

void DisableGlobalKeyword(const std::string& name)
{
    // Disabling a name not seen before still registers it and uses up an index.
    DisableKeyword(GlobalShaderKeywords, ShaderKeywordMap::Create(name));
}
