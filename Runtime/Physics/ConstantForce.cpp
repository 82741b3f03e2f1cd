/*
 * Applies four stored vectors to the rigid body of the same game object at each fixed step. The
 * body is looked up anew every time, so one added later is picked up. m_InManager keeps joining
 * and leaving the fixed-update manager paired, so repeated calls do nothing.
 */
#include "Runtime/Physics/ConstantForce.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

namespace ConstantForceUnit
{
Vector3f RotateIntoWorld(const Quaternionf& q, const Vector3f& v)
{
    const Quaternionf r = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
    return Vector3f(r.x, r.y, r.z);
}
} // namespace ConstantForceUnit

// The manager holds this object's node, so it has to be taken out before the object goes.
ConstantForce::~ConstantForce() { RemoveFromManager(); }

void ConstantForce::AddToManager()
{
    if (m_InManager)
        return;
    GetFixedBehaviourManager().AddBehaviour(GetFixedUpdateNode(), -1);
    m_InManager = true;
}

void ConstantForce::RemoveFromManager()
{
    if (!m_InManager)
        return;
    GetFixedBehaviourManager().RemoveBehaviour(GetFixedUpdateNode());
    m_InManager = false;
}

void ConstantForce::FixedUpdate()
{
    GameObject* owner = GetGameObject();
    auto* body = owner != nullptr ? dynamic_cast<Rigidbody*>(owner->FindComponentExact(Rigidbody::kClassId)) : nullptr;
    if (body == nullptr)
    {
        // Told at every fixed step for as long as the body is missing.
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    // Turns both relative vectors. With the body turned 90 degrees about z, a relative force of
    // (1, 0, 0) pushes along world (0, 1, 0).
    const Quaternionf rotation = body->GetRotation();
    body->AddForce(m_Force, 0);
    body->AddForce(ConstantForceUnit::RotateIntoWorld(rotation, m_RelativeForce), 0);
    body->AddTorque(m_Torque, 0);
    body->AddTorque(ConstantForceUnit::RotateIntoWorld(rotation, m_RelativeTorque), 0);
}
