#include "Runtime/Shaders/PropertySheet.h"

#include <cstring>
#include <set>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/Word.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"

namespace Prismel
{
void PropertySheet::SetFloat(int nameID, float value)
{
    m_Floats[nameID] = value;
}

void PropertySheet::SetVector(int nameID, float x, float y, float z, float w)
{
    m_Vectors[nameID] = {x, y, z, w};
}

void PropertySheet::SetMatrix(int nameID, const Matrix4x4f& value)
{
    m_Matrices[nameID].assign(value.GetPtr(), value.GetPtr() + 16);
}

void PropertySheet::SetValueBlock(int nameID, int count, const float* values)
{
    if (count < 0 || (count > 0 && values == nullptr))
        return;
    m_Matrices[nameID].assign(values, values + count);
}

void PropertySheet::SetTexture(int nameID, TextureID texture, int dimension)
{
    TexEnv& env = m_TexEnvs[nameID];
    env.SetTexture(texture, dimension);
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
    return &m_TexEnvs[nameID];
}

void PropertySheet::SetBuffer(int nameID, uint64_t handle)
{
    m_Buffers[nameID] = handle;
}

void PropertySheet::Clear()
{
    m_Floats.Clear();
    m_Vectors.Clear();
    m_Matrices.Clear();
    m_TexEnvs.Clear();
    m_Buffers.Clear();
}

const float* PropertySheet::FindFloat(int nameID) const
{
    return m_Floats.Find(nameID);
}

const float* PropertySheet::FindVector(int nameID) const
{
    const std::array<float, 4>* value = m_Vectors.Find(nameID);
    return value ? value->data() : nullptr;
}

const float* PropertySheet::FindMatrix(int nameID, int& floatCount) const
{
    const std::vector<float>* value = m_Matrices.Find(nameID);
    if (value == nullptr)
        return nullptr;
    floatCount = static_cast<int>(value->size());
    return value->data();
}

const TexEnv* PropertySheet::FindTexEnv(int nameID) const
{
    return m_TexEnvs.Find(nameID);
}

const uint64_t* PropertySheet::FindBuffer(int nameID) const
{
    return m_Buffers.Find(nameID);
}

PropertySheet& GetGlobalProperties()
{
    static PropertySheet sheet;
    return sheet;
}
}


namespace Prismel
{
namespace
{
const float kZeroFloat = 0.0f;
const float kZeroVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const uint64_t kZeroBuffer = 0;
const Matrix4x4f kIdentity;
BuiltinValueTables gBuiltins;

enum BuiltinKind : uint32_t
{
    kKindVector = FastPropertyName::kBuiltinVectorTag,
    kKindMatrix = FastPropertyName::kBuiltinMatrixTag,
    kKindTexture = FastPropertyName::kBuiltinTextureTag,
};

bool IsBuiltinName(int nameID)
{
    return nameID != -1 && (static_cast<uint32_t>(nameID) & FastPropertyName::kTagMask) != 0;
}

// The table index of a built-in name of the wanted kind, or -1 (reported once per name) when
// the name is of another kind or past its table.
int BuiltinIndex(int nameID, BuiltinKind kind)
{
    const uint32_t id = static_cast<uint32_t>(nameID);
    const int index = static_cast<int>(id & FastPropertyName::kNumberMask);
    const int limit = kind == kKindVector   ? BuiltinShaderParams::kVectorCount
                      : kind == kKindMatrix ? BuiltinShaderParams::kMatrixCount
                                            : BuiltinShaderParams::kTexEnvCount;
    if ((id & FastPropertyName::kTagMask) == kind && index < limit)
        return index;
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
    gBuiltins = tables;
}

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

const TexEnv* PropertySheet::FindTexEnvOrGlobal(int nameID) const
{
    PropertySource source;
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
    return m_Floats.Find(nameID) || m_Vectors.Find(nameID) || m_Matrices.Find(nameID) || m_TexEnvs.Find(nameID) ||
           m_Buffers.Find(nameID);
}

size_t PropertySheet::GetMemorySize() const
{
    size_t size = sizeof(PropertySheet);
    size += 8 * (m_Floats.GetEntries().size() + m_ColorNames.size());
    size += 20 * m_Vectors.GetEntries().size();
    size += 12 * (m_Matrices.GetEntries().size() + m_Buffers.GetEntries().size());
    size += 28 * m_TexEnvs.GetEntries().size();
    for (const auto& block : m_Matrices.GetEntries())
        size += 4 * block.second.capacity();
    return size;
}

void PropertySheet::LerpProperties(PropertySheet& dest, const PropertySheet& a, const PropertySheet& b, float t)
{
    for (const auto& entry : a.m_Floats.GetEntries())
    {
        const float* other = b.FindFloat(entry.first);
        dest.SetFloat(entry.first, (1.0f - t) * entry.second + t * (other ? *other : 0.0f));
    }
    for (const auto& entry : a.m_Vectors.GetEntries())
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
    GetDefaultTexEnv(kTexDimAny);
}

void CleanupGlobalState()
{
    GetGlobalProperties().Clear();
    CleanupNames();
    gCurrentShaderName.clear();
}
}
