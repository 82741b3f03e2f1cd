/*
 * Keeps the list of quality levels and the index of the current one, and pushes the chosen level's
 * values to other modules through hooks. A loaded object takes its index from the saved
 * preference, and choosing a level saves it back. Setters work on the current level: some only
 * store a clamped or raw value, others also apply it or ask for a new screen resolution. Index
 * changes go through ClampIndex and levels through ClampLevel, while an empty list is replaced by
 * the built-in levels before it is written to. The functions in the namespace at the end accept a
 * missing manager.
 */
#include "Runtime/Player/QualitySettings.h"

#include <algorithm>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

namespace
{
// GetCurrent returns a reference, so an empty list needs an object that outlives the call.
const QualitySetting kEmptyLevel;

// Brings one level into the ranges the rest of the engine is given. Values that permit only
// certain steps are rounded down to the next permitted one; the others move to the nearest end of
// their range.
void ClampLevel(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = std::clamp(level.shadows, 0, 2);
    level.shadowResolution = std::clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = std::clamp(level.shadowProjection, 0, 1);
    level.shadowCascades = std::clamp(level.shadowCascades, 1, 4);
    // Permitted counts are 1, 2 and 4; the clamp has already removed the rest, leaving 3 as the
    // one gap.
    if (level.shadowCascades == 3)
        level.shadowCascades = 2;
    // Rounds down to 0, 2, 4 or 8: 1 becomes 0, 3 becomes 2, 7 becomes 4 and 16 becomes 8.
    if (level.antiAliasing <= 1)
        level.antiAliasing = 0;
    else if (level.antiAliasing <= 3)
        level.antiAliasing = 2;
    else if (level.antiAliasing <= 7)
        level.antiAliasing = 4;
    else
        level.antiAliasing = 8;
    // NaN fails every comparison; it is treated as out of range and becomes 0.
    if (!(level.shadowDistance >= 0.0f))
        level.shadowDistance = 0.0f;
    level.blendWeights = std::clamp(level.blendWeights, 1, 4);
    if (level.blendWeights == 3)
        level.blendWeights = 2;
    level.textureQuality = std::clamp(level.textureQuality, 0, 10);
    level.anisotropicTextures = std::clamp(level.anisotropicTextures, 0, 3);
    level.vSyncCount = std::clamp(level.vSyncCount, 0, 2);
    // Written as a negated comparison so that NaN ends up as 0 along with negative values.
    if (!(level.lodBias > 0.0f))
        level.lodBias = 0.0f;
    level.maximumLODLevel = std::clamp(level.maximumLODLevel, 0, 7);
}

void RegisterQualitySettings()
{
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(QualitySettings::kClassId, GlobalGameManager::kClassId, "QualitySettings", sizeof(QualitySettings),
                  &ProduceObjectOf<QualitySettings>, false);
}
}

QualitySettings::QualitySettings(MemoryLabel label, int mode) : GlobalGameManager(label, mode)
{
}

std::vector<QualitySetting> QualitySettings::BuiltinLevels()
{
    // Six levels from lowest to highest. Each starts from the initialisers of QualitySetting, and
    // the assignments below set the differences; the first gets a name and nothing else.
    std::vector<QualitySetting> levels(6);
    levels[0].name = "Fastest";

    QualitySetting& fast = levels[1];
    fast.name = "Fast";
    fast.shadowDistance = 20.0f;
    fast.blendWeights = 2;
    fast.textureQuality = 0;
    fast.lodBias = 0.4f;
    fast.particleRaycastBudget = 16;

    QualitySetting& simple = levels[2];
    simple.name = "Simple";
    simple.pixelLightCount = 1;
    simple.shadows = 1;
    simple.shadowDistance = 20.0f;
    simple.blendWeights = 2;
    simple.textureQuality = 0;
    simple.anisotropicTextures = 1;
    simple.lodBias = 0.7f;
    simple.particleRaycastBudget = 64;

    QualitySetting& good = levels[3];
    good.name = "Good";
    good.pixelLightCount = 2;
    good.shadows = 2;
    good.shadowResolution = 1;
    good.shadowCascades = 2;
    good.shadowDistance = 40.0f;
    good.blendWeights = 2;
    good.textureQuality = 0;
    good.anisotropicTextures = 1;
    good.vSyncCount = 1;
    good.softVegetation = true;
    good.lodBias = 1.0f;
    good.particleRaycastBudget = 256;

    QualitySetting& beautiful = levels[4];
    beautiful.name = "Beautiful";
    beautiful.pixelLightCount = 3;
    beautiful.shadows = 2;
    beautiful.shadowResolution = 2;
    beautiful.shadowCascades = 2;
    beautiful.shadowDistance = 70.0f;
    beautiful.blendWeights = 4;
    beautiful.textureQuality = 0;
    beautiful.anisotropicTextures = 2;
    beautiful.antiAliasing = 2;
    beautiful.vSyncCount = 1;
    beautiful.softParticles = true;
    beautiful.softVegetation = true;
    beautiful.lodBias = 1.5f;
    beautiful.particleRaycastBudget = 1024;

    QualitySetting& fantastic = levels[5];
    fantastic.name = "Fantastic";
    fantastic.pixelLightCount = 4;
    fantastic.shadows = 2;
    fantastic.shadowResolution = 2;
    fantastic.shadowCascades = 4;
    fantastic.shadowDistance = 150.0f;
    fantastic.blendWeights = 4;
    fantastic.textureQuality = 0;
    fantastic.anisotropicTextures = 2;
    fantastic.antiAliasing = 2;
    fantastic.vSyncCount = 1;
    fantastic.softParticles = true;
    fantastic.softVegetation = true;
    fantastic.lodBias = 2.0f;
    fantastic.particleRaycastBudget = 4096;
    return levels;
}

void QualitySettings::SetDefaultValues()
{
    m_QualitySettings = BuiltinLevels();
    // Index 3 is "Good" in the built-in list.
    m_CurrentQuality = 3;
}

int QualitySettings::ClampIndex(int index) const
{
    const int count = GetLevelCount();
    // An empty list gives 0, which is not a valid position in it, so callers that index must check
    // for emptiness first.
    if (count == 0 || index < 0)
        return 0;
    return std::min(index, count - 1);
}

void QualitySettings::CheckConsistency()
{
    if (m_QualitySettings.empty())
        m_QualitySettings = BuiltinLevels();
    for (QualitySetting& level : m_QualitySettings)
        ClampLevel(level);
    // Clamped last, because the list may have just been filled and its size decides the range.
    m_CurrentQuality = ClampIndex(m_CurrentQuality);
}

void QualitySettings::OnAfterLoad(int)
{
    // Levels are never indexed while the list is empty: a loaded empty list gets the built-in ones.
    if (m_QualitySettings.empty())
        CheckConsistency();
    // The saved preference wins over the stored index, which serves as the fallback. It may date
    // from a longer list, hence the clamp: a saved 8 with six levels becomes 5.
    m_CurrentQuality = ClampIndex(PlayerPrefs::GetInt(kPreferenceKey, m_CurrentQuality));
    // With -1 there is no previous level to compare with, so no resolution request is made while
    // loading.
    ApplySettings(-1, false);
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    if (m_QualitySettings.empty())
        return kEmptyLevel;
    return m_QualitySettings[static_cast<size_t>(ClampIndex(m_CurrentQuality))];
}

QualitySetting& QualitySettings::GetCurrentForChange()
{
    // Filling the list here lets a setter work before data was loaded. The returned reference is
    // valid as long as the list is not replaced.
    if (m_QualitySettings.empty())
        m_QualitySettings = BuiltinLevels();
    return m_QualitySettings[static_cast<size_t>(ClampIndex(m_CurrentQuality))];
}

std::vector<std::string> QualitySettings::GetNames() const
{
    std::vector<std::string> names;
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(level.name);
    return names;
}

void QualitySettings::SetCurrentLevel(int index, bool applyExpensiveChanges)
{
    // Remembered before the index changes, so that ApplySettings can compare the two levels.
    const int previous = m_CurrentQuality;
    m_CurrentQuality = ClampIndex(index);
    // Saves the clamped index, so the preference holds the level really in use; OnAfterLoad reads
    // it back.
    PlayerPrefs::SetInt(kPreferenceKey, m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

// Sends the current level to the hooks that are installed. The cheap values go out on each call; a
// new resolution is requested only if the caller allows it and names a valid previous level that
// differs in anti-aliasing or vertical sync.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    if (hooks.setTextureAnisotropicFiltering)
        hooks.setTextureAnisotropicFiltering(level.anisotropicTextures);
    if (hooks.setMasterTextureLimit)
        hooks.setMasterTextureLimit(level.textureQuality, true);
    int maximumLOD = level.maximumLODLevel;
    // During play the stripped level is a lower bound: a level asking for 0 with
    // m_StrippedMaximumLODLevel at 2 passes 2 to the hook.
    if (IsWorldPlaying())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    if (hooks.setLODGroupSettings)
        hooks.setLODGroupSettings(level.lodBias, maximumLOD);

    if (!applyExpensiveChanges || previousIndex < 0 || previousIndex >= GetLevelCount())
        return;
    const QualitySetting& previous = m_QualitySettings[static_cast<size_t>(previousIndex)];
    if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
        CallHook(hooks.screenReRequestResolution);
}

// Shared path for settings that the hooks can take over at once. An unchanged value returns early,
// which avoids the consistency pass and the hook calls.
template <class T>
void QualitySettings::SetAndApply(T QualitySetting::*field, T value)
{
    QualitySetting& level = GetCurrentForChange();
    if (level.*field == value)
        return;
    level.*field = value;
    // Clamps the value just written, before it is sent out: a texture quality of 12 is applied as
    // 10. The list is not empty at this point, so the reference above stays valid.
    CheckConsistency();
    ApplySettings(-1, false);
}

// Like SetAndApply, but for settings that take effect through a new screen resolution, so it
// requests one instead of sending the level to the hooks. SetAntiAliasing(5) stores 5,
// CheckConsistency makes it 4, and then the request goes out.
template <class T>
void QualitySettings::SetAndRequestResolution(T QualitySetting::*field, T value)
{
    QualitySetting& level = GetCurrentForChange();
    if (level.*field == value)
        return;
    level.*field = value;
    CheckConsistency();
    CallHook(GetEngineModuleHooks().screenReRequestResolution);
}

void QualitySettings::SetPixelLightCount(int value)
{
    GetCurrentForChange().pixelLightCount = value;
}

void QualitySettings::SetShadowProjection(int value)
{
    // Stored without calling a hook, so a reader sees the change when it next asks for the current
    // level.
    GetCurrentForChange().shadowProjection = std::clamp(value, 0, 1);
}

void QualitySettings::SetShadowCascades(int value)
{
    int stored = value;
    // Gives the same results as ClampLevel without a full consistency pass: 3 becomes 2, 0 becomes
    // 1 and 7 becomes 4.
    if (stored == 3)
        stored = 2;
    else if (stored <= 0)
        stored = 1;
    else if (stored >= 5)
        stored = 4;
    GetCurrentForChange().shadowCascades = stored;
}

void QualitySettings::SetShadowDistance(float value)
{
    // NaN fails the comparison and is stored as 0, as in ClampLevel.
    GetCurrentForChange().shadowDistance = value >= 0.0f ? value : 0.0f;
}

void QualitySettings::SetSoftVegetation(bool value)
{
    GetCurrentForChange().softVegetation = value;
}

void QualitySettings::SetVSyncCount(int value)
{
    SetAndRequestResolution(&QualitySetting::vSyncCount, value);
}

void QualitySettings::SetAntiAliasing(int value)
{
    SetAndRequestResolution(&QualitySetting::antiAliasing, value);
}

void QualitySettings::SetAnisotropicTextures(int value)
{
    SetAndApply(&QualitySetting::anisotropicTextures, value);
}

void QualitySettings::SetLodBias(float value)
{
    SetAndApply(&QualitySetting::lodBias, value);
}

void QualitySettings::SetMaximumLODLevel(int value)
{
    SetAndApply(&QualitySetting::maximumLODLevel, value);
}

void QualitySettings::SetParticleRaycastBudget(int value)
{
    SetAndApply(&QualitySetting::particleRaycastBudget, value);
}

void QualitySettings::SetBlendWeights(int value)
{
    SetAndApply(&QualitySetting::blendWeights, value);
}

void QualitySettings::SetMasterTextureLimit(int value)
{
    SetAndApply(&QualitySetting::textureQuality, value);
}

QualitySettings* GetQualitySettings()
{
    // Null when the table has no such manager or holds an object of another type; the functions
    // below check for it.
    return dynamic_cast<QualitySettings*>(GetManagerFromTable(kQualitySettings));
}

void RegisterQualitySettingsClass()
{
    if (HasClassRegistration(QualitySettings::kClassId))
        return;
    AddClassRegistration(QualitySettings::kClassId, &RegisterQualitySettings);
}

namespace QualitySettingsImpl
{
std::vector<std::string> get_names()
{
    QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? settings->GetNames() : std::vector<std::string>();
}

int GetQualityLevel()
{
    QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? settings->GetCurrentIndex() : 0;
}

void SetQualityLevel(int index, bool applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetCurrentLevel(index, applyExpensiveChanges);
}

void set_currentLevel(int index)
{
    // Counts as a full change, so differing anti-aliasing or vertical sync leads to a resolution
    // request.
    SetQualityLevel(index, true);
}

void IncreaseLevel(bool applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetCurrentLevel(settings->GetCurrentIndex() + 1, applyExpensiveChanges);
}

void DecreaseLevel(bool applyExpensiveChanges)
{
    // At level 0 the index becomes -1 and is clamped back to 0, so the list does not wrap round.
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetCurrentLevel(settings->GetCurrentIndex() - 1, applyExpensiveChanges);
}
}
