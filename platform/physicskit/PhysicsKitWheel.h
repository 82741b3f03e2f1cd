#pragma once
// The kit's wheels: a wheel is a shape on a dynamic actor whose contact with the ground is
// its own suspension ray, cast down the shape's local -Y over the suspension travel plus the
// radius before every step. Where it meets ground the spring and damper push the actor up
// along the ray, and two tyre curves turn the contact's longitudinal and lateral slip
// (velocity differences at the contact, in m/s) into forces along the ground.
#include <cstdint>
#include <map>

#include "platform/physicskit/PhysicsKitScene.h"

namespace physicskit
{
// Force against slip: rises from 0 to the extremum, falls to the asymptote, then stays;
// scaled by the stiffness factor and odd in the slip.
struct KitTireFunctionDesc
{
    float extremumSlip = 1.0f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.5f;
    float stiffnessFactor = 1.0f;
};

struct KitSpringDesc
{
    float spring = 0.0f;
    float damper = 0.0f;
    // Where along the travel the spring is relaxed: 0 fully out, 1 fully in.
    float targetValue = 0.0f;
};

enum KitWheelFlag : uint32_t
{
    kKitWheelAxleSpeedOverride = 2,
    kKitWheelInputLateralSlip = 4,
};

struct KitWheelShapeDesc
{
    float radius = 1.0f;
    float suspensionTravel = 1.0f;
    KitSpringDesc suspension;
    KitTireFunctionDesc longitudalTireForceFunction;
    KitTireFunctionDesc lateralTireForceFunction;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;
};

// Whether the kit takes the curve: 0 < extremum slip < asymptote slip, both values positive
// and a stiffness factor not below 0.
bool IsValidTireFunction(const KitTireFunctionDesc& function);
// Whether the kit takes the wheel: a positive radius and inverse mass, travel, spring, damper
// and brake torque not negative, valid curves.
bool IsValidWheelShapeDesc(const KitWheelShapeDesc& desc);
// The curve's force at the slip.
float KitTireForce(const KitTireFunctionDesc& function, float slip);

// The wheels of one scene, by shape handle; the scene runs them before each step.
class KitWheelSet
{
public:
    // Makes the shape a wheel; false (and nothing changed) when the descriptor is refused.
    bool Add(KitShapeHandle shape, const KitWheelShapeDesc& desc);
    void Remove(KitShapeHandle shape);
    bool IsWheel(KitShapeHandle shape) const { return m_Wheels.count(shape) != 0; }
    // The descriptor the wheel holds; false for a shape that is no wheel.
    bool GetDesc(KitShapeHandle shape, KitWheelShapeDesc& desc) const;
    // Replaces the wheel's descriptor; false (the old one kept) when refused.
    bool SetDesc(KitShapeHandle shape, const KitWheelShapeDesc& desc);
    // The suspension's compression after the last step (0 in the air); -1 for no wheel.
    float GetCompression(KitShapeHandle shape) const;
    bool HasContact(KitShapeHandle shape) const;
    // Casts the wheels' rays and adds their forces to their actors for a step of dt.
    void BeforeStep(PhysicsKitScene& scene, float dt);

private:
    struct Wheel
    {
        KitWheelShapeDesc desc;
        float compression = 0.0f;
        bool contact = false;
        // The wheel's spin as a rolling speed at its rim (m/s).
        float rimSpeed = 0.0f;
    };
    std::map<KitShapeHandle, Wheel> m_Wheels;
};
} // namespace physicskit
