/*
 * Registers and implements the script classes for blitting, the screen, render and quality
 * settings, lightmaps, static batching and gradients. The settings classes are static and keep no
 * values here: paired properties go through StaticProperty, other members call InternalCall with
 * their own signature string. Static batching's public entry points hand the work to
 * StaticBatchCombiner, while its two internal methods go to the native side. Gradient is the one
 * class here that owns a native object, created by Init and released by Finalize. The ClassDef
 * objects do their registration as statics, so LinkGraphicsSettings exists to get them linked.
 */
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
// Each prefix macro joins string literals at compile time, so the argument must be a literal:
// SCREEN_CALL("get_dpi()") becomes "MovraEngine.Screen::get_dpi()".
#define SCREEN_CALL(name) "MovraEngine.Screen::" name
#define RENDER_SETTINGS_CALL(name) "MovraEngine.RenderSettings::" name
#define QUALITY_CALL(name) "MovraEngine.QualitySettings::" name
// Used for the two combine steps only; the other batching methods make no native call of their
// own.
#define BATCHING_CALL(name) "MovraEngine.StaticBatchingUtility::" name

// A static property: "get_<name>()" and "set_<name>(<type>)".
template <CallName Getter, CallName Setter, class Value>
struct StaticProperty
{
    // No object is passed, in contrast to an instance property, so the function type is just
    // Value().
    static Value Get() { return InternalCall<Getter, Value()>(); }
    // The value travels directly and not by address, which is why the Color properties of
    // RenderSettings do not use this template.
    static void Set(Value value) { InternalCall<Setter, void(Value)>(value); }
};

// SCREEN_BOOL(lockCursor) expands to "MovraEngine.Screen::get_lockCursor()" and
// "MovraEngine.Screen::set_lockCursor(System.Boolean)". The bare word becomes part of both names,
// so its spelling and case matter.
#define SCREEN_BOOL(name) \
    StaticProperty<SCREEN_CALL("get_" #name "()"), SCREEN_CALL("set_" #name "(System.Boolean)"), bool>
// Bound to RenderSettings in spite of its general name; the float properties of QualitySettings
// write out their StaticProperty in full.
#define SETTINGS_FLOAT(name) \
    StaticProperty<RENDER_SETTINGS_CALL("get_" #name "()"), RENDER_SETTINGS_CALL("set_" #name "(System.Single)"), float>
// For quality values that the native signature declares as System.Int32.
#define QUALITY_INT(name) \
    StaticProperty<QUALITY_CALL("get_" #name "()"), QUALITY_CALL("set_" #name "(System.Int32)"), int32_t>
// For quality values that the native signature declares as an enumeration. The type is given with
// its namespace, as in QUALITY_TYPED(blendWeights, "MovraEngine.BlendWeights"), and the value
// still crosses as int32_t. Using QUALITY_INT for such a property would compile but produce a
// different setter name.
#define QUALITY_TYPED(name, type) \
    StaticProperty<QUALITY_CALL("get_" #name "()"), QUALITY_CALL("set_" #name "(" type ")"), int32_t>

// Member access of the library's own members (ECMA-335 "assembly").
constexpr uint16_t kLibraryInternal = 0x3;

using MeshInstanceArray = ArrayOf<MeshSubsetCombineUtility::MeshInstance>;
using SubMeshInstanceArray = ArrayOf<MeshSubsetCombineUtility::SubMeshInstance>;

// Blit is the public entry; the internal variant with the extra flag is registered as private.
ClassDef<Graphics> s_Graphics(kEngineImageName, "MovraEngine", "Graphics", [](ClassBuilder<Graphics>& c) {
    c.Method<&Graphics::Blit>("Blit");
    c.Method<&Graphics::Internal_BlitMaterial>("Internal_BlitMaterial", kPrivateMethod);
}, kStaticClass);

// The sequential layout flag keeps the fields in declaration order. The struct crosses the native
// boundary by value and inside arrays, so width, height and refresh rate must stay in this order.
ClassDef<Resolution> s_Resolution(kEngineImageName, "MovraEngine", "Resolution", [](ClassBuilder<Resolution>& c) {
    c.Field("m_Width", &Resolution::m_Width, tressel::kFieldPrivate);
    c.Field("m_Height", &Resolution::m_Height, tressel::kFieldPrivate);
    c.Field("m_RefreshRate", &Resolution::m_RefreshRate, tressel::kFieldPrivate);
    c.Method<&Resolution::get_width>("get_width");
    c.Method<&Resolution::set_width>("set_width");
    c.Method<&Resolution::get_height>("get_height");
    c.Method<&Resolution::set_height>("set_height");
    c.Method<&Resolution::get_refreshRate>("get_refreshRate");
    c.Method<&Resolution::set_refreshRate>("set_refreshRate");
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);

// Every member is static. Width, height, dpi, resolutions and currentResolution have no setter; a
// new size is requested through SetResolution.
ClassDef<Screen> s_Screen(kEngineImageName, "MovraEngine", "Screen", [](ClassBuilder<Screen>& c) {
    c.Method<&Screen::get_resolutions>("get_resolutions");
    c.Method<&Screen::get_currentResolution>("get_currentResolution");
    c.Method<&Screen::SetResolution>("SetResolution");
    c.Method<&Screen::get_showCursor>("get_showCursor");
    c.Method<&Screen::set_showCursor>("set_showCursor");
    c.Method<&Screen::get_lockCursor>("get_lockCursor");
    c.Method<&Screen::set_lockCursor>("set_lockCursor");
    c.Method<&Screen::get_width>("get_width");
    c.Method<&Screen::get_height>("get_height");
    c.Method<&Screen::get_dpi>("get_dpi");
    c.Method<&Screen::get_fullScreen>("get_fullScreen");
    c.Method<&Screen::set_fullScreen>("set_fullScreen");
    c.Method<&Screen::get_autorotateToPortrait>("get_autorotateToPortrait");
    c.Method<&Screen::set_autorotateToPortrait>("set_autorotateToPortrait");
    c.Method<&Screen::get_autorotateToPortraitUpsideDown>("get_autorotateToPortraitUpsideDown");
    c.Method<&Screen::set_autorotateToPortraitUpsideDown>("set_autorotateToPortraitUpsideDown");
    c.Method<&Screen::get_autorotateToLandscapeLeft>("get_autorotateToLandscapeLeft");
    c.Method<&Screen::set_autorotateToLandscapeLeft>("set_autorotateToLandscapeLeft");
    c.Method<&Screen::get_autorotateToLandscapeRight>("get_autorotateToLandscapeRight");
    c.Method<&Screen::set_autorotateToLandscapeRight>("set_autorotateToLandscapeRight");
    c.Method<&Screen::get_orientation>("get_orientation");
    c.Method<&Screen::set_orientation>("set_orientation");
    c.Method<&Screen::get_sleepTimeout>("get_sleepTimeout");
    c.Method<&Screen::set_sleepTimeout>("set_sleepTimeout");
}, kStaticClass);

// Fog, ambient light, halo, flare and skybox settings, all static.
ClassDef<RenderSettings> s_RenderSettings(kEngineImageName, "MovraEngine", "RenderSettings",
                                          [](ClassBuilder<RenderSettings>& c) {
    c.Method<&RenderSettings::get_fog>("get_fog");
    c.Method<&RenderSettings::set_fog>("set_fog");
    c.Method<&RenderSettings::get_fogMode>("get_fogMode");
    c.Method<&RenderSettings::set_fogMode>("set_fogMode");
    c.Method<&RenderSettings::get_fogColor>("get_fogColor");
    c.Method<&RenderSettings::set_fogColor>("set_fogColor");
    c.Method<&RenderSettings::get_fogDensity>("get_fogDensity");
    c.Method<&RenderSettings::set_fogDensity>("set_fogDensity");
    c.Method<&RenderSettings::get_fogStartDistance>("get_fogStartDistance");
    c.Method<&RenderSettings::set_fogStartDistance>("set_fogStartDistance");
    c.Method<&RenderSettings::get_fogEndDistance>("get_fogEndDistance");
    c.Method<&RenderSettings::set_fogEndDistance>("set_fogEndDistance");
    c.Method<&RenderSettings::get_ambientLight>("get_ambientLight");
    c.Method<&RenderSettings::set_ambientLight>("set_ambientLight");
    c.Method<&RenderSettings::get_haloStrength>("get_haloStrength");
    c.Method<&RenderSettings::set_haloStrength>("set_haloStrength");
    c.Method<&RenderSettings::get_flareStrength>("get_flareStrength");
    c.Method<&RenderSettings::set_flareStrength>("set_flareStrength");
    c.Method<&RenderSettings::get_flareFadeSpeed>("get_flareFadeSpeed");
    c.Method<&RenderSettings::set_flareFadeSpeed>("set_flareFadeSpeed");
    c.Method<&RenderSettings::get_skybox>("get_skybox");
    c.Method<&RenderSettings::set_skybox>("set_skybox");
    // The four address-style colour accessors are registered as private; scripts use the fogColor
    // and ambientLight properties, which wrap them.
    c.Method<&RenderSettings::INTERNAL_get_fogColor>("INTERNAL_get_fogColor", kPrivateMethod);
    c.Method<&RenderSettings::INTERNAL_set_fogColor>("INTERNAL_set_fogColor", kPrivateMethod);
    c.Method<&RenderSettings::INTERNAL_get_ambientLight>("INTERNAL_get_ambientLight", kPrivateMethod);
    c.Method<&RenderSettings::INTERNAL_set_ambientLight>("INTERNAL_set_ambientLight", kPrivateMethod);
}, kStaticClass);

// No member lambda is given, so only the type's name is registered here.
ClassDef<ColorSpace> s_ColorSpace(kEngineImageName, "MovraEngine", "ColorSpace");

// The level index travels as an int; the enumeration is kept for the mark only.
ClassDef<QualityLevel> s_QualityLevel(kEngineImageName, "MovraEngine", "QualityLevel", [](ClassBuilder<QualityLevel>& c) {
    // A null member name puts the mark on the type itself; the currentLevel mark further down
    // passes a member name instead.
    DeclareObsolete(c.GetClass(), nullptr,
                    "See QualitySettings.names, QualitySettings.SetQualityLevel, and QualitySettings.GetQualityLevel");
});

// Static class with three kinds of entry: the level calls, the obsolete currentLevel property, and
// the single quality values.
ClassDef<QualitySettings> s_QualitySettings(kEngineImageName, "MovraEngine", "QualitySettings",
                                            [](ClassBuilder<QualitySettings>& c) {
    using Q = QualitySettings;
    c.Method<&Q::get_names>("get_names");
    c.Method<&Q::GetQualityLevel>("GetQualityLevel");
    // SetQualityLevel is overloaded, so a plain member pointer would be ambiguous; the cast
    // selects one version by its parameter list. Both overloads keep the same script name and
    // differ only in their parameters.
    c.Method<static_cast<void (*)(int32_t, bool)>(&Q::SetQualityLevel)>("SetQualityLevel");
    c.Method<static_cast<void (*)(int32_t)>(&Q::SetQualityLevel)>("SetQualityLevel");
    c.Method<&Q::get_currentLevel>("get_currentLevel");
    c.Method<&Q::set_currentLevel>("set_currentLevel");
    // Only the property is marked, and it stays registered and working for scripts that still use
    // it.
    DeclareObsolete(c.GetClass(), "currentLevel", "Use GetQualityLevel and SetQualityLevel");
    // The two versions with a parameter are registered before the two without; the casts tell them
    // apart.
    c.Method<static_cast<void (*)(bool)>(&Q::IncreaseLevel)>("IncreaseLevel");
    c.Method<static_cast<void (*)(bool)>(&Q::DecreaseLevel)>("DecreaseLevel");
    c.Method<static_cast<void (*)()>(&Q::IncreaseLevel)>("IncreaseLevel");
    c.Method<static_cast<void (*)()>(&Q::DecreaseLevel)>("DecreaseLevel");
    c.Method<&Q::get_pixelLightCount>("get_pixelLightCount");
    c.Method<&Q::set_pixelLightCount>("set_pixelLightCount");
    c.Method<&Q::get_shadowProjection>("get_shadowProjection");
    c.Method<&Q::set_shadowProjection>("set_shadowProjection");
    c.Method<&Q::get_shadowCascades>("get_shadowCascades");
    c.Method<&Q::set_shadowCascades>("set_shadowCascades");
    c.Method<&Q::get_shadowDistance>("get_shadowDistance");
    c.Method<&Q::set_shadowDistance>("set_shadowDistance");
    c.Method<&Q::get_masterTextureLimit>("get_masterTextureLimit");
    c.Method<&Q::set_masterTextureLimit>("set_masterTextureLimit");
    c.Method<&Q::get_anisotropicFiltering>("get_anisotropicFiltering");
    c.Method<&Q::set_anisotropicFiltering>("set_anisotropicFiltering");
    c.Method<&Q::get_lodBias>("get_lodBias");
    c.Method<&Q::set_lodBias>("set_lodBias");
    c.Method<&Q::get_maximumLODLevel>("get_maximumLODLevel");
    c.Method<&Q::set_maximumLODLevel>("set_maximumLODLevel");
    c.Method<&Q::get_particleRaycastBudget>("get_particleRaycastBudget");
    c.Method<&Q::set_particleRaycastBudget>("set_particleRaycastBudget");
    c.Method<&Q::get_softVegetation>("get_softVegetation");
    c.Method<&Q::set_softVegetation>("set_softVegetation");
    c.Method<&Q::get_maxQueuedFrames>("get_maxQueuedFrames");
    c.Method<&Q::set_maxQueuedFrames>("set_maxQueuedFrames");
    c.Method<&Q::get_vSyncCount>("get_vSyncCount");
    c.Method<&Q::set_vSyncCount>("set_vSyncCount");
    c.Method<&Q::get_antiAliasing>("get_antiAliasing");
    c.Method<&Q::set_antiAliasing>("set_antiAliasing");
    // The colour spaces are read-only here, and the only quality getters that return a typed
    // enumeration.
    c.Method<&Q::get_desiredColorSpace>("get_desiredColorSpace");
    c.Method<&Q::get_activeColorSpace>("get_activeColorSpace");
    c.Method<&Q::get_blendWeights>("get_blendWeights");
    c.Method<&Q::set_blendWeights>("set_blendWeights");
}, kStaticClass);

// Scripts can set both textures but not read them back: setters are registered, getters are not,
// and the fields are private.
ClassDef<LightmapData> s_LightmapData(kEngineImageName, "MovraEngine", "LightmapData",
                                      [](ClassBuilder<LightmapData>& c) {
    c.Field("m_Lightmap", &LightmapData::m_Lightmap, tressel::kFieldPrivate);
    c.Field("m_IndirectLightmap", &LightmapData::m_IndirectLightmap, tressel::kFieldPrivate);
    // Registers Construct as the constructor; LightmapData::New calls the same method for objects
    // made from C++.
    c.Constructor<&LightmapData::Construct>();
    c.Method<&LightmapData::set_lightmap>("set_lightmap");
    c.Method<&LightmapData::set_indirectLightmap>("set_indirectLightmap");
}, tressel::kTypePublic | tressel::kTypeSealed);

// Offers a setter only, which replaces the lightmap array as a whole.
ClassDef<LightmapSettings> s_LightmapSettings(kEngineImageName, "MovraEngine", "LightmapSettings",
                                              [](ClassBuilder<LightmapSettings>& c) {
    c.Method<&LightmapSettings::set_lightmaps>("set_lightmaps");
}, kStaticClass);

// The two public overloads are for scripts. The vertex and index steps carry library-internal
// access, so they are open to the library's own types and not to game scripts.
ClassDef<StaticBatchingUtility> s_StaticBatchingUtility(kEngineImageName, "MovraEngine", "StaticBatchingUtility",
                                                        [](ClassBuilder<StaticBatchingUtility>& c) {
    c.Method<static_cast<void (*)(GameObject*)>(&StaticBatchingUtility::Combine)>("Combine");
    c.Method<static_cast<void (*)(ArrayOf<GameObject*>*, GameObject*)>(&StaticBatchingUtility::Combine)>("Combine");
    c.Method<&StaticBatchingUtility::InternalCombineVertices>("InternalCombineVertices", kLibraryInternal);
    c.Method<&StaticBatchingUtility::InternalCombineIndices>("InternalCombineIndices", kLibraryInternal);
}, kStaticClass);

ClassDef<Gradient> s_Gradient(kEngineImageName, "MovraEngine", "Gradient", [](ClassBuilder<Gradient>& c) {
    // Library-internal rather than private, so other types of the library may read the native
    // pointer.
    c.Field("m_Ptr", &Gradient::m_Ptr, kLibraryInternal);
    c.Constructor<&Gradient::Construct>();
    // Gradient has no Dispose method, so the finaliser is the release path registered for its
    // native object.
    c.Finalizer<&Gradient::Finalize>();
    c.Method<&Gradient::Init>("Init", kPrivateMethod);
    c.Method<&Gradient::Cleanup>("Cleanup", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed);

// A marker attribute without members of its own: it carries its name and its Attribute base,
// nothing more.
ClassDef<ImageEffectOpaque, tressel::Attribute> s_ImageEffectOpaque(kEngineImageName, "MovraEngine",
                                                                     "ImageEffectOpaque");
// Also a bare marker, separate from ImageEffectOpaque; neither derives from the other.
ClassDef<ImageEffectTransformsToLDR, tressel::Attribute> s_ImageEffectTransformsToLDR(kEngineImageName, "MovraEngine",
                                                                                       "ImageEffectTransformsToLDR");

using ShowCursor = SCREEN_BOOL(showCursor);
using LockCursor = SCREEN_BOOL(lockCursor);
using FullScreen = SCREEN_BOOL(fullScreen);
using AutorotatePortrait = SCREEN_BOOL(autorotateToPortrait);
using AutorotatePortraitUpsideDown = SCREEN_BOOL(autorotateToPortraitUpsideDown);
using AutorotateLandscapeLeft = SCREEN_BOOL(autorotateToLandscapeLeft);
using AutorotateLandscapeRight = SCREEN_BOOL(autorotateToLandscapeRight);
using Orientation =
    StaticProperty<SCREEN_CALL("get_orientation()"), SCREEN_CALL("set_orientation(MovraEngine.ScreenOrientation)"),
                   int32_t>;
using SleepTimeout =
    StaticProperty<SCREEN_CALL("get_sleepTimeout()"), SCREEN_CALL("set_sleepTimeout(System.Int32)"), int32_t>;
using Fog = StaticProperty<RENDER_SETTINGS_CALL("get_fog()"), RENDER_SETTINGS_CALL("set_fog(System.Boolean)"), bool>;
using FogMode = StaticProperty<RENDER_SETTINGS_CALL("get_fogMode()"),
                               RENDER_SETTINGS_CALL("set_fogMode(MovraEngine.FogMode)"), int32_t>;
using FogDensity = SETTINGS_FLOAT(fogDensity);
using FogStart = SETTINGS_FLOAT(fogStartDistance);
using FogEnd = SETTINGS_FLOAT(fogEndDistance);
using HaloStrength = SETTINGS_FLOAT(haloStrength);
using FlareStrength = SETTINGS_FLOAT(flareStrength);
using FlareFadeSpeed = SETTINGS_FLOAT(flareFadeSpeed);
using Skybox = StaticProperty<RENDER_SETTINGS_CALL("get_skybox()"),
                              RENDER_SETTINGS_CALL("set_skybox(MovraEngine.Material)"), Material*>;
using CurrentLevel = QUALITY_TYPED(currentLevel, "MovraEngine.QualityLevel");
using PixelLightCount = QUALITY_INT(pixelLightCount);
using ShadowProjection = QUALITY_TYPED(shadowProjection, "MovraEngine.ShadowProjection");
using ShadowCascades = QUALITY_INT(shadowCascades);
using ShadowDistance =
    StaticProperty<QUALITY_CALL("get_shadowDistance()"), QUALITY_CALL("set_shadowDistance(System.Single)"), float>;
using MasterTextureLimit = QUALITY_INT(masterTextureLimit);
using AnisotropicFiltering = QUALITY_TYPED(anisotropicFiltering, "MovraEngine.AnisotropicFiltering");
using LodBias = StaticProperty<QUALITY_CALL("get_lodBias()"), QUALITY_CALL("set_lodBias(System.Single)"), float>;
using MaximumLODLevel = QUALITY_INT(maximumLODLevel);
using ParticleRaycastBudget = QUALITY_INT(particleRaycastBudget);
using SoftVegetation =
    StaticProperty<QUALITY_CALL("get_softVegetation()"), QUALITY_CALL("set_softVegetation(System.Boolean)"), bool>;
using MaxQueuedFrames = QUALITY_INT(maxQueuedFrames);
using VSyncCount = QUALITY_INT(vSyncCount);
using AntiAliasing = QUALITY_INT(antiAliasing);
using BlendWeights = QUALITY_TYPED(blendWeights, "MovraEngine.BlendWeights");
} // namespace

// --- Graphics ---

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material, int32_t pass)
{
    // The public form fixes the last flag to true; only a caller of the internal form can choose
    // otherwise.
    Internal_BlitMaterial(source, dest, material, pass, true);
}
void Graphics::Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* material, int32_t pass,
                                     bool setRenderTarget)
{
    // Adjacent literals are joined with nothing in between, so the first must end in the comma. A
    // stray space or missing comma at the seam would give a different name. The five C++ types
    // below follow the order of the signature.
    InternalCall<"MovraEngine.Graphics::Internal_BlitMaterial(MovraEngine.Texture,MovraEngine.RenderTexture,"
                 "MovraEngine.Material,System.Int32,System.Boolean)",
                 void(Texture*, RenderTexture*, Material*, int32_t, bool)>(source, dest, material, pass,
                                                                          setRenderTarget);
}

// --- Screen ---

ArrayOf<Resolution>* Screen::get_resolutions()
{
    // Returns a whole array of Resolution structs, with no count passed separately.
    return InternalCall<SCREEN_CALL("get_resolutions()"), ArrayOf<Resolution>*()>();
}
Resolution Screen::get_currentResolution()
{
    // The struct comes back by value, so changing the result does not change the screen;
    // SetResolution does that.
    return InternalCall<SCREEN_CALL("get_currentResolution()"), Resolution()>();
}
void Screen::SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    // Two numbers come before the flag and one after it. Width, height and refresh rate are all
    // int32_t, so the compiler would not notice if they were swapped.
    InternalCall<SCREEN_CALL("SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)"),
                 void(int32_t, int32_t, bool, int32_t)>(width, height, fullscreen, preferredRefreshRate);
}
// The paired screen properties go through their aliases, which hold the signature strings; these
// bodies contain no names of their own.
bool Screen::get_showCursor() { return ShowCursor::Get(); }
void Screen::set_showCursor(bool value) { ShowCursor::Set(value); }
bool Screen::get_lockCursor() { return LockCursor::Get(); }
void Screen::set_lockCursor(bool value) { LockCursor::Set(value); }
// No setter exists for width, height or dpi, so these three call directly.
int32_t Screen::get_width() { return InternalCall<SCREEN_CALL("get_width()"), int32_t()>(); }
int32_t Screen::get_height() { return InternalCall<SCREEN_CALL("get_height()"), int32_t()>(); }
float Screen::get_dpi() { return InternalCall<SCREEN_CALL("get_dpi()"), float()>(); }
bool Screen::get_fullScreen() { return FullScreen::Get(); }
// Changes the flag alone, while SetResolution passes it together with a size.
void Screen::set_fullScreen(bool value) { FullScreen::Set(value); }
// The four autorotation flags are independent native properties. Setting one does not clear
// another here, so a caller who wants a single direction has to set all four.
bool Screen::get_autorotateToPortrait() { return AutorotatePortrait::Get(); }
void Screen::set_autorotateToPortrait(bool value) { AutorotatePortrait::Set(value); }
bool Screen::get_autorotateToPortraitUpsideDown() { return AutorotatePortraitUpsideDown::Get(); }
void Screen::set_autorotateToPortraitUpsideDown(bool value) { AutorotatePortraitUpsideDown::Set(value); }
bool Screen::get_autorotateToLandscapeLeft() { return AutorotateLandscapeLeft::Get(); }
void Screen::set_autorotateToLandscapeLeft(bool value) { AutorotateLandscapeLeft::Set(value); }
bool Screen::get_autorotateToLandscapeRight() { return AutorotateLandscapeRight::Get(); }
void Screen::set_autorotateToLandscapeRight(bool value) { AutorotateLandscapeRight::Set(value); }
// An int32_t in C++, though the setter's signature names MovraEngine.ScreenOrientation; no range
// check is made on this side.
int32_t Screen::get_orientation() { return Orientation::Get(); }
void Screen::set_orientation(int32_t value) { Orientation::Set(value); }
// A plain System.Int32 on both sides; negative values are passed on unchanged.
int32_t Screen::get_sleepTimeout() { return SleepTimeout::Get(); }
void Screen::set_sleepTimeout(int32_t value) { SleepTimeout::Set(value); }

// --- RenderSettings ---

bool RenderSettings::get_fog() { return Fog::Get(); }
void RenderSettings::set_fog(bool value) { Fog::Set(value); }
// The mode is an enumeration in the native signature, so its alias is written out in full instead
// of using SETTINGS_FLOAT.
int32_t RenderSettings::get_fogMode() { return FogMode::Get(); }
void RenderSettings::set_fogMode(int32_t value) { FogMode::Set(value); }
// A colour is read in two steps: a local is handed to the internal getter, which fills it, and is
// then returned as a copy.
Color RenderSettings::get_fogColor()
{
    Color value;
    INTERNAL_get_fogColor(value);
    return value;
}
// The parameter is already a copy, so the internal setter's non-const reference binds to it and
// the caller's colour cannot be altered.
void RenderSettings::set_fogColor(Color value) { INTERNAL_set_fogColor(value); }
void RenderSettings::INTERNAL_get_fogColor(Color& value)
{
    // The reference becomes a pointer here, matching the "Color&" of the signature string. The
    // native side writes through it.
    InternalCall<RENDER_SETTINGS_CALL("INTERNAL_get_fogColor(MovraEngine.Color&)"), void(Color*)>(&value);
}
void RenderSettings::INTERNAL_set_fogColor(Color& value)
{
    // Same address form for writing: the native side reads the colour through the pointer during
    // the call.
    InternalCall<RENDER_SETTINGS_CALL("INTERNAL_set_fogColor(MovraEngine.Color&)"), void(Color*)>(&value);
}
// Density and the start and end distances are separate values; no setter checks one against
// another, so an end smaller than the start is passed on as given.
float RenderSettings::get_fogDensity() { return FogDensity::Get(); }
void RenderSettings::set_fogDensity(float value) { FogDensity::Set(value); }
float RenderSettings::get_fogStartDistance() { return FogStart::Get(); }
void RenderSettings::set_fogStartDistance(float value) { FogStart::Set(value); }
float RenderSettings::get_fogEndDistance() { return FogEnd::Get(); }
void RenderSettings::set_fogEndDistance(float value) { FogEnd::Set(value); }
// Follows the same two steps as get_fogColor, with its own pair of native names.
Color RenderSettings::get_ambientLight()
{
    Color value;
    INTERNAL_get_ambientLight(value);
    return value;
}
// As with fog, the copy made for the parameter is what the native side gets to see.
void RenderSettings::set_ambientLight(Color value) { INTERNAL_set_ambientLight(value); }
void RenderSettings::INTERNAL_get_ambientLight(Color& value)
{
    InternalCall<RENDER_SETTINGS_CALL("INTERNAL_get_ambientLight(MovraEngine.Color&)"), void(Color*)>(&value);
}
void RenderSettings::INTERNAL_set_ambientLight(Color& value)
{
    InternalCall<RENDER_SETTINGS_CALL("INTERNAL_set_ambientLight(MovraEngine.Color&)"), void(Color*)>(&value);
}
// Halo strength, flare strength and flare fade speed are plain floats passed on without clamping.
float RenderSettings::get_haloStrength() { return HaloStrength::Get(); }
void RenderSettings::set_haloStrength(float value) { HaloStrength::Set(value); }
float RenderSettings::get_flareStrength() { return FlareStrength::Get(); }
void RenderSettings::set_flareStrength(float value) { FlareStrength::Set(value); }
float RenderSettings::get_flareFadeSpeed() { return FlareFadeSpeed::Get(); }
void RenderSettings::set_flareFadeSpeed(float value) { FlareFadeSpeed::Set(value); }
// The material crosses as a pointer, so StaticProperty can carry it directly, unlike the colours.
Material* RenderSettings::get_skybox() { return Skybox::Get(); }
void RenderSettings::set_skybox(Material* value) { Skybox::Set(value); }

// --- QualitySettings ---

ArrayOf<String*>* QualitySettings::get_names()
{
    return InternalCall<QUALITY_CALL("get_names()"), ArrayOf<String*>*()>();
}
// Answers an index as a plain int, the same kind of value SetQualityLevel takes.
int32_t QualitySettings::GetQualityLevel() { return InternalCall<QUALITY_CALL("GetQualityLevel()"), int32_t()>(); }
void QualitySettings::SetQualityLevel(int32_t index, bool applyExpensiveChanges)
{
    // The index is not compared with the length of get_names on this side.
    InternalCall<QUALITY_CALL("SetQualityLevel(System.Int32,System.Boolean)"), void(int32_t, bool)>(
        index, applyExpensiveChanges);
}
// Leaving out the flag means true here, so SetQualityLevel(2) acts as SetQualityLevel(2, true).
// IncreaseLevel and DecreaseLevel fill in false instead, so the short forms do not share one
// default.
void QualitySettings::SetQualityLevel(int32_t index) { SetQualityLevel(index, true); }
// The obsolete property still has native calls of its own and is not routed through
// GetQualityLevel. Its setter name contains MovraEngine.QualityLevel, although the value is an
// int32_t.
int32_t QualitySettings::get_currentLevel() { return CurrentLevel::Get(); }
void QualitySettings::set_currentLevel(int32_t value) { CurrentLevel::Set(value); }
void QualitySettings::IncreaseLevel(bool applyExpensiveChanges)
{
    // The flag is the only argument; the step itself carries no level index.
    InternalCall<QUALITY_CALL("IncreaseLevel(System.Boolean)"), void(bool)>(applyExpensiveChanges);
}
void QualitySettings::DecreaseLevel(bool applyExpensiveChanges)
{
    InternalCall<QUALITY_CALL("DecreaseLevel(System.Boolean)"), void(bool)>(applyExpensiveChanges);
}
// Passing a bool selects the other overload, so this does not call itself. The default is false,
// the opposite of the short SetQualityLevel.
void QualitySettings::IncreaseLevel() { IncreaseLevel(false); }
void QualitySettings::DecreaseLevel() { DecreaseLevel(false); }
// The remaining quality properties follow one pattern: the alias fixes the two native names and
// the value type, and the value is passed on unchecked. To add one, define the alias, write both
// bodies and register both methods.
int32_t QualitySettings::get_pixelLightCount() { return PixelLightCount::Get(); }
void QualitySettings::set_pixelLightCount(int32_t value) { PixelLightCount::Set(value); }
// Typed as an enumeration in the setter's signature, so its alias uses QUALITY_TYPED;
// shadowCascades next to it is a plain number and uses QUALITY_INT.
int32_t QualitySettings::get_shadowProjection() { return ShadowProjection::Get(); }
void QualitySettings::set_shadowProjection(int32_t value) { ShadowProjection::Set(value); }
int32_t QualitySettings::get_shadowCascades() { return ShadowCascades::Get(); }
void QualitySettings::set_shadowCascades(int32_t value) { ShadowCascades::Set(value); }
// A float, as is lodBias; both spell out StaticProperty because the QUALITY macros cover only
// int32_t values.
float QualitySettings::get_shadowDistance() { return ShadowDistance::Get(); }
void QualitySettings::set_shadowDistance(float value) { ShadowDistance::Set(value); }
int32_t QualitySettings::get_masterTextureLimit() { return MasterTextureLimit::Get(); }
void QualitySettings::set_masterTextureLimit(int32_t value) { MasterTextureLimit::Set(value); }
// One of the enumeration-typed values, exposed to C++ callers as its number.
int32_t QualitySettings::get_anisotropicFiltering() { return AnisotropicFiltering::Get(); }
void QualitySettings::set_anisotropicFiltering(int32_t value) { AnisotropicFiltering::Set(value); }
float QualitySettings::get_lodBias() { return LodBias::Get(); }
void QualitySettings::set_lodBias(float value) { LodBias::Set(value); }
int32_t QualitySettings::get_maximumLODLevel() { return MaximumLODLevel::Get(); }
void QualitySettings::set_maximumLODLevel(int32_t value) { MaximumLODLevel::Set(value); }
int32_t QualitySettings::get_particleRaycastBudget() { return ParticleRaycastBudget::Get(); }
void QualitySettings::set_particleRaycastBudget(int32_t value) { ParticleRaycastBudget::Set(value); }
// The one boolean among the quality properties.
bool QualitySettings::get_softVegetation() { return SoftVegetation::Get(); }
void QualitySettings::set_softVegetation(bool value) { SoftVegetation::Set(value); }
int32_t QualitySettings::get_maxQueuedFrames() { return MaxQueuedFrames::Get(); }
void QualitySettings::set_maxQueuedFrames(int32_t value) { MaxQueuedFrames::Set(value); }
int32_t QualitySettings::get_vSyncCount() { return VSyncCount::Get(); }
void QualitySettings::set_vSyncCount(int32_t value) { VSyncCount::Set(value); }
int32_t QualitySettings::get_antiAliasing() { return AntiAliasing::Get(); }
void QualitySettings::set_antiAliasing(int32_t value) { AntiAliasing::Set(value); }
ColorSpace QualitySettings::get_desiredColorSpace()
{
    // The native call answers an int32_t, and the cast gives it its enumeration type without
    // checking the range.
    return static_cast<ColorSpace>(InternalCall<QUALITY_CALL("get_desiredColorSpace()"), int32_t()>());
}
ColorSpace QualitySettings::get_activeColorSpace()
{
    // A separate query from the desired colour space, so callers must not assume that the two are
    // equal.
    return static_cast<ColorSpace>(InternalCall<QUALITY_CALL("get_activeColorSpace()"), int32_t()>());
}
int32_t QualitySettings::get_blendWeights() { return BlendWeights::Get(); }
void QualitySettings::set_blendWeights(int32_t value) { BlendWeights::Set(value); }

// --- LightmapSettings ---

LightmapData* LightmapData::New()
{
    // Allocation and construction are two steps: NewObject makes the object from its registered
    // class, and Construct then has to be called by hand. C++ code should come through New so that
    // the second step is not forgotten.
    auto* data = static_cast<LightmapData*>(tressel::NewObject(tressel::ClassOf<LightmapData>()));
    data->Construct();
    return data;
}

void LightmapSettings::set_lightmaps(ArrayOf<LightmapData*>* value)
{
    // Hands over the array of LightmapData objects in one call; the textures sit inside those
    // objects.
    InternalCall<"MovraEngine.LightmapSettings::set_lightmaps(MovraEngine.LightmapData[])",
                 void(ArrayOf<LightmapData*>*)>(value);
}

// --- StaticBatchingUtility ---

void StaticBatchingUtility::Combine(GameObject* staticBatchRoot)
{
    // The root form goes to CombineRoot with its second argument fixed to false; scripts have no
    // way to change it through this method.
    StaticBatchCombiner::CombineRoot(staticBatchRoot, false);
}
void StaticBatchingUtility::Combine(ArrayOf<GameObject*>* gameObjects, GameObject* staticBatchRoot)
{
    // Here the caller names the objects to combine, so a different combiner function is used from
    // the form that takes only a root.
    StaticBatchCombiner::Combine(gameObjects, staticBatchRoot);
}
Mesh* StaticBatchingUtility::InternalCombineVertices(MeshInstanceArray* meshes, String* meshName)
{
    // The slash in MeshSubsetCombineUtility/MeshInstance is the runtime's way of writing a nested
    // type, where C++ writes "::". The two literals join without a gap, so the first ends in the
    // comma between the parameters.
    return InternalCall<BATCHING_CALL("InternalCombineVertices(MovraEngine.MeshSubsetCombineUtility/MeshInstance[],"
                                      "System.String)"),
                        Mesh*(MeshInstanceArray*, String*)>(meshes, meshName);
}
// Takes an existing mesh, while InternalCombineVertices returns one, so the vertex step has to
// come first when both work on the same mesh.
void StaticBatchingUtility::InternalCombineIndices(SubMeshInstanceArray* subMeshes, Mesh* combinedMesh)
{
    // Follows the same naming rules as the vertex call, with SubMeshInstance as the nested type
    // and the mesh as second parameter. Nothing is returned.
    InternalCall<BATCHING_CALL("InternalCombineIndices(MovraEngine.MeshSubsetCombineUtility/SubMeshInstance[],"
                               "MovraEngine.Mesh)"),
                 void(SubMeshInstanceArray*, Mesh*)>(subMeshes, combinedMesh);
}

// --- Gradient ---

void Gradient::Construct() { Init(this); }
// For C++ callers. Construct runs Init, so a gradient that was only allocated has not had its
// native side set up; use New instead of calling NewObject directly.
Gradient* Gradient::New()
{
    auto* gradient = static_cast<Gradient*>(tressel::NewObject(tressel::ClassOf<Gradient>()));
    gradient->Construct();
    return gradient;
}
// Three paths: with no pointer it returns at once, with a normal cleanup it clears the pointer at
// the end, and with a failing cleanup it clears the pointer and passes the exception on. A second
// run therefore always takes the first path.
void Gradient::Finalize()
{
    // The pointer is cleared even when the cleanup raises, so nothing frees it twice.
    if (m_Ptr == nullptr)
        return;
    try
    {
        // Cleanup receives the gradient and not the bare pointer, so m_Ptr must still be set at
        // this moment; clearing it beforehand would leave the native side without it.
        Cleanup(this);
    }
    catch (...)
    {
        // Has to happen before the rethrow, since nothing after that line runs.
        m_Ptr = nullptr;
        // A bare throw passes on the original exception with its type intact.
        throw;
    }
    m_Ptr = nullptr;
}
// A static method that takes the gradient as an ordinary argument, which is why the signature
// string names it. The native side receives the whole object.
void Gradient::Init(Gradient* gradient)
{
    InternalCall<"MovraEngine.Gradient::Init(MovraEngine.Gradient)", void(Gradient*)>(gradient);
}
// The counterpart of Init. It does not clear m_Ptr in C++; Finalize takes care of that, so any
// other caller would have to do the same.
void Gradient::Cleanup(Gradient* gradient)
{
    InternalCall<"MovraEngine.Gradient::Cleanup(MovraEngine.Gradient)", void(Gradient*)>(gradient);
}

namespace detail
{
// Never needs to do anything when called: a reference to it from elsewhere makes the linker keep
// this object file when it sits in a static library. Without such a reference the ClassDef statics
// above could be dropped and their classes would go unregistered.
void LinkGraphicsSettings() {}
} // namespace detail
} // namespace MovraEngine
