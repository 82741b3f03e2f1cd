#pragma once
// The small textures generated at start-up: single colours that shader properties fall back to,
// default textures per dimension, the random-rotation, ramp, halo and attenuation lookups and
// the dither mask; the named ones are bound to the device's built-in texture properties.
#include "Runtime/GfxDevice/TextureUnitBinding.h"

class Texture2D;
class Texture3D;
class Cubemap;

// Creates everything once the device exists; a second call does nothing.
void InitializeBuiltinTextures();
// Sets the device's built-in texture properties and their texel-size vectors.
void BindBuiltinTextureProperties();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Texture2D* GetBumpTexture();
Texture2D* GetRedTexture();
Texture2D* GetGreyTexture();
Texture2D* GetRandomRotationTexture();
Texture2D* GetGreyscaleRampTexture();
Texture3D* GetDitherMaskTexture();
// Device texture ID of the default texture of a dimension (0 where there is none).
TextureID GetDefaultTextureIDForDimension(int dimension);
TextureID GetBlackTextureID();

// Builders: hidden textures filled pixel by pixel (rows from y = 0 up) and uploaded.
typedef void (*TextureFillFunction)(uint8_t* pixel, int x, int y, int width, int height);
typedef void (*VolumeFillFunction)(uint8_t* pixel, int x, int y, int z, int width, int height, int depth);
typedef void (*CubemapFillFunction)(uint8_t* pixel, const float direction[3]);
Texture2D* BuildTexture(int width, int height, int format, TextureFillFunction fill, bool mipMaps);
Texture2D* BuildTexture16(int width, int height, int format, TextureFillFunction fill, bool mipMaps);
Texture3D* BuildTexture3D(int width, int height, int depth, int format, VolumeFillFunction fill);
Cubemap* BuildCubemap(int size, int format, CubemapFillFunction fill);
