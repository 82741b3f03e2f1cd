#pragma once
// A texture environment: the texture a texture property (or a built-in texture) names,
// with its scale and offset, texture matrix and coordinate generation. The pass code
// turns one into a TextureUnitBinding for the device.
#include <cstddef>

#include "Runtime/GfxDevice/TextureUnitBinding.h"

// The record an environment prepares for one texture unit of the device.
typedef TextureUnitBinding TextureUnitSetup;

namespace Prismel
{
class PropertySheet;
class TexEnvTexture;

// Dimension codes a property may declare; "any" accepts every texture.
enum { kTexDimAny = 5, kTexDimCount = 6 };
// "NONE", "1D", "2D", "3D", "cubemap", "any"; "?" outside the codes.
const char* GetTextureDimensionName(int dimension);

struct TexEnv
{
    // The texture set last (0: none) and the one bound: the set one, else the default
    // texture name's at the time it was set.
    TextureID textureID = 0;
    TextureID resolvedTextureID = 0;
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
    // The texture whose user list holds this environment, and the index there.
    TexEnvTexture* textureObject = nullptr;
    size_t userIndex = 0;
    // The owning sheet (its owner is marked dirty by mip bias and UV scale changes) and the
    // sheet's NAME_ST value kept up to date with scale, offset and UV scale.
    PropertySheet* sheet = nullptr;
    float* placement = nullptr;

    TexEnv() = default;
    // Copies the values and joins the source's texture's users; sheet and placement start null.
    TexEnv(const TexEnv& other);
    // Copies the values only: an assigned copy (the threaded device's, freed on its worker)
    // is never registered with a texture, and any registration of its own is left.
    TexEnv& operator=(const TexEnv& other);
    // From a parsed texture default: the declared dimension, tex-gen mode, the default texture
    // property and an optional matrix property (empty: none).
    TexEnv(const char* matrixName, const char* defaultTextureName, int declaredDimension, int texGenMode);
    ~TexEnv();

    // A texture is set and its dimension is the wanted one (or any is wanted).
    bool IsUsable(int wantedDimension) const
    {
        return textureID != 0 && (wantedDimension == kTexDimAny || dimension == wantedDimension);
    }
    // What binding uses before the device default: the resolved texture, else the set one.
    TextureID GetBoundTextureID() const { return resolvedTextureID != 0 ? resolvedTextureID : textureID; }
    // Values within 1e-6 of (1, 1) and (0, 0) are stored exactly and keep the identity flag.
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetScaleOffsetComponent(int index, float value);

    // A texture known by device ID only (no object): its UV scale and mip bias are reset.
    void SetTexture(TextureID id, int textureDimension) { SetTexture(id, textureDimension, nullptr, nullptr); }
    // With an object, UV scale and mip bias come from it and the environment joins its users
    // (leaving another texture's); without, the registration stays. A dimension other than
    // the declared one is reported and used all the same.
    void SetTexture(TextureID id, int textureDimension, TexEnvTexture* object, float* placementValue);
    // Null clears. The texel size (texel width, height, data width, height) goes to texelSize
    // when given and to the device's built-in vector builtinVector when not -1.
    void SetTextureFromObject(TexEnvTexture* object, float* texelSize, int builtinVector);
    // For textures the render loops own: binds the ID with the UV scale, no mip bias, no
    // placement, and leaves the texture's users.
    void SetTextureID(TextureID id, float uvScaleX, float uvScaleY);
    void SetMatrix(const Matrix4x4f& m)
    {
        matrix = m;
        matrixName = -1;
        identityMatrix = false;
    }
    void SetTexGen(int mode) { texGen = mode; }
    // Both mark the owning sheet's owner dirty.
    void SetMipBias(float bias);
    void SetUVScale(float x, float y);
    // Leaves the texture's list of users (no-op when not registered).
    void LeaveTextureUsers();

    void PrepareData(TextureUnitBinding& out) const;
    // The record for texture unit `unit`: the matrix comes from overrideMatrixName (when not
    // -1) or the environment's matrix name looked up in the sheet, else the own matrix; a UV
    // scale other than (1, 1) scales the rows that yield u and v. Without a texture the
    // device's default texture of the declared dimension is bound; an environment without a
    // dimension (none or any) binds as 2D.
    void PrepareData(int unit, int overrideMatrixName, const PropertySheet* sheet, TextureUnitBinding& out) const;

private:
    void CopyValues(const TexEnv& other);
    void UpdatePlacement();
    void MarkOwnerDirty();
};

// The environment lookups answer for a dimension when nothing else has a usable texture.
const TexEnv& GetDefaultTexEnv(int dimension);
// The six defaults (one per dimension) live from the graphics start to the shader module's
// shutdown; creating them twice keeps the first ones.
void CreateDefaultTexEnvs();
void DestroyDefaultTexEnvs();
bool DefaultTexEnvsExist();

// The device's default texture per dimension, installed by the texture module at start-up
// (the module sits above this one). Without a provider every default is 0.
typedef TextureID (*DefaultTextureIDProvider)(int dimension);
void SetDefaultTextureIDProvider(DefaultTextureIDProvider provider);
DefaultTextureIDProvider GetDefaultTextureIDProvider();
TextureID GetDefaultTextureID(int dimension);
}
