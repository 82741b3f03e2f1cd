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
    const std::vector<std::pair<int, Value>>& GetEntries() const { return m_Entries; }

private:
    typename std::vector<std::pair<int, Value>>::iterator LowerBound(int key)
    {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [](const std::pair<int, Value>& e, int k) { return e.first < k; });
    }
    std::vector<std::pair<int, Value>> m_Entries;
};

// Where a lookup found its value.
enum PropertySource
{
    kPropertySourceSheet = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceUnnamed = 3,
    kPropertySourceDefault = 4,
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

    // Lookups that never fail: a name ID of -1, then the device's built-ins (IDs with a top
    // bit set), this sheet, the global sheet, and a shared default, reporting which answered.
    // A built-in name of another kind (a vector name asked for as a matrix) is refused with
    // an error, once per name, and answered with the default.
    const float* FindFloat(int nameID, PropertySource& source) const;
    const float* FindVector(int nameID, PropertySource& source) const;
    // wanted: floats the caller reads (at least 16); count: how many may be read.
    const float* FindMatrix(int nameID, int wanted, int& count, PropertySource& source) const;
    // Never null: the default environment of the wanted dimension when nothing is usable.
    const TexEnv* FindTexEnvWithSource(int nameID, int wantedDimension, PropertySource& source) const;
    const TexEnv* FindTexEnvOrGlobal(int nameID) const;
    const uint64_t* FindBufferWithSource(int nameID, PropertySource& source) const;

    // Names declared as colours (converted between colour spaces by the material).
    void MarkColorProperty(int nameID);
    bool IsColorProperty(int nameID) const;
    // Any value of the name (colour marks do not count).
    bool HasProperty(int nameID) const;
    // An estimate of the sheet's memory in bytes.
    size_t GetMemorySize() const;

    // dest's floats and vectors become A's blended towards B's by t (what B lacks counts as 0).
    static void LerpProperties(PropertySheet& dest, const PropertySheet& a, const PropertySheet& b, float t);

private:
    PropertyTable<float> m_Floats;
    PropertyTable<std::array<float, 4>> m_Vectors;
    PropertyTable<std::vector<float>> m_Matrices;
    PropertyTable<TexEnv> m_TexEnvs;
    PropertyTable<uint64_t> m_Buffers;
    std::vector<int> m_ColorNames;
};

// A hash of the current values of the named floats (looked up as FindFloat does); 0 for none.
uint32_t HashPropertyFloats(const std::vector<int>& nameIDs, const PropertySheet& sheet);

// Where the lookups read the device's built-in values; null reads the shared defaults.
struct BuiltinValueTables
{
    const float (*vectors)[4] = nullptr;       // kVectorCount entries
    const Matrix4x4f* matrices = nullptr;      // kMatrixCount entries
    const TexEnv* texEnvs = nullptr;           // kTexEnvCount entries
};
void SetBuiltinValueTables(const BuiltinValueTables& tables);

// The sheet every shader reads after its material's.
PropertySheet& GetGlobalProperties();
// Start-up: makes the global sheet and the default texture environments.
void InitGlobalPropertySheet();
// Shutdown: empties the global sheet, forgets names, tags and keywords and the last shader name.
void CleanupGlobalState();
}
