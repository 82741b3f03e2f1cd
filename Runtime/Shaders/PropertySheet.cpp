#include "Runtime/Shaders/PropertySheet.h"

#include <cstring>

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
    m_TexEnvs[nameID].SetTexture(texture, dimension);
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
