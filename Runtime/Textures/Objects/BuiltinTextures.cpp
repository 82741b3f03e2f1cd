#include "Runtime/Textures/Objects/BuiltinTextures.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Camera/Light.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Particles/Rand.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/Texture3D.h"

namespace
{
constexpr int kBuiltinHideFlags = 13;
constexpr MemoryLabel kBuiltinTextureLabel = 13;

int32_t g_BumpTexture, g_WhiteTexture, g_BlackTexture, g_RedTexture, g_GreyTexture, g_RandomRotationTexture,
    g_RampTexture, g_HaloTexture, g_AttenuationTexture, g_DitherMask;
TextureID g_DefaultTextures[6];
bool g_BuiltinTexturesMade = false;

// The generator behind the random-rotation texture, from seed 0.
Rand g_Random;

uint32_t NextRandom()
{
    return g_Random.Get();
}

uint8_t FloatToByte(float v)
{
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
}

template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void FillColor(uint8_t* pixel, int, int, int, int)
{
    pixel[0] = R;
    pixel[1] = G;
    pixel[2] = B;
    pixel[3] = A;
}

void FillRandomRotation(uint8_t* pixel, int, int, int, int)
{
    const float angle = static_cast<float>(NextRandom() & 0x7FFFFFu) * 1.192093e-7f * 6.2831855f;
    const float c = std::cos(angle), s = std::sin(angle);
    pixel[0] = FloatToByte(c * 0.5f + 0.5f);
    pixel[1] = FloatToByte(-s * 0.5f + 0.5f);
    pixel[2] = FloatToByte(s * 0.5f + 0.5f);
    pixel[3] = FloatToByte(c * 0.5f + 0.5f);
}

void FillRamp(uint8_t* pixel, int x, int, int, int)
{
    memset(pixel, x, 4);
}

void FillHalo(uint8_t* pixel, int x, int y, int width, int height)
{
    const int hw = width / 2, hh = height / 2;
    const float dx = static_cast<float>(x - hw) / static_cast<float>(hw);
    const float dy = static_cast<float>(y - hh) / static_cast<float>(hh);
    const float r2 = dx * dx + dy * dy;
    pixel[0] = r2 > 1.0f ? 0 : static_cast<uint8_t>(static_cast<int>((1.0f - r2) * 255.0f + 0.5f));
}

void FillAttenuation16(uint8_t* pixel, int x, int, int, int)
{
    const float a = LightAttenuateNormalized(static_cast<float>(x) / 1024.0f);
    const uint16_t value = static_cast<uint16_t>(static_cast<int>(a * 65535.0f + 0.5f));
    memcpy(pixel, &value, 2);
}

void FillAttenuation8(uint8_t* pixel, int x, int, int, int)
{
    const float a = LightAttenuateNormalized(static_cast<float>(x) / 1024.0f);
    pixel[0] = static_cast<uint8_t>(static_cast<int>(a * 255.0f + 0.5f));
}

void FillGrey3D(uint8_t* pixel, int, int, int, int, int, int)
{
    memset(pixel, 128, 4);
}

void FillGreyCube(uint8_t* pixel, const float*)
{
    memset(pixel, 128, 4);
}

void FillDitherMask(uint8_t* pixel, int x, int y, int z, int, int, int)
{
    static const int kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    const int j = y * 4 + x;
    const bool opaque = z < 8 ? kPattern[j] < z : !(kPattern[j] < 15 - z);
    pixel[0] = opaque ? 255 : 0;
}

template <class T>
T* MakeHidden()
{
    T* object = static_cast<T*>(ProduceObject(T::kClassId, 0, kBuiltinTextureLabel, kCreateObjectDefault));
    if (object != nullptr)
        object->SetHideFlags(kBuiltinHideFlags);
    return object;
}

template <class T>
T* Resolve(int32_t id)
{
    return id != 0 ? dynamic_cast<T*>(FindObjectByInstanceId(id)) : nullptr;
}

Texture2D* BuildTextureWithStep(int width, int height, int format, TextureFillFunction fill, bool mipMaps, int step)
{
    Texture2D* texture = MakeHidden<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, mipMaps ? kTextureInitMipMap : 0, 1))
        return texture;
    texture->GetSettings().m_Aniso = 0;
    uint8_t* pixel = texture->GetRawImageData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += step)
            fill(pixel, x, y, width, height);
    if (mipMaps)
        texture->RebuildMipMapsAndUpload();
    else
        texture->UploadUnchanged();
    return texture;
}

int32_t IdOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

void ClampAndApply(Texture* texture)
{
    if (texture == nullptr)
        return;
    texture->GetSettings().m_WrapMode = 1;
    texture->ApplySettings();
}

struct BuiltinBinding
{
    const char* name;
    int32_t* texture;
};
}

Texture2D* BuildTexture(int width, int height, int format, TextureFillFunction fill, bool mipMaps)
{
    return BuildTextureWithStep(width, height, format, fill, mipMaps, GetBytesPerPixel(format));
}

Texture2D* BuildTexture16(int width, int height, int format, TextureFillFunction fill, bool mipMaps)
{
    return BuildTextureWithStep(width, height, format, fill, mipMaps, GetBytesPerPixel(format) & ~1);
}

Texture3D* BuildTexture3D(int width, int height, int depth, int format, VolumeFillFunction fill)
{
    Texture3D* texture = MakeHidden<Texture3D>();
    if (texture == nullptr || !texture->InitTexture(width, height, depth, format, false))
        return texture;
    texture->GetSettings().m_Aniso = 0;
    uint8_t* pixel = texture->GetImageData();
    const int step = GetBytesPerPixel(format);
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += step)
                fill(pixel, x, y, z, width, height, depth);
    texture->Apply(false);
    return texture;
}

Cubemap* BuildCubemap(int size, int format, CubemapFillFunction fill)
{
    Cubemap* cube = MakeHidden<Cubemap>();
    if (cube == nullptr || !cube->InitTexture(size, size, format, 0, 6))
        return cube;
    cube->GetSettings().m_Aniso = 0;
    const int step = GetBytesPerPixel(format);
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* pixel = cube->GetRawImageData() + static_cast<size_t>(face) * cube->GetCompleteImageSize();
        for (int j = 0; j < size; ++j)
            for (int k = 0; k < size; ++k, pixel += step)
            {
                float direction[3];
                GetCubemapFaceDirection(face, k, j, size, direction);
                fill(pixel, direction);
            }
    }
    cube->UploadUnchanged();
    ClampAndApply(cube);
    return cube;
}

void InitializeBuiltinTextures()
{
    if (g_BuiltinTexturesMade)
        return;
    g_BuiltinTexturesMade = true;
    g_BumpTexture = IdOf(BuildTexture(4, 4, kTexFormatRGBA32, &FillColor<127, 127, 255, 127>, false));
    g_WhiteTexture = IdOf(BuildTexture(4, 4, kTexFormatRGBA32, &FillColor<255, 255, 255, 255>, false));
    g_BlackTexture = IdOf(BuildTexture(4, 4, kTexFormatRGBA32, &FillColor<0, 0, 0, 0>, false));
    g_RandomRotationTexture = IdOf(BuildTexture(16, 16, kTexFormatRGBA32, &FillRandomRotation, false));
    g_RedTexture = IdOf(BuildTexture(4, 4, kTexFormatRGBA32, &FillColor<255, 0, 0, 0>, true));
    g_GreyTexture = IdOf(BuildTexture(4, 4, kTexFormatRGBA32, &FillColor<127, 127, 127, 127>, false));
    Texture2D* ramp = BuildTexture(256, 2, kTexFormatRGBA32, &FillRamp, false);
    ClampAndApply(ramp);
    g_RampTexture = IdOf(ramp);
    Texture2D* halo = BuildTexture(64, 64, kTexFormatAlpha8, &FillHalo, false);
    ClampAndApply(halo);
    g_HaloTexture = IdOf(halo);
    Texture2D* attenuation = GetTextureCapabilities().r16Textures
                                 ? BuildTexture16(1024, 1, kTexFormatR16, &FillAttenuation16, false)
                                 : BuildTexture(1024, 1, kTexFormatAlpha8, &FillAttenuation8, false);
    ClampAndApply(attenuation);
    g_AttenuationTexture = IdOf(attenuation);

    Texture2D* default2D = BuildTexture(16, 16, kTexFormatRGBA32, &FillColor<128, 128, 128, 128>, false);
    g_DefaultTextures[kTexDim2D] = default2D != nullptr ? default2D->GetTextureID() : 0;
    const bool volumes = GetTextureCapabilities().volumeTextures;
    if (volumes)
    {
        Texture3D* default3D = BuildTexture3D(1, 1, 1, kTexFormatRGBA32, &FillGrey3D);
        g_DefaultTextures[kTexDim3D] = default3D != nullptr ? default3D->GetTextureID() : 0;
    }
    Cubemap* defaultCube = BuildCubemap(1, kTexFormatRGBA32, &FillGreyCube);
    g_DefaultTextures[kTexDimCube] = defaultCube != nullptr ? defaultCube->GetTextureID() : 0;
    if (volumes)
    {
        Texture3D* dither = MakeHidden<Texture3D>();
        if (dither != nullptr && dither->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            uint8_t* pixel = dither->GetImageData();
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x, ++pixel)
                        FillDitherMask(pixel, x, y, z, 4, 4, 16);
            dither->GetSettings().m_FilterMode = 0;
            dither->GetSettings().m_Aniso = 0;
            dither->ApplySettings();
            dither->Apply(false);
        }
        g_DitherMask = IdOf(dither);
    }
    g_DefaultTextures[5] = g_DefaultTextures[kTexDim2D];
    BindBuiltinTextureProperties();
}

void BindBuiltinTextureProperties()
{
    if (!IsGfxDeviceCreated())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const BuiltinBinding bindings[] = {
        {"white", &g_WhiteTexture},       {"black", &g_BlackTexture},
        {"red", &g_RedTexture},           {"gray", &g_GreyTexture},
        {"grey", &g_GreyTexture},         {"grayscaleRamp", &g_RampTexture},
        {"greyscaleRamp", &g_RampTexture}, {"bump", &g_BumpTexture},
        {"lightmap", &g_BlackTexture},    {"movra_Lightmap", &g_BlackTexture},
        {"movra_LightmapInd", &g_BlackTexture}, {"movra_LightmapThird", &g_BlackTexture},
        {"_DitherMaskLOD", &g_DitherMask}, {"movra_RandomRotation16", &g_RandomRotationTexture},
    };
    for (const BuiltinBinding& b : bindings)
    {
        int index = -1;
        if (!BuiltinShaderParams::FindTexture(b.name, index))
            continue;
        Texture* texture = Resolve<Texture>(*b.texture);
        Prismel::TexEnv& env = values.GetWritableTexEnvParam(index);
        if (texture == nullptr)
            env.SetTexture(0, kTexDimNone);
        else
            env.SetTexture(texture->GetTextureID(), texture->GetDimension());
        int vector = -1;
        if (texture != nullptr && BuiltinShaderParams::Find((std::string(b.name) + "_TexelSize").c_str(), vector))
            values.SetVectorParam(vector, texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                  static_cast<float>(texture->GetDataWidth()),
                                  static_cast<float>(texture->GetDataHeight()));
    }
}

Texture2D* GetWhiteTexture() { return Resolve<Texture2D>(g_WhiteTexture); }
Texture2D* GetBlackTexture() { return Resolve<Texture2D>(g_BlackTexture); }
Texture2D* GetAttenuationTexture() { return Resolve<Texture2D>(g_AttenuationTexture); }
Texture2D* GetHaloTexture() { return Resolve<Texture2D>(g_HaloTexture); }
Texture2D* GetBumpTexture() { return Resolve<Texture2D>(g_BumpTexture); }
Texture2D* GetRedTexture() { return Resolve<Texture2D>(g_RedTexture); }
Texture2D* GetGreyTexture() { return Resolve<Texture2D>(g_GreyTexture); }
Texture2D* GetRandomRotationTexture() { return Resolve<Texture2D>(g_RandomRotationTexture); }
Texture2D* GetGreyscaleRampTexture() { return Resolve<Texture2D>(g_RampTexture); }
Texture3D* GetDitherMaskTexture() { return Resolve<Texture3D>(g_DitherMask); }

TextureID GetDefaultTextureIDForDimension(int dimension)
{
    return dimension >= 0 && dimension < 6 ? g_DefaultTextures[dimension] : 0;
}

TextureID GetBlackTextureID()
{
    Texture2D* black = GetBlackTexture();
    return black != nullptr ? black->GetTextureID() : 0;
}
