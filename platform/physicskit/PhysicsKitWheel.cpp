#include "platform/physicskit/PhysicsKitWheel.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

namespace physicskit
{
namespace
{
btVector3 WheelBt(const KitVec3& v) { return btVector3(v.x, v.y, v.z); }
KitVec3 WheelKit(const btVector3& v) { return KitVec3{v.x(), v.y(), v.z()}; }

bool WheelFinite(float value) { return std::isfinite(value); }

// Smooth from 0 to 1 with level ends.
float WheelSmooth(float t) { return t * t * (3.0f - 2.0f * t); }
} // namespace

bool IsValidTireFunction(const KitTireFunctionDesc& f)
{
    return WheelFinite(f.extremumSlip) && WheelFinite(f.asymptoteSlip) && WheelFinite(f.extremumValue) &&
           WheelFinite(f.asymptoteValue) && WheelFinite(f.stiffnessFactor) && f.extremumSlip > 0.0f &&
           f.extremumSlip < f.asymptoteSlip && f.extremumValue > 0.0f && f.asymptoteValue > 0.0f &&
           f.stiffnessFactor >= 0.0f;
}

bool IsValidWheelShapeDesc(const KitWheelShapeDesc& d)
{
    const float values[] = {d.radius, d.suspensionTravel, d.suspension.spring, d.suspension.damper,
                            d.suspension.targetValue, d.inverseWheelMass, d.motorTorque, d.brakeTorque, d.steerAngle};
    for (float value : values)
        if (!WheelFinite(value))
            return false;
    return d.radius > 0.0f && d.suspensionTravel >= 0.0f && d.suspension.spring >= 0.0f &&
           d.suspension.damper >= 0.0f && d.brakeTorque >= 0.0f && d.inverseWheelMass > 0.0f &&
           IsValidTireFunction(d.longitudalTireForceFunction) && IsValidTireFunction(d.lateralTireForceFunction);
}

float KitTireForce(const KitTireFunctionDesc& f, float slip)
{
    const float s = std::fabs(slip);
    float force;
    if (s <= f.extremumSlip)
    {
        // Steepest at no slip, level at the extremum.
        const float t = s / f.extremumSlip;
        force = f.extremumValue * t * (2.0f - t);
    }
    else if (s < f.asymptoteSlip)
        force = f.extremumValue + (f.asymptoteValue - f.extremumValue) *
                                      WheelSmooth((s - f.extremumSlip) / (f.asymptoteSlip - f.extremumSlip));
    else
        force = f.asymptoteValue;
    force *= f.stiffnessFactor;
    return slip < 0.0f ? -force : force;
}

bool KitWheelSet::Add(KitShapeHandle shape, const KitWheelShapeDesc& desc)
{
    if (shape == kNoKitShape || !IsValidWheelShapeDesc(desc))
        return false;
    Wheel wheel;
    wheel.desc = desc;
    m_Wheels[shape] = wheel;
    return true;
}

void KitWheelSet::Remove(KitShapeHandle shape) { m_Wheels.erase(shape); }

bool KitWheelSet::GetDesc(KitShapeHandle shape, KitWheelShapeDesc& desc) const
{
    auto found = m_Wheels.find(shape);
    if (found == m_Wheels.end())
        return false;
    desc = found->second.desc;
    return true;
}

bool KitWheelSet::SetDesc(KitShapeHandle shape, const KitWheelShapeDesc& desc)
{
    auto found = m_Wheels.find(shape);
    if (found == m_Wheels.end() || !IsValidWheelShapeDesc(desc))
        return false;
    found->second.desc = desc;
    return true;
}

float KitWheelSet::GetCompression(KitShapeHandle shape) const
{
    auto found = m_Wheels.find(shape);
    return found != m_Wheels.end() ? found->second.compression : -1.0f;
}

bool KitWheelSet::HasContact(KitShapeHandle shape) const
{
    auto found = m_Wheels.find(shape);
    return found != m_Wheels.end() && found->second.contact;
}

void KitWheelSet::BeforeStep(PhysicsKitScene& scene, float dt)
{
    if (m_Wheels.empty() || !(dt > 0.0f))
        return;
    // Wheels per actor share its mass when the tyre forces are limited.
    std::map<KitActorHandle, int> wheelsOnActor;
    for (auto& [shape, wheel] : m_Wheels)
        ++wheelsOnActor[scene.GetShapeActor(shape)];

    std::vector<KitRayHit> hits;
    for (auto& [shape, wheel] : m_Wheels)
    {
        const KitActorHandle actor = scene.GetShapeActor(shape);
        KitBounds bounds;
        // A resting body keeps its wheels' last state.
        if (actor != kNoKitActor && scene.IsActorSleeping(actor))
            continue;
        wheel.contact = false;
        wheel.compression = 0.0f;
        if (actor == kNoKitActor || !scene.GetShapeWorldBounds(shape, bounds) ||
            scene.ReadActorFlag(actor, kKitBodyKinematic))
            continue;
        const KitWheelShapeDesc& d = wheel.desc;
        KitVec3 actorPosition;
        KitQuat actorRotation;
        scene.GetActorGlobalPose(actor, actorPosition, actorRotation);
        const btQuaternion q(actorRotation.x, actorRotation.y, actorRotation.z, actorRotation.w);
        const btVector3 up = quatRotate(q, btVector3(0, 1, 0));
        const btVector3 forward = quatRotate(q * btQuaternion(btVector3(0, 1, 0), d.steerAngle), btVector3(0, 0, 1));
        const btVector3 right = up.cross(forward);
        const btVector3 centre((bounds.min.x + bounds.max.x) * 0.5f, (bounds.min.y + bounds.max.y) * 0.5f,
                               (bounds.min.z + bounds.max.z) * 0.5f);

        // The nearest ground along the ray that is not the wheel's own actor.
        std::set<int64_t> own;
        for (KitShapeHandle mine : scene.GetActorShapes(actor))
            own.insert(scene.GetShapeUserData(mine));
        hits.clear();
        const float reach = d.suspensionTravel + d.radius;
        scene.RaycastAll(WheelKit(centre), WheelKit(-up), reach, 0xffffffffu, hits);
        const KitRayHit* ground = nullptr;
        for (const KitRayHit& hit : hits)
            if (own.count(hit.userData) == 0 && (ground == nullptr || hit.distance < ground->distance))
                ground = &hit;
        if (ground == nullptr)
        {
            // In the air the wheel keeps spinning as it was.
            continue;
        }
        wheel.contact = true;
        wheel.compression = std::clamp(reach - ground->distance, 0.0f, d.suspensionTravel);
        const btVector3 point = WheelBt(ground->point);
        const btVector3 arm = point - WheelBt(actorPosition);
        const btVector3 velocity =
            WheelBt(scene.GetActorLinearVelocity(actor)) + WheelBt(scene.GetActorAngularVelocity(actor)).cross(arm);

        // Suspension: the spring about its relaxed point and the damper on the closing speed;
        // it only ever pushes.
        const float closing = -velocity.dot(up);
        float load = d.suspension.spring * (wheel.compression - d.suspension.targetValue * d.suspensionTravel) +
                     d.suspension.damper * closing;
        load = std::max(load, 0.0f);

        // Tyres: slips as speed differences at the hub, each force kept below what would
        // reverse the slip within this step for the wheel's share of the body.
        const int sharing = std::max(wheelsOnActor[actor], 1);
        const float share = scene.GetActorMass(actor) / static_cast<float>(sharing);
        // Slips are measured where the tyre forces act.
        const btVector3 hubArm = centre - WheelBt(actorPosition);
        const btVector3 hubVelocity =
            WheelBt(scene.GetActorLinearVelocity(actor)) + WheelBt(scene.GetActorAngularVelocity(actor)).cross(hubArm);
        const float along = hubVelocity.dot(forward);
        const float across = hubVelocity.dot(right);
        const float wheelMassInverse = d.inverseWheelMass;
        wheel.rimSpeed += dt * wheelMassInverse * d.motorTorque / d.radius;
        if (d.brakeTorque > 0.0f)
        {
            const float braking = dt * wheelMassInverse * d.brakeTorque / d.radius;
            wheel.rimSpeed = std::fabs(wheel.rimSpeed) <= braking ? 0.0f
                                                                  : wheel.rimSpeed - std::copysign(braking, wheel.rimSpeed);
        }
        const float slip = wheel.rimSpeed - along;
        float longitudinal = KitTireForce(d.longitudalTireForceFunction, slip);
        // At most the force that brings rim and body to one speed within the step.
        const float longLimit = std::fabs(slip) / (dt * (wheelMassInverse + 1.0f / std::max(share, 1e-6f)));
        longitudinal = std::clamp(longitudinal, -longLimit, longLimit);
        // The ground drags the rim towards the body's speed; it never overshoots it.
        const float rimBefore = wheel.rimSpeed - along;
        wheel.rimSpeed -= dt * wheelMassInverse * longitudinal;
        if ((wheel.rimSpeed - along) * rimBefore <= 0.0f)
            wheel.rimSpeed = along;
        float lateral = -KitTireForce(d.lateralTireForceFunction, across);
        const float latLimit = std::fabs(across) * share / dt;
        lateral = std::clamp(lateral, -latLimit, latLimit);

        // The load acts at the contact, the tyre forces at the hub: a grip that held at the
        // ground would roll the body over its wheels and feed back into the slip.
        const btVector3 support = up * load;
        const btVector3 grip = forward * longitudinal + right * lateral;
        const btVector3 force = support + grip;
        const btVector3 torque = arm.cross(support) + hubArm.cross(grip);
        if (!std::isfinite(force.x()) || !std::isfinite(force.y()) || !std::isfinite(force.z()) ||
            !std::isfinite(torque.x()) || !std::isfinite(torque.y()) || !std::isfinite(torque.z()))
            continue;
        scene.AddActorForce(actor, WheelKit(force), 0, false);
        scene.AddActorTorque(actor, WheelKit(torque), 0, false);
    }
}
} // namespace physicskit
