#pragma once
// LightmapSettings: the scene's manager of baked lightmaps (renderers refer to an entry by its
// index) with the device texture IDs of each entry's textures, and its light probes; additive
// scene loads append within a limit. LightProbeGroup marks placed probes and holds nothing.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

class Texture2D;

struct LightProbesRef
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return "PPtr<LightProbes>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
};

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    // Neither stored nor set by scripts: always none.
    PPtr<Texture2D> m_ThirdLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// Lightmaps modes.
enum
{
    kSingleLightmapsMode = 0,
    kDualLightmapsMode = 1,
    kDirectionalLightmapsMode = 2,
    kRNMMode = 3,
};

class LightmapSettings : public LevelGameManager
{
public:
    static constexpr int kClassId = 157;
    static const char* GetClassStringStatic() { return "LightmapSettings"; }
    // Appending never goes past this many lightmaps.
    static constexpr int kMaxLightmaps = 254;

    LightmapSettings(MemoryLabel label, int mode) : LevelGameManager(label, mode) {}
    ~LightmapSettings() override = default;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int) override { RebuildTextureIDs(); }
    DECLARE_OBJECT_SERIALIZE()

    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Device texture IDs of entry i: lightmap, indirect lightmap, third (0 for none).
    const TextureID* GetTextureIDs(int index) const;
    int GetTextureIDCount() const { return static_cast<int>(m_TextureIDs.size() / 3); }
    Object* GetLightProbes() const;
    void SetLightProbesID(int32_t id) { m_LightProbes.instanceID = id; }
    bool UsesDualLightmapsInForward() const
    {
        return m_LightmapsMode == kDualLightmapsMode && m_UseDualLightmapsInForward;
    }
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    void SetUseDualLightmapsInForward(bool use) { m_UseDualLightmapsInForward = use; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        LevelGameManager::Transfer(transfer);
        transfer.Transfer(m_LightProbes, "m_LightProbes");
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
        transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
        transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
        transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
        transfer.Align();
    }

private:
    void RebuildTextureIDs();

    std::vector<TextureID> m_TextureIDs;
    LightProbesRef m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int32_t m_LightmapsMode = kDualLightmapsMode;
    int32_t m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;
};

class LightProbeGroup : public Behaviour
{
public:
    static constexpr int kClassId = 220;
    static const char* GetClassStringStatic() { return "LightProbeGroup"; }
    LightProbeGroup(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
};

// The lightmap settings of the loaded scene (manager table slot), or null.
LightmapSettings* GetLightmapSettings();
// Registers both classes; the texture classes' registration calls it.
void RegisterLightmapClasses();
