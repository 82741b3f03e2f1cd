/*
 * Stores shader values by property name index and answers lookups for them, falling back from the
 * device's built-ins to this sheet, the global sheet and shared defaults. A texture setter updates
 * the environment and then writes the scale/offset companion through a pointer in the entry, so a
 * plain vector lookup of the NAME_ST name sees the same numbers. That pointer leads into
 * m_Vectors, into a device table or, for an unnamed property, into the entry itself. Two globals
 * are shared by the lookups: the global sheet and the installed built-in tables. Installing a
 * different vector table relinks the global sheet's companions, which reads the old table, so that
 * table must still be alive then.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/Word.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/TexEnvTexture.h"
#include "base/Logging.h"

namespace Prismel
{
void PropertySheet::SetFloat(int nameID, float value)
{
    m_Floats[nameID] = value;
}

void PropertySheet::SetVector(int nameID, float x, float y, float z, float w)
{
    // Assigns into the existing map node when the name is present, so a texture entry whose
    // companion pointer leads to this vector sees the new values at once.
    m_Vectors[nameID] = {x, y, z, w};
}

void PropertySheet::SetMatrix(int nameID, const Matrix4x4f& value)
{
    SetValueBlock(nameID, 16, value.GetPtr());
}

void PropertySheet::SetValueBlock(int nameID, int count, const float* values)
{
    // A null pointer is accepted with a count of 0, which records an empty block; HasProperty then
    // still finds the name. A rejected call leaves an earlier block untouched.
    if (count < 0 || (count > 0 && values == nullptr))
        return;
    ValueBlock& block = m_Matrices[nameID];
    // Measured against the largest room the name has held, not its last count: a block set
    // with alternating sizes every frame would otherwise grow the array without end.
    if (block.capacity < count)
    {
        // New room at the end; the old room stays unused until the sheet goes.
        block.offset = static_cast<int>(m_ValueArray.size());
        block.capacity = count;
        m_ValueArray.resize(m_ValueArray.size() + static_cast<size_t>(count));
    }
    // FindMatrix reports this count and not the capacity, so floats left over from a longer
    // earlier value are not handed out.
    block.count = count;
    std::copy(values, values + count, m_ValueArray.begin() + block.offset);
}

void PropertySheet::SetVectorComponent(int nameID, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    // try_emplace leaves an existing vector alone, so the other three components keep their
    // values.
    auto it = m_Vectors.try_emplace(nameID, std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}).first;
    it->second[static_cast<size_t>(component)] = value;
}

void PropertySheet::SetTexture(int nameID, TextureID texture, int dimension)
{
    TextureEntry& entry = GetOrCreateTextureEntry(nameID);
    TexEnv& env = *entry.texEnv;
    env.SetTexture(texture, dimension, nullptr, entry.scaleOffset);
    // Must follow the environment's update, because the product is computed from the environment's
    // current scale, offset and UV scale.
    WriteScaleOffset(entry);
    // The texture is used all the same; a declared dimension that differs is reported twice,
    // by the environment and with the property's name.
    if (texture != 0 && env.declaredDimension != kTexDimAny && dimension != env.declaredDimension)
    {
        const char* given = GetTextureDimensionName(dimension);
        const char* declared = GetTextureDimensionName(env.declaredDimension);
        ErrorStringMsg("Error assigning %s texture to %s texture property: Dimensions must match", given, declared);
        FastPropertyName name;
        name.index = nameID;
        ErrorStringMsg("Error assigning %s texture to %s texture property '%s': Dimensions must match", given, declared,
                       name.GetName());
    }
}

TexEnv* PropertySheet::GetOrCreateTexEnv(int nameID)
{
    return GetOrCreateTextureEntry(nameID).texEnv.get();
}

// Returns the entry for the name, making an empty environment and linking its companions on first
// use. The returned reference stays valid while other entries are added, since std::map does not
// move its nodes; Clear ends it.
TextureEntry& PropertySheet::GetOrCreateTextureEntry(int nameID)
{
    auto it = m_TexEnvs.find(nameID);
    if (it != m_TexEnvs.end())
        return it->second;
    TextureEntry& entry = m_TexEnvs[nameID];
    entry.texEnv = std::make_unique<TexEnv>();
    entry.texEnv->dimension = kTexDimNone;
    entry.texEnv->sheet = this;
    AttachTextureCompanions(nameID, entry);
    return entry;
}

const TextureEntry* PropertySheet::FindTextureEntry(int nameID) const
{
    auto it = m_TexEnvs.find(nameID);
    return it != m_TexEnvs.end() ? &it->second : nullptr;
}

// Fills just the companion pointers that are null, so a caller that wants them looked up again has
// to null them first, as RebindBuiltinCompanions does. For a property called _MainTex the names
// are _MainTex_ST and _MainTex_TexelSize. A built-in vector of that name is preferred, then this
// sheet's own vector.
void PropertySheet::AttachTextureCompanions(int nameID, TextureEntry& entry)
{
    const char* base = nullptr;
    if (nameID != -1)
    {
        FastPropertyName name;
        name.index = nameID;
        base = name.GetName();
    }
    struct Companion
    {
        float** slot;
        const char* suffix;
        std::array<float, 4> initial;
    };
    const Companion companions[] = {{&entry.scaleOffset, "_ST", {1.0f, 1.0f, 0.0f, 0.0f}},
                                    {&entry.texelSize, "_TexelSize", {1.0f, 1.0f, 1.0f, 1.0f}}};
    for (size_t i = 0; i < 2; ++i)
    {
        const Companion& c = companions[i];
        if (*c.slot)
            continue;
        // An unnamed property has no text to put a suffix on, so its values live inside the entry.
        // The pointer stays good because the entry sits in a map node that does not move.
        if (!base)
        {
            *c.slot = entry.unnamedValues[i];
            continue;
        }
        const std::string companionName = std::string(base) + c.suffix;
        int builtin = -1;
        // A built-in name whose table is not installed gives null here and falls through to the
        // sheet's own vector.
        if (BuiltinShaderParams::Find(companionName.c_str(), builtin))
            if (float* vector = GetWritableBuiltinVector(builtin))
            {
                *c.slot = vector;
                continue;
            }
        // try_emplace keeps a vector that was set before the texture property existed; the initial
        // values apply only to a vector that is new.
        const int id = FastPropertyName(companionName.c_str()).index;
        *c.slot = m_Vectors.try_emplace(id, c.initial).first->second.data();
    }
}

void PropertySheet::RebindBuiltinCompanions()
{
    for (auto& [nameID, entry] : m_TexEnvs)
    {
        // The old addresses are kept because the values are read back through them after
        // relinking, which is why the old table has to outlive this call.
        float* const before[2] = {entry.scaleOffset, entry.texelSize};
        entry.scaleOffset = entry.texelSize = nullptr;
        AttachTextureCompanions(nameID, entry);
        float* const after[2] = {entry.scaleOffset, entry.texelSize};
        for (int i = 0; i < 2; ++i)
            if (before[i] != nullptr && after[i] != before[i])
                std::copy(before[i], before[i] + 4, after[i]);
        // The environment holds its own pointer to the NAME_ST values, so it has to move together
        // with the entry's; a placement that pointed elsewhere is left alone.
        if (entry.texEnv && entry.texEnv->placement == before[0])
            entry.texEnv->placement = after[0];
    }
}

// The UV scale multiplies the scale but not the offset: scale (2, 2), offset (0.25, 0) and UV
// scale (0.5, 1) give (1, 2, 0.25, 0).
void PropertySheet::WriteScaleOffset(const TextureEntry& entry)
{
    const TexEnv& env = *entry.texEnv;
    entry.scaleOffset[0] = env.scaleOffset[0] * env.uvScale[0];
    entry.scaleOffset[1] = env.scaleOffset[1] * env.uvScale[1];
    entry.scaleOffset[2] = env.scaleOffset[2];
    entry.scaleOffset[3] = env.scaleOffset[3];
}

TexEnv* PropertySheet::SetTexture(int nameID, TexEnvTexture* texture)
{
    TextureEntry& entry = GetOrCreateTextureEntry(nameID);
    TexEnv& env = *entry.texEnv;
    if (texture)
    {
        env.SetTexture(texture->GetTexEnvTextureID(), texture->GetTexEnvDimension(), texture, entry.scaleOffset);
        // Writes through the companion pointer, so the result lands directly in the vector that
        // lookups of NAME_TexelSize read.
        texture->GetTexEnvTexelSize(entry.texelSize);
        const int given = texture->GetTexEnvDimension();
        if (env.declaredDimension != kTexDimAny && given != env.declaredDimension)
        {
            FastPropertyName name;
            name.index = nameID;
            ErrorStringMsg("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                           GetTextureDimensionName(given), GetTextureDimensionName(env.declaredDimension),
                           name.GetName());
        }
    }
    else
    {
        // Clearing keeps the entry and its environment, so pointers to the environment stay valid
        // and FindTexEnvWithSource can still use its default texture name.
        env.SetTexture(0, kTexDimNone, nullptr, entry.scaleOffset);
        for (int i = 0; i < 4; ++i)
            entry.texelSize[i] = 1.0f;
    }
    WriteScaleOffset(entry);
    return &env;
}

void PropertySheet::SetTextureWithPlacement(int nameID, TextureID texture, int width, int height, float texelWidth,
                                            float texelHeight, float uvScaleX, float uvScaleY)
{
    TextureEntry& entry = GetOrCreateTextureEntry(nameID);
    TexEnv& env = *entry.texEnv;
    if (texture != 0)
    {
        env.SetTexture(texture, kTexDim2D, nullptr, entry.scaleOffset);
        // Set after the environment's SetTexture and before WriteScaleOffset, so that these
        // factors are the ones multiplied into NAME_ST.
        env.uvScale[0] = uvScaleX;
        env.uvScale[1] = uvScaleY;
        // The order is texel width, texel height, width, height: a 256 by 128 texture with
        // matching texel sizes gives (1/256, 1/128, 256, 128).
        const float size[4] = {texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height)};
        for (int i = 0; i < 4; ++i)
            entry.texelSize[i] = size[i];
    }
    else
    {
        env.SetTexture(0, kTexDimNone, nullptr, entry.scaleOffset);
        for (int i = 0; i < 4; ++i)
            entry.texelSize[i] = 1.0f;
    }
    WriteScaleOffset(entry);
}

void PropertySheet::SetTextureWithScaleOffset(int nameID, TexEnvTexture* texture, float scaleX, float scaleY,
                                              float offsetX, float offsetY)
{
    TexEnv* env = SetTexture(nameID, texture);
    env->SetOffset(offsetX, offsetY);
    env->SetScale(scaleX, scaleY);
    // NAME_ST was first written from the earlier scale and offset, so it is written again. The
    // SetTexture call above has made the entry, so this index finds it and does not insert one
    // without an environment.
    WriteScaleOffset(m_TexEnvs[nameID]);
}

void PropertySheet::SetTextureOffset(int nameID, float x, float y)
{
    TextureEntry& entry = GetOrCreateTextureEntry(nameID);
    entry.texEnv->SetOffset(x, y);
    entry.scaleOffset[2] = x;
    entry.scaleOffset[3] = y;
}

void PropertySheet::SetTextureScale(int nameID, float x, float y)
{
    TextureEntry& entry = GetOrCreateTextureEntry(nameID);
    entry.texEnv->SetScale(x, y);
    // The environment is given the plain scale while NAME_ST gets the product: a scale of 3 with a
    // UV scale of 0.5 stores 1.5 here.
    entry.scaleOffset[0] = entry.texEnv->uvScale[0] * x;
    entry.scaleOffset[1] = entry.texEnv->uvScale[1] * y;
}

void PropertySheet::SetTextureScaleOffsetComponent(int nameID, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    TextureEntry& entry = GetOrCreateTextureEntry(nameID);
    entry.texEnv->SetScaleOffsetComponent(index, value);
    // Indices 0 and 1 are scales and take the UV scale; 2 and 3 are offsets, for which the factor
    // is 1.
    const float uv = index < 2 ? entry.texEnv->uvScale[index] : 1.0f;
    entry.scaleOffset[index] = value * uv;
}

// Texture entries cannot be copied member by member: they own their environment and point into the
// source sheet's vectors. The plain tables are copied first, so that linking the new entries finds
// the copied NAME_ST and NAME_TexelSize vectors.
PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(), m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Matrices(other.m_Matrices),
      m_ValueArray(other.m_ValueArray),
      m_Buffers(other.m_Buffers), m_ColorNames(other.m_ColorNames)
{
    for (const auto& source : other.m_TexEnvs)
    {
        TextureEntry& entry = m_TexEnvs[source.first];
        entry.texEnv = std::make_unique<TexEnv>(*source.second.texEnv);
        entry.texEnv->sheet = this;
        AttachTextureCompanions(source.first, entry);
        // The copied environment still carries the source's placement pointer, so it is redirected
        // to this sheet's companion; otherwise it would depend on the other sheet's lifetime.
        entry.texEnv->placement = entry.scaleOffset;
        // An unnamed entry's values sit inside the entry and did not come across with m_Vectors,
        // so they are carried over here.
        for (int i = 0; i < 4; ++i)
        {
            entry.scaleOffset[i] = source.second.scaleOffset[i];
            entry.texelSize[i] = source.second.texelSize[i];
        }
    }
}

PropertySheet::~PropertySheet() = default;

void PropertySheet::SetBuffer(int nameID, uint64_t handle)
{
    m_Buffers[nameID] = handle;
}

// Blocks hold offsets into m_ValueArray and texture entries hold pointers into m_Vectors, so these
// pairs have to be emptied together. Pointers from earlier lookups into this sheet are no longer
// valid afterwards. Colour marks and the owner stay.
void PropertySheet::Clear()
{
    m_Floats.Clear();
    m_Vectors.clear();
    m_Matrices.Clear();
    m_ValueArray.clear();
    m_TexEnvs.clear();
    m_Buffers.Clear();
}

// The pointer leads into a sorted array, so inserting another float name can invalidate it.
const float* PropertySheet::FindFloat(int nameID) const
{
    return m_Floats.Find(nameID);
}

// The pointer leads into a map node and survives the insertion of other names, which the texture
// companions rely on.
const float* PropertySheet::FindVector(int nameID) const
{
    auto it = m_Vectors.find(nameID);
    return it != m_Vectors.end() ? it->second.data() : nullptr;
}

// floatCount is left unwritten when the name is absent. The pointer leads into the shared array
// and goes stale when a later SetValueBlock has to grow it.
const float* PropertySheet::FindMatrix(int nameID, int& floatCount) const
{
    const ValueBlock* block = m_Matrices.Find(nameID);
    if (block == nullptr)
        return nullptr;
    floatCount = block->count;
    return m_ValueArray.data() + block->offset;
}

const TexEnv* PropertySheet::FindTexEnv(int nameID) const
{
    auto it = m_TexEnvs.find(nameID);
    return it != m_TexEnvs.end() ? it->second.texEnv.get() : nullptr;
}

const uint64_t* PropertySheet::FindBuffer(int nameID) const
{
    return m_Buffers.Find(nameID);
}

namespace
{
PropertySheet* g_GlobalSheet = nullptr;
}

// The sheet is made on first use, so a call after CleanupGlobalState starts a new, empty one. A
// reference must not be kept across that cleanup, which gives up this code's hold on the sheet.
PropertySheet& GetGlobalProperties()
{
    // Values set or read after shutdown would otherwise go through a null sheet.
    if (g_GlobalSheet == nullptr)
        g_GlobalSheet = new PropertySheet();
    return *g_GlobalSheet;
}
}


namespace Prismel
{
namespace
{
// The lookups return addresses, so the default values need storage that outlives the calls.
const float kZeroFloat = 0.0f;
const float kZeroVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const uint64_t kZeroBuffer = 0;
const Matrix4x4f kIdentity;
// Borrowed pointers, null until a device installs its tables; the memory stays the device's.
BuiltinValueTables gBuiltins;

enum BuiltinKind : uint32_t
{
    kKindVector = FastPropertyName::kBuiltinVectorTag,
    kKindMatrix = FastPropertyName::kBuiltinMatrixTag,
    kKindTexture = FastPropertyName::kBuiltinTextureTag,
};

bool IsBuiltinName(int nameID)
{
    // An ID of -1 has all its bits set and would pass the tag test, so it is ruled out first.
    return nameID != -1 && (static_cast<uint32_t>(nameID) & FastPropertyName::kTagMask) != 0;
}

// The table index of a built-in name of the wanted kind, or -1 (reported once per name) when
// the name is of another kind or past its table: another kind's index may lie past the end of
// the table asked for, and would read a value of the wrong meaning.
int BuiltinIndex(int nameID, BuiltinKind kind)
{
    const uint32_t id = static_cast<uint32_t>(nameID);
    const int index = static_cast<int>(id & FastPropertyName::kNumberMask);
    const int limit = kind == kKindVector   ? BuiltinShaderParams::kVectorCount
                      : kind == kKindMatrix ? BuiltinShaderParams::kMatrixCount
                                            : BuiltinShaderParams::kTexEnvCount;
    // The tag and the number are both tested: number 5 of the vector kind is refused as a matrix
    // even though 5 may be a valid matrix index.
    if ((id & FastPropertyName::kTagMask) == kind && index < limit)
        return index;
    // Keyed by name alone, not by wanted kind: a name already reported as a bad matrix stays
    // silent when it is later refused as a texture.
    static std::set<int> reported;
    if (reported.insert(nameID).second)
    {
        FastPropertyName name;
        name.index = nameID;
        const char* wanted = kind == kKindVector ? "vector" : kind == kKindMatrix ? "matrix" : "texture";
        ErrorStringMsg("Built-in shader property '%s' cannot be used as a %s", name.GetName(), wanted);
    }
    return -1;
}

// Applies the length rule for stored blocks. With 12 floats stored, a request for 16 gets null,
// while a request for 64 gets the pointer and a count of 12. With 64 stored and 16 wanted, the
// count is 16. On failure count is not touched.
const float* StoredMatrix(const PropertySheet& sheet, int nameID, int wanted, int& count)
{
    int stored = 0;
    const float* values = sheet.FindMatrix(nameID, stored);
    if (!values || !(wanted > 16 || stored >= wanted))
        return nullptr;
    count = std::min(stored, wanted);
    return values;
}
}

void SetBuiltinValueTables(const BuiltinValueTables& tables)
{
    // Every camera render installs the tables again; only another table moves the companions.
    const bool moved = tables.vectors != gBuiltins.vectors;
    // Has to come before the relinking, which finds the built-in vectors through gBuiltins.
    gBuiltins = tables;
    // The global sheet outlives every device; its built-in companions follow the tables.
    if (moved)
        GetGlobalProperties().RebindBuiltinCompanions();
}

// The range is half-open: a table that starts exactly at end does not belong to it. One table
// inside is enough to drop all three. The memory must still be readable during the call, since
// relinking copies companion values out of the old vectors.
void ReleaseBuiltinValueTables(const void* begin, const void* end)
{
    const auto inside = [&](const void* p) { return p != nullptr && p >= begin && p < end; };
    if (inside(gBuiltins.vectors) || inside(gBuiltins.matrices) || inside(gBuiltins.texEnvs))
        SetBuiltinValueTables(BuiltinValueTables{});
}

float* GetWritableBuiltinVector(int index)
{
    if (!gBuiltins.vectors || index < 0 || index >= BuiltinShaderParams::kVectorCount)
        return nullptr;
    // The tables are the device's own (writable) values, handed over read-only for lookups.
    return const_cast<float*>(gBuiltins.vectors[index]);
}

// Takes a name and not a sheet, so a material's own texture of that name is not considered.
TextureID ResolveDefaultTextureName(int nameID)
{
    if (nameID == -1)
        return 0;
    if (IsBuiltinName(nameID))
    {
        const int index = BuiltinIndex(nameID, kKindTexture);
        return index >= 0 && gBuiltins.texEnvs ? gBuiltins.texEnvs[index].GetBoundTextureID() : 0;
    }
    const TexEnv* global = GetGlobalProperties().FindTexEnv(nameID);
    return global ? global->GetBoundTextureID() : 0;
}

// An unnamed ID is answered first, then a built-in, which does not fall through to the sheets. A
// built-in of the right kind is reported as built-in even without tables, with the value 0; a
// refused one is reported as default.
const float* PropertySheet::FindFloat(int nameID, PropertySource& source) const
{
    if (nameID == -1)
    {
        source = kPropertySourceUnnamed;
        return &kZeroFloat;
    }
    if (IsBuiltinName(nameID))
    {
        // A float built-in is the first component of the built-in vector.
        source = kPropertySourceBuiltin;
        const int index = BuiltinIndex(nameID, kKindVector);
        if (index < 0)
        {
            source = kPropertySourceDefault;
            return &kZeroFloat;
        }
        return gBuiltins.vectors ? &gBuiltins.vectors[index][0] : &kZeroFloat;
    }
    if (const float* own = FindFloat(nameID))
    {
        source = kPropertySourceSheet;
        return own;
    }
    if (const float* global = GetGlobalProperties().FindFloat(nameID))
    {
        source = kPropertySourceGlobal;
        return global;
    }
    source = kPropertySourceDefault;
    return &kZeroFloat;
}

const float* PropertySheet::FindVector(int nameID, PropertySource& source) const
{
    if (nameID == -1)
    {
        source = kPropertySourceUnnamed;
        return kZeroVector;
    }
    if (IsBuiltinName(nameID))
    {
        source = kPropertySourceBuiltin;
        const int index = BuiltinIndex(nameID, kKindVector);
        if (index < 0)
        {
            source = kPropertySourceDefault;
            return kZeroVector;
        }
        return gBuiltins.vectors ? gBuiltins.vectors[index] : kZeroVector;
    }
    if (const float* own = FindVector(nameID))
    {
        source = kPropertySourceSheet;
        return own;
    }
    if (const float* global = GetGlobalProperties().FindVector(nameID))
    {
        source = kPropertySourceGlobal;
        return global;
    }
    source = kPropertySourceDefault;
    return kZeroVector;
}

const float* PropertySheet::FindMatrix(int nameID, int wanted, int& count, PropertySource& source) const
{
    // Set up front for the paths that return one 16-float matrix: a request for 64 floats answered
    // by a built-in may read 16.
    count = std::min(wanted, 16);
    if (nameID == -1)
    {
        source = kPropertySourceUnnamed;
        return kIdentity.GetPtr();
    }
    if (IsBuiltinName(nameID))
    {
        source = kPropertySourceBuiltin;
        const int index = BuiltinIndex(nameID, kKindMatrix);
        if (index < 0)
        {
            source = kPropertySourceDefault;
            return kIdentity.GetPtr();
        }
        return gBuiltins.matrices ? gBuiltins.matrices[index].GetPtr() : kIdentity.GetPtr();
    }
    // A stored block shorter than a matrix request is passed over; an array request takes
    // what is stored.
    if (const float* own = StoredMatrix(*this, nameID, wanted, count))
    {
        source = kPropertySourceSheet;
        return own;
    }
    if (const float* global = StoredMatrix(GetGlobalProperties(), nameID, wanted, count))
    {
        source = kPropertySourceGlobal;
        return global;
    }
    count = std::min(wanted, 16);
    source = kPropertySourceDefault;
    return kIdentity.GetPtr();
}

// Tries, in order, a usable built-in, this sheet's texture, the default texture named by this
// sheet's entry, the global sheet's texture of the same name, and the shared default. An own entry
// without a usable texture therefore prefers its default name over the global sheet's value.
// Unlike the vector lookup, a built-in name that is not usable goes on to the sheets.
const TexEnv* PropertySheet::FindTexEnvWithSource(int nameID, int wantedDimension, PropertySource& source) const
{
    if (IsBuiltinName(nameID))
    {
        const int index = BuiltinIndex(nameID, kKindTexture);
        if (index >= 0 && gBuiltins.texEnvs && gBuiltins.texEnvs[index].IsUsable(wantedDimension))
        {
            source = kPropertySourceBuiltin;
            return &gBuiltins.texEnvs[index];
        }
    }
    if (const TexEnv* own = FindTexEnv(nameID))
    {
        if (own->IsUsable(wantedDimension))
        {
            source = kPropertySourceSheet;
            return own;
        }
        // Nothing set here: the property's default texture stands in.
        const int fallback = own->defaultTextureName;
        if (IsBuiltinName(fallback))
        {
            const int index = BuiltinIndex(fallback, kKindTexture);
            if (index >= 0 && gBuiltins.texEnvs && gBuiltins.texEnvs[index].IsUsable(wantedDimension))
            {
                source = kPropertySourceBuiltin;
                return &gBuiltins.texEnvs[index];
            }
        }
        else if (const TexEnv* global = GetGlobalProperties().FindTexEnv(fallback))
        {
            if (global->IsUsable(wantedDimension))
            {
                source = kPropertySourceGlobal;
                return global;
            }
        }
    }
    if (const TexEnv* global = GetGlobalProperties().FindTexEnv(nameID))
    {
        if (global->IsUsable(wantedDimension))
        {
            source = kPropertySourceGlobal;
            return global;
        }
    }
    source = kPropertySourceDefault;
    return &GetDefaultTexEnv(wantedDimension);
}

// Looks in this sheet alone; neither the built-ins nor the global sheet are asked.
const float* PropertySheet::GetFloatOrDefault(int nameID) const
{
    const float* own = FindFloat(nameID);
    return own != nullptr ? own : &kZeroFloat;
}

const float* PropertySheet::GetVectorOrDefault(int nameID) const
{
    const float* own = FindVector(nameID);
    return own != nullptr ? own : kZeroVector;
}

const uint64_t* PropertySheet::GetBufferOrDefault(int nameID) const
{
    const uint64_t* own = FindBuffer(nameID);
    return own != nullptr ? own : &kZeroBuffer;
}

float* PropertySheet::GetOrCreateFloat(int nameID)
{
    return &m_Floats[nameID];
}

// Does not test whether the texture is usable, so an environment with nothing bound still reports
// its dimension and mode. A built-in name is not looked up in the sheets, even when no tables are
// installed.
bool PropertySheet::FindTexEnvAnySheet(int nameID, int& dimension, int& texGen) const
{
    const TexEnv* found = nullptr;
    if (IsBuiltinName(nameID))
    {
        const int index = BuiltinIndex(nameID, kKindTexture);
        if (index >= 0 && gBuiltins.texEnvs)
            found = &gBuiltins.texEnvs[index];
    }
    else if (!(found = FindTexEnv(nameID)))
        found = GetGlobalProperties().FindTexEnv(nameID);
    dimension = found != nullptr ? found->dimension : -1;
    texGen = found != nullptr ? found->texGen : -1;
    return found != nullptr;
}

const TexEnv* PropertySheet::FindTexEnvOrGlobal(int nameID) const
{
    PropertySource source;
    // Asking for any dimension leaves the choice to the lookup order; the source is dropped.
    return FindTexEnvWithSource(nameID, kTexDimAny, source);
}

const uint64_t* PropertySheet::FindBufferWithSource(int nameID, PropertySource& source) const
{
    if (nameID == -1)
    {
        source = kPropertySourceUnnamed;
        return &kZeroBuffer;
    }
    // A stored handle 0 counts as missing.
    const uint64_t* own = FindBuffer(nameID);
    // Storing 0 in a sheet therefore lets the global sheet's buffer show through, although
    // FindBuffer and HasProperty still find the entry.
    if (own && *own != 0)
    {
        source = kPropertySourceSheet;
        return own;
    }
    const uint64_t* global = GetGlobalProperties().FindBuffer(nameID);
    if (global && *global != 0)
    {
        source = kPropertySourceGlobal;
        return global;
    }
    source = kPropertySourceDefault;
    return &kZeroBuffer;
}

void PropertySheet::MarkColorProperty(int nameID)
{
    // The list is kept sorted and free of duplicates, because IsColorProperty searches it by
    // halving.
    auto it = std::lower_bound(m_ColorNames.begin(), m_ColorNames.end(), nameID);
    if (it == m_ColorNames.end() || *it != nameID)
        m_ColorNames.insert(it, nameID);
}

bool PropertySheet::IsColorProperty(int nameID) const
{
    return std::binary_search(m_ColorNames.begin(), m_ColorNames.end(), nameID);
}

bool PropertySheet::HasProperty(int nameID) const
{
    return m_Floats.Find(nameID) || m_Vectors.count(nameID) || m_Matrices.Find(nameID) || m_TexEnvs.count(nameID) ||
           m_Buffers.Find(nameID);
}

// Charges a fixed size per entry and leaves out the map nodes' own overhead. Two floats, one
// vector and one 16-float matrix add 16 + 20 + 12 + 64 = 112 bytes. The value array is counted
// whole, including room that blocks have outgrown.
size_t PropertySheet::GetMemorySize() const
{
    size_t size = sizeof(PropertySheet);
    size += 8 * (m_Floats.GetEntries().size() + m_ColorNames.size());
    size += 20 * m_Vectors.size();
    size += 12 * (m_Matrices.GetEntries().size() + m_Buffers.GetEntries().size());
    size += 28 * m_TexEnvs.size();
    size += 4 * m_ValueArray.size();
    return size;
}

// Walks a's names, so a name found only in b is not brought over, and matrices, textures and
// buffers are left alone. With 2 in a, 6 in b and t = 0.25 the result is 1.5 + 1.5 = 3. t is not
// clamped. dest may be a itself: its names exist already, so the writes insert nothing while the
// loop runs.
void PropertySheet::LerpProperties(PropertySheet& dest, const PropertySheet& a, const PropertySheet& b, float t)
{
    for (const auto& entry : a.m_Floats.GetEntries())
    {
        const float* other = b.FindFloat(entry.first);
        dest.SetFloat(entry.first, (1.0f - t) * entry.second + t * (other ? *other : 0.0f));
    }
    for (const auto& entry : a.m_Vectors)
    {
        const float* other = b.FindVector(entry.first);
        if (!other)
            other = kZeroVector;
        float v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = (1.0f - t) * entry.second[i] + t * other[i];
        dest.SetVector(entry.first, v[0], v[1], v[2], v[3]);
    }
}

// Hashes the bytes of the values in list order, so the same names in another order can give
// another hash, and 0.0 and -0.0 count as different. The lookup does not return null, so a missing
// float enters as 0.
uint32_t HashPropertyFloats(const std::vector<int>& nameIDs, const PropertySheet& sheet)
{
    if (nameIDs.empty())
        return 0;
    std::vector<float> values(nameIDs.size());
    for (size_t i = 0; i < nameIDs.size(); ++i)
    {
        PropertySource source;
        values[i] = *sheet.FindFloat(nameIDs[i], source);
    }
    return MurmurHash2(values.data(), values.size() * sizeof(float), 0x9747b28cu);
}

void InitGlobalPropertySheet()
{
    GetGlobalProperties();
    CreateDefaultTexEnvs();
}

void CleanupGlobalState()
{
    // The threaded device may still hold the sheet: it goes with the last reference.
    if (g_GlobalSheet != nullptr)
        g_GlobalSheet->Release();
    // Cleared so that the next GetGlobalProperties call makes a new sheet and does not return the
    // released one.
    g_GlobalSheet = nullptr;
    DestroyDefaultTexEnvs();
    CleanupNames();
    gCurrentShaderName.clear();
    CleanupParserStates();
}
}
