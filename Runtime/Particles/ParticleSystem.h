#pragma once
// The least of the particle module that scripts reach: a ParticleSystem component with its
// playback state (playing, stopped, emission time and count, the particles alive) and the
// ParticleSystemRenderer's settings and mesh slots. Emission, simulation and particle drawing
// are not part of it: a system holds no particles of its own.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

class ParticleSystem : public Component
{
public:
    static constexpr int kClassId = 198;
    static const char* GetClassStringStatic() { return "ParticleSystem"; }
    ParticleSystem(MemoryLabel label, int mode) : Component(label, mode) {}
    ~ParticleSystem() override;
    void Deactivate(int operation) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
    }

    // Completes pending particle work before playback state changes. The update runs on the
    // main thread here, so nothing is ever pending.
    static void SyncJobs();
    // On an active game object: a stopped system restarts its emission (with the flag the start
    // delay is taken again), is marked playing and joins the update list.
    void Play(bool resetStartDelay);
    // Stops emitting; the particles alive fade out.
    void Stop();
    // Removes every particle and resets the runtime state; with the flag the emission starts over.
    void Clear(bool resetEmission);

    bool IsPlaying() const { return m_Playing; }
    bool IsStopped() const { return m_Stopped; }
    bool IsStopEmitting() const { return m_StopEmitting; }
    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    uint32_t GetEmittedCount() const { return m_EmittedCount; }
    void SetEmittedCount(uint32_t count) { m_EmittedCount = count; }
    uint32_t GetParticleCount() const { return m_ParticleCount; }
    void SetParticleCount(uint32_t count) { m_ParticleCount = count; }
    float GetStartDelay() const { return m_StartDelay; }
    bool IsInUpdateList() const;
    static size_t GetUpdateListSize();

private:
    void ResetEmission();
    void LeaveUpdateList();

    bool m_Playing = false;
    bool m_Stopped = true;
    bool m_StopEmitting = true;
    float m_Time = 0.0f;
    float m_StartDelay = 0.0f;
    uint32_t m_EmittedCount = 0;
    uint32_t m_ParticleCount = 0;
};

// How particles are drawn: camera-facing billboards, stretched along their velocity,
// horizontal or vertical quads, or meshes.
enum ParticleSystemRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4,
};

class ParticleSystemRenderer : public Renderer
{
public:
    static constexpr int kClassId = 199;
    static const char* GetClassStringStatic() { return "ParticleSystemRenderer"; }
    enum { kMeshSlotCount = 4 };
    ParticleSystemRenderer(MemoryLabel label, int mode) : Renderer(kRendererParticleSystem, label, mode) {}
    ~ParticleSystemRenderer() override = default;
    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // No particles are simulated here: nothing is drawn.
    void Render(int, const ShaderChannelBindings&) override {}
    int GetParticleRenderMode() const override { return m_RenderMode; }

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float value) { m_LengthScale = value; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float value) { m_VelocityScale = value; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float value) { m_CameraVelocityScale = value; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float value) { m_MaxParticleSize = value; }
    int32_t GetMeshSlot(int index) const { return m_Mesh[index].GetInstanceID(); }
    void SetMeshSlot(int index, int32_t meshID) { m_Mesh[index] = PPtr<Mesh>(meshID); }

    // Re-reads the mesh slots: the meshes drawn in mesh mode and the vertex channels they share.
    void SetMesh();
    int GetCachedMeshCount() const { return static_cast<int>(m_CachedMeshes.size()); }
    uint32_t GetMeshChannels() const { return m_MeshChannels; }

private:
    int32_t m_RenderMode = kParticleRenderBillboard;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_CameraVelocityScale = 0.0f;
    float m_MaxParticleSize = 0.5f;
    PPtr<Mesh> m_Mesh[kMeshSlotCount];
    std::vector<int32_t> m_CachedMeshes;
    uint32_t m_MeshChannels = 0;
};

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

// Adds the class registrations of ParticleSystem (198) and ParticleSystemRenderer (199).
void RegisterParticleClasses();
