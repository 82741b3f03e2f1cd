#include "Runtime/Shaders/TexEnv.h"

#include <cmath>

#include "Runtime/Shaders/PropertySheet.h"

namespace Prismel
{
void TexEnv::PrepareData(TextureUnitBinding& out) const
{
    out.textureID = textureID;
    out.unused = 0;
    out.mipBias = mipBias;
    out.flags = TextureUnitBinding::MakeFlags(dimension, texGen, identityMatrix);
    if (identityMatrix)
        out.matrix.SetIdentity();
    else
        out.matrix = matrix;
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[kTexDimCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < kTexDimCount ? kNames[dimension] : "?";
}

void TexEnv::SetScale(float x, float y)
{
    if (std::fabs(x - 1.0f) < 1e-6f && std::fabs(y - 1.0f) < 1e-6f)
    {
        x = 1.0f;
        y = 1.0f;
    }
    else
        identityMatrix = false;
    scaleOffset[0] = x;
    scaleOffset[1] = y;
    matrix.Get(0, 0) = x;
    matrix.Get(1, 1) = y;
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < 1e-6f && std::fabs(y) < 1e-6f)
    {
        x = 0.0f;
        y = 0.0f;
    }
    else
        identityMatrix = false;
    scaleOffset[2] = x;
    scaleOffset[3] = y;
    matrix.Get(0, 3) = x;
    matrix.Get(1, 3) = y;
}

void TexEnv::PrepareData(int unit, int overrideMatrixName, const PropertySheet* sheet, TextureUnitBinding& out) const
{
    out = TextureUnitBinding();
    int dim = dimension;
    if (dim == kTexDimNone || dim == kTexDimAny)
        dim = kTexDim2D;
    out.textureID = textureID;
    out.unused = unit;
    out.mipBias = mipBias;
    bool identity = identityMatrix;
    const int name = overrideMatrixName != -1 ? overrideMatrixName : matrixName;
    if (name == -1)
        out.matrix = identityMatrix ? Matrix4x4f() : matrix;
    else
    {
        PropertySource source;
        int count = 0;
        const float* m = sheet ? sheet->FindMatrix(name, 16, count, source) : nullptr;
        Matrix4x4f found;
        if (m && count >= 16)
            for (int i = 0; i < 16; ++i)
                found.GetPtr()[i] = m[i];
        out.matrix = found;
        identity = false;
    }
    if (uvScale[0] != 1.0f || uvScale[1] != 1.0f)
    {
        float* e = out.matrix.GetPtr();
        for (int i : {0, 4, 8, 12})
            e[i] *= uvScale[0];
        for (int i : {1, 5, 9, 13})
            e[i] *= uvScale[1];
        identity = false;
    }
    out.flags = TextureUnitBinding::MakeFlags(dim, texGen, identity);
}

const TexEnv& GetDefaultTexEnv(int dimension)
{
    static TexEnv defaults[kTexDimCount];
    static bool made = false;
    if (!made)
    {
        for (int d = 0; d < kTexDimCount; ++d)
        {
            defaults[d].dimension = d;
            defaults[d].declaredDimension = d;
        }
        made = true;
    }
    return defaults[dimension >= 0 && dimension < kTexDimCount ? dimension : kTexDimAny];
}
}
