#pragma once
// Inside the kit only: what the joint code needs of a scene's Bullet world and bodies, and
// the hooks the scene calls while it holds its lock.
#include <memory>
#include <mutex>

#include "platform/physicskit/PhysicsKitScene.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace physicskit
{
class KitJointSet;

struct KitSceneAccess
{
    static btDiscreteDynamicsWorld& World(const PhysicsKitScene& scene);
    // Null for an unknown actor.
    static btRigidBody* Body(const PhysicsKitScene& scene, KitActorHandle actor);
    // Made on first use.
    static KitJointSet& Joints(const PhysicsKitScene& scene);
    static std::mutex& Lock(const PhysicsKitScene& scene);
};

std::shared_ptr<KitJointSet> MakeKitJointSet(btDiscreteDynamicsWorld& world);
// Per-step settings that depend on the delta (motor and break impulses, distance frames).
void KitJointsBeforeStep(KitJointSet& joints, float dt);
// The body is about to go: its joints leave the world and answer kKitJointUnbound.
void KitJointsActorReleased(KitJointSet& joints, btRigidBody* body);
} // namespace physicskit
