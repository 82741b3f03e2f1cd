#pragma once
// Physics2DSettings: the project-wide configuration of 2D physics (gravity, default material,
// solver iterations, Box2D's tuning values, query and callback options, the layer collision
// matrix), and PhysicsMaterial2D, the asset that gives 2D colliders friction and bounciness.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TypeTree.h"

class PhysicsMaterial2D;

// A reference to a 2D physics material.
struct PhysicsMaterial2DRef
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return "PPtr<PhysicsMaterial2D>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
    PhysicsMaterial2D* Resolve() const;
};

// A stored pair of floats under a "Vector2f" node.
struct StoredVector2f
{
    float x = 0.0f;
    float y = 0.0f;

    StoredVector2f() = default;
    StoredVector2f(float px, float py) : x(px), y(py) {}
    explicit StoredVector2f(const Vector2f& v) : x(v.x), y(v.y) {}
    Vector2f Get() const { return Vector2f(x, y); }

    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The vector-like flag belongs to every "Vector2f" node, array items included.
        if constexpr (TransferFunction::kIsTypeTree)
            if (TypeTreeNode* node = transfer.GetCurrentNode())
                node->m_MetaFlag |= 0x200000;
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

class PhysicsMaterial2D : public NamedObject
{
public:
    static constexpr int kClassId = 62;
    static const char* GetClassStringStatic() { return "PhysicsMaterial2D"; }
    PhysicsMaterial2D(MemoryLabel label, int mode) : NamedObject(label, mode) {}
    void SetDefaultValues() override;
    void CheckConsistency() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(friction, "friction", 0x800);
        transfer.Transfer(bounciness, "bounciness", 0x800);
    }

    float friction = 0.4f;
    float bounciness = 0.0f;
};

class Physics2DSettings : public GlobalGameManager
{
public:
    static constexpr int kClassId = 19;
    static constexpr int kLayerCount = 32;
    static const char* GetClassStringStatic() { return "Physics2DSettings"; }

    Physics2DSettings(MemoryLabel label, int mode);
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Layers i and j collide only when bit j of entry i and bit i of entry j are both set, so
    // the answer does not depend on which fixture the contact filter sees first. Layers outside
    // 0..31 log an error and count as colliding.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void SetIgnoreLayerCollision(int layer1, int layer2, bool ignore);
    // The world's gravity becomes m_Gravity; a non-zero gravity wakes sleeping dynamic bodies.
    void ApplyGravity();
    // Hands the tuning values to Box2D (see Physics2DTuning below).
    void ApplyTuning();

    void SetGravity(const Vector2f& gravity)
    {
        m_Gravity = StoredVector2f(gravity);
        ApplyGravity();
    }

    StoredVector2f m_Gravity;
    PhysicsMaterial2DRef m_DefaultMaterial;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_MinPenetrationForPenalty = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    bool m_RaycastsHitTriggers = true;
    bool m_RaycastsStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;
    std::vector<uint32_t> m_LayerCollisionMatrix;

private:
    void PadLayerCollisionMatrix();
};

// The settings of manager slot 16, or null (then the defaults below apply).
Physics2DSettings* GetPhysics2DSettings();

// The tuning values as 2D physics uses them. The polygon skin radius goes to every polygon and
// chain shape made afterwards and the velocity threshold to every fixture; Box2D fixes the
// others when it is built, and a setting that differs from Box2D's own value is named once in
// a warning.
namespace Physics2DTuning
{
float GetPolygonSkinRadius();
float GetVelocityThreshold();
int GetVelocityIterations();
int GetPositionIterations();
bool GetRaycastsHitTriggers();
bool GetRaycastsStartInColliders();
bool GetChangeStopsCallbacks();
Vector2f GetGravity();
PhysicsMaterial2D* GetDefaultMaterial();
// Layers as the settings see them; true (collide) without settings.
bool LayersCollide(int layer1, int layer2);
} // namespace Physics2DTuning

template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_RaycastsStartInColliders, "m_RaycastsStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if constexpr (TransferFunction::kIsReading)
        PadLayerCollisionMatrix();
}
