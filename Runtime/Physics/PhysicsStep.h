#pragma once
// The fixed step of 3D physics: the main scene stepped by the fixed delta, simulated poses
// written back to transforms parent first (64 hierarchy-depth lists), interpolation and
// extrapolation of bodies between steps, the zero-length step while time stands still, and
// the kit's contact and trigger reports turned into game object messages.
#include <vector>

#include "Runtime/Maths/Vector3.h"

class Collider;
class Rigidbody;
struct RigidbodyInterpolation;

// What a collision message carries: the pair as the kit reported it and the side the message
// is going to (0 the first body, 1 the second).
struct Collision
{
    struct ContactPoint
    {
        Collider* thisCollider = nullptr;
        Collider* otherCollider = nullptr;
        Vector3f point;
        Vector3f normal;
    };
    unsigned events = 0;
    unsigned char side = 0;
    Rigidbody* rigidbodyA = nullptr;
    Rigidbody* rigidbodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f normalForce;
    Vector3f frictionForce;
    Vector3f relativeVelocity;
    std::vector<ContactPoint> contacts;

    // The receiver's view: the other body and collider, the relative velocity seen from it,
    // and contacts whose "this" collider is the receiver's.
    Rigidbody* OtherRigidbody() const { return side == 1 ? rigidbodyA : rigidbodyB; }
    Collider* OtherCollider() const { return side == 1 ? colliderA : colliderB; }
    Vector3f ReceiverRelativeVelocity() const { return side == 1 ? relativeVelocity : -relativeVelocity; }
    std::vector<ContactPoint> ReceiverContacts() const;
};

namespace PhysicsStep
{
inline constexpr int kDepthBuckets = 64;
// Files the body into bucket min(depth, 63), at its end.
void SetRigidbodyDepth(int depth, Rigidbody* body);
void RemoveRigidbodyDepth(Rigidbody* body);
const std::vector<Rigidbody*>& GetDepthBucket(int depth);
// Records are kept most recent first.
void LinkInterpolation(RigidbodyInterpolation* record);
void UnlinkInterpolation(RigidbodyInterpolation* record);
const std::vector<RigidbodyInterpolation*>& GetInterpolationList();

void FixedUpdate();
void SimulatePaused();
void ResetInterpolatedTransforms();
void Interpolate();
void ProcessReports();
// Installs the player-loop hooks.
void InstallHooks();
void RemoveHooks();
// Every awake body and message of each step is printed when on, each line after "frame F: "
// when a frame source is given.
void SetTrace(bool on, unsigned (*frameSource)() = nullptr);
// True while interpolated poses are being written (bodies ignore those transform changes).
bool IsInterpolating();
} // namespace PhysicsStep
