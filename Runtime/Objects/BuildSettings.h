#pragma once
// The global manager that says what the build holds: its levels in build order and
// the file names they lie under, the features it was made with, the engine version
// that wrote the data and each native class's serialization hash.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Packs "major.minor.patch<letter><build>" so that unsigned order is version order.
uint32_t VersionTextToNumber(const char* text);

class BuildSettings : public GlobalGameManager
{
public:
    static constexpr int kClassId = 141;
    static const char* GetClassStringStatic() { return "BuildSettings"; }
    BuildSettings(MemoryLabel label, int mode);

    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetLevelCount() const { return static_cast<int>(levels.size()); }
    std::string GetLevelName(int index) const;
    std::string GetRuntimeLevelName(int index) const;
    int FindLevelIndexByName(const std::string& name) const;
    uint32_t GetClassHash(int32_t classId) const;
    uint32_t GetNumericVersion() const { return m_NumericVersion; }

    std::vector<std::string> levels;
    std::vector<std::string> runtimeLevelNames;
    VectorMap<int32_t, uint32_t> runtimeClassHashes;
    bool hasRenderTexture = true;
    bool enableDynamicBatching = true;
    bool isEmbedded = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasOculusPlugin = false;
    bool reserved[6] = {false, false, false, false, false, false};
    std::string m_AuthToken;
    std::string m_Version;

private:
    uint32_t m_NumericVersion;
};

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(levels, "levels");
    transfer.Transfer(hasRenderTexture, "hasRenderTexture");
    transfer.Transfer(reserved[0], "m_Reserved1");
    transfer.Transfer(reserved[1], "m_Reserved2");
    transfer.Transfer(reserved[2], "m_Reserved3");
    transfer.Transfer(reserved[3], "m_Reserved4");
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(reserved[4], "m_Reserved5");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(reserved[5], "m_Reserved6");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasOculusPlugin, "hasOculusPlugin");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
}

BuildSettings* GetBuildSettings();
Object* GetBuildSettingsRaw();
