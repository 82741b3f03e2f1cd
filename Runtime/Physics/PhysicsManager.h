#pragma once
// PhysicsManager: the global settings of 3D physics (gravity, default material, thresholds,
// solver iterations, the layer collision matrix, whether ray casts hit triggers). It owns
// the physics kit's SDK and scenes for the whole module: the main scene that colliders live
// in and the holding scene that is never simulated.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/Collider.h"

namespace physicskit
{
class PhysicsKitSDK;
class PhysicsKitScene;
} // namespace physicskit

class PhysicMaterial;

// The five settings kept as kit parameters, converted back to their stored form.
void ReadKitParameters(const physicskit::PhysicsKitSDK& sdk, float& bounceThreshold, float& sleepVelocity,
                       float& sleepAngularVelocity, float& maxAngularVelocity, float& minPenetration);

class PhysicsManager : public GlobalGameManager
{
public:
    static constexpr int kClassId = 55;
    static const char* GetClassStringStatic() { return "PhysicsManager"; }
    // Kit parameter numbers of the settings kept in the SDK.
    enum KitParameter
    {
        kMinPenetrationForPenalty = 1,
        kSleepVelocitySquared = 2,
        kSleepAngularVelocitySquared = 3,
        kBounceThresholdNegated = 4,
        kMaxAngularVelocity = 7,
    };
    static constexpr int kLayerCount = 32;

    PhysicsManager(MemoryLabel label, int mode);
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector3f GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    // The kit solves every body of the main scene with one count: the table's manager's.
    void ApplySolverIterationCount() const;
    bool GetColliderTransformMessagesEnabled() const { return m_ColliderTransformMessages; }
    void SetColliderTransformMessagesEnabled(bool value) { m_ColliderTransformMessages = value; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // Sets whether layers a and b collide: both words' bits, then the kit's table.
    void SetLayerCollision(int a, int b, bool collide);
    int32_t GetDefaultMaterialReference() const { return m_DefaultMaterial.instanceID; }
    void SetDefaultMaterialReference(int32_t instanceID);
    PhysicMaterial* GetDefaultMaterial() const { return m_DefaultMaterialCache; }

    // Layers i <= j collide when bit j of word i is set; bit i of word j is not read.
    void ApplyLayerCollisionMatrix();
    void UpdateDefaultMaterial();

    // The module's class set-up and tear-down: SDK, scenes, module interfaces.
    static void InitializeClass();
    static void CleanupClass();
    // Re-creates the main scene when the level that was unloaded left nothing in it.
    static void ResetEmptyScene();
    static int32_t ClampSolverIterations(int32_t count) { return count < 1 ? 1 : (count > 100 ? 100 : count); }

private:
    // The matrix always has 32 words; missing words collide with everything.
    void PadLayerCollisionMatrix();
    void ApplyKitParameters();

    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers = true;
    bool m_ColliderTransformMessages = true;
    PhysicMaterialRef m_DefaultMaterial;
    PhysicMaterial* m_DefaultMaterialCache = nullptr;
    int32_t m_SolverIterationCount = 6;
    std::vector<uint32_t> m_LayerCollisionMatrix;
    // The five settings as last given, for writing when there is no SDK.
    float m_BounceThreshold = 2.0f;
    float m_SleepVelocity = 0.15f;
    float m_SleepAngularVelocity = 0.14f;
    float m_MaxAngularVelocity = 7.0f;
    float m_MinPenetrationForPenalty = 0.01f;
};

// The manager of table slot 9, or null.
PhysicsManager* GetPhysicsManager();
// Null before the class set-up, after tear-down, or when the SDK could not be made.
physicskit::PhysicsKitSDK* GetPhysicsSDK();
physicskit::PhysicsKitScene* GetPhysicsKitScene();
physicskit::PhysicsKitScene* GetHoldingScene();
// The main scene's gravity when there is no manager; (0, 0, 0) without physics.
Vector3f GetPhysicsGravity();

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", 2048 | 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 2048);
    float bounce = m_BounceThreshold;
    float sleep = m_SleepVelocity;
    float sleepAngular = m_SleepAngularVelocity;
    float maxAngular = m_MaxAngularVelocity;
    float penetration = m_MinPenetrationForPenalty;
    if constexpr (TransferFunction::kIsWriting)
    {
        if (physicskit::PhysicsKitSDK* sdk = GetPhysicsSDK())
            ReadKitParameters(*sdk, bounce, sleep, sleepAngular, maxAngular, penetration);
        else
            penetration = 1.0f;
    }
    transfer.Transfer(bounce, "m_BounceThreshold");
    transfer.Transfer(sleep, "m_SleepVelocity");
    transfer.Transfer(sleepAngular, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngular, "m_MaxAngularVelocity");
    transfer.Transfer(penetration, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if constexpr (TransferFunction::kIsReading)
    {
        m_BounceThreshold = bounce;
        m_SleepVelocity = sleep;
        m_SleepAngularVelocity = sleepAngular;
        m_MaxAngularVelocity = maxAngular;
        m_MinPenetrationForPenalty = penetration;
        PadLayerCollisionMatrix();
        if (GetPhysicsSDK() != nullptr)
        {
            ApplyKitParameters();
            m_SolverIterationCount = ClampSolverIterations(m_SolverIterationCount);
            ApplySolverIterationCount();
        }
    }
}
