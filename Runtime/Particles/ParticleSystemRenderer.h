#pragma once
// ParticleSystemRenderer: the renderer that draws the particles of the system on its game
// object and of every descendant system without a renderer of its own. It keeps the drawing
// settings and up to four meshes, sorts particles, and draws one renderer alone or packs a
// group of renderers into one shared vertex chunk.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

class Mesh;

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

// The order particles are drawn in.
enum ParticleSystemSortMode
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3,
};

// The per-draw copies of what a particle looks like; the modules shape these, never the
// stored particles. frame is empty unless some drawn system animates a texture sheet.
struct ParticleRenderData
{
    std::vector<ColorRGBA32> color;
    std::vector<float> size;
    std::vector<float> frame;
};

class ParticleSystemRenderer : public Renderer
{
public:
    static constexpr int kClassId = 199;
    static const char* GetClassStringStatic() { return "ParticleSystemRenderer"; }
    enum { kMeshSlotCount = 4 };
    // Particles of one shared chunk: 5333 × 4 vertices stay inside the device's buffer.
    static constexpr size_t kMaxParticlesPerChunk = 5333;

    ParticleSystemRenderer(MemoryLabel label, int mode) : Renderer(kRendererParticleSystem, label, mode) {}
    ~ParticleSystemRenderer() override;
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The box of the system's particles in its local space, from the system's finished update;
    // the renderer then waits for the scene update before culling.
    void SetParticleBounds(const Vector3f& boundsMin, const Vector3f& boundsMax);
    void SetParticleBounds(const AABB& box);
    AABB GetParticleLocalAABB() const { return m_Bounds; }
    // The stored bounds moved by the transform's rotation and position (no scale).
    AABB GetParticleWorldAABB();

    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;
    static void RenderMultiple(const BatchInstanceData* entries, size_t count, const ShaderChannelBindings& bindings);
    int GetParticleRenderMode() const override { return m_RenderMode; }
    float GetSortingDistanceBias() const override { return m_SortingFudge; }
    float GetSortingFudge() const { return m_SortingFudge; }
    void BecameVisible() override;
    void BecameInvisible() override;
    // With a system on its game object the renderer is shown and its bounds refreshed; a
    // renderer left without one draws nothing and stops asking for the per-frame update.
    void UpdateSceneRegistration() override;

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { ParticleSystem::SyncJobs(); m_RenderMode = mode; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { ParticleSystem::SyncJobs(); m_SortMode = mode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float value) { ParticleSystem::SyncJobs(); m_LengthScale = value; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float value) { ParticleSystem::SyncJobs(); m_VelocityScale = value; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float value) { ParticleSystem::SyncJobs(); m_CameraVelocityScale = value; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float value) { ParticleSystem::SyncJobs(); m_MaxParticleSize = value; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float value) { ParticleSystem::SyncJobs(); m_NormalDirection = value; }
    void SetSortingFudge(float value) { m_SortingFudge = value; }
    int32_t GetMeshSlot(int index) const { return m_Mesh[index].GetInstanceID(); }
    void SetMeshSlot(int index, int32_t meshID) { ParticleSystem::SyncJobs(); m_Mesh[index] = PPtr<Mesh>(meshID); }

    // Re-reads the mesh slots into the cache: meshes with exactly one sub-mesh, packed at the
    // front, with their triangle indices, and the vertex channels every cached mesh has.
    void RebuildMeshCache();
    void SetMesh() { RebuildMeshCache(); }
    int GetCachedMeshCount() const;
    // The slot's mesh while it is alive (a mesh destroyed without telling its users reads as none).
    Mesh* GetCachedMesh(int slot) const;
    const std::vector<uint16_t>& GetCachedIndices(int slot) const { return m_Cache[slot].indices; }
    uint32_t GetMeshChannels() const { return m_MeshChannels; }
    // A cached mesh is going away: its slots are cleared.
    void OnMeshDeleted(Mesh* mesh);

    // Orders the particles (and, when given, the render data with them) ascending by the
    // sort mode's key; matrix gives the view depth for sorting by distance.
    static void SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& ps, int sortMode,
                              ParticleRenderData* data);
    // The sort key of one particle (clamped into 32 bits).
    static int32_t SortKey(const Matrix4x4f& matrix, const ParticleSystemParticles& ps, size_t index, int sortMode);

    // The walks over the system's renderer-less descendants: their particle count, and the
    // union of their bounds in this renderer's space.
    static size_t CountHierarchyParticles(ParticleSystem& system, bool first);
    void UpdateHierarchyBounds(ParticleSystem& system, AABB& box, bool first);

    // What the last frame drew, for the trace: draw calls and batches this renderer took part in.
    int GetLastDrawCount() const { return m_LastDraws; }
    int GetLastBatchCount() const { return m_LastBatches; }
    void ResetDrawCounters() { m_LastDraws = 0; m_LastBatches = 0; }
    void CountDraw(bool batched)
    {
        m_LastDraws += 1;
        m_LastBatches += batched ? 1 : 0;
    }

private:
    struct MeshSlot
    {
        int32_t meshID = 0;
        std::vector<uint16_t> indices;
    };
    void ClearMeshCache();

    int32_t m_RenderMode = kParticleRenderBillboard;
    int32_t m_SortMode = kParticleSortNone;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    PPtr<Mesh> m_Mesh[kMeshSlotCount];
    MeshSlot m_Cache[kMeshSlotCount];
    uint32_t m_MeshChannels = 0;
    AABB m_Bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int m_LastDraws = 0;
    int m_LastBatches = 0;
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
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

// The class's message handler and the kind-8 batch routine.
void InitializeParticleSystemRendererClass();
void CleanupParticleSystemRendererClass();

// The renderers' lines of the particle trace: draws and batches per renderer last frame.
std::string DescribeParticleRenderers(unsigned frame);
