// Internal calls of Texture, Texture2D, RenderTexture and Gradient: the readability checks,
// argument conversions, array building and clamps in front of the texture classes, the
// temporary-texture pool and the render-target binding.
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/Gradient.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"

namespace RenderingBindings
{
namespace TextureBindingsUnit
{
// The memory label given to ProduceObject for both textures and render textures created from
// scripts.
constexpr MemoryLabel kTextureObjectLabel = 13;
// Null until a packer is installed; Texture2D_PackTextures tests it and reports an error while it
// is.
PackTexturesFunction g_PackTextures = nullptr;

// The value WriteRenderBuffer fills in for a colour or depth buffer. Managed code passes the
// address of its own copy, so the field order and sizes are shared with it.
struct RenderBufferValue
{
    int32_t instanceID;
    // Borrowed from the render texture; nothing in this unit frees it.
    RenderSurfaceBase* surface;
};

// Layout of the managed gradient: the native pointer comes straight after the object header.
// Gradient_Init fills it and Gradient_Cleanup frees it.
struct ManagedGradient : tressel::Object
{
    ::Gradient* native;
};

// Strict this of each class: a null, dead or other object raises NullReferenceException.
template <class T>
T& StrictThis(ScriptingObjectPtr self)
{
    // A destroyed object and a live object of the wrong class end in the same exception, because
    // the cast leaves null for the test below.
    T* native = dynamic_cast<T*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (native == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *native;
}

// The forgiving counterpart of StrictThis: a null, dead or differently typed object gives null and
// no exception. It is for arguments where null has a meaning, so each caller has to cope with null
// or pass it on.
template <class T>
T* LenientArgument(ScriptingObjectPtr object)
{
    return dynamic_cast<T*>(ScriptApi::ObjectFromManaged<::Object>(object));
}

// Null check in front of values passed by address, used for colours and rectangles read as well as
// for results written.
template <class T>
T& ByAddress(T* pointer)
{
    if (pointer == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    return *pointer;
}

// Pixel reads and writes, Apply, resizing, read-back and encoding need the CPU copy.
::Texture2D& ReadableTexture2D(ScriptingObjectPtr self)
{
    ::Texture2D& texture = StrictThis<::Texture2D>(self);
    // Raised here, with the texture's name, before any pixel call reaches a texture that has no
    // CPU copy.
    if (!texture.IsReadable())
        ScriptApi::RaiseMovraException("Texture '%s' is not readable, the texture memory can not be accessed from "
                                       "scripts. You can make the texture readable in the Texture Import Settings.",
                                       texture.GetName());
    return texture;
}

// The member pointer chooses which cached class to read, so one function serves colours, 32-bit
// colours and rectangles. It answers null when there is no scripting manager.
ScriptingClassPtr CommonClass(ScriptingClassPtr CommonScriptingClasses::*member)
{
    ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr ? manager->GetCommonClasses().*member : nullptr;
}

// The length goes straight to NewArray, so callers must rule out negative sizes first, as
// Texture2D_GetPixels does.
ScriptingArrayPtr NewValueArray(ScriptingClassPtr CommonScriptingClasses::*member, int length)
{
    return ScriptApi::NewArray(CommonClass(member), length);
}

// The address of element 0, or null for a missing or empty array, which has no element 0 to point
// at. The length is not included, so callers pass it separately. T must have the size of the
// managed element, because sizeof(T) is used as the stride.
template <class T>
T* ArrayData(ScriptingArrayPtr array)
{
    return array != nullptr && ScriptApi::ArrayLength(array) > 0
               ? static_cast<T*>(ScriptApi::ArrayElementAddress(array, 0, sizeof(T)))
               : nullptr;
}

ScriptingArrayPtr ByteArrayOf(const DynamicByteArray& bytes)
{
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<uint8_t>(), static_cast<int>(bytes.size()));
    // An empty result still gives a valid empty array; only the copy is skipped, as there is no
    // first element to address.
    if (!bytes.empty())
        std::memcpy(ScriptApi::ArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

// The size of one dimension at a mip level: 256 at level 3 is 32, while 5 at level 3 shifts down
// to 0 and is raised to 1. The callers check the level before using it as a shift count.
int LevelSize(int size, int level)
{
    return std::max(1, size >> level);
}
} // namespace TextureBindingsUnit

using namespace TextureBindingsUnit;

// Replaces whichever packer was installed before; passing null turns packing off again.
void SetPackTexturesFunction(PackTexturesFunction pack)
{
    g_PackTextures = pack;
}

PackTexturesFunction GetPackTexturesFunction()
{
    return g_PackTextures;
}

// --- Texture ---------------------------------------------------------------------------

void Texture_SetGlobalAnisotropicFilteringLimits(int32_t minimum, int32_t maximum)
{
    ::Texture::SetGlobalAnisotropicFilteringLimits(minimum, maximum);
}
// Texture reports the size of its data through GetDataWidth. RenderTexture has its own pair of
// size calls below, which use GetWidth and GetHeight.
int32_t Texture_Internal_GetWidth(ScriptingObjectPtr texture) { return StrictThis<::Texture>(texture).GetDataWidth(); }
int32_t Texture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return StrictThis<::Texture>(texture).GetDataHeight();
}
// The sampler settings here and below pass through as given; any limiting of modes, levels or bias
// is left to the texture class.
int32_t Texture_get_filterMode(ScriptingObjectPtr self) { return StrictThis<::Texture>(self).GetFilterMode(); }
void Texture_set_filterMode(ScriptingObjectPtr self, int32_t mode) { StrictThis<::Texture>(self).SetFilterMode(mode); }
int32_t Texture_get_anisoLevel(ScriptingObjectPtr self) { return StrictThis<::Texture>(self).GetAnisoLevel(); }
void Texture_set_anisoLevel(ScriptingObjectPtr self, int32_t level)
{
    StrictThis<::Texture>(self).SetAnisoLevel(level);
}
int32_t Texture_get_wrapMode(ScriptingObjectPtr self) { return StrictThis<::Texture>(self).GetWrapMode(); }
void Texture_set_wrapMode(ScriptingObjectPtr self, int32_t mode) { StrictThis<::Texture>(self).SetWrapMode(mode); }
float Texture_get_mipMapBias(ScriptingObjectPtr self) { return StrictThis<::Texture>(self).GetMipMapBias(); }
void Texture_set_mipMapBias(ScriptingObjectPtr self, float bias) { StrictThis<::Texture>(self).SetMipMapBias(bias); }

// --- Texture2D -------------------------------------------------------------------------

int32_t Texture2D_get_mipmapCount(ScriptingObjectPtr self) { return StrictThis<::Texture2D>(self).CountMipmaps(); }

// Builds the native texture behind a managed object that already exists. The wrapper is bound only
// after the storage has been set up, so a failed creation raises with self still unbound.
void Texture2D_Internal_Create(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t format, bool mipmap,
                               bool linear, intptr_t nativeTexture)
{
    ::Texture2D* texture =
        static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassId, 0, kTextureObjectLabel, kCreateObjectDefault));
    if (texture == nullptr)
        ScriptApi::RaiseMovraException("Failed to create texture because of invalid parameters.");
    texture->SetDefaultValues();
    if (!texture->InitTexture(width, height, format, mipmap ? kTextureInitMipMap : 0, 1, nativeTexture))
    {
        // No wrapper refers to the object yet, so it has to be destroyed here; after the raise
        // nobody could reach it to free it.
        DestroyObjectNoChecks(texture);
        ScriptApi::RaiseMovraException("Failed to create texture because of invalid parameters.");
    }
    // The managed flag is inverted on the way: linear gives colour space 0, otherwise 1.
    texture->SetColorSpace(linear ? 0 : 1);
    BindScriptingWrapper(self, texture);
    // Runs last, when the texture has its storage, colour space and wrapper.
    texture->OnAfterLoad(4);
}

int32_t Texture2D_get_format(ScriptingObjectPtr self) { return StrictThis<::Texture2D>(self).GetTextureFormat(); }
ScriptingObjectPtr Texture2D_get_whiteTexture() { return GetScriptingWrapper(GetWhiteTexture()); }

void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const ColorRGBAf* color)
{
    ::Texture2D& texture = ReadableTexture2D(self);
    // Readability has been checked by now, so an unreadable texture is reported before a null
    // colour address.
    texture.SetPixel(0, x, y, ByAddress(const_cast<ColorRGBAf*>(color)));
}

ColorRGBAf Texture2D_GetPixel(ScriptingObjectPtr self, int32_t x, int32_t y)
{
    return ReadableTexture2D(self).GetPixel(0, x, y);
}

ColorRGBAf Texture2D_GetPixelBilinear(ScriptingObjectPtr self, float u, float v)
{
    return ReadableTexture2D(self).GetPixelBilinear(0, u, v);
}

void Texture2D_SetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                         ScriptingArrayPtr colors, int32_t level)
{
    ::Texture2D& texture = ReadableTexture2D(self);
    const int count = colors != nullptr ? static_cast<int>(ScriptApi::ArrayLength(colors)) : 0;
    // The element count goes along with the pointer because block, position and level are not
    // examined here. For a null or empty array that is a count of 0 and a null pointer.
    texture.SetPixels(x, y, blockWidth, blockHeight, count, ArrayData<ColorRGBAf>(colors), level, 0);
}

void Texture2D_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t level)
{
    ::Texture2D& texture = ReadableTexture2D(self);
    const int mipCount = texture.CountMipmaps();
    // Levels run from 0 to mipCount - 1: with nine mips level 8 passes and 9 does not. A bad level
    // is logged and the call returns without an exception, leaving the pixels alone.
    if (level < 0 || level >= mipCount)
    {
        ErrorString(FormatString("SetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount));
        return;
    }
    const int count = colors != nullptr ? static_cast<int>(ScriptApi::ArrayLength(colors)) : 0;
    texture.SetPixels32(level, ArrayData<ColorRGBA32>(colors), count);
}

// Needs only a live Texture2D, not a readable one. The image bytes are passed on as they are, and
// the result tells whether they could be loaded.
bool Texture2D_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    ::Texture2D& texture = StrictThis<::Texture2D>(self);
    const int format = texture.GetTextureFormat();
    // The present format is read before the load and decides the flag passed below: 10, 11 and 12
    // give 2, all others 0.
    const bool compress = format == 10 || format == 11 || format == 12;
    const size_t length = data != nullptr ? ScriptApi::ArrayLength(data) : 0;
    return texture.LoadImage(ArrayData<uint8_t>(data), length, compress ? 2 : 0, false);
}

ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth,
                                      int32_t blockHeight, int32_t level)
{
    ::Texture2D& texture = ReadableTexture2D(self);
    // The block and the level are checked before anything is allocated: a negative or
    // larger-than-the-level block would otherwise size (or overflow) the new array.
    if (level < 0 || level >= texture.CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", texture.GetInstanceID());
        // Errors in this call end in an empty array, whereas Texture2D_GetPixels32 answers null
        // for a bad level. Scripts can see the difference.
        return NewValueArray(&CommonScriptingClasses::color, 0);
    }
    const int levelWidth = LevelSize(texture.GetDataWidth(), level);
    const int levelHeight = LevelSize(texture.GetDataHeight(), level);
    // Checked against the size of the level, not of the whole texture: level 2 of a 256 by 256
    // texture is 64 by 64, so a block 65 wide is refused. The position x, y is not part of this
    // test.
    if (blockWidth < 0 || blockHeight < 0 || blockWidth > levelWidth || blockHeight > levelHeight)
    {
        ErrorStringObject(FormatString("GetPixels failed: invalid block size %d x %d (the level is %d x %d)",
                                       blockWidth, blockHeight, levelWidth, levelHeight),
                          texture.GetInstanceID());
        return NewValueArray(&CommonScriptingClasses::color, 0);
    }
    // Both factors are now between 0 and the level's size, so the product cannot be negative. A
    // zero-sized block gives an empty array.
    ScriptingArrayPtr array = NewValueArray(&CommonScriptingClasses::color, blockWidth * blockHeight);
    texture.GetPixels(x, y, blockWidth, blockHeight, level, ArrayData<ColorRGBAf>(array), 0);
    return array;
}

ScriptingArrayPtr Texture2D_GetPixels32(ScriptingObjectPtr self, int32_t level)
{
    ::Texture2D& texture = ReadableTexture2D(self);
    const int mipCount = texture.CountMipmaps();
    if (level < 0 || level >= mipCount)
    {
        ErrorString(FormatString("GetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount));
        return nullptr;
    }
    // The whole level is read, so its size sets the length. Level 7 of a 256 by 64 texture is 2 by
    // 1, because the height stops at 1, which makes two elements.
    const int count = LevelSize(texture.GetDataWidth(), level) * LevelSize(texture.GetDataHeight(), level);
    ScriptingArrayPtr array = NewValueArray(&CommonScriptingClasses::color32, count);
    // No count is passed: the array was sized for exactly this level, and the two must stay in
    // step.
    texture.GetPixels32(level, ArrayData<ColorRGBA32>(array));
    return array;
}

void Texture2D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ReadableTexture2D(self).Apply(updateMipmaps, makeNoLongerReadable);
}

// Goes through StrictThis, so it does not raise for an unreadable texture as Internal_ResizeWH
// does.
bool Texture2D_Resize(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t format, bool hasMipMap)
{
    return StrictThis<::Texture2D>(self).Resize(width, height, format, hasMipMap);
}

bool Texture2D_Internal_ResizeWH(ScriptingObjectPtr self, int32_t width, int32_t height)
{
    ::Texture2D& texture = ReadableTexture2D(self);
    // Keeps the present format and mip setting; only the dimensions change.
    return texture.Resize(width, height, texture.GetTextureFormat(), texture.HasMipMap());
}

void Texture2D_INTERNAL_CALL_Compress(ScriptingObjectPtr self, bool highQuality)
{
    StrictThis<::Texture2D>(self).Compress(highQuality);
}

// Packs several textures into this one and returns one rectangle per input. Inputs that cannot be
// used stay in the list as null, so rectangle i still belongs to textures[i].
ScriptingArrayPtr Texture2D_PackTextures(ScriptingObjectPtr self, ScriptingArrayPtr textures, int32_t padding,
                                         int32_t maximumAtlasSize, bool makeNoLongerReadable)
{
    ::Texture2D& atlas = StrictThis<::Texture2D>(self);
    const int count = textures != nullptr ? static_cast<int>(ScriptApi::ArrayLength(textures)) : 0;
    // Starts out as all null, with the same length as the managed array.
    std::vector<::Texture2D*> list(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        ScriptingObjectPtr entry = ScriptApi::ReadArrayElement(textures, i);
        ::Texture2D* texture = dynamic_cast<::Texture2D*>(FindObjectByInstanceId(ScriptApi::GetInstanceID(entry)));
        // One unreadable input is logged and treated like a missing one; the others are still
        // packed.
        if (texture != nullptr && !texture->IsReadable())
        {
            ErrorString("Texture atlas needs textures to have Readable flag set!");
            texture = nullptr;
        }
        list[static_cast<size_t>(i)] = texture;
    }
    // Allocated before packing because the packer writes its rectangles directly into the managed
    // array.
    ScriptingArrayPtr rects = NewValueArray(&CommonScriptingClasses::rect, count);
    if (g_PackTextures == nullptr)
    {
        ErrorString("Texture atlas packing is not available");
        return nullptr;
    }
    // The literal true is the upload argument of PackTexturesFunction.
    const bool packed = g_PackTextures(&atlas, maximumAtlasSize, count, list.data(), ArrayData<Rectf>(rects), padding,
                                       true, makeNoLongerReadable);
    // If packing fails the array is dropped, so scripts see null and never half-filled rectangles.
    return packed ? rects : nullptr;
}

void Texture2D_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf* source, int32_t destinationX,
                                        int32_t destinationY, bool recalculateMipMaps)
{
    ::Texture2D& texture = ReadableTexture2D(self);
    // The rectangle arrives as floats and is cut to whole pixels below. The casts drop the
    // fraction, so an x of 10.9 reads from column 10.
    const Rectf& rect = ByAddress(const_cast<Rectf*>(source));
    // The device is asked only when one exists; without it the image counts as not flipped.
    const bool flipped = IsGfxDeviceCreated() && GetGfxDevice().GetInvertProjection();
    texture.ReadPixels(0, static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
                       static_cast<int>(rect.height), destinationX, destinationY, flipped, recalculateMipMaps);
}

ScriptingArrayPtr Texture2D_EncodeToPNG(ScriptingObjectPtr self)
{
    ::Texture2D& texture = ReadableTexture2D(self);
    DynamicByteArray bytes;
    // An encoder failure becomes a null array, which scripts can tell apart from an empty one.
    if (!texture.EncodeToPNG(bytes))
        return nullptr;
    return ByteArrayOf(bytes);
}

ScriptingArrayPtr Texture2D_EncodeToJPG(ScriptingObjectPtr self, int32_t quality)
{
    ::Texture2D& texture = ReadableTexture2D(self);
    DynamicByteArray bytes;
    // Quality is limited to 0 to 100 before the encoder sees it: 150 becomes 100 and -5 becomes 0.
    if (!texture.EncodeToJPG(bytes, std::clamp(quality, 0, 100)))
        return nullptr;
    return ByteArrayOf(bytes);
}

// --- RenderTexture ---------------------------------------------------------------------

void RenderTexture_Internal_CreateRenderTexture(ScriptingObjectPtr self)
{
    auto* texture = static_cast<::RenderTexture*>(
        ProduceObject(::RenderTexture::kClassId, 0, kTextureObjectLabel, kCreateObjectDefault));
    // Unlike Texture2D_Internal_Create, a failure here raises nothing and leaves self without a
    // native object.
    if (texture == nullptr)
        return;
    texture->SetCreatedFromScript(true);
    texture->SetDefaultValues();
    // Bound before the final load step, so the wrapper already leads to the texture when
    // OnAfterLoad runs.
    BindScriptingWrapper(self, texture);
    texture->OnAfterLoad(4);
}

// Takes a buffer from the shared pool instead of creating one for the caller. The depth is given
// in bits and converted to a depth format first. The texture should go back through
// RenderTexture_ReleaseTemporary, which hands it to the same pool.
ScriptingObjectPtr RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                              int32_t readWrite, int32_t antiAliasing)
{
    ::RenderTexture* texture = GetRenderTexturePool().GetTempBuffer(
        width, height, DepthBitsToDepthFormat(depthBits), format, kRTPoolDiscardOnReuse, readWrite, antiAliasing);
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

void RenderTexture_ReleaseTemporary(ScriptingObjectPtr texture)
{
    // The lenient lookup means that releasing null or a destroyed texture raises nothing here; the
    // pool is handed null.
    GetRenderTexturePool().ReleaseTempBuffer(LenientArgument<::RenderTexture>(texture));
}

int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr t) { return StrictThis<::RenderTexture>(t).GetWidth(); }
void RenderTexture_Internal_SetWidth(ScriptingObjectPtr t, int32_t v) { StrictThis<::RenderTexture>(t).SetWidth(v); }
int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr t) { return StrictThis<::RenderTexture>(t).GetHeight(); }
void RenderTexture_Internal_SetHeight(ScriptingObjectPtr t, int32_t v) { StrictThis<::RenderTexture>(t).SetHeight(v); }
void RenderTexture_Internal_SetSRGBReadWrite(ScriptingObjectPtr t, bool v)
{
    StrictThis<::RenderTexture>(t).SetSRGBReadWrite(v);
}
// Reads back the bits that the stored format stands for, not the number last passed to set_depth.
int32_t RenderTexture_get_depth(ScriptingObjectPtr self)
{
    return DepthFormatToDepthBits(StrictThis<::RenderTexture>(self).GetDepthFormat());
}
void RenderTexture_set_depth(ScriptingObjectPtr self, int32_t bits)
{
    StrictThis<::RenderTexture>(self).SetDepthFormat(DepthBitsToDepthFormat(bits));
}
bool RenderTexture_get_isPowerOfTwo(ScriptingObjectPtr self)
{
    const ::RenderTexture& texture = StrictThis<::RenderTexture>(self);
    const uint32_t w = static_cast<uint32_t>(texture.GetWidth()), h = static_cast<uint32_t>(texture.GetHeight());
    // A power of two shares no bits with the number below it: 256 & 255 is 0, while 384 & 383 is
    // 256. Both dimensions must pass. The unsigned types keep the subtraction well defined for any
    // size.
    return (w & (w - 1)) == 0 && (h & (h - 1)) == 0;
}
// Accepts the value and changes nothing, since the getter works its answer out from the size.
void RenderTexture_set_isPowerOfTwo(ScriptingObjectPtr, bool) {}
bool RenderTexture_get_sRGB(ScriptingObjectPtr self) { return StrictThis<::RenderTexture>(self).GetSRGBReadWrite(); }
int32_t RenderTexture_get_format(ScriptingObjectPtr self) { return StrictThis<::RenderTexture>(self).GetColorFormat(); }
void RenderTexture_set_format(ScriptingObjectPtr self, int32_t f)
{
    StrictThis<::RenderTexture>(self).SetColorFormat(f);
}
bool RenderTexture_get_useMipMap(ScriptingObjectPtr self) { return StrictThis<::RenderTexture>(self).GetMipMap(); }
void RenderTexture_set_useMipMap(ScriptingObjectPtr self, bool v) { StrictThis<::RenderTexture>(self).SetMipMap(v); }
bool RenderTexture_get_generateMips(ScriptingObjectPtr self)
{
    return StrictThis<::RenderTexture>(self).GetGenerateMips();
}
void RenderTexture_set_generateMips(ScriptingObjectPtr self, bool v)
{
    StrictThis<::RenderTexture>(self).SetGenerateMips(v);
}
bool RenderTexture_get_isCubemap(ScriptingObjectPtr self)
{
    return StrictThis<::RenderTexture>(self).GetDimension() == kTexDimCube;
}
// Cubemap and volume are two views of one dimension value, so they exclude each other: making a
// cubemap a volume turns isCubemap false. Clearing either flag sets the plain 2D dimension,
// whichever kind the texture was before.
void RenderTexture_set_isCubemap(ScriptingObjectPtr self, bool v)
{
    StrictThis<::RenderTexture>(self).SetDimension(v ? kTexDimCube : kTexDim2D);
}
bool RenderTexture_get_isVolume(ScriptingObjectPtr self)
{
    return StrictThis<::RenderTexture>(self).GetDimension() == kTexDim3D;
}
void RenderTexture_set_isVolume(ScriptingObjectPtr self, bool v)
{
    StrictThis<::RenderTexture>(self).SetDimension(v ? kTexDim3D : kTexDim2D);
}
int32_t RenderTexture_get_volumeDepth(ScriptingObjectPtr self)
{
    return StrictThis<::RenderTexture>(self).GetVolumeDepth();
}
void RenderTexture_set_volumeDepth(ScriptingObjectPtr self, int32_t v)
{
    StrictThis<::RenderTexture>(self).SetVolumeDepth(v);
}
int32_t RenderTexture_get_antiAliasing(ScriptingObjectPtr self)
{
    return StrictThis<::RenderTexture>(self).GetAntiAliasing();
}
void RenderTexture_set_antiAliasing(ScriptingObjectPtr self, int32_t v)
{
    StrictThis<::RenderTexture>(self).SetAntiAliasing(v);
}
bool RenderTexture_get_enableRandomWrite(ScriptingObjectPtr self)
{
    return StrictThis<::RenderTexture>(self).GetEnableRandomWrite();
}
void RenderTexture_set_enableRandomWrite(ScriptingObjectPtr self, bool v)
{
    StrictThis<::RenderTexture>(self).SetEnableRandomWrite(v);
}
bool RenderTexture_INTERNAL_CALL_Create(ScriptingObjectPtr self) { return StrictThis<::RenderTexture>(self).Create(); }
void RenderTexture_INTERNAL_CALL_Release(ScriptingObjectPtr self) { StrictThis<::RenderTexture>(self).Release(); }
bool RenderTexture_INTERNAL_CALL_IsCreated(ScriptingObjectPtr self)
{
    return StrictThis<::RenderTexture>(self).IsCreated();
}
void RenderTexture_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self)
{
    ::RenderTexture::DiscardAllContents(&StrictThis<::RenderTexture>(self));
}
// Discards the colour and depth contents separately, as the flags say; the INTERNAL_CALL form
// above takes no flags.
void RenderTexture_DiscardContents(ScriptingObjectPtr self, bool color, bool depth)
{
    ::RenderTexture::DiscardContents(&StrictThis<::RenderTexture>(self), color, depth);
}
void RenderTexture_INTERNAL_CALL_MarkRestoreExpected(ScriptingObjectPtr self)
{
    ::RenderTexture::MarkRestoreExpected(&StrictThis<::RenderTexture>(self));
}

namespace TextureBindingsUnit
{
// Common part of the colour and depth buffer getters. The output address is checked strictly, but
// the texture leniently, so a missing texture gives an empty buffer value and no exception.
void WriteRenderBuffer(ScriptingObjectPtr self, RenderBufferValue* out, bool color)
{
    RenderBufferValue& value = ByAddress(out);
    ::RenderTexture* texture = LenientArgument<::RenderTexture>(self);
    if (texture == nullptr)
    {
        // Both fields are written, so the caller's value holds nothing left over from earlier use.
        value.instanceID = 0;
        value.surface = nullptr;
        return;
    }
    // Reading a buffer can allocate: a texture that has not been created yet is created now, so
    // that its surface handles can be read below.
    if (!texture->IsCreated())
        texture->Create();
    value.instanceID = texture->GetInstanceID();
    value.surface = color ? texture->GetColorSurfaceHandle().object : texture->GetDepthSurfaceHandle().object;
}
} // namespace TextureBindingsUnit

void RenderTexture_GetColorBuffer(ScriptingObjectPtr self, RenderBufferValue* out)
{
    WriteRenderBuffer(self, out, true);
}
void RenderTexture_GetDepthBuffer(ScriptingObjectPtr self, RenderBufferValue* out)
{
    WriteRenderBuffer(self, out, false);
}

void RenderTexture_SetGlobalShaderProperty(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ::RenderTexture& texture = StrictThis<::RenderTexture>(self);
    // The name is turned into a property index once, here. A null name becomes -1, and the texture
    // receives that in place of an index.
    const int id = name != nullptr ? FastPropertyName(ScriptApi::StringToUtf8(name).c_str()).index : -1;
    texture.SetGlobalShaderProperty(id);
}

ScriptingObjectPtr RenderTexture_get_active() { return GetScriptingWrapper(::RenderTexture::GetActive()); }
// Null or a destroyed texture is passed on as null and does not raise. The sRGB write state is
// applied after the switch and from the same texture, so the two steps belong together in this
// order.
void RenderTexture_set_active(ScriptingObjectPtr texture)
{
    ::RenderTexture* native = LenientArgument<::RenderTexture>(texture);
    ::RenderTexture::SetActive(native, 0, -1, 0);
    ::RenderTexture::ApplySRGBWrite(native);
}
bool RenderTexture_get_enabled() { return ::RenderTexture::IsEnabled(); }
void RenderTexture_set_enabled(bool enabled) { ::RenderTexture::SetEnabled(enabled); }

void RenderTexture_Internal_GetTexelOffset(ScriptingObjectPtr texture, Vector2f* out)
{
    Vector2f& offset = ByAddress(out);
    // Without a device, or on one that needs no half-texel shift, the offset is zero. The texture
    // is not looked at on this path, so a null one raises only when the offset is really needed.
    if (!IsGfxDeviceCreated() || !GetGfxDevice().UsesHalfTexelOffset())
    {
        offset = Vector2f(0.0f, 0.0f);
        return;
    }
    const ::RenderTexture& native = StrictThis<::RenderTexture>(texture);
    // Half a texel in each direction, in texture coordinates: a 256 by 128 target gives
    // 0.001953125 and 0.00390625.
    offset = Vector2f(0.5f / static_cast<float>(native.GetWidth()), 0.5f / static_cast<float>(native.GetHeight()));
}

bool RenderTexture_SupportsStencil(ScriptingObjectPtr texture)
{
    // A null or dead texture reaches SupportsStencil as null, which then decides the answer.
    return ::RenderTexture::SupportsStencil(LenientArgument<::RenderTexture>(texture));
}

// --- Gradient --------------------------------------------------------------------------

void Gradient_Init(ScriptingObjectPtr self)
{
    // A gradient is not looked up through the native object tables like the textures above; its
    // native pointer sits in the managed object and is read directly, so a null test is all that
    // is done.
    auto* managed = static_cast<ManagedGradient*>(self);
    if (managed == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    // Owned by the managed object from here on and released only by Gradient_Cleanup, so each Init
    // needs its Cleanup.
    managed->native = new ::Gradient();
}

void Gradient_Cleanup(ScriptingObjectPtr self)
{
    auto* managed = static_cast<ManagedGradient*>(self);
    // Does nothing for null or for a gradient that was never initialised, whereas Init raises on
    // null.
    if (managed == nullptr || managed->native == nullptr)
        return;
    // The field is cleared as the record goes, so a second cleanup finds nothing to free.
    ::Gradient* native = managed->native;
    managed->native = nullptr;
    // Matches the plain new in Gradient_Init; the two have to change together.
    delete native;
}

namespace TextureBindingsUnit
{
struct TextureBodyEntry
{
    const char* name;
    tressel::InternalCall body;
};
// Takes class and member apart, so one table can cover four managed classes. Texture2D and Apply
// give "MovraEngine.Texture2D::Apply" and the function Texture2D_Apply, which must exist under
// just that name.
#define TEXTURE_BODY(klass, member)                                                                                    \
    {                                                                                                                  \
        "MovraEngine." #klass "::" #member, tressel::InternalCallOf<&klass##_##member>()                           \
    }
// Grouped by managed class. The order has no effect on registration, since each row carries its
// full name.
const TextureBodyEntry kTextureBodies[] = {
    TEXTURE_BODY(Texture, SetGlobalAnisotropicFilteringLimits), TEXTURE_BODY(Texture, Internal_GetWidth),
    TEXTURE_BODY(Texture, Internal_GetHeight), TEXTURE_BODY(Texture, get_filterMode),
    TEXTURE_BODY(Texture, set_filterMode), TEXTURE_BODY(Texture, get_anisoLevel), TEXTURE_BODY(Texture, set_anisoLevel),
    TEXTURE_BODY(Texture, get_wrapMode), TEXTURE_BODY(Texture, set_wrapMode), TEXTURE_BODY(Texture, get_mipMapBias),
    TEXTURE_BODY(Texture, set_mipMapBias),

    TEXTURE_BODY(Texture2D, get_mipmapCount), TEXTURE_BODY(Texture2D, Internal_Create),
    TEXTURE_BODY(Texture2D, get_format), TEXTURE_BODY(Texture2D, get_whiteTexture),
    TEXTURE_BODY(Texture2D, INTERNAL_CALL_SetPixel), TEXTURE_BODY(Texture2D, GetPixel),
    TEXTURE_BODY(Texture2D, GetPixelBilinear), TEXTURE_BODY(Texture2D, SetPixels), TEXTURE_BODY(Texture2D, SetPixels32),
    TEXTURE_BODY(Texture2D, LoadImage), TEXTURE_BODY(Texture2D, GetPixels), TEXTURE_BODY(Texture2D, GetPixels32),
    TEXTURE_BODY(Texture2D, Apply), TEXTURE_BODY(Texture2D, Resize), TEXTURE_BODY(Texture2D, Internal_ResizeWH),
    TEXTURE_BODY(Texture2D, INTERNAL_CALL_Compress), TEXTURE_BODY(Texture2D, PackTextures),
    TEXTURE_BODY(Texture2D, INTERNAL_CALL_ReadPixels), TEXTURE_BODY(Texture2D, EncodeToPNG),
    TEXTURE_BODY(Texture2D, EncodeToJPG),

    TEXTURE_BODY(RenderTexture, Internal_CreateRenderTexture), TEXTURE_BODY(RenderTexture, GetTemporary),
    TEXTURE_BODY(RenderTexture, ReleaseTemporary), TEXTURE_BODY(RenderTexture, Internal_GetWidth),
    TEXTURE_BODY(RenderTexture, Internal_SetWidth), TEXTURE_BODY(RenderTexture, Internal_GetHeight),
    TEXTURE_BODY(RenderTexture, Internal_SetHeight), TEXTURE_BODY(RenderTexture, Internal_SetSRGBReadWrite),
    TEXTURE_BODY(RenderTexture, get_depth), TEXTURE_BODY(RenderTexture, set_depth),
    TEXTURE_BODY(RenderTexture, get_isPowerOfTwo), TEXTURE_BODY(RenderTexture, set_isPowerOfTwo),
    TEXTURE_BODY(RenderTexture, get_sRGB), TEXTURE_BODY(RenderTexture, get_format),
    TEXTURE_BODY(RenderTexture, set_format), TEXTURE_BODY(RenderTexture, get_useMipMap),
    TEXTURE_BODY(RenderTexture, set_useMipMap), TEXTURE_BODY(RenderTexture, get_generateMips),
    TEXTURE_BODY(RenderTexture, set_generateMips), TEXTURE_BODY(RenderTexture, get_isCubemap),
    TEXTURE_BODY(RenderTexture, set_isCubemap), TEXTURE_BODY(RenderTexture, get_isVolume),
    TEXTURE_BODY(RenderTexture, set_isVolume), TEXTURE_BODY(RenderTexture, get_volumeDepth),
    TEXTURE_BODY(RenderTexture, set_volumeDepth), TEXTURE_BODY(RenderTexture, get_antiAliasing),
    TEXTURE_BODY(RenderTexture, set_antiAliasing), TEXTURE_BODY(RenderTexture, get_enableRandomWrite),
    TEXTURE_BODY(RenderTexture, set_enableRandomWrite), TEXTURE_BODY(RenderTexture, INTERNAL_CALL_Create),
    TEXTURE_BODY(RenderTexture, INTERNAL_CALL_Release), TEXTURE_BODY(RenderTexture, INTERNAL_CALL_IsCreated),
    TEXTURE_BODY(RenderTexture, INTERNAL_CALL_DiscardContents), TEXTURE_BODY(RenderTexture, DiscardContents),
    TEXTURE_BODY(RenderTexture, INTERNAL_CALL_MarkRestoreExpected), TEXTURE_BODY(RenderTexture, GetColorBuffer),
    TEXTURE_BODY(RenderTexture, GetDepthBuffer), TEXTURE_BODY(RenderTexture, SetGlobalShaderProperty),
    TEXTURE_BODY(RenderTexture, get_active), TEXTURE_BODY(RenderTexture, set_active),
    TEXTURE_BODY(RenderTexture, get_enabled), TEXTURE_BODY(RenderTexture, set_enabled),
    TEXTURE_BODY(RenderTexture, Internal_GetTexelOffset), TEXTURE_BODY(RenderTexture, SupportsStencil),

    TEXTURE_BODY(Gradient, Init), TEXTURE_BODY(Gradient, Cleanup),
};
#undef TEXTURE_BODY
// Fails the build when a row is added or lost without this number being changed. It cannot notice
// a duplicate that replaces another row.
static_assert(sizeof(kTextureBodies) / sizeof(kTextureBodies[0]) == 77, "every texture internal call has a body");

// The loop runs while the program's static objects are being initialised; the flag is only a place
// to hang it on.
const bool s_TextureBodiesRegistered = [] {
    for (const TextureBodyEntry& entry : kTextureBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace TextureBindingsUnit

// Called for its link effect alone: the reference keeps this unit, and so its registration, in the
// program.
void LinkTextureBindings() {}
} // namespace RenderingBindings
