#pragma once
// LODGroup gathers renderers into levels of detail; only the level that suits the group's
// size on screen draws. Each registered, enabled group has one compact entry in the global
// LODGroupManager, which computes per camera a byte mask of the levels to draw and a fade
// factor per group. A renderer claimed by a group carries the group's index and the mask
// of its own levels in its scene node.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Transform.h"

class Renderer;

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

struct LOD
{
    float screenRelativeHeight = 0.0f;
    std::vector<LODRenderer> renderers;

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

enum { kMaximumLODLevels = 8 };

class LODGroup : public Component
{
public:
    static constexpr int kClassId = 205;
    static const char* GetClassStringStatic() { return "LODGroup"; }
    LODGroup(MemoryLabel label, int mode);
    ~LODGroup() override;
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void Reset() override;
    void Deactivate(int operation) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Register();
    void Unregister();
    void OnTransformChanged(int changeFlags);
    // The group's manager index and the bits of the levels that list the renderer.
    void GetRendererLODInfo(const Renderer* renderer, uint32_t& outGroup, uint32_t& outMask) const;
    void RemoveRenderer(Renderer* renderer);
    void SetManagerIndex(int index);
    int GetManagerIndex() const { return m_ManagerIndex; }

    Vector3f GetWorldReferencePoint();
    float GetWorldSpaceScale();

    std::vector<LOD>& GetLODs() { return m_LODs; }
    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float height) { m_ScreenRelativeTransitionHeight = height; }
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point) { m_LocalReferencePoint = point; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

private:
    void ClaimRenderers();
    void ReleaseRenderers();

    Vector3f m_LocalReferencePoint;
    float m_Size = 1.0f;
    std::vector<LOD> m_LODs;
    int32_t m_ManagerIndex = -1;
    bool m_Enabled = true;
    float m_ScreenRelativeTransitionHeight = 0.0f;
    std::vector<Renderer*> m_CachedRenderers;
};

template <class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint", 0x200000);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
}

struct LODGroupEntry
{
    Vector3f worldReferencePoint;
    float maxDistanceSqr = 0.0f;
    float thresholds[kMaximumLODLevels] = {};
    int32_t levelCount = 0;
    float fadeDistance = 0.0f;
    LODGroup* group = nullptr;
};

// What LOD selection needs of a camera.
struct LODParameters
{
    Vector3f cameraPosition;
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    bool orthographic = false;
};

class LODGroupManager
{
public:
    LODGroupManager() : m_Entries(1) {}

    void AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    void RemoveLODGroup(LODGroup& group);
    void UpdateLODGroupParameters(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    void UpdateReferencePoint(int index, const Vector3f& worldReferencePoint);
    // One mask byte and one fade per entry; the arrays hold GetEntryCount() values.
    void CalculateLODMasks(const LODParameters& camera, uint8_t* outMasks, float* outFades) const;

    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
    const LODGroupEntry& GetEntry(int index) const { return m_Entries[static_cast<size_t>(index)]; }
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }

private:
    std::vector<LODGroupEntry> m_Entries;
    float m_LODBias = 1.0f;
    int m_MaximumLODLevel = 0;
};

LODGroupManager& GetLODGroupManager();

// Adds the class registration of LODGroup (class ID 205) and its transform-change handler.
void RegisterLODGroupClass();
