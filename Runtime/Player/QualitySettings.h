/*
 * Each quality level is one QualitySetting record, and the manager holds a list of them together
 * with an index that marks the current one. Getters such as GetShadowDistance read through
 * GetCurrent, so they follow that index and not a level of their own. Both types hand their fields
 * to a templated Transfer, and the manager's Transfer covers the index as well as the list, so the
 * two travel together. Code that changes the list must keep the index in step with it.
 */
#pragma once
// The global manager with the named quality levels and the current one: per level the
// rendering trade-offs (lights, shadows, skin weights, texture limit, anisotropy,
// anti-aliasing, vertical sync, level-of-detail values, particle ray-cast budget). The
// current level is remembered in the player preferences under "MovraGraphicsQuality".
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

// The member initializers alone make a complete record, so a default-constructed one can be used
// without further set-up.
struct QualitySetting
{
    std::string name = "Fastest";
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 15.0f;
    int blendWeights = 1;
    int textureQuality = 1;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    int vSyncCount = 0;
    float lodBias = 0.3f;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    // The fields reach the transfer in the order of these calls, so adding, moving or dropping one
    // changes the serialized layout of each level.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "name", 0x800);
        transfer.Transfer(pixelLightCount, "pixelLightCount", 0x800);
        transfer.Transfer(shadows, "shadows", 0x800);
        transfer.Transfer(shadowResolution, "shadowResolution", 0x800);
        transfer.Transfer(shadowProjection, "shadowProjection", 0x800);
        transfer.Transfer(shadowCascades, "shadowCascades", 0x800);
        transfer.Transfer(shadowDistance, "shadowDistance", 0x800);
        transfer.Transfer(blendWeights, "blendWeights", 0x800);
        transfer.Transfer(textureQuality, "textureQuality", 0x800);
        transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x800);
        transfer.Transfer(antiAliasing, "antiAliasing", 0x800);
        transfer.Transfer(softParticles, "softParticles", 0x800);
        // Passed with 0x801, where the other fields of the record get 0x800. This and the bool
        // before it take less room than an int, so the alignment that follows restores the
        // position before vSyncCount.
        transfer.Transfer(softVegetation, "softVegetation", 0x801);
        transfer.Align();
        transfer.Transfer(vSyncCount, "vSyncCount", 0x800);
        transfer.Transfer(lodBias, "lodBias", 0x800);
        transfer.Transfer(maximumLODLevel, "maximumLODLevel", 0x800);
        transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", 0x800);
        // Ends the record on a boundary, because records follow one another in the manager's list.
        transfer.Align();
    }
};

class QualitySettings : public GlobalGameManager
{
public:
    static constexpr int kClassId = 47;
    static const char* GetClassStringStatic() { return "QualitySettings"; }
    static constexpr const char* kPreferenceKey = "MovraGraphicsQuality";

    QualitySettings(MemoryLabel label, int mode);

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        // The manager's version is separate from the record's version 2: a change to
        // QualitySetting concerns that one, a change to the three members below concerns this one.
        transfer.SetVersion(5);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", 0x800);
        transfer.Transfer(m_QualitySettings, "m_QualitySettings", 0x800);
        // Passed without the 0x800 that the two members above get.
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }

    static std::vector<QualitySetting> BuiltinLevels();

    // Returns the index as stored, with no range check here. Clamping belongs to the writing side,
    // as in SetCurrentLevelField.
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return static_cast<int>(m_QualitySettings.size()); }
    // The current level's record; a default record while the list is empty.
    const QualitySetting& GetCurrent() const;
    QualitySetting& GetCurrentForChange();
    // With an empty list this reads the default record and gives 15.0.
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    std::vector<std::string> GetNames() const;
    // Gives out the list itself, so callers can add or remove levels. Doing so leaves
    // m_CurrentQuality as it was; a caller that shortens the list has to set the index again.
    std::vector<QualitySetting>& GetLevels() { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    // Stores the value and nothing more; no level is changed or applied.
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    void SetCurrentLevel(int index, bool applyExpensiveChanges);
    // The stored index alone, clamped (data tools).
    void SetCurrentLevelField(int index) { m_CurrentQuality = ClampIndex(index); }
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);

    // Setters of the scripting interface; each acts on the current level.
    void SetPixelLightCount(int value);
    void SetShadowProjection(int value);
    void SetShadowCascades(int value);
    void SetShadowDistance(float value);
    void SetSoftVegetation(bool value);
    void SetVSyncCount(int value);
    void SetAntiAliasing(int value);
    void SetAnisotropicTextures(int value);
    void SetLodBias(float value);
    void SetMaximumLODLevel(int value);
    void SetParticleRaycastBudget(int value);
    void SetBlendWeights(int value);
    void SetMasterTextureLimit(int value);

private:
    int ClampIndex(int index) const;
    // The pointer to member lets one body serve fields of several types. T is deduced from both
    // arguments, so they must agree: &QualitySetting::lodBias goes with 2.0f, while the int 2
    // would not compile.
    template <class T>
    void SetAndApply(T QualitySetting::*field, T value);
    template <class T>
    void SetAndRequestResolution(T QualitySetting::*field, T value);

    // An index into m_QualitySettings, starting at the first level.
    int m_CurrentQuality = 0;
    std::vector<QualitySetting> m_QualitySettings;
    int m_StrippedMaximumLODLevel = 0;
};

QualitySettings* GetQualitySettings();
void RegisterQualitySettingsClass();

namespace QualitySettingsImpl
{
std::vector<std::string> get_names();
int GetQualityLevel();
void SetQualityLevel(int index, bool applyExpensiveChanges);
void set_currentLevel(int index);
void IncreaseLevel(bool applyExpensiveChanges);
void DecreaseLevel(bool applyExpensiveChanges);
}
