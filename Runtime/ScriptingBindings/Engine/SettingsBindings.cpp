// Internal calls of QualitySettings: the current level's fields, the level index and
// the graphics device's buffered-frame count. No body raises; clamps live in the
// quality settings' setters.
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "platform/tressel/Registration.h"

namespace EngineBindings
{
namespace
{
// The current level's record, or a default one while no settings are loaded.
const QualitySetting& Current()
{
    // Built on first use and kept for the process, so the reference returned stays valid when no
    // settings exist.
    static const QualitySetting s_Default;
    QualitySettings* settings = GetQualitySettings();
    // Both tests are needed: a settings object with zero levels has no current record to refer to.
    return settings && settings->GetLevelCount() > 0 ? settings->GetCurrent() : s_Default;
}

// Runs the setter only when a level exists to write to. Without one the write is dropped without a
// message, and the matching getter goes on reading the default record. The setter is a template
// parameter, so the small lambdas below are called directly, with no std::function around them.
template <class Setter>
void Change(Setter setter)
{
    QualitySettings* settings = GetQualitySettings();
    if (settings != nullptr && settings->GetLevelCount() > 0)
        setter(*settings);
}

// Builds a managed string array in the order of the native list; with no names the script gets an
// array of length zero, not null.
ScriptingArrayPtr QualitySettings_get_names()
{
    // Held in a local so that the character data passed below stays alive through the whole loop.
    const std::vector<std::string> names = QualitySettingsImpl::get_names();
    ScriptingArrayPtr array =
        ScriptApi::NewArray(tressel::ClassOf<tressel::String>(), static_cast<int>(names.size()));
    // Each managed string is made from pointer and length, so the copy does not depend on a
    // terminating zero.
    for (size_t i = 0; i < names.size(); ++i)
        ScriptApi::SetArrayElementRef(array, static_cast<int>(i),
                                      ScriptApi::NewStringWithLength(names[i].data(), names[i].size()));
    return array;
}

// The level functions go straight to the settings' own code and not through Change, so how an
// index out of range or missing settings are treated is decided there.
int32_t QualitySettings_GetQualityLevel() { return QualitySettingsImpl::GetQualityLevel(); }
void QualitySettings_SetQualityLevel(int32_t index, bool expensive) { QualitySettingsImpl::SetQualityLevel(index, expensive); }
void QualitySettings_set_currentLevel(int32_t index) { QualitySettingsImpl::set_currentLevel(index); }
void QualitySettings_IncreaseLevel(bool expensive) { QualitySettingsImpl::IncreaseLevel(expensive); }
void QualitySettings_DecreaseLevel(bool expensive) { QualitySettingsImpl::DecreaseLevel(expensive); }

// From here on each getter reads one field of the current record, and each setter hands its
// argument unchanged to Change. Since both look the record up per call, a change of level shows in
// the next read without any refresh here.
int32_t get_pixelLightCount() { return Current().pixelLightCount; }
void set_pixelLightCount(int32_t v) { Change([&](QualitySettings& q) { q.SetPixelLightCount(v); }); }
int32_t get_shadowProjection() { return Current().shadowProjection; }
void set_shadowProjection(int32_t v) { Change([&](QualitySettings& q) { q.SetShadowProjection(v); }); }
int32_t get_shadowCascades() { return Current().shadowCascades; }
void set_shadowCascades(int32_t v) { Change([&](QualitySettings& q) { q.SetShadowCascades(v); }); }
float get_shadowDistance() { return Current().shadowDistance; }
void set_shadowDistance(float v) { Change([&](QualitySettings& q) { q.SetShadowDistance(v); }); }
// The script's name and the record's field differ here: this property is kept in textureQuality.
int32_t get_masterTextureLimit() { return Current().textureQuality; }
void set_masterTextureLimit(int32_t v) { Change([&](QualitySettings& q) { q.SetMasterTextureLimit(v); }); }
// Another pair with two names: the record calls this field anisotropicTextures.
int32_t get_anisotropicFiltering() { return Current().anisotropicTextures; }
void set_anisotropicFiltering(int32_t v) { Change([&](QualitySettings& q) { q.SetAnisotropicTextures(v); }); }
float get_lodBias() { return Current().lodBias; }
void set_lodBias(float v) { Change([&](QualitySettings& q) { q.SetLodBias(v); }); }
int32_t get_maximumLODLevel() { return Current().maximumLODLevel; }
void set_maximumLODLevel(int32_t v) { Change([&](QualitySettings& q) { q.SetMaximumLODLevel(v); }); }
int32_t get_particleRaycastBudget() { return Current().particleRaycastBudget; }
void set_particleRaycastBudget(int32_t v) { Change([&](QualitySettings& q) { q.SetParticleRaycastBudget(v); }); }
bool get_softVegetation() { return Current().softVegetation; }
void set_softVegetation(bool v) { Change([&](QualitySettings& q) { q.SetSoftVegetation(v); }); }
int32_t get_vSyncCount() { return Current().vSyncCount; }
void set_vSyncCount(int32_t v) { Change([&](QualitySettings& q) { q.SetVSyncCount(v); }); }
int32_t get_antiAliasing() { return Current().antiAliasing; }
void set_antiAliasing(int32_t v) { Change([&](QualitySettings& q) { q.SetAntiAliasing(v); }); }
int32_t get_blendWeights() { return Current().blendWeights; }
void set_blendWeights(int32_t v) { Change([&](QualitySettings& q) { q.SetBlendWeights(v); }); }

// Without a device the count is kept here and handed over when one exists.
int g_PendingMaxQueuedFrames = 1;

// The device's own figure wins once it exists, so the value read can differ from the one last set
// if the device adjusts it.
int32_t get_maxQueuedFrames()
{
    return IsGfxDeviceCreated() ? GetGfxDevice().GetMaxBufferedFrames() : g_PendingMaxQueuedFrames;
}

void set_maxQueuedFrames(int32_t value)
{
    // Limits the request to -1 through 10 before it is stored or passed on: 25 becomes 10, -7
    // becomes -1, and 3 stays 3.
    const int count = std::clamp(value, -1, 10);
    // Stored even when a device exists, so the pending value always matches the last request made
    // through this call.
    g_PendingMaxQueuedFrames = count;
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetMaxBufferedFrames(count);
}

// Reads the settings only if they are already loaded; until then the script sees 0.
int32_t get_desiredColorSpace()
{
    PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return settings ? settings->GetDesiredColorSpace() : 0;
}

int32_t get_activeColorSpace()
{
    // The desired space when the device has sRGB textures, else gamma.
    PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return settings ? settings->GetSupportedColorSpace() : 0;
}

// The adjacent literals join into one full name, so BODY("get_names", ...) registers
// "MovraEngine.QualitySettings::get_names". The function is a template argument, which fixes its
// signature at compile time.
#define BODY(name, function) AddBody("MovraEngine.QualitySettings::" name, tressel::InternalCallOf<&function>())
// Runs once during static initialisation. A body left out of this list compiles but is not
// registered under its script name.
const bool s_SettingsBodiesRegistered = [] {
    BODY("get_names", QualitySettings_get_names);
    BODY("GetQualityLevel", QualitySettings_GetQualityLevel);
    BODY("SetQualityLevel", QualitySettings_SetQualityLevel);
    // Reading the level has one body under two names. Writing needs two, because SetQualityLevel
    // takes the extra flag and the currentLevel property does not.
    BODY("get_currentLevel", QualitySettings_GetQualityLevel);
    BODY("set_currentLevel", QualitySettings_set_currentLevel);
    BODY("IncreaseLevel", QualitySettings_IncreaseLevel);
    BODY("DecreaseLevel", QualitySettings_DecreaseLevel);
    BODY("get_pixelLightCount", get_pixelLightCount);
    BODY("set_pixelLightCount", set_pixelLightCount);
    BODY("get_shadowProjection", get_shadowProjection);
    BODY("set_shadowProjection", set_shadowProjection);
    BODY("get_shadowCascades", get_shadowCascades);
    BODY("set_shadowCascades", set_shadowCascades);
    BODY("get_shadowDistance", get_shadowDistance);
    BODY("set_shadowDistance", set_shadowDistance);
    BODY("get_masterTextureLimit", get_masterTextureLimit);
    BODY("set_masterTextureLimit", set_masterTextureLimit);
    BODY("get_anisotropicFiltering", get_anisotropicFiltering);
    BODY("set_anisotropicFiltering", set_anisotropicFiltering);
    BODY("get_lodBias", get_lodBias);
    BODY("set_lodBias", set_lodBias);
    BODY("get_maximumLODLevel", get_maximumLODLevel);
    BODY("set_maximumLODLevel", set_maximumLODLevel);
    BODY("get_particleRaycastBudget", get_particleRaycastBudget);
    BODY("set_particleRaycastBudget", set_particleRaycastBudget);
    BODY("get_softVegetation", get_softVegetation);
    BODY("set_softVegetation", set_softVegetation);
    BODY("get_maxQueuedFrames", get_maxQueuedFrames);
    BODY("set_maxQueuedFrames", set_maxQueuedFrames);
    BODY("get_vSyncCount", get_vSyncCount);
    BODY("set_vSyncCount", set_vSyncCount);
    BODY("get_antiAliasing", get_antiAliasing);
    BODY("set_antiAliasing", set_antiAliasing);
    BODY("get_desiredColorSpace", get_desiredColorSpace);
    BODY("get_activeColorSpace", get_activeColorSpace);
    BODY("get_blendWeights", get_blendWeights);
    BODY("set_blendWeights", set_blendWeights);
    return true;
}();
#undef BODY
} // namespace

// Does nothing when called; a reference to it is enough to make a linker take this object file
// from a static library, and the registration above with it.
void LinkSettingsBindings() {}
} // namespace EngineBindings
