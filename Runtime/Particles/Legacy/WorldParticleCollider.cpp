/*
 * Bounces an emitter's particles off the physics world and reports the hits as messages. Update
 * walks the array once: it takes each particle into world space, casts a ray along the step just
 * made, and writes the reflected position and velocity back in the emitter's space. Spent or slow
 * particles are removed on the way. Hits are queued as instance IDs and sent last, each ID being
 * looked up afresh.
 */
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

#include <cmath>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

namespace LegacyColliderUnit
{
// One queued pair of messages: both sides by instance ID, resolved when sent.
struct QueuedCollision
{
    int32_t ownGameObjectID;
    int32_t otherGameObjectID;
};

GameObject* GameObjectOfCollider(int32_t colliderInstanceID)
{
    Component* collider = dynamic_cast<Component*>(FindObjectByInstanceId(colliderInstanceID));
    return collider != nullptr ? collider->GetGameObject() : nullptr;
}

void SendCollisionMessage(int32_t receiverID, int32_t argumentID)
{
    // An earlier handler may have destroyed this receiver, so it is looked up for each message,
    // which is dropped if it is gone.
    GameObject* receiver = dynamic_cast<GameObject*>(FindObjectByInstanceId(receiverID));
    if (receiver == nullptr)
        return;
    Object* argument = FindObjectByInstanceId(argumentID);
    MessageData data = MessageData::ObjectOf(argument, GameObject::kClassId);
    receiver->SendMessage(kOnParticleCollision, data);
}
} // namespace LegacyColliderUnit

using namespace LegacyColliderUnit;

WorldParticleCollider::WorldParticleCollider(MemoryLabel label, int mode) : Component(label, mode) {}

void WorldParticleCollider::SetDefaultValues()
{
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

void WorldParticleCollider::Update(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt)
{
    IRaycast* raycast = GetRaycastInterface();
    if (raycast == nullptr)
        return;
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    Vector3f origin;
    Matrix3x3f rotation;
    if (!info.useWorldSpace && transform != nullptr)
    {
        origin = transform->GetPosition();
        transform->GetRotation().ToMatrix3x3(rotation);
    }
    Matrix3x3f inverseRotation = rotation;
    // For a pure rotation the transpose is the inverse, which leads back to emitter space.
    inverseRotation.Transpose();
    const bool local = !info.useWorldSpace;

    std::vector<QueuedCollision> messages;
    const int32_t ownID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    size_t i = 0;
    while (i < particles.size())
    {
        Particle& particle = particles[i];
        const Vector3f p = local ? origin + rotation.MultiplyVector3(particle.position) : particle.position;
        const Vector3f v = local ? rotation.MultiplyVector3(particle.velocity) : particle.velocity;
        const Vector3f step = v * dt;
        // The position is taken as the end of this frame's move, so the ray starts one step back
        // and reaches half a size beyond it: a step of 0.5 and a size of 0.2 give a length of 0.6.
        const Vector3f start = p - step;
        const float h = Magnitude(step);
        RaycastHit hit;
        // A near-zero step has no direction, and 1 / h would blow up.
        if (h < 0.00001f ||
            !raycast->Raycast(start, step * (1.0f / h), particle.size * 0.5f + h, m_CollidesWith.m_Bits, hit))
        {
            ++i;
            continue;
        }
        // The factor scales the whole velocity, sliding part included: (3, -4, 0) at 0.5 becomes
        // (1.5, -2, 0), and a floor with normal (0, 1, 0) turns that into (1.5, 2, 0).
        const Vector3f u = v * m_BounceFactor;
        const Vector3f bounced = u - hit.normal * (2.0f * Dot(u, hit.normal));
        const Vector3f placed = hit.point + hit.normal * (particle.size * 0.51f);
        particle.position = local ? inverseRotation.MultiplyVector3(placed - origin) : placed;
        particle.velocity = local ? inverseRotation.MultiplyVector3(bounced) : bounced;
        if (m_SendCollisionMessage)
        {
            GameObject* other = GameObjectOfCollider(hit.colliderInstanceID);
            messages.push_back({ownID, other != nullptr ? other->GetInstanceID() : 0});
        }
        particle.energy -= m_CollisionEnergyLoss;
        if (particle.energy <= 0.0f || SqrMagnitude(bounced) < m_MinKillVelocity * m_MinKillVelocity)
        {
            // The last particle fills the gap and i stays put, so that one is tested next; array
            // order is not kept.
            particle = particles.back();
            particles.pop_back();
            continue;
        }
        info.aabb.Encapsulate(particle.position);
        ++i;
    }
    // Nothing of this component or its emitter is touched from here on: the handlers may
    // destroy either.
    for (const QueuedCollision& message : messages)
    {
        SendCollisionMessage(message.ownGameObjectID, message.otherGameObjectID);
        SendCollisionMessage(message.otherGameObjectID, message.ownGameObjectID);
    }
}
