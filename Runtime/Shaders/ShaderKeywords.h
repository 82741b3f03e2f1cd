#pragma once
// Shader keywords: the process-wide map from keyword name to a small index (19 built-ins
// first, at most 64), the 64-bit keyword set built from such indices, and the set of
// keywords enabled for every draw. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

typedef uint64_t ShaderKeywordSet;

enum { kMaxShaderKeywords = 64 };

namespace ShaderKeywordMap
{
// The index of the name, registered when new and there is room; 64 when the map is full.
// Names are compared byte by byte, so case matters.
int Create(const std::string& name);
// The name of an index, or empty when the index names nothing.
std::string GetName(int index);
// Number of registered keywords (built-ins included).
int GetCount();
// Drops every name; the next Create starts over with the built-ins.
void Cleanup();
}

// Registers the built-in keywords in their fixed order; Create calls it on first use.
void InitBuiltinShaderKeywords();

inline void EnableKeyword(ShaderKeywordSet& set, int index)
{
    if (index >= 0 && index < kMaxShaderKeywords)
        set |= uint64_t(1) << index;
}
inline void DisableKeyword(ShaderKeywordSet& set, int index)
{
    if (index >= 0 && index < kMaxShaderKeywords)
        set &= ~(uint64_t(1) << index);
}
inline bool IsKeywordEnabled(ShaderKeywordSet set, int index)
{
    return index >= 0 && index < kMaxShaderKeywords && (set & (uint64_t(1) << index)) != 0;
}

// The keywords enabled for every draw; scripts and the render loops write it.
extern ShaderKeywordSet GlobalShaderKeywords;

ShaderKeywordSet ShaderKeywordSetFromNames(const std::vector<std::string>& names);
void EnableGlobalKeyword(const std::string& name);
void DisableGlobalKeyword(const std::string& name);
