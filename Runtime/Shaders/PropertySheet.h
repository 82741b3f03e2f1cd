#pragma once
// Property sheets: the named values (floats, vectors, matrices, textures, buffers) a
// material or the engine-wide global sheet gives to shader programs, keyed by property
// name index (FastPropertyName). Built-in names are not stored here: the device answers them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/ThreadSharedObject.h"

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

// The material that owns a sheet: texture mip bias and UV scale changes mark it dirty.
class PropertySheetOwner
{
public:
    virtual void SetPropertiesDirty() = 0;

protected:
    ~PropertySheetOwner() = default;
};

// A texture property: its environment (owned by the sheet) and where its NAME_ST and
// NAME_TexelSize values live (this sheet's vectors, or a device built-in vector).
struct TextureEntry
{
    std::unique_ptr<TexEnv> texEnv;
    float* scaleOffset = nullptr;
    float* texelSize = nullptr;
    // Where an unnamed (-1) property keeps its companions, which no name can reach.
    float unnamedValues[2][4] = {{1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
};

class PropertySheet : public ThreadSharedObject
{
public:
    PropertySheet() = default;
    // Copies every value; texture environments are copied into new ones owned by this sheet,
    // linked to this sheet's companions. The owner is not copied.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet() override;

    PropertySheetOwner* GetOwner() const { return m_Owner; }
    void SetOwner(PropertySheetOwner* owner) { m_Owner = owner; }

    void SetFloat(int nameID, float value);
    void SetVector(int nameID, float x, float y, float z, float w);
    // A missing vector is inserted as zeros with the component set; index outside 0..3 is ignored.
    void SetVectorComponent(int nameID, int component, float value);
    void SetMatrix(int nameID, const Matrix4x4f& value);
    void SetValueBlock(int nameID, int count, const float* values);
    // Texture environments keep their address until the sheet is cleared or destroyed.
    // A texture by device ID only; NAME_TexelSize is left as it is.
    void SetTexture(int nameID, TextureID texture, int dimension);
    // A texture object (null clears): NAME_TexelSize from the texture, NAME_ST from the
    // environment's placement; a dimension other than the declared one is reported (by the
    // environment and then with the property's name) and used all the same.
    TexEnv* SetTexture(int nameID, TexEnvTexture* texture);
    // A 2D texture known by device ID (0 clears) with its size, texel size and UV scale.
    void SetTextureWithPlacement(int nameID, TextureID texture, int width, int height, float texelWidth,
                                 float texelHeight, float uvScaleX, float uvScaleY);
    void SetTextureWithScaleOffset(int nameID, TexEnvTexture* texture, float scaleX, float scaleY, float offsetX,
                                   float offsetY);
    void SetTextureOffset(int nameID, float x, float y);
    void SetTextureScale(int nameID, float x, float y);
    // Index 0-3: scale x, scale y, offset x, offset y.
    void SetTextureScaleOffsetComponent(int nameID, int index, float value);
    TexEnv* GetOrCreateTexEnv(int nameID);
    TextureEntry& GetOrCreateTextureEntry(int nameID);
    const TextureEntry* FindTextureEntry(int nameID) const;
    void SetBuffer(int nameID, uint64_t handle);
    void Clear();

    // Null when absent. FindMatrix gives the number of floats stored.
    const float* FindFloat(int nameID) const;
    const float* FindVector(int nameID) const;
    const float* FindMatrix(int nameID, int& floatCount) const;
    const TexEnv* FindTexEnv(int nameID) const;
    const uint64_t* FindBuffer(int nameID) const;
    // This sheet's value, or the shared default (0, the zero vector, handle 0).
    const float* GetFloatOrDefault(int nameID) const;
    const float* GetVectorOrDefault(int nameID) const;
    const uint64_t* GetBufferOrDefault(int nameID) const;
    // The float's slot, inserted as 0 when missing; valid until the next float is inserted.
    float* GetOrCreateFloat(int nameID);
    // The dimension and tex-gen mode of the name's environment (a built-in's, this sheet's, else
    // the global sheet's) whatever its texture; false, with (-1, -1), when there is none.
    bool FindTexEnvAnySheet(int nameID, int& dimension, int& texGen) const;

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

    // The sheet's own entries, for copying declared properties into a material's saved ones.
    const std::vector<std::pair<int, float>>& GetFloatEntries() const { return m_Floats.GetEntries(); }
    const std::map<int, std::array<float, 4>>& GetVectorEntries() const { return m_Vectors; }
    const std::map<int, TextureEntry>& GetTextureEntries() const { return m_TexEnvs; }

    // dest's floats and vectors become A's blended towards B's by t (what B lacks counts as 0).
    static void LerpProperties(PropertySheet& dest, const PropertySheet& a, const PropertySheet& b, float t);

    // Links every entry's NAME_ST and NAME_TexelSize values again after the built-in tables changed,
    // carrying their values over; the old table must still be alive.
    void RebindBuiltinCompanions();

private:
    // Links the entry's missing NAME_ST and NAME_TexelSize values.
    void AttachTextureCompanions(int nameID, TextureEntry& entry);
    // NAME_ST = (scale * UV scale, offset) from the environment.
    static void WriteScaleOffset(const TextureEntry& entry);

    PropertyTable<float> m_Floats;
    // Node maps: texture entries and environments point at vectors and are pointed at.
    std::map<int, std::array<float, 4>> m_Vectors;
    // Matrices and float arrays share one array; a block keeps the room it was given, so a
    // shorter value reuses it and a later longer one up to that size does not grow the array.
    struct ValueBlock
    {
        int offset = 0;
        int count = 0;
        int capacity = 0;
    };
    PropertyTable<ValueBlock> m_Matrices;
    std::vector<float> m_ValueArray;
    std::map<int, TextureEntry> m_TexEnvs;
    PropertyTable<uint64_t> m_Buffers;
    std::vector<int> m_ColorNames;
    PropertySheetOwner* m_Owner = nullptr;
};

// The bound texture of a default texture name: a built-in's from the device, another's from
// the global sheet; 0 for -1 or nothing there.
TextureID ResolveDefaultTextureName(int nameID);
// The device's built-in vector of the index, or null when the device gave no tables.
float* GetWritableBuiltinVector(int index);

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
// Called by a device about to free its value tables: when they are the installed ones, the shared
// defaults take their place, so that no sheet keeps pointers into them.
void ReleaseBuiltinValueTables(const void* begin, const void* end);

// The sheet every shader reads after its material's.
PropertySheet& GetGlobalProperties();
// Start-up: makes the global sheet and the default texture environments.
void InitGlobalPropertySheet();
// Shutdown: lets go of the global sheet and the default texture environments, forgets names,
// tags and keywords, the last shader name and the parser's states. A later start makes them anew.
void CleanupGlobalState();
}
