#pragma once
// Property sheets: the named values (floats, vectors, matrices, textures, buffers) a
// material or the engine-wide global sheet gives to shader programs, keyed by property
// name index (FastPropertyName). Built-in names are not stored here: the device answers them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Prismel
{
// A small map kept as a sorted array: sheets hold a few dozen entries and are read per draw.
template <class Value>
class PropertyTable
{
public:
    Value& operator[](int key)
    {
        auto it = LowerBound(key);
        if (it == m_Entries.end() || it->first != key)
            it = m_Entries.insert(it, std::make_pair(key, Value()));
        return it->second;
    }
    const Value* Find(int key) const
    {
        auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                   [](const std::pair<int, Value>& e, int k) { return e.first < k; });
        return it != m_Entries.end() && it->first == key ? &it->second : nullptr;
    }
    void Clear() { m_Entries.clear(); }

private:
    typename std::vector<std::pair<int, Value>>::iterator LowerBound(int key)
    {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [](const std::pair<int, Value>& e, int k) { return e.first < k; });
    }
    std::vector<std::pair<int, Value>> m_Entries;
};

class PropertySheet
{
public:
    void SetFloat(int nameID, float value);
    void SetVector(int nameID, float x, float y, float z, float w);
    void SetMatrix(int nameID, const Matrix4x4f& value);
    void SetValueBlock(int nameID, int count, const float* values);
    // Texture environments are handed out by address: keep them until the sheet changes.
    void SetTexture(int nameID, TextureID texture, int dimension);
    TexEnv* GetOrCreateTexEnv(int nameID);
    void SetBuffer(int nameID, uint64_t handle);
    void Clear();

    // Null when absent. FindMatrix gives the number of floats stored.
    const float* FindFloat(int nameID) const;
    const float* FindVector(int nameID) const;
    const float* FindMatrix(int nameID, int& floatCount) const;
    const TexEnv* FindTexEnv(int nameID) const;
    const uint64_t* FindBuffer(int nameID) const;

private:
    PropertyTable<float> m_Floats;
    PropertyTable<std::array<float, 4>> m_Vectors;
    PropertyTable<std::vector<float>> m_Matrices;
    PropertyTable<TexEnv> m_TexEnvs;
    PropertyTable<uint64_t> m_Buffers;
};

// The sheet every shader reads after its material's.
PropertySheet& GetGlobalProperties();
}
