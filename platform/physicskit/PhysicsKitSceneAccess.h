#pragma once
// Inside the kit only: what the joint code needs of a scene's Bullet world and bodies, and
// the hooks the scene calls while it holds its lock.
#include <functional>
#include <memory>
#include <mutex>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include "platform/physicskit/PhysicsKitScene.h"

class btCollisionObject;
class btConvexShape;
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
    // A convex sweep against the static shapes and the actors' query copies (the lock is held).
    static void ConvexSweep(const PhysicsKitScene& scene, const btConvexShape& shape, const btTransform& from,
                            const btTransform& to, btCollisionWorld::ConvexResultCallback& result);
    // The collision object standing for the shape (a static shape or an actor's query copy);
    // null when it is gone.
    static const btCollisionObject* ShapeObject(const PhysicsKitScene& scene, KitShapeHandle shape);
    // Every shape's collision object, in handle order (the lock is held).
    static void ForEachShapeObject(const PhysicsKitScene& scene,
                                   const std::function<void(const btCollisionObject&)>& visit);
};

std::shared_ptr<KitJointSet> MakeKitJointSet(btDiscreteDynamicsWorld& world);
// Per-step settings that depend on the delta (motor and break impulses, distance frames).
void KitJointsBeforeStep(KitJointSet& joints, float dt);
// The body is about to go: its joints leave the world and answer kKitJointUnbound.
void KitJointsActorReleased(KitJointSet& joints, btRigidBody* body);
} // namespace physicskit
