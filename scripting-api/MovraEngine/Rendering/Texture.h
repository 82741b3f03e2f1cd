#pragma once
// MovraEngine.Texture, Texture2D and RenderTexture. Texture data is native; the managed
// members add the whole-mip pixel calls (sizes per level), the fixed default arguments,
// the render-texture constructor sequence and the virtual size properties, which only a
// render texture may set.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
struct Texture : Object
{
    // Managed virtual slots after those of the system object, in this order; a render
    // texture overrides all four. Called from C++, they dispatch on the managed class.
    int32_t get_width();
    void set_width(int32_t value);
    int32_t get_height();
    void set_height(int32_t value);

    static void SetGlobalAnisotropicFilteringLimits(int32_t forcedMin, int32_t globalMax);
    int32_t get_filterMode();
    void set_filterMode(int32_t value);
    int32_t get_anisoLevel();
    void set_anisoLevel(int32_t value);
    int32_t get_wrapMode();
    void set_wrapMode(int32_t value);
    float get_mipMapBias();
    void set_mipMapBias(float value);

    static int32_t Internal_GetWidth(Texture* texture);
    static int32_t Internal_GetHeight(Texture* texture);
};

struct Texture2D : Texture
{
    // Texture format of the two-argument constructor.
    static constexpr int32_t kDefaultFormat = 5;

    void Construct(int32_t width, int32_t height);
    void Construct(int32_t width, int32_t height, int32_t format, bool mipmap);
    void Construct(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear);
    static Texture2D* New(int32_t width, int32_t height);
    static void Internal_Create(Texture2D* texture, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, void* nativeTexture);

    int32_t get_mipmapCount();
    int32_t get_format();
    static Texture2D* get_whiteTexture();
    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixel(int32_t x, int32_t y);
    Color GetPixelBilinear(float u, float v);
    void SetPixels(tressel::ArrayOf<Color>* colors);
    void SetPixels(tressel::ArrayOf<Color>* colors, int32_t miplevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, tressel::ArrayOf<Color>* colors,
                   int32_t miplevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, tressel::ArrayOf<Color>* colors);
    void SetPixels32(tressel::ArrayOf<Color32>* colors, int32_t miplevel);
    void SetPixels32(tressel::ArrayOf<Color32>* colors);
    bool LoadImage(tressel::ArrayOf<uint8_t>* data);
    tressel::ArrayOf<Color>* GetPixels();
    tressel::ArrayOf<Color>* GetPixels(int32_t miplevel);
    tressel::ArrayOf<Color>* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                       int32_t miplevel);
    tressel::ArrayOf<Color>* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight);
    tressel::ArrayOf<Color32>* GetPixels32(int32_t miplevel);
    tressel::ArrayOf<Color32>* GetPixels32();
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply();
    bool Resize(int32_t width, int32_t height, int32_t format, bool hasMipMap);
    bool Resize(int32_t width, int32_t height);
    void Compress(bool highQuality);
    tressel::ArrayOf<Rect>* PackTextures(tressel::ArrayOf<Texture2D*>* textures, int32_t padding,
                                         int32_t maximumAtlasSize, bool makeNoLongerReadable);
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    void ReadPixels(Rect source, int32_t destX, int32_t destY);
    tressel::ArrayOf<uint8_t>* EncodeToPNG();
    tressel::ArrayOf<uint8_t>* EncodeToJPG(int32_t quality);
    tressel::ArrayOf<uint8_t>* EncodeToJPG();

    static void INTERNAL_CALL_SetPixel(Texture2D* self, int32_t x, int32_t y, Color& color);
    static void INTERNAL_CALL_Compress(Texture2D* self, bool highQuality);
    static void INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, int32_t destX, int32_t destY,
                                         bool recalculateMipMaps);
};

struct RenderTexture : Texture
{
    static constexpr int32_t kFormatDefault = 7;
    static constexpr int32_t kReadWriteDefault = 0;

    void Construct(int32_t width, int32_t height, int32_t depth);
    static RenderTexture* New(int32_t width, int32_t height, int32_t depth);
    static void Internal_CreateRenderTexture(RenderTexture* texture);

    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                       int32_t readWrite, int32_t antiAliasing);
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                       int32_t readWrite);
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format);
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer);
    static RenderTexture* GetTemporary(int32_t width, int32_t height);
    static void ReleaseTemporary(RenderTexture* texture);

    int32_t get_width();
    void set_width(int32_t value);
    int32_t get_height();
    void set_height(int32_t value);
    int32_t get_depth();
    void set_depth(int32_t value);
    bool get_isPowerOfTwo();
    void set_isPowerOfTwo(bool value);
    bool get_sRGB();
    int32_t get_format();
    void set_format(int32_t value);
    bool get_useMipMap();
    void set_useMipMap(bool value);
    bool get_generateMips();
    void set_generateMips(bool value);
    bool get_isCubemap();
    void set_isCubemap(bool value);
    bool get_isVolume();
    void set_isVolume(bool value);
    int32_t get_volumeDepth();
    void set_volumeDepth(int32_t value);
    int32_t get_antiAliasing();
    void set_antiAliasing(int32_t value);
    bool get_enableRandomWrite();
    void set_enableRandomWrite(bool value);
    bool Create();
    void Release();
    bool IsCreated();
    void DiscardContents();
    void DiscardContents(bool discardColor, bool discardDepth);
    void MarkRestoreExpected();
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    void SetGlobalShaderProperty(tressel::String* propertyName);
    static RenderTexture* get_active();
    static void set_active(RenderTexture* value);
    // Obsolete: "Use SystemInfo.supportsRenderTextures instead."
    static bool get_enabled();
    static void set_enabled(bool value);
    Vector2 GetTexelOffset();
    static bool SupportsStencil(RenderTexture* texture);

    static int32_t Internal_GetWidth(RenderTexture* texture);
    static void Internal_SetWidth(RenderTexture* texture, int32_t value);
    static int32_t Internal_GetHeight(RenderTexture* texture);
    static void Internal_SetHeight(RenderTexture* texture, int32_t value);
    static void Internal_SetSRGBReadWrite(RenderTexture* texture, bool sRGB);
};
} // namespace MovraEngine
