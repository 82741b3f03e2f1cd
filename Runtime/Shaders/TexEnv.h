#pragma once
// A texture environment: the texture a texture property (or a built-in texture) names,
// with its scale and offset, texture matrix and coordinate generation. The pass code
// turns one into a TextureUnitBinding for the device.
#include "Runtime/GfxDevice/TextureUnitBinding.h"

// The record an environment prepares for one texture unit of the device.
typedef TextureUnitBinding TextureUnitSetup;

namespace Prismel
{
class PropertySheet;

// Dimension codes a property may declare; "any" accepts every texture.
enum { kTexDimAny = 5, kTexDimCount = 6 };
// "NONE", "1D", "2D", "3D", "cubemap", "any"; "?" outside the codes.
const char* GetTextureDimensionName(int dimension);

struct TexEnv
{
    TextureID textureID = 0;
    int dimension = kTexDim2D;
    float scaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    Matrix4x4f matrix;
    bool identityMatrix = true;
    int texGen = 0;
    float mipBias = 0.0f;
    // What the property declares (any accepts every dimension), the property whose texture
    // stands in when none is set (-1: none), the texture's own UV scale and a matrix property
    // that replaces the texture matrix (-1: none).
    int declaredDimension = kTexDimAny;
    int defaultTextureName = -1;
    float uvScale[2] = {1.0f, 1.0f};
    int matrixName = -1;

    // A texture is set and its dimension is the wanted one (or any is wanted).
    bool IsUsable(int wantedDimension) const
    {
        return textureID != 0 && (wantedDimension == kTexDimAny || dimension == wantedDimension);
    }
    // Values within 1e-6 of (1, 1) and (0, 0) are stored exactly and keep the identity flag.
    void SetScale(float x, float y);
    void SetOffset(float x, float y);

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
    // The record for texture unit `unit`: the matrix comes from overrideMatrixName (when not
    // -1) or the environment's matrix name looked up in the sheet, else the own matrix; a UV
    // scale other than (1, 1) scales the rows that yield u and v. An environment without a
    // dimension (none or any) binds as 2D.
    void PrepareData(int unit, int overrideMatrixName, const PropertySheet* sheet, TextureUnitBinding& out) const;
};

// The environment lookups answer for a dimension when nothing else has a usable texture.
const TexEnv& GetDefaultTexEnv(int dimension);
}
