#pragma once
// A texture environment: the texture a texture property (or a built-in texture) names,
// with its scale and offset, texture matrix and coordinate generation. The pass code
// turns one into a TextureUnitBinding for the device.
#include "Runtime/GfxDevice/TextureUnitBinding.h"

namespace Prismel
{
struct TexEnv
{
    TextureID textureID = 0;
    int dimension = kTexDim2D;
    float scaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    Matrix4x4f matrix;
    bool identityMatrix = true;
    int texGen = 0;
    float mipBias = 0.0f;

    void SetTexture(TextureID id, int textureDimension)
    {
        textureID = id;
        dimension = textureDimension;
    }
    void SetMatrix(const Matrix4x4f& m)
    {
        matrix = m;
        identityMatrix = false;
    }
    void PrepareData(TextureUnitBinding& out) const;
};
}
