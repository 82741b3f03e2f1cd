#pragma once
// Cloth: the abstract cloth component. It turns a mesh's welded triangles into a kit cloth,
// keeps the buffers the kit writes its results into and those rendering reads (separate only
// when welding removed seams the renderer needs), forwards its parameters with range checks,
// drives the external and random acceleration every fixed step and sleeps the kit cloth while
// disabled or paused. InteractiveCloth is the free cloth of the main physics scene: it collides
// with the scene, can be pinned to colliders, tear and hold pressure, and is drawn by a
// ClothRenderer. SkinnedCloth follows the skinned mesh of its game object in a cloth scene.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Maths/Vector4.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

namespace physicskit
{
class KitCloth;
class KitClothScene;
class PhysicsKitScene;
struct KitClothDesc;
class KitClothMesh;
} // namespace physicskit

class Collider;
class Mesh;

class Cloth : public Behaviour
{
public:
    static constexpr int kClassId = 183;
    static const char* GetClassStringStatic() { return "Cloth"; }

    Cloth(MemoryLabel label, int mode);
    ~Cloth() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    // Stored parameters outside their ranges (or not finite) are reported and get their defaults.
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void Deactivate(int operation) override;
    void FixedUpdate() override;
    void SetEnabled(bool enabled) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
        transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
        transfer.Transfer(m_Damping, "m_Damping");
        transfer.Transfer(m_Thickness, "m_Thickness");
        transfer.Transfer(m_UseGravity, "m_UseGravity");
        transfer.Transfer(m_SelfCollision, "m_SelfCollision");
        transfer.Align();
        transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration", 0x200000);
        transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration", 0x200000);
    }

    // The cloth's own slots after those of Behaviour.
    virtual void UpdateRenderData();
    virtual void Sleep();
    virtual void Wake();
    virtual void CreateCloth() = 0;
    virtual void DestroyCloth();

    void SetThickness(float value);
    float GetThickness() const { return m_Thickness; }
    void SetBendingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetStretchingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetDamping(float value);
    float GetDamping() const { return m_Damping; }
    void SetUseGravity(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetSelfCollision(bool value);
    bool GetSelfCollision() const { return m_SelfCollision; }
    void SetExternalAcceleration(const Vector3f& value) { m_ExternalAcceleration = value; }
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetRandomAcceleration(const Vector3f& value) { m_RandomAcceleration = value; }
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }

    // Pause requests of the renderer: true adds one, false withdraws one.
    void ChangePauseCount(bool pause);
    int GetPauseCount() const { return m_PauseCount; }
    bool IsAsleepOnRequest() const { return m_AsleepOnRequest; }
    bool IsWakePending() const { return m_WakePending; }

    physicskit::KitCloth* GetKitCloth() const { return m_KitCloth; }
    // The kit scene went away with its cloths.
    void ForgetKitCloth()
    {
        m_KitCloth = nullptr;
        m_KitScene = nullptr;
    }
    physicskit::KitClothScene* GetKitScene() const { return m_KitScene; }
    int32_t GetMeshReference() const { return m_Mesh; }

    // The counts: vertices and indices taken over, written by the kit, and drawn.
    uint32_t GetSimulatedVertexCount() const { return m_SimulatedVertexCount; }
    uint32_t GetKitVertexCount() const { return m_KitVertexCount; }
    void ClearKitVertexCount() { m_KitVertexCount = 0; }
    uint32_t GetRenderVertexCount() const { return m_RenderVertexCount; }
    uint32_t GetSimulatedIndexCount() const { return m_SimulatedIndexCount; }
    uint32_t GetKitIndexCount() const { return m_KitIndexCount; }
    uint32_t GetRenderIndexCount() const { return m_RenderIndexCount; }

    // What rendering reads: the simulation buffers, or the render buffers of a split mesh.
    const std::vector<Vector3f>& GetRenderPositions() const { return *m_ReadPositions; }
    const std::vector<Vector3f>& GetRenderNormals() const { return *m_ReadNormals; }
    const std::vector<uint16_t>& GetRenderIndices() const { return *m_ReadIndices; }
    bool RendersFromSimulationBuffers() const { return m_ReadPositions == &m_SimPositions; }
    const std::vector<Vector3f>& GetSimulationPositions() const { return m_SimPositions; }
    const std::vector<Vector3f>& GetSimulationNormals() const { return m_SimNormals; }
    const std::vector<uint16_t>& GetParentIndices() const { return m_ParentIndices; }
    const std::vector<uint16_t>& GetVertexRemap() const { return m_Remap; }
    const std::vector<Vector2f>& GetUV0() const { return m_UV0; }
    const std::vector<Vector2f>& GetUV1() const { return m_UV1; }
    std::vector<ColorRGBA32>& GetColors() { return m_Colors; }
    const std::vector<Vector4f>& GetTangents() const { return m_Tangents; }

    // Builds the buffers from the mesh: false when the mesh gives no collision data.
    bool SetupMeshData(bool worldSpace, bool skinned, int tearMemoryFactor);
    // Fills the kit descriptor: receive buffers, group, cooked mesh, parameters and flags;
    // false when cooking failed.
    bool FillClothDesc(physicskit::KitClothDesc& desc, bool tearable);
    std::shared_ptr<physicskit::KitClothMesh> CookClothMesh(bool tearable);

    // The shared random generator of every cloth.
    static void ResetRandom();
    static uint32_t NextRandom();

protected:
    // Kit flag changes are read from and written back to the kit cloth.
    void SetKitFlag(uint32_t flag, bool on);
    void ApplyClothParameters();
    void RandomizedAcceleration(float out[3]);
    void SleepOrWake();

    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    float m_Damping = 0.0f;
    float m_Thickness = 0.2f;
    bool m_UseGravity = true;
    bool m_SelfCollision = false;
    Vector3f m_ExternalAcceleration{0.0f, 0.0f, 0.0f};
    Vector3f m_RandomAcceleration{0.0f, 0.0f, 0.0f};

    int32_t m_Mesh = 0;
    physicskit::KitCloth* m_KitCloth = nullptr;
    physicskit::KitClothScene* m_KitScene = nullptr;
    int m_PauseCount = 0;
    bool m_AsleepOnRequest = false;
    bool m_WakePending = false;
    uint32_t m_SimulatedVertexCount = 0;
    uint32_t m_KitVertexCount = 0;
    uint32_t m_RenderVertexCount = 0;
    uint32_t m_SimulatedIndexCount = 0;
    uint32_t m_KitIndexCount = 0;
    uint32_t m_RenderIndexCount = 0;
    uint32_t m_KitParentIndexCount = 0;
    std::vector<Vector3f> m_SimPositions;
    std::vector<Vector3f> m_SimNormals;
    std::vector<uint16_t> m_SimIndices;
    std::vector<Vector3f> m_RenderPositions;
    std::vector<Vector3f> m_RenderNormals;
    std::vector<uint16_t> m_RenderIndices;
    std::vector<Vector4f> m_Tangents;
    std::vector<Vector2f> m_UV0;
    std::vector<Vector2f> m_UV1;
    std::vector<ColorRGBA32> m_Colors;
    std::vector<uint16_t> m_ParentIndices;
    std::vector<uint16_t> m_Remap;
    std::vector<Vector3f>* m_ReadPositions = &m_SimPositions;
    std::vector<Vector3f>* m_ReadNormals = &m_SimNormals;
    std::vector<uint16_t>* m_ReadIndices = &m_SimIndices;
    // A bad parent index from the kit is told once.
    bool m_ReportedBadParent = false;
};

// One collider an interactive cloth is pinned to.
struct ClothAttachment
{
    PPtr<Collider> m_Collider;
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;

    static const char* GetTypeString() { return "ClothAttachment"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
        transfer.Transfer(m_Tearable, "m_Tearable");
    }
};

class InteractiveCloth : public Cloth
{
public:
    static constexpr int kClassId = 160;
    static const char* GetClassStringStatic() { return "InteractiveCloth"; }

    InteractiveCloth(MemoryLabel label, int mode) : Cloth(label, mode) {}
    ~InteractiveCloth() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void UpdateRenderData() override;
    void Sleep() override;
    void Wake() override;
    void CreateCloth() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Cloth::Transfer(transfer);
        transfer.Transfer(m_SourceMesh, "m_Mesh");
        transfer.Transfer(m_Friction, "m_Friction");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_Pressure, "m_Pressure");
        transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
        transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
        transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
        transfer.Transfer(m_TearFactor, "m_TearFactor");
        transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
    }

    void SetMesh(int32_t meshID) { m_SourceMesh = PPtr<Mesh>(meshID); }
    int32_t GetMeshID() const { return m_SourceMesh.GetInstanceID(); }
    void SetFriction(float value);
    float GetFriction() const { return m_Friction; }
    void SetDensity(float value);
    float GetDensity() const { return m_Density; }
    void SetPressure(float value);
    float GetPressure() const { return m_Pressure; }
    void SetCollisionResponse(float value);
    float GetCollisionResponse() const { return m_CollisionResponse; }
    void SetTearFactor(float value);
    float GetTearFactor() const { return m_TearFactor; }
    void SetAttachmentTearFactor(float value);
    float GetAttachmentTearFactor() const { return m_AttachmentTearFactor; }
    void SetAttachmentResponse(float value);
    float GetAttachmentResponse() const { return m_AttachmentResponse; }
    std::vector<ClothAttachment>& GetAttachedColliders() { return m_AttachedColliders; }
    void AttachToCollider(Collider* collider, bool tearable, bool twoWay);
    bool IsTorn() const { return m_Torn; }

private:
    void CheckTear();

    PPtr<Mesh> m_SourceMesh;
    float m_Friction = 0.5f;
    float m_Density = 1.0f;
    float m_Pressure = 0.0f;
    float m_CollisionResponse = 0.0f;
    float m_AttachmentTearFactor = 0.5f;
    float m_AttachmentResponse = 0.2f;
    float m_TearFactor = 0.0f;
    std::vector<ClothAttachment> m_AttachedColliders;
    bool m_Torn = false;
    int32_t m_BuiltFromMesh = 0;
    bool m_InManager = false;
};

// Per simulation vertex of a skinned cloth.
struct ClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0.0f;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(maxDistanceBias, "maxDistanceBias");
        transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};

class SkinnedCloth : public Cloth, public SkinnedMeshFollower
{
public:
    static constexpr int kClassId = 163;
    static const char* GetClassStringStatic() { return "SkinnedCloth"; }

    SkinnedCloth(MemoryLabel label, int mode) : Cloth(label, mode) {}
    ~SkinnedCloth() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void CreateCloth() override;
    void DestroyCloth() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Cloth::Transfer(transfer);
        transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
        transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
        transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
    }

    // The skinned vertices of this frame (source-mesh order, at the byte stride): they become
    // the constraint targets; the buffers are written back after the step.
    void SetSkinnedBuffers(void* positions, void* normals, void* tangents, int stride) override;
    // On the cloth scene's job, right after its step.
    void WriteBackSkinnedBuffers();
    void ApplyCoefficients();

    std::vector<ClothConstrainCoefficients>& GetCoefficients() { return m_Coefficients; }
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value) { m_WorldAccelerationScale = value; }
    float GetBlendScale() const { return m_BlendScale; }
    bool GetTeleport() const { return m_Teleport; }
    // The acceleration LateUpdate handed the kit last.
    const Vector3f& GetLastAcceleration() const { return m_LastAcceleration; }

private:
    SkinnedMeshRenderer* GetSkinnedRenderer();
    Vector3f RootPosition(SkinnedMeshRenderer& renderer);
    // The renderer follows this cloth from Hook until Unhook.
    void Hook(SkinnedMeshRenderer& renderer);
    void Unhook();

    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1.0f;
    std::vector<ClothConstrainCoefficients> m_Coefficients;
    float m_BlendScale = 0.0f;
    float m_BlendTarget = 1.0f;
    float m_BlendTime = 0.1f;
    bool m_Teleport = true;
    Vector3f m_PreviousRootPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_PreviousRootMotion{0.0f, 0.0f, 0.0f};
    Vector3f m_LastAcceleration{0.0f, 0.0f, 0.0f};
    Matrix3x3f m_InverseRootRotation;
    uint8_t* m_OutPositions = nullptr;
    uint8_t* m_OutNormals = nullptr;
    uint8_t* m_OutTangents = nullptr;
    int m_OutStride = 0;
    int32_t m_HookedRenderer = 0;
    bool m_InManager = false;
};

// The kit cloth scene of the main physics scene (made on first use), and the cloth scenes that
// skinned cloths live in.
physicskit::KitClothScene* GetMainClothScene();
void StepMainClothScene(float dt);
// How many cloth scenes may exist: one on a single processor, else four per processor, at most 32.
int ClothSceneSlotCount(int processorCount);
// The cloth scene with the fewest particles, made on demand up to the slot count.
physicskit::KitClothScene* GetClothScene();
int GetClothSceneCount();
// The per-frame cloth step: hands the skinned vertices over, steps each cloth scene on a
// worker job and writes the results back.
void ClothStep();
void ReleaseClothScenes();

void RegisterClothClasses();
