/*
 * Interns tag texts with a map that ignores case and a vector holding the first spelling of each;
 * both grow together, so an ID is the index of its spelling.
 */
#include "Runtime/Shaders/Prismel/ShaderTags.h"

#include <map>
#include <vector>

#include "Runtime/Core/Word.h"

namespace Prismel
{
namespace
{
struct TagLess
{
    bool operator()(const std::string& a, const std::string& b) const { return CompareCaseInsensitive(a, b) < 0; }
};
std::map<std::string, int, TagLess> gTagIDs;
std::vector<std::string> gTagNames;
}

int GetTagID(const std::string& text)
{
    auto it = gTagIDs.find(text);
    if (it != gTagIDs.end())
        return it->second;
    // Taken before the push, while the size is still the new element's index.
    const int id = static_cast<int>(gTagNames.size());
    gTagIDs.emplace(text, id);
    gTagNames.push_back(text);
    return id;
}

std::string GetTagName(int tagID)
{
    if (tagID < 0 || tagID >= static_cast<int>(gTagNames.size()))
        return "<unknown tag>";
    return gTagNames[tagID];
}

void CleanupTags()
{
    gTagIDs.clear();
    gTagNames.clear();
}
}
