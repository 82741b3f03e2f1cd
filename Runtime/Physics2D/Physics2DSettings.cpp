/*
 * Keeps the 2D physics settings and material values in usable ranges, applies gravity to the live
 * Box2D world and serves the tuning values to other code. Values pass through CheckConsistency,
 * where they are clamped, while OnAfterLoad pads the layer matrix and then applies gravity and
 * tuning. The Physics2DTuning getters look the settings object up on each call and fall back to
 * fixed defaults when there is none, so callers need not test for it.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)
IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

namespace Physics2DSettingsUnit
{
// Angular settings are held in degrees while Box2D's constants are in radians.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kLowest = 0.0001f;
constexpr float kHighest = 1000000.0f;

// NaN is tested first because std::max and std::min would hand it straight through: their
// comparisons with NaN are false, so the first argument is returned. Infinities end at the bounds.
float ClampSetting(float value, float low, float high)
{
    return std::isnan(value) ? low : std::min(std::max(value, low), high);
}

// Shared by every settings object, so one warning at most is printed however often ApplyTuning
// runs.
bool g_TuningWarned = false;

// Box2D builds these in; a setting that asks for another value is named once.
void WarnAboutFixedTuning(const Physics2DSettings& s)
{
    struct Fixed
    {
        const char* name;
        float wanted;
        float built;
    };
    // Both columns must use one unit, so the angular rows are converted: 8 degrees becomes about
    // 0.1396 radians.
    const Fixed values[] = {
        {"m_MaxLinearCorrection", s.m_MaxLinearCorrection, b2_maxLinearCorrection},
        {"m_MaxAngularCorrection", s.m_MaxAngularCorrection * kDegreesToRadians, b2_maxAngularCorrection},
        {"m_MaxTranslationSpeed", s.m_MaxTranslationSpeed, b2_maxTranslation},
        {"m_MaxRotationSpeed", s.m_MaxRotationSpeed * kDegreesToRadians, b2_maxRotation},
        {"m_BaumgarteScale", s.m_BaumgarteScale, b2_baumgarte},
        {"m_BaumgarteTimeOfImpactScale", s.m_BaumgarteTimeOfImpactScale, b2_toiBaumgarte},
        {"m_TimeToSleep", s.m_TimeToSleep, b2_timeToSleep},
        {"m_LinearSleepTolerance", s.m_LinearSleepTolerance, b2_linearSleepTolerance},
        {"m_AngularSleepTolerance", s.m_AngularSleepTolerance * kDegreesToRadians, b2_angularSleepTolerance},
    };
    std::string names;
    for (const Fixed& value : values)
    {
        // The tolerance is absolute up to a built value of 1 and relative above it: 0.2 allows
        // 1e-6, 100 allows 1e-4. A NaN setting fails the comparison and is therefore named.
        if (std::fabs(value.wanted - value.built) <= 1e-6f * std::max(1.0f, std::fabs(value.built)))
            continue;
        names += names.empty() ? "" : ", ";
        names += value.name;
    }
    // The flag is set only when a warning goes out, so settings that agree with Box2D leave it
    // free for a later mismatch.
    if (names.empty() || g_TuningWarned)
        return;
    g_TuningWarned = true;
    WarningString("2D physics keeps Box2D's built-in values for " + names);
}
} // namespace Physics2DSettingsUnit

using namespace Physics2DSettingsUnit;

// Null for id 0 and also when the id leads to an object of another class, as the dynamic_cast then
// fails.
PhysicsMaterial2D* PhysicsMaterial2DRef::Resolve() const
{
    return instanceID != 0 ? dynamic_cast<PhysicsMaterial2D*>(PPtrResolve(instanceID)) : nullptr;
}

void PhysicsMaterial2D::SetDefaultValues()
{
    NamedObject::SetDefaultValues();
    friction = 0.4f;
    bounciness = 0.0f;
}

// A NaN friction or bounciness becomes 0, the low bound.
void PhysicsMaterial2D::CheckConsistency()
{
    NamedObject::CheckConsistency();
    friction = ClampSetting(friction, 0.0f, 100000.0f);
    bounciness = ClampSetting(bounciness, 0.0f, 100000.0f);
}

// The other fields have initialisers in the class; gravity would start at zero and the matrix
// empty, so both are filled here.
Physics2DSettings::Physics2DSettings(MemoryLabel label, int mode) : GlobalGameManager(label, mode)
{
    m_Gravity = StoredVector2f(0.0f, -9.81f);
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
}

// The fields change without a call to ApplyGravity here, so a running world is not given the new
// gravity by this function itself.
void Physics2DSettings::SetDefaultValues()
{
    GlobalGameManager::SetDefaultValues();
    m_Gravity = StoredVector2f(0.0f, -9.81f);
    m_DefaultMaterial.instanceID = 0;
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_RaycastsHitTriggers = true;
    m_RaycastsStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    ApplyTuning();
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    // These share one range with a positive floor, so zero, negative and NaN values all become
    // 0.0001.
    float* wide[] = {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
                     &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                     &m_LinearSleepTolerance, &m_AngularSleepTolerance};
    for (float* value : wide)
        *value = ClampSetting(*value, kLowest, kHighest);
    // Capped at 1 rather than kHighest because this value is used as the skin radius of polygon
    // shapes.
    m_MinPenetrationForPenalty = ClampSetting(m_MinPenetrationForPenalty, kLowest, 1.0f);
    PadLayerCollisionMatrix();
}

void Physics2DSettings::OnAfterLoad(int mode)
{
    GlobalGameManager::OnAfterLoad(mode);
    PadLayerCollisionMatrix();
    ApplyGravity();
    ApplyTuning();
}

void Physics2DSettings::PadLayerCollisionMatrix()
{
    // Missing entries collide with every layer; extra entries are dropped.
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

// Answers the same for (a, b) and (b, a). Layers out of range and a matrix that is too short both
// give false, meaning the layers collide.
bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorStringMsg("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        return false;
    // Both entries are read: the kit asks for a pair in either order, and one stored entry alone
    // would make two bodies collide or not depending on which fixture it names first.
    const bool oneWay = (m_LayerCollisionMatrix[static_cast<size_t>(layer1)] & (1u << layer2)) != 0;
    const bool otherWay = (m_LayerCollisionMatrix[static_cast<size_t>(layer2)] & (1u << layer1)) != 0;
    // One cleared bit is enough to ignore the pair: with bit 5 of entry 3 clear and bit 3 of entry
    // 5 set, oneWay is false and the result is true.
    return !(oneWay && otherWay);
}

// Writes both entries so the matrix stays symmetric for the pair. For a layer against itself, both
// references name one entry and the second write repeats the first. Layers out of range change
// nothing.
void Physics2DSettings::SetIgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
        return;
    // Must come before the references are taken, as resizing the vector could leave them dangling.
    PadLayerCollisionMatrix();
    uint32_t& a = m_LayerCollisionMatrix[static_cast<size_t>(layer1)];
    uint32_t& b = m_LayerCollisionMatrix[static_cast<size_t>(layer2)];
    if (ignore)
    {
        a &= ~(1u << layer2);
        b &= ~(1u << layer1);
    }
    else
    {
        a |= 1u << layer2;
        b |= 1u << layer1;
    }
}

void Physics2DSettings::ApplyGravity()
{
    b2World* world = GetPhysics2DWorld();
    // A settings object that is not the registered manager must not alter the shared world.
    if (world == nullptr || GetPhysics2DSettings() != this)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // Box2D does not integrate sleeping bodies, so without this a resting body would ignore the
    // new gravity. Bodies with a gravity scale of 0 are left asleep since it cannot move them.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f && !body->IsAwake())
            body->SetAwake(true);
}

void Physics2DSettings::ApplyTuning()
{
    // The skin radius and velocity threshold are read where shapes and fixtures are made.
    WarnAboutFixedTuning(*this);
}

// Null when the slot is empty or holds an object of another class.
Physics2DSettings* GetPhysics2DSettings()
{
    return dynamic_cast<Physics2DSettings*>(GetManagerFromTable(kPhysics2DSettings));
}

namespace Physics2DTuning
{
// Clamped again on reading because the field is public and may have been written since
// CheckConsistency last ran.
float GetPolygonSkinRadius()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s != nullptr ? ClampSetting(s->m_MinPenetrationForPenalty, kLowest, 1.0f) : 0.01f;
}
float GetVelocityThreshold()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s != nullptr ? ClampSetting(s->m_VelocityThreshold, kLowest, kHighest) : 1.0f;
}
int GetVelocityIterations()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s != nullptr ? std::max(s->m_VelocityIterations, 1) : 8;
}
int GetPositionIterations()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s != nullptr ? std::max(s->m_PositionIterations, 1) : 3;
}
// Missing settings count as true here and in the next getter, matching the class defaults;
// GetChangeStopsCallbacks counts them as false for the same reason.
bool GetRaycastsHitTriggers()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s == nullptr || s->m_RaycastsHitTriggers;
}
bool GetRaycastsStartInColliders()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s == nullptr || s->m_RaycastsStartInColliders;
}
bool GetChangeStopsCallbacks()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s != nullptr && s->m_ChangeStopsCallbacks;
}
Vector2f GetGravity()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s != nullptr ? s->m_Gravity.Get() : Vector2f(0.0f, -9.81f);
}
// Null is an ordinary answer: no settings, no material assigned, or an id that does not resolve to
// a material.
PhysicsMaterial2D* GetDefaultMaterial()
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s != nullptr ? s->m_DefaultMaterial.Resolve() : nullptr;
}
bool LayersCollide(int layer1, int layer2)
{
    const Physics2DSettings* s = GetPhysics2DSettings();
    return s == nullptr || !s->GetIgnoreLayerCollision(layer1, layer2);
}
} // namespace Physics2DTuning
