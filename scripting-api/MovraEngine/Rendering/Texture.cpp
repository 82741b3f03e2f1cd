/*
 * Exposes textures, 2D textures and render textures to scripts by forwarding nearly every method
 * to a native engine function, found by its full managed signature. Static ClassDef objects
 * register the classes and overloads; shorter overloads fill in defaults and pass on to a fuller
 * one that makes the native call. The little logic kept here picks the render texture's size
 * accessors by the object's runtime class, works out mip level sizes, and sets up new objects in a
 * fixed order. Constructors must create the native texture before any property is set on it.
 */
#include "scripting-api/MovraEngine/Rendering/Texture.h"

#include <algorithm>

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
// The class prefix and the name are adjacent string literals, which the compiler joins:
// TEXTURE_CALL("get_wrapMode()") becomes "MovraEngine.Texture::get_wrapMode()". The parameter must
// therefore be a literal, not a variable.
#define TEXTURE_CALL(name) "MovraEngine.Texture::" name
#define TEXTURE2D_CALL(name) "MovraEngine.Texture2D::" name
#define RENDER_TEXTURE_CALL(name) "MovraEngine.RenderTexture::" name

// Shared by the width and height setters of Texture, which raise it for objects that are not
// render textures.
constexpr const char* kSizeNotSettable = "Setting the size of this texture is not supported.";

// Tests the object's runtime class, not its C++ type, so a RenderTexture held through a Texture
// pointer is recognised.
bool IsRenderTexture(Texture* texture)
{
    return tressel::IsInstanceOf(texture, tressel::ClassOf<RenderTexture>());
}

// The size of a mip level: the shift count taken modulo 32, as the managed shift does, and
// never below one pixel.
int32_t MipSize(int32_t size, int32_t miplevel) { return std::max(size >> (miplevel & 31), 1); }

// Binds one native getter and setter pair to a class and a value type. The names are template
// arguments, so each property becomes a type of its own and needs no stored state. Values pass
// through unchanged, without any range check on this side.
template <class Self, CallName Getter, CallName Setter, class Value>
struct TextureProperty
{
    static Value Get(Self* self) { return InternalCall<Getter, Value(Self*)>(self); }
    static void Set(Self* self, Value value) { InternalCall<Setter, void(Self*, Value)>(self, value); }
};
// Fixes the class and the value type, so that a render texture property only has to give its two
// names. The bool and int32_t forms must match the type in the setter's signature.
template <CallName Getter, CallName Setter>
using RenderTextureBool = TextureProperty<RenderTexture, Getter, Setter, bool>;
template <CallName Getter, CallName Setter>
using RenderTextureInt = TextureProperty<RenderTexture, Getter, Setter, int32_t>;

using FilterModeProperty =
    TextureProperty<Texture, TEXTURE_CALL("get_filterMode()"), TEXTURE_CALL("set_filterMode(MovraEngine.FilterMode)"),
                    int32_t>;
using AnisoLevelProperty =
    TextureProperty<Texture, TEXTURE_CALL("get_anisoLevel()"), TEXTURE_CALL("set_anisoLevel(System.Int32)"), int32_t>;
using WrapModeProperty = TextureProperty<Texture, TEXTURE_CALL("get_wrapMode()"),
                                         TEXTURE_CALL("set_wrapMode(MovraEngine.TextureWrapMode)"), int32_t>;
using MipMapBiasProperty =
    TextureProperty<Texture, TEXTURE_CALL("get_mipMapBias()"), TEXTURE_CALL("set_mipMapBias(System.Single)"), float>;
using DepthProperty =
    RenderTextureInt<RENDER_TEXTURE_CALL("get_depth()"), RENDER_TEXTURE_CALL("set_depth(System.Int32)")>;
using PowerOfTwoProperty =
    RenderTextureBool<RENDER_TEXTURE_CALL("get_isPowerOfTwo()"), RENDER_TEXTURE_CALL("set_isPowerOfTwo(System.Boolean)")>;
using FormatProperty = RenderTextureInt<RENDER_TEXTURE_CALL("get_format()"),
                                        RENDER_TEXTURE_CALL("set_format(MovraEngine.RenderTextureFormat)")>;
using UseMipMapProperty =
    RenderTextureBool<RENDER_TEXTURE_CALL("get_useMipMap()"), RENDER_TEXTURE_CALL("set_useMipMap(System.Boolean)")>;
using GenerateMipsProperty = RenderTextureBool<RENDER_TEXTURE_CALL("get_generateMips()"),
                                               RENDER_TEXTURE_CALL("set_generateMips(System.Boolean)")>;
using CubemapProperty =
    RenderTextureBool<RENDER_TEXTURE_CALL("get_isCubemap()"), RENDER_TEXTURE_CALL("set_isCubemap(System.Boolean)")>;
using VolumeProperty =
    RenderTextureBool<RENDER_TEXTURE_CALL("get_isVolume()"), RENDER_TEXTURE_CALL("set_isVolume(System.Boolean)")>;
using VolumeDepthProperty =
    RenderTextureInt<RENDER_TEXTURE_CALL("get_volumeDepth()"), RENDER_TEXTURE_CALL("set_volumeDepth(System.Int32)")>;
using AntiAliasingProperty =
    RenderTextureInt<RENDER_TEXTURE_CALL("get_antiAliasing()"), RENDER_TEXTURE_CALL("set_antiAliasing(System.Int32)")>;
using RandomWriteProperty = RenderTextureBool<RENDER_TEXTURE_CALL("get_enableRandomWrite()"),
                                              RENDER_TEXTURE_CALL("set_enableRandomWrite(System.Boolean)")>;

using ColorArray = ArrayOf<Color>;
using Color32Array = ArrayOf<Color32>;
using ByteArray = ArrayOf<uint8_t>;

// The size accessors are declared virtual because RenderTexture replaces them; the other members
// are bound directly. Enumeration values such as the filter and wrap modes travel as int32_t.
ClassDef<Texture, Object> s_Texture(kEngineImageName, "MovraEngine", "Texture", [](ClassBuilder<Texture>& c) {
    c.Virtual<&Texture::get_width>("get_width");
    c.Virtual<&Texture::set_width>("set_width");
    c.Virtual<&Texture::get_height>("get_height");
    c.Virtual<&Texture::set_height>("set_height");
    c.Method<&Texture::SetGlobalAnisotropicFilteringLimits>("SetGlobalAnisotropicFilteringLimits");
    c.Method<&Texture::get_filterMode>("get_filterMode");
    c.Method<&Texture::set_filterMode>("set_filterMode");
    c.Method<&Texture::get_anisoLevel>("get_anisoLevel");
    c.Method<&Texture::set_anisoLevel>("set_anisoLevel");
    c.Method<&Texture::get_wrapMode>("get_wrapMode");
    c.Method<&Texture::set_wrapMode>("set_wrapMode");
    c.Method<&Texture::get_mipMapBias>("get_mipMapBias");
    c.Method<&Texture::set_mipMapBias>("set_mipMapBias");
    c.Method<&Texture::Internal_GetWidth>("Internal_GetWidth", kPrivateMethod);
    c.Method<&Texture::Internal_GetHeight>("Internal_GetHeight", kPrivateMethod);
});

ClassDef<Texture2D, Texture> s_Texture2D(kEngineImageName, "MovraEngine", "Texture2D", [](ClassBuilder<Texture2D>& c) {
    // Each cast selects one overload of Construct, as a template argument cannot stand for a whole
    // overload set. A new overload needs its own line here before scripts can reach it.
    c.Constructor<static_cast<void (Texture2D::*)(int32_t, int32_t)>(&Texture2D::Construct)>();
    c.Constructor<static_cast<void (Texture2D::*)(int32_t, int32_t, int32_t, bool)>(&Texture2D::Construct)>();
    c.Constructor<static_cast<void (Texture2D::*)(int32_t, int32_t, int32_t, bool, bool)>(&Texture2D::Construct)>();
    c.Method<&Texture2D::Internal_Create>("Internal_Create", kPrivateMethod);
    c.Method<&Texture2D::get_mipmapCount>("get_mipmapCount");
    c.Method<&Texture2D::get_format>("get_format");
    c.Method<&Texture2D::get_whiteTexture>("get_whiteTexture");
    c.Method<&Texture2D::SetPixel>("SetPixel");
    c.Method<&Texture2D::GetPixel>("GetPixel");
    c.Method<&Texture2D::GetPixelBilinear>("GetPixelBilinear");
    // The overloads share one managed name and differ only in their parameter types, so the cast
    // and the registered name have to be kept in step.
    c.Method<static_cast<void (Texture2D::*)(ColorArray*)>(&Texture2D::SetPixels)>("SetPixels");
    c.Method<static_cast<void (Texture2D::*)(ColorArray*, int32_t)>(&Texture2D::SetPixels)>("SetPixels");
    c.Method<static_cast<void (Texture2D::*)(int32_t, int32_t, int32_t, int32_t, ColorArray*, int32_t)>(
        &Texture2D::SetPixels)>("SetPixels");
    c.Method<static_cast<void (Texture2D::*)(int32_t, int32_t, int32_t, int32_t, ColorArray*)>(&Texture2D::SetPixels)>(
        "SetPixels");
    c.Method<static_cast<void (Texture2D::*)(Color32Array*, int32_t)>(&Texture2D::SetPixels32)>("SetPixels32");
    c.Method<static_cast<void (Texture2D::*)(Color32Array*)>(&Texture2D::SetPixels32)>("SetPixels32");
    c.Method<&Texture2D::LoadImage>("LoadImage");
    c.Method<static_cast<ColorArray* (Texture2D::*)()>(&Texture2D::GetPixels)>("GetPixels");
    c.Method<static_cast<ColorArray* (Texture2D::*)(int32_t)>(&Texture2D::GetPixels)>("GetPixels");
    c.Method<static_cast<ColorArray* (Texture2D::*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(
        &Texture2D::GetPixels)>("GetPixels");
    c.Method<static_cast<ColorArray* (Texture2D::*)(int32_t, int32_t, int32_t, int32_t)>(&Texture2D::GetPixels)>(
        "GetPixels");
    c.Method<static_cast<Color32Array* (Texture2D::*)(int32_t)>(&Texture2D::GetPixels32)>("GetPixels32");
    c.Method<static_cast<Color32Array* (Texture2D::*)()>(&Texture2D::GetPixels32)>("GetPixels32");
    c.Method<static_cast<void (Texture2D::*)(bool, bool)>(&Texture2D::Apply)>("Apply");
    c.Method<static_cast<void (Texture2D::*)()>(&Texture2D::Apply)>("Apply");
    c.Method<static_cast<bool (Texture2D::*)(int32_t, int32_t, int32_t, bool)>(&Texture2D::Resize)>("Resize");
    c.Method<static_cast<bool (Texture2D::*)(int32_t, int32_t)>(&Texture2D::Resize)>("Resize");
    c.Method<&Texture2D::Compress>("Compress");
    c.Method<&Texture2D::PackTextures>("PackTextures");
    c.Method<static_cast<void (Texture2D::*)(Rect, int32_t, int32_t, bool)>(&Texture2D::ReadPixels)>("ReadPixels");
    c.Method<static_cast<void (Texture2D::*)(Rect, int32_t, int32_t)>(&Texture2D::ReadPixels)>("ReadPixels");
    c.Method<&Texture2D::EncodeToPNG>("EncodeToPNG");
    c.Method<static_cast<ByteArray* (Texture2D::*)(int32_t)>(&Texture2D::EncodeToJPG)>("EncodeToJPG");
    c.Method<static_cast<ByteArray* (Texture2D::*)()>(&Texture2D::EncodeToJPG)>("EncodeToJPG");
    c.Method<&Texture2D::INTERNAL_CALL_SetPixel>("INTERNAL_CALL_SetPixel", kPrivateMethod);
    c.Method<&Texture2D::INTERNAL_CALL_Compress>("INTERNAL_CALL_Compress", kPrivateMethod);
    c.Method<&Texture2D::INTERNAL_CALL_ReadPixels>("INTERNAL_CALL_ReadPixels", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<RenderTexture, Texture> s_RenderTexture(kEngineImageName, "MovraEngine", "RenderTexture",
                                                 [](ClassBuilder<RenderTexture>& c) {
    c.Constructor<&RenderTexture::Construct>();
    c.Method<&RenderTexture::Internal_CreateRenderTexture>("Internal_CreateRenderTexture", kPrivateMethod);
    // GetTemporary is static, so the casts use plain function pointer types here instead of member
    // pointers.
    c.Method<static_cast<RenderTexture* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        &RenderTexture::GetTemporary)>("GetTemporary");
    c.Method<static_cast<RenderTexture* (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(
        &RenderTexture::GetTemporary)>("GetTemporary");
    c.Method<static_cast<RenderTexture* (*)(int32_t, int32_t, int32_t, int32_t)>(&RenderTexture::GetTemporary)>(
        "GetTemporary");
    c.Method<static_cast<RenderTexture* (*)(int32_t, int32_t, int32_t)>(&RenderTexture::GetTemporary)>("GetTemporary");
    c.Method<static_cast<RenderTexture* (*)(int32_t, int32_t)>(&RenderTexture::GetTemporary)>("GetTemporary");
    c.Method<&RenderTexture::ReleaseTemporary>("ReleaseTemporary");
    // The same four names that Texture declares as virtual, so managed calls through a Texture
    // reference can reach these versions.
    c.Virtual<&RenderTexture::get_width>("get_width");
    c.Virtual<&RenderTexture::set_width>("set_width");
    c.Virtual<&RenderTexture::get_height>("get_height");
    c.Virtual<&RenderTexture::set_height>("set_height");
    c.Method<&RenderTexture::get_depth>("get_depth");
    c.Method<&RenderTexture::set_depth>("set_depth");
    c.Method<&RenderTexture::get_isPowerOfTwo>("get_isPowerOfTwo");
    c.Method<&RenderTexture::set_isPowerOfTwo>("set_isPowerOfTwo");
    c.Method<&RenderTexture::get_sRGB>("get_sRGB");
    c.Method<&RenderTexture::get_format>("get_format");
    c.Method<&RenderTexture::set_format>("set_format");
    c.Method<&RenderTexture::get_useMipMap>("get_useMipMap");
    c.Method<&RenderTexture::set_useMipMap>("set_useMipMap");
    c.Method<&RenderTexture::get_generateMips>("get_generateMips");
    c.Method<&RenderTexture::set_generateMips>("set_generateMips");
    c.Method<&RenderTexture::get_isCubemap>("get_isCubemap");
    c.Method<&RenderTexture::set_isCubemap>("set_isCubemap");
    c.Method<&RenderTexture::get_isVolume>("get_isVolume");
    c.Method<&RenderTexture::set_isVolume>("set_isVolume");
    c.Method<&RenderTexture::get_volumeDepth>("get_volumeDepth");
    c.Method<&RenderTexture::set_volumeDepth>("set_volumeDepth");
    c.Method<&RenderTexture::get_antiAliasing>("get_antiAliasing");
    c.Method<&RenderTexture::set_antiAliasing>("set_antiAliasing");
    c.Method<&RenderTexture::get_enableRandomWrite>("get_enableRandomWrite");
    c.Method<&RenderTexture::set_enableRandomWrite>("set_enableRandomWrite");
    c.Method<&RenderTexture::Create>("Create");
    c.Method<&RenderTexture::Release>("Release");
    c.Method<&RenderTexture::IsCreated>("IsCreated");
    c.Method<static_cast<void (RenderTexture::*)()>(&RenderTexture::DiscardContents)>("DiscardContents");
    c.Method<static_cast<void (RenderTexture::*)(bool, bool)>(&RenderTexture::DiscardContents)>("DiscardContents");
    c.Method<&RenderTexture::MarkRestoreExpected>("MarkRestoreExpected");
    c.Method<&RenderTexture::get_colorBuffer>("get_colorBuffer");
    c.Method<&RenderTexture::get_depthBuffer>("get_depthBuffer");
    c.Method<&RenderTexture::SetGlobalShaderProperty>("SetGlobalShaderProperty");
    c.Method<&RenderTexture::get_active>("get_active");
    c.Method<&RenderTexture::set_active>("set_active");
    c.Method<&RenderTexture::get_enabled>("get_enabled");
    c.Method<&RenderTexture::set_enabled>("set_enabled");
    // Attaches the obsolete notice to the enabled property; its getter and setter stay registered
    // and working.
    DeclareObsolete(c.GetClass(), "enabled", "Use SystemInfo.supportsRenderTextures instead.");
    c.Method<&RenderTexture::GetTexelOffset>("GetTexelOffset");
    c.Method<&RenderTexture::SupportsStencil>("SupportsStencil");
    c.Method<&RenderTexture::Internal_GetWidth>("Internal_GetWidth", kPrivateMethod);
    c.Method<&RenderTexture::Internal_SetWidth>("Internal_SetWidth", kPrivateMethod);
    c.Method<&RenderTexture::Internal_GetHeight>("Internal_GetHeight", kPrivateMethod);
    c.Method<&RenderTexture::Internal_SetHeight>("Internal_SetHeight", kPrivateMethod);
    c.Method<&RenderTexture::Internal_SetSRGBReadWrite>("Internal_SetSRGBReadWrite", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed);
} // namespace

// --- Texture ---

int32_t Texture::get_width()
{
    // Dispatch by hand, for C++ callers that hold a Texture pointer. The cast picks
    // RenderTexture's own get_width, which goes straight to its native call, so this does not
    // recurse.
    if (IsRenderTexture(this))
        return static_cast<RenderTexture*>(this)->get_width();
    return Internal_GetWidth(this);
}
void Texture::set_width(int32_t value)
{
    // Only render textures can be resized through this property. For the others the call raises an
    // exception and changes nothing.
    if (IsRenderTexture(this))
        return static_cast<RenderTexture*>(this)->set_width(value);
    tressel::RaiseException("System", "Exception", "%s", kSizeNotSettable);
}
int32_t Texture::get_height()
{
    // Same dispatch as in get_width: render textures have a native size function of their own.
    if (IsRenderTexture(this))
        return static_cast<RenderTexture*>(this)->get_height();
    return Internal_GetHeight(this);
}
void Texture::set_height(int32_t value)
{
    // Same rule as in set_width, with the same message for textures that are not render textures.
    if (IsRenderTexture(this))
        return static_cast<RenderTexture*>(this)->set_height(value);
    tressel::RaiseException("System", "Exception", "%s", kSizeNotSettable);
}
int32_t Texture::Internal_GetWidth(Texture* texture)
{
    // The object is an explicit argument, as the signature names MovraEngine.Texture among its
    // parameters. The string must match the engine's spelling exactly, since the function is
    // looked up by it.
    return InternalCall<TEXTURE_CALL("Internal_GetWidth(MovraEngine.Texture)"), int32_t(Texture*)>(texture);
}
int32_t Texture::Internal_GetHeight(Texture* texture)
{
    return InternalCall<TEXTURE_CALL("Internal_GetHeight(MovraEngine.Texture)"), int32_t(Texture*)>(texture);
}
// A static setting: no texture is passed, so the two limits do not belong to a single object.
void Texture::SetGlobalAnisotropicFilteringLimits(int32_t forcedMin, int32_t globalMax)
{
    InternalCall<TEXTURE_CALL("SetGlobalAnisotropicFilteringLimits(System.Int32,System.Int32)"),
                 void(int32_t, int32_t)>(forcedMin, globalMax);
}
// These pairs hold nothing on the managed side; each read asks the engine again.
int32_t Texture::get_filterMode() { return FilterModeProperty::Get(this); }
void Texture::set_filterMode(int32_t value) { FilterModeProperty::Set(this, value); }
int32_t Texture::get_anisoLevel() { return AnisoLevelProperty::Get(this); }
void Texture::set_anisoLevel(int32_t value) { AnisoLevelProperty::Set(this, value); }
int32_t Texture::get_wrapMode() { return WrapModeProperty::Get(this); }
void Texture::set_wrapMode(int32_t value) { WrapModeProperty::Set(this, value); }
float Texture::get_mipMapBias() { return MipMapBiasProperty::Get(this); }
void Texture::set_mipMapBias(float value) { MipMapBiasProperty::Set(this, value); }

// --- Texture2D ---

void Texture2D::Construct(int32_t width, int32_t height)
{
    // The base part is constructed first, and the native texture is then attached to the finished
    // object.
    Object::Construct();
    // The short form asks for the default format with mipmaps, not linear, and with no existing
    // native texture to wrap.
    Internal_Create(this, width, height, kDefaultFormat, true, false, nullptr);
}
void Texture2D::Construct(int32_t width, int32_t height, int32_t format, bool mipmap)
{
    Object::Construct();
    // Same as the five-argument form with linear set to false.
    Internal_Create(this, width, height, format, mipmap, false, nullptr);
}
void Texture2D::Construct(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear)
{
    Object::Construct();
    Internal_Create(this, width, height, format, mipmap, linear, nullptr);
}
// Allocation and construction are separate steps: the object has no native texture until Construct
// has run.
Texture2D* Texture2D::New(int32_t width, int32_t height)
{
    auto* texture = static_cast<Texture2D*>(tressel::NewObject(tressel::ClassOf<Texture2D>()));
    texture->Construct(width, height);
    return texture;
}
void Texture2D::Internal_Create(Texture2D* texture, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, void* nativeTexture)
{
    // The pointer is converted to intptr_t because the managed signature declares System.IntPtr.
    // The constructors here pass null, which arrives as zero.
    InternalCall<TEXTURE2D_CALL("Internal_Create(MovraEngine.Texture2D,System.Int32,System.Int32,"
                                "MovraEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)"),
                 void(Texture2D*, int32_t, int32_t, int32_t, bool, bool, intptr_t)>(
        texture, width, height, format, mipmap, linear, reinterpret_cast<intptr_t>(nativeTexture));
}
int32_t Texture2D::get_mipmapCount()
{
    return InternalCall<TEXTURE2D_CALL("get_mipmapCount()"), int32_t(Texture2D*)>(this);
}
int32_t Texture2D::get_format() { return InternalCall<TEXTURE2D_CALL("get_format()"), int32_t(Texture2D*)>(this); }
Texture2D* Texture2D::get_whiteTexture()
{
    // Static, so no object is passed; the engine supplies the texture.
    return InternalCall<TEXTURE2D_CALL("get_whiteTexture()"), Texture2D*()>();
}
// The colour arrives by value, so the reference passed on is to this call's own copy, which lives
// until the native call returns.
void Texture2D::SetPixel(int32_t x, int32_t y, Color color) { INTERNAL_CALL_SetPixel(this, x, y, color); }
void Texture2D::INTERNAL_CALL_SetPixel(Texture2D* self, int32_t x, int32_t y, Color& color)
{
    // The signature's Color& is passed as a pointer. It is only as good as the caller's variable,
    // which must outlive the call.
    InternalCall<TEXTURE2D_CALL(
                     "INTERNAL_CALL_SetPixel(MovraEngine.Texture2D,System.Int32,System.Int32,MovraEngine.Color&)"),
                 void(Texture2D*, int32_t, int32_t, Color*)>(self, x, y, &color);
}
Color Texture2D::GetPixel(int32_t x, int32_t y)
{
    // Unlike SetPixel, which passes its colour by address, this call returns the colour by value.
    return InternalCall<TEXTURE2D_CALL("GetPixel(System.Int32,System.Int32)"), Color(Texture2D*, int32_t, int32_t)>(
        this, x, y);
}
Color Texture2D::GetPixelBilinear(float u, float v)
{
    return InternalCall<TEXTURE2D_CALL("GetPixelBilinear(System.Single,System.Single)"),
                        Color(Texture2D*, float, float)>(this, u, v);
}
void Texture2D::SetPixels(ColorArray* colors) { SetPixels(colors, 0); }
// Replaces a whole mip level by working out its size and writing a block that starts at 0, 0. For
// a 256 by 64 texture, level 3 is 32 by 8 and level 7 is 2 by 1, because 64 shifted by 7 is 0 and
// is raised to 1.
void Texture2D::SetPixels(ColorArray* colors, int32_t miplevel)
{
    const int32_t width = MipSize(get_width(), miplevel);
    const int32_t height = MipSize(get_height(), miplevel);
    SetPixels(0, 0, width, height, colors, miplevel);
}
// The other SetPixels overloads end here. Block and array go to the engine as given; this side
// does not compare the array's length with blockWidth times blockHeight.
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ColorArray* colors,
                          int32_t miplevel)
{
    InternalCall<TEXTURE2D_CALL("SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,MovraEngine.Color[],"
                                "System.Int32)"),
                 void(Texture2D*, int32_t, int32_t, int32_t, int32_t, ColorArray*, int32_t)>(
        this, x, y, blockWidth, blockHeight, colors, miplevel);
}
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ColorArray* colors)
{
    // Level 0 is the full-size image.
    SetPixels(x, y, blockWidth, blockHeight, colors, 0);
}
void Texture2D::SetPixels32(Color32Array* colors, int32_t miplevel)
{
    // Takes no block and computes no size here; the engine receives the level as it was given.
    InternalCall<TEXTURE2D_CALL("SetPixels32(MovraEngine.Color32[],System.Int32)"),
                 void(Texture2D*, Color32Array*, int32_t)>(this, colors, miplevel);
}
void Texture2D::SetPixels32(Color32Array* colors) { SetPixels32(colors, 0); }
bool Texture2D::LoadImage(ByteArray* data)
{
    return InternalCall<TEXTURE2D_CALL("LoadImage(System.Byte[])"), bool(Texture2D*, ByteArray*)>(this, data);
}
ColorArray* Texture2D::GetPixels() { return GetPixels(0); }
ColorArray* Texture2D::GetPixels(int32_t miplevel)
{
    // The same level size as in SetPixels, so an array read from a level has the layout that
    // SetPixels expects for writing it back.
    const int32_t width = MipSize(get_width(), miplevel);
    const int32_t height = MipSize(get_height(), miplevel);
    return GetPixels(0, 0, width, height, miplevel);
}
ColorArray* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
{
    // The other GetPixels overloads come through this one, so its signature is the only one the
    // engine has to offer for them.
    return InternalCall<TEXTURE2D_CALL("GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)"),
                        ColorArray*(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        this, x, y, blockWidth, blockHeight, miplevel);
}
ColorArray* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    return GetPixels(x, y, blockWidth, blockHeight, 0);
}
// The Color32 counterpart works on whole levels, so there is no block form to forward to.
Color32Array* Texture2D::GetPixels32(int32_t miplevel)
{
    return InternalCall<TEXTURE2D_CALL("GetPixels32(System.Int32)"), Color32Array*(Texture2D*, int32_t)>(this,
                                                                                                        miplevel);
}
Color32Array* Texture2D::GetPixels32() { return GetPixels32(0); }
// Takes both choices explicitly. Passing true for makeNoLongerReadable asks the engine to give up
// script access to the pixels, so later reads and writes should not be planned on this texture.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    InternalCall<TEXTURE2D_CALL("Apply(System.Boolean,System.Boolean)"), void(Texture2D*, bool, bool)>(
        this, updateMipmaps, makeNoLongerReadable);
}
// The defaults rebuild the mipmaps and keep the texture readable.
void Texture2D::Apply() { Apply(true, false); }
bool Texture2D::Resize(int32_t width, int32_t height, int32_t format, bool hasMipMap)
{
    return InternalCall<TEXTURE2D_CALL("Resize(System.Int32,System.Int32,MovraEngine.TextureFormat,System.Boolean)"),
                        bool(Texture2D*, int32_t, int32_t, int32_t, bool)>(this, width, height, format, hasMipMap);
}
bool Texture2D::Resize(int32_t width, int32_t height)
{
    // Bound to a native name that differs from the managed method, Internal_ResizeWH, so a search
    // for Resize alone misses it. Format and mipmaps are not passed on in this form.
    return InternalCall<TEXTURE2D_CALL("Internal_ResizeWH(System.Int32,System.Int32)"),
                        bool(Texture2D*, int32_t, int32_t)>(this, width, height);
}
// The instance method only adds the object as first argument; the static function below carries
// the native signature.
void Texture2D::Compress(bool highQuality) { INTERNAL_CALL_Compress(this, highQuality); }
void Texture2D::INTERNAL_CALL_Compress(Texture2D* self, bool highQuality)
{
    InternalCall<TEXTURE2D_CALL("INTERNAL_CALL_Compress(MovraEngine.Texture2D,System.Boolean)"),
                 void(Texture2D*, bool)>(self, highQuality);
}
ArrayOf<Rect>* Texture2D::PackTextures(ArrayOf<Texture2D*>* textures, int32_t padding, int32_t maximumAtlasSize,
                                       bool makeNoLongerReadable)
{
    // The texture this is called on is passed first and the source textures follow as an array.
    // The returned array of rectangles comes from the engine unchanged.
    return InternalCall<TEXTURE2D_CALL(
                            "PackTextures(MovraEngine.Texture2D[],System.Int32,System.Int32,System.Boolean)"),
                        ArrayOf<Rect>*(Texture2D*, ArrayOf<Texture2D*>*, int32_t, int32_t, bool)>(
        this, textures, padding, maximumAtlasSize, makeNoLongerReadable);
}
void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    // The rectangle is a by-value parameter, so the reference handed on points to a copy that
    // stays alive for the whole call.
    INTERNAL_CALL_ReadPixels(this, source, destX, destY, recalculateMipMaps);
}
// Mipmaps are recalculated unless the caller chooses the longer form and says otherwise.
void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY) { ReadPixels(source, destX, destY, true); }
void Texture2D::INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, int32_t destX, int32_t destY,
                                         bool recalculateMipMaps)
{
    // As with the colour in SetPixel, the Rect& of the signature is passed as a pointer.
    InternalCall<TEXTURE2D_CALL("INTERNAL_CALL_ReadPixels(MovraEngine.Texture2D,MovraEngine.Rect&,System.Int32,"
                                "System.Int32,System.Boolean)"),
                 void(Texture2D*, Rect*, int32_t, int32_t, bool)>(self, &source, destX, destY, recalculateMipMaps);
}
ByteArray* Texture2D::EncodeToPNG() { return InternalCall<TEXTURE2D_CALL("EncodeToPNG()"), ByteArray*(Texture2D*)>(this); }
ByteArray* Texture2D::EncodeToJPG(int32_t quality)
{
    // The quality is handed on without limiting it to a range here.
    return InternalCall<TEXTURE2D_CALL("EncodeToJPG(System.Int32)"), ByteArray*(Texture2D*, int32_t)>(this, quality);
}
// 75 is the quality used when the caller gives none.
ByteArray* Texture2D::EncodeToJPG() { return EncodeToJPG(75); }

// --- RenderTexture ---

void RenderTexture::Construct(int32_t width, int32_t height, int32_t depth)
{
    Object::Construct();
    // Has to come before the setters below, since they all act on the native render texture that
    // this call creates. The constructor does not call Create, which remains a separate step.
    Internal_CreateRenderTexture(this);
    Internal_SetWidth(this, width);
    Internal_SetHeight(this, height);
    set_depth(depth);
    // The format is fixed to the default here; a caller who wants another one sets it afterwards
    // with set_format.
    set_format(kFormatDefault);
    // The linear colour space (1) reads and writes render textures in sRGB.
    const int32_t colorSpace =
        InternalCall<"MovraEngine.QualitySettings::get_activeColorSpace()", int32_t()>();
    // The flag follows the colour space at construction time: 1 gives true and any other value
    // false. It is not updated here if the setting changes later.
    Internal_SetSRGBReadWrite(this, colorSpace == 1);
}
// Pairs the allocation with Construct, so callers get an object whose size, depth and format are
// already set.
RenderTexture* RenderTexture::New(int32_t width, int32_t height, int32_t depth)
{
    auto* texture = static_cast<RenderTexture*>(tressel::NewObject(tressel::ClassOf<RenderTexture>()));
    texture->Construct(width, height, depth);
    return texture;
}
void RenderTexture::Internal_CreateRenderTexture(RenderTexture* texture)
{
    InternalCall<RENDER_TEXTURE_CALL("Internal_CreateRenderTexture(MovraEngine.RenderTexture)"),
                 void(RenderTexture*)>(texture);
}
// The shorter overloads all arrive here with their missing arguments filled in. Textures from it
// are meant to go back through ReleaseTemporary when the caller is done with them.
RenderTexture* RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                           int32_t readWrite, int32_t antiAliasing)
{
    return InternalCall<RENDER_TEXTURE_CALL("GetTemporary(System.Int32,System.Int32,System.Int32,"
                                            "MovraEngine.RenderTextureFormat,MovraEngine.RenderTextureReadWrite,"
                                            "System.Int32)"),
                        RenderTexture*(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        width, height, depthBuffer, format, readWrite, antiAliasing);
}
RenderTexture* RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                           int32_t readWrite)
{
    // An antiAliasing value of 1 is the default for the shorter forms, which means one sample per
    // pixel.
    return GetTemporary(width, height, depthBuffer, format, readWrite, 1);
}
RenderTexture* RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format)
{
    // The default read and write mode leaves the sRGB choice to the engine instead of forcing one.
    return GetTemporary(width, height, depthBuffer, format, kReadWriteDefault, 1);
}
RenderTexture* RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer)
{
    return GetTemporary(width, height, depthBuffer, kFormatDefault, kReadWriteDefault, 1);
}
RenderTexture* RenderTexture::GetTemporary(int32_t width, int32_t height)
{
    // The shortest form asks for no depth buffer, by passing 0.
    return GetTemporary(width, height, 0, kFormatDefault, kReadWriteDefault, 1);
}
void RenderTexture::ReleaseTemporary(RenderTexture* texture)
{
    // The counterpart of GetTemporary. The caller should drop its reference afterwards, because
    // the engine may hand the same texture out again.
    InternalCall<RENDER_TEXTURE_CALL("ReleaseTemporary(MovraEngine.RenderTexture)"), void(RenderTexture*)>(texture);
}
// These four go directly to the render texture's own native functions, which is why Texture's
// accessors can forward here without looping.
int32_t RenderTexture::get_width() { return Internal_GetWidth(this); }
void RenderTexture::set_width(int32_t value) { Internal_SetWidth(this, value); }
int32_t RenderTexture::get_height() { return Internal_GetHeight(this); }
void RenderTexture::set_height(int32_t value) { Internal_SetHeight(this, value); }
int32_t RenderTexture::Internal_GetWidth(RenderTexture* texture)
{
    return InternalCall<RENDER_TEXTURE_CALL("Internal_GetWidth(MovraEngine.RenderTexture)"), int32_t(RenderTexture*)>(
        texture);
}
void RenderTexture::Internal_SetWidth(RenderTexture* texture, int32_t value)
{
    // Unlike Texture, which has no native size setter here, a render texture accepts a new width;
    // the constructor uses the same call.
    InternalCall<RENDER_TEXTURE_CALL("Internal_SetWidth(MovraEngine.RenderTexture,System.Int32)"),
                 void(RenderTexture*, int32_t)>(texture, value);
}
int32_t RenderTexture::Internal_GetHeight(RenderTexture* texture)
{
    return InternalCall<RENDER_TEXTURE_CALL("Internal_GetHeight(MovraEngine.RenderTexture)"),
                        int32_t(RenderTexture*)>(texture);
}
void RenderTexture::Internal_SetHeight(RenderTexture* texture, int32_t value)
{
    // The height has its own call, so changing both dimensions takes two steps, with the new width
    // and the old height in force between them.
    InternalCall<RENDER_TEXTURE_CALL("Internal_SetHeight(MovraEngine.RenderTexture,System.Int32)"),
                 void(RenderTexture*, int32_t)>(texture, value);
}
void RenderTexture::Internal_SetSRGBReadWrite(RenderTexture* texture, bool sRGB)
{
    // Reached from the constructor; the sRGB property itself offers scripts a getter but no
    // setter.
    InternalCall<RENDER_TEXTURE_CALL("Internal_SetSRGBReadWrite(MovraEngine.RenderTexture,System.Boolean)"),
                 void(RenderTexture*, bool)>(texture, sRGB);
}
// The accessors from here on follow the property types defined near the top, so a wrong name or
// type is corrected there and not here.
int32_t RenderTexture::get_depth() { return DepthProperty::Get(this); }
void RenderTexture::set_depth(int32_t value) { DepthProperty::Set(this, value); }
bool RenderTexture::get_isPowerOfTwo() { return PowerOfTwoProperty::Get(this); }
void RenderTexture::set_isPowerOfTwo(bool value) { PowerOfTwoProperty::Set(this, value); }
// Called directly instead of through a property type, because those need a setter name as well.
bool RenderTexture::get_sRGB() { return InternalCall<RENDER_TEXTURE_CALL("get_sRGB()"), bool(RenderTexture*)>(this); }
int32_t RenderTexture::get_format() { return FormatProperty::Get(this); }
void RenderTexture::set_format(int32_t value) { FormatProperty::Set(this, value); }
bool RenderTexture::get_useMipMap() { return UseMipMapProperty::Get(this); }
void RenderTexture::set_useMipMap(bool value) { UseMipMapProperty::Set(this, value); }
bool RenderTexture::get_generateMips() { return GenerateMipsProperty::Get(this); }
void RenderTexture::set_generateMips(bool value) { GenerateMipsProperty::Set(this, value); }
bool RenderTexture::get_isCubemap() { return CubemapProperty::Get(this); }
void RenderTexture::set_isCubemap(bool value) { CubemapProperty::Set(this, value); }
bool RenderTexture::get_isVolume() { return VolumeProperty::Get(this); }
void RenderTexture::set_isVolume(bool value) { VolumeProperty::Set(this, value); }
// A plain number next to the isVolume flag: setting one does not set the other on this side.
int32_t RenderTexture::get_volumeDepth() { return VolumeDepthProperty::Get(this); }
void RenderTexture::set_volumeDepth(int32_t value) { VolumeDepthProperty::Set(this, value); }
int32_t RenderTexture::get_antiAliasing() { return AntiAliasingProperty::Get(this); }
void RenderTexture::set_antiAliasing(int32_t value) { AntiAliasingProperty::Set(this, value); }
bool RenderTexture::get_enableRandomWrite() { return RandomWriteProperty::Get(this); }
void RenderTexture::set_enableRandomWrite(bool value) { RandomWriteProperty::Set(this, value); }
bool RenderTexture::Create()
{
    // The native name carries the INTERNAL_CALL_ prefix although the managed method is plain
    // Create. The engine's bool result is returned unchanged, so callers have to check it
    // themselves.
    return InternalCall<RENDER_TEXTURE_CALL("INTERNAL_CALL_Create(MovraEngine.RenderTexture)"), bool(RenderTexture*)>(
        this);
}
void RenderTexture::Release()
{
    // Acts on the native resources only; the managed object stays and can still be passed to the
    // other methods.
    InternalCall<RENDER_TEXTURE_CALL("INTERNAL_CALL_Release(MovraEngine.RenderTexture)"), void(RenderTexture*)>(this);
}
bool RenderTexture::IsCreated()
{
    // Asks the engine each time, so the answer reflects the current native state and not a flag
    // remembered from Create.
    return InternalCall<RENDER_TEXTURE_CALL("INTERNAL_CALL_IsCreated(MovraEngine.RenderTexture)"),
                        bool(RenderTexture*)>(this);
}
void RenderTexture::DiscardContents()
{
    // The form without arguments has a native function of its own; it does not go through the
    // two-flag version below.
    InternalCall<RENDER_TEXTURE_CALL("INTERNAL_CALL_DiscardContents(MovraEngine.RenderTexture)"),
                 void(RenderTexture*)>(this);
}
void RenderTexture::DiscardContents(bool discardColor, bool discardDepth)
{
    // Here colour and depth are chosen separately, for instance true and false to discard the
    // colour and keep the depth.
    InternalCall<RENDER_TEXTURE_CALL("DiscardContents(System.Boolean,System.Boolean)"),
                 void(RenderTexture*, bool, bool)>(this, discardColor, discardDepth);
}
void RenderTexture::MarkRestoreExpected()
{
    InternalCall<RENDER_TEXTURE_CALL("INTERNAL_CALL_MarkRestoreExpected(MovraEngine.RenderTexture)"),
                 void(RenderTexture*)>(this);
}
RenderBuffer RenderTexture::get_colorBuffer()
{
    // Cleared first and then filled by the engine through the pointer, so no field holds an
    // indeterminate value. The result is returned as a copy of the record.
    RenderBuffer buffer{};
    InternalCall<RENDER_TEXTURE_CALL("GetColorBuffer(MovraEngine.RenderBuffer&)"), void(RenderTexture*, RenderBuffer*)>(
        this, &buffer);
    return buffer;
}
RenderBuffer RenderTexture::get_depthBuffer()
{
    // Same pattern as the colour buffer, with a different native function.
    RenderBuffer buffer{};
    InternalCall<RENDER_TEXTURE_CALL("GetDepthBuffer(MovraEngine.RenderBuffer&)"), void(RenderTexture*, RenderBuffer*)>(
        this, &buffer);
    return buffer;
}
void RenderTexture::SetGlobalShaderProperty(String* propertyName)
{
    // Passes the property name as a managed string, with no conversion to UTF-8 on this side.
    InternalCall<RENDER_TEXTURE_CALL("SetGlobalShaderProperty(System.String)"), void(RenderTexture*, String*)>(
        this, propertyName);
}
// The active render texture is global state, not a property of one object, so neither accessor
// passes an instance. Code that changes it for a while should read the old value first and set it
// back afterwards.
RenderTexture* RenderTexture::get_active()
{
    return InternalCall<RENDER_TEXTURE_CALL("get_active()"), RenderTexture*()>();
}
void RenderTexture::set_active(RenderTexture* value)
{
    // The value is passed on as it is, including null.
    InternalCall<RENDER_TEXTURE_CALL("set_active(MovraEngine.RenderTexture)"), void(RenderTexture*)>(value);
}
// Static like the active texture, and marked obsolete in the registration above.
bool RenderTexture::get_enabled() { return InternalCall<RENDER_TEXTURE_CALL("get_enabled()"), bool()>(); }
void RenderTexture::set_enabled(bool value)
{
    InternalCall<RENDER_TEXTURE_CALL("set_enabled(System.Boolean)"), void(bool)>(value);
}
Vector2 RenderTexture::GetTexelOffset()
{
    // The engine writes the result through the pointer, which has to stay valid only during the
    // call; the caller receives a copy.
    Vector2 offset;
    InternalCall<RENDER_TEXTURE_CALL("Internal_GetTexelOffset(MovraEngine.RenderTexture,MovraEngine.Vector2&)"),
                 void(RenderTexture*, Vector2*)>(this, &offset);
    return offset;
}
bool RenderTexture::SupportsStencil(RenderTexture* texture)
{
    // Static with the texture as argument, so the check on what may be passed is left to the
    // engine.
    return InternalCall<RENDER_TEXTURE_CALL("SupportsStencil(MovraEngine.RenderTexture)"), bool(RenderTexture*)>(
        texture);
}

namespace detail
{
// Does nothing at run time; referring to it makes the linker include this object file and with it
// the three class definitions.
void LinkTexture() {}
} // namespace detail
} // namespace MovraEngine
