#pragma once
// The scene's precomputed occlusion data (SceneSettings, a per-scene manager holding the
// occlusion kit's data set with the static renderers and portals it refers to), the portals
// that open and close its gates at run time, and the areas that only carry authoring data.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Transform.h"
#include "platform/occlusionkit/OcclusionKit.h"

class Renderer;
class OcclusionPortal;

class OcclusionArea : public Component
{
public:
    static constexpr int kClassId = 192;
    static const char* GetClassStringStatic() { return "OcclusionArea"; }
    OcclusionArea(MemoryLabel label, int mode) : Component(label, mode) {}
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        Component::Transfer(transfer);
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
        transfer.Align();
    }

    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f m_Center;
    bool m_IsViewVolume = true;
};

class OcclusionPortal : public Component
{
public:
    static constexpr int kClassId = 41;
    static const char* GetClassStringStatic() { return "OcclusionPortal"; }
    OcclusionPortal(MemoryLabel label, int mode) : Component(label, mode) {}
    void OnAfterLoad(int mode) override;
    void Deactivate(int operation) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Open, "m_Open");
        transfer.Align();
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Size, "m_Size");
    }

    // Open unless the portal is on an active game object with m_Open cleared.
    bool IsOpenForCulling();
    bool GetOpen() const { return m_Open; }
    void SetOpen(bool open);
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }

private:
    Vector3f m_Center;
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    int32_t m_PortalIndex = -1;
    bool m_Open = true;
};

class SceneSettings : public LevelGameManager
{
public:
    static constexpr int kClassId = 29;
    static const char* GetClassStringStatic() { return "SceneSettings"; }
    SceneSettings(MemoryLabel label, int mode) : LevelGameManager(label, mode) {}
    ~SceneSettings() override;
    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const occlusionkit::DataSet* GetOcclusionData() const { return m_OcclusionData.get(); }
    // Loads the kit's data from a blob: outdated data logs a warning, damaged data counts as
    // absent; either way the scene is culled by frustum only.
    void SetOcclusionBytes(const std::vector<uint8_t>& bytes);
    std::vector<PPtr<Renderer>>& GetPVSObjectsArray() { return m_PVSObjectsArray; }
    std::vector<PPtr<OcclusionPortal>>& GetPVSPortalsArray() { return m_PVSPortalsArray; }

private:
    std::unique_ptr<occlusionkit::DataSet> m_OcclusionData;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    std::vector<PPtr<OcclusionPortal>> m_PVSPortalsArray;
};

template <class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    std::vector<uint8_t> bytes;
    if (!TransferFunction::kIsReading && m_OcclusionData)
        bytes = m_OcclusionData->GetBytes();
    transfer.Transfer(bytes, "m_PVSData");
    transfer.Align();
    if (TransferFunction::kIsReading)
        SetOcclusionBytes(bytes);
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

SceneSettings* GetSceneSettings();

// Adds the class registrations of SceneSettings (29), OcclusionPortal (41) and
// OcclusionArea (192).
void RegisterOcclusionClasses();
