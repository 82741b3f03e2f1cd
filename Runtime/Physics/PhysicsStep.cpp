/*
 * Runs the fixed physics step: it simulates the main scene, copies the poses of awake bodies to
 * their transforms, then sends the step's trigger, contact and joint reports as messages. Between
 * steps, Interpolate writes smoothed poses for display, and ResetInterpolatedTransforms puts the
 * bodies' own poses back before the next steps begin. InstallHooks ties these to the player loop.
 * The depth buckets and the interpolation list are shared globals of bare pointers, so bodies and
 * records must be taken out before they die. Message handlers may destroy objects, so the sending
 * code keeps instance IDs and looks objects up again between messages.
 */
#include "Runtime/Physics/PhysicsStep.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitScene.h"

namespace PhysicsStepUnit
{
// Indexed by hierarchy depth. Each body stores the index of its bucket, so removal searches a
// single list.
std::vector<Rigidbody*> g_Buckets[PhysicsStep::kDepthBuckets];
// The records are not owned here, and their body pointer is used without a null check, so a record
// must be unlinked before it or its body goes away.
std::vector<RigidbodyInterpolation*> g_Interpolation;
bool g_Trace = false;
unsigned (*g_TraceFrame)() = nullptr;

// "frame F: " before a trace line, so a line can be matched with the frame that printed it.
std::string TracePrefix()
{
    return g_TraceFrame != nullptr ? "frame " + std::to_string(g_TraceFrame()) + ": " : std::string();
}
// Set only while Interpolate writes its poses; read from outside through IsInterpolating.
bool g_Interpolating = false;

// A negative shape index means no shape. The user data is an instance ID and not a pointer, so a
// collider that no longer exists comes back as null.
Collider* ColliderOfShape(physicskit::PhysicsKitScene& scene, int32_t shape)
{
    if (shape < 0)
        return nullptr;
    return dynamic_cast<Collider*>(FindObjectByInstanceId(static_cast<int32_t>(scene.GetShapeUserData(shape))));
}

// The body that owns the collider's actor, or the collider itself.
Component* OwnerOf(Collider* collider)
{
    Rigidbody* body = collider->GetAttachedRigidbody();
    return body != nullptr ? static_cast<Component*>(body) : collider;
}

// A null receiver, or one without a game object, is skipped quietly, so callers can pass the
// result of a lookup straight in.
void Send(Component* receiver, const MessageIdentifier& message, MessageData& data)
{
    if (receiver == nullptr || receiver->GetGameObject() == nullptr)
        return;
    if (g_Trace)
        LogStringMsg("%sphysics: %s to %s", TracePrefix().c_str(), message.messageName, receiver->GetGameObject()->GetName());
    receiver->SendMessage(message, data);
}

// One report gives up to four messages, each carrying the opposite collider: to the trigger, to
// the other side's owner, to the other collider if it is a trigger itself, and to the trigger's
// owner. For a zone without a body touched by a plain box whose body sits on a parent object, the
// zone hears of the box and the body hears of the zone, while the box's own object gets no
// message.
void SendTrigger(physicskit::PhysicsKitScene& scene, const physicskit::KitTriggerReport& report)
{
    Collider* a = ColliderOfShape(scene, report.trigger);
    Collider* b = ColliderOfShape(scene, report.other);
    if (a == nullptr || b == nullptr)
        return;
    const MessageIdentifier& message =
        report.status == 2 ? kOnTriggerExit : (report.status == 1 ? kOnTriggerEnter : kOnTriggerStay);
    Component* ownerA = OwnerOf(a);
    Component* ownerB = OwnerOf(b);
    MessageData withB = MessageData::ObjectOf(b, Collider::kClassId);
    MessageData withA = MessageData::ObjectOf(a, Collider::kClassId);
    Send(a, message, withB);
    // A handler may have destroyed either side; look them up again before each message.
    const int32_t idA = a->GetInstanceID();
    const int32_t idB = b->GetInstanceID();
    const int32_t idOwnerA = ownerA->GetInstanceID();
    const int32_t idOwnerB = ownerB->GetInstanceID();
    auto alive = [](int32_t id) { return FindObjectByInstanceId(id) != nullptr; };
    // Both the receiver and the collider named in the message must still exist, so each test
    // covers the two of them.
    if (alive(idOwnerB) && alive(idA))
        Send(ownerB, message, withA);
    // Without a body the owner is the collider itself, so comparing game objects keeps one object
    // from hearing of the same touch twice.
    if (alive(idB) && alive(idOwnerB) && alive(idA) && ownerB->GetGameObject() != b->GetGameObject() &&
        b->GetIsTrigger())
        Send(b, message, withA);
    if (alive(idA) && alive(idOwnerA) && alive(idB) && ownerA->GetGameObject() != a->GetGameObject())
        Send(ownerA, message, withB);
}

Vector3f Engine(const physicskit::KitVec3& v) { return Vector3f(v.x, v.y, v.z); }

// One report gives up to six messages, two for each event bit that is set, the first side before
// the second. They all share one record on the stack, so its address holds only while a handler
// runs, and a receiver that wants to keep the data must copy it.
void SendContact(physicskit::PhysicsKitScene& scene, const physicskit::KitContactReport& report)
{
    Collision collision;
    collision.events = report.events;
    collision.rigidbodyA = RigidbodyOfActor(&scene, report.actor0);
    collision.rigidbodyB = RigidbodyOfActor(&scene, report.actor1);
    collision.colliderA = ColliderOfShape(scene, report.firstShape0);
    collision.colliderB = ColliderOfShape(scene, report.firstShape1);
    collision.normalForce = Engine(report.normalForce);
    collision.frictionForce = Engine(report.frictionForce);
    collision.relativeVelocity = Engine(report.relativeVelocity);
    for (const physicskit::KitContactPoint& point : report.points)
        collision.contacts.push_back(Collision::ContactPoint{ColliderOfShape(scene, point.shape0),
                                                            ColliderOfShape(scene, point.shape1),
                                                            Engine(point.point), Engine(point.normal)});
    // Laid out as body then collider for side 0, then the same for side 1, with 0 for none; side 1
    // therefore reads entries 2 and 3. The IDs are taken before the first message, while the
    // pointers are fresh.
    const int32_t ids[4] = {collision.rigidbodyA ? collision.rigidbodyA->GetInstanceID() : 0,
                            collision.colliderA ? collision.colliderA->GetInstanceID() : 0,
                            collision.rigidbodyB ? collision.rigidbodyB->GetInstanceID() : 0,
                            collision.colliderB ? collision.colliderB->GetInstanceID() : 0};
    auto receiver = [&](int side) -> Component* {
        const int32_t body = ids[side * 2];
        const int32_t collider = ids[side * 2 + 1];
        // A side that had a body is reached only through that body: if a handler destroyed it, the
        // lookup gives null and the message is dropped, without turning to the collider.
        if (body != 0)
            return dynamic_cast<Component*>(FindObjectByInstanceId(body));
        return collider != 0 ? dynamic_cast<Component*>(FindObjectByInstanceId(collider)) : nullptr;
    };
    // The array fixes the order when several bits are set: enter, then exit, then stay.
    const std::pair<uint32_t, const MessageIdentifier*> order[3] = {
        {physicskit::kKitStartTouch, &kOnCollisionEnter},
        {physicskit::kKitEndTouch, &kOnCollisionExit},
        {physicskit::kKitTouch, &kOnCollisionStay}};
    // Runs parallel to collision.contacts: entry k here restores the colliders of contact k, so
    // the contacts must keep their number and order while messages go out.
    std::vector<std::pair<int32_t, int32_t>> pointIds;
    for (const Collision::ContactPoint& point : collision.contacts)
        pointIds.emplace_back(point.thisCollider ? point.thisCollider->GetInstanceID() : 0,
                              point.otherCollider ? point.otherCollider->GetInstanceID() : 0);
    // A handler may destroy either side: the record names only what still exists.
    auto refresh = [&]() {
        collision.rigidbodyA = ids[0] != 0 ? dynamic_cast<Rigidbody*>(FindObjectByInstanceId(ids[0])) : nullptr;
        collision.colliderA = ids[1] != 0 ? dynamic_cast<Collider*>(FindObjectByInstanceId(ids[1])) : nullptr;
        collision.rigidbodyB = ids[2] != 0 ? dynamic_cast<Rigidbody*>(FindObjectByInstanceId(ids[2])) : nullptr;
        collision.colliderB = ids[3] != 0 ? dynamic_cast<Collider*>(FindObjectByInstanceId(ids[3])) : nullptr;
        for (size_t k = 0; k < pointIds.size(); ++k)
        {
            const auto [thisId, otherId] = pointIds[k];
            collision.contacts[k].thisCollider =
                thisId != 0 ? dynamic_cast<Collider*>(FindObjectByInstanceId(thisId)) : nullptr;
            collision.contacts[k].otherCollider =
                otherId != 0 ? dynamic_cast<Collider*>(FindObjectByInstanceId(otherId)) : nullptr;
        }
    };
    for (const auto& [bit, message] : order)
    {
        if ((report.events & bit) == 0)
            continue;
        for (unsigned char side = 0; side < 2; ++side)
        {
            // Repeated before every single message, because the handler of the previous one may
            // have removed something the record still points to.
            refresh();
            collision.side = side;
            MessageData data;
            data.type = kMessageParameterCollision;
            data.data.pointer = &collision;
            Send(receiver(side), *message, data);
        }
    }
}
} // namespace PhysicsStepUnit

using namespace PhysicsStepUnit;

std::vector<Collision::ContactPoint> Collision::ReceiverContacts() const
{
    // Contacts are stored from the first body's view. The second body gets a flipped copy, where a
    // normal of (0, 1, 0) becomes (0, -1, 0) and the colliders trade places; the stored list stays
    // as it is because both sides read it.
    std::vector<ContactPoint> points = contacts;
    if (side == 1)
    {
        for (ContactPoint& point : points)
        {
            point.normal = -point.normal;
            std::swap(point.thisCollider, point.otherCollider);
        }
    }
    return points;
}

namespace PhysicsStep
{
void SetRigidbodyDepth(int depth, Rigidbody* body)
{
    // Leaving the old bucket first keeps a body in one bucket at a time, so the step does not
    // handle it twice.
    RemoveRigidbodyDepth(body);
    // The last bucket takes every depth from 63 up. Parents and children can meet there, and then
    // only the order of insertion decides which is placed first.
    if (depth >= kDepthBuckets - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthBuckets - 1;
    }
    depth = std::max(depth, 0);
    g_Buckets[depth].push_back(body);
    body->SetDepthBucket(depth);
}

void RemoveRigidbodyDepth(Rigidbody* body)
{
    const int bucket = body->GetDepthBucket();
    // -1 marks a body that is in no bucket, which makes a second removal harmless.
    if (bucket < 0)
        return;
    auto& list = g_Buckets[bucket];
    list.erase(std::remove(list.begin(), list.end(), body), list.end());
    body->SetDepthBucket(-1);
}

// An out-of-range depth is clamped to the nearest bucket. The reference is to the live list, which
// changes as bodies are filed and removed.
const std::vector<Rigidbody*>& GetDepthBucket(int depth) { return g_Buckets[std::clamp(depth, 0, kDepthBuckets - 1)]; }

void LinkInterpolation(RigidbodyInterpolation* record) { g_Interpolation.insert(g_Interpolation.begin(), record); }

void UnlinkInterpolation(RigidbodyInterpolation* record)
{
    g_Interpolation.erase(std::remove(g_Interpolation.begin(), g_Interpolation.end(), record), g_Interpolation.end());
}

const std::vector<RigidbodyInterpolation*>& GetInterpolationList() { return g_Interpolation; }

// Leaving out the frame source also clears one set earlier.
void SetTrace(bool on, unsigned (*frameSource)())
{
    g_Trace = on;
    g_TraceFrame = frameSource;
}

bool IsInterpolating() { return g_Interpolating; }

namespace
{
void SetColliderTransformMessages(bool on)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SetColliderTransformMessagesEnabled(on);
}

// Steps the main scene while segment batches wait.
void StepMainScene(physicskit::PhysicsKitScene& scene, float dt)
{
    if (PhysicsKitRaycast* raycast = GetPhysicsKitRaycast())
    {
        // The lock is held for the whole of Simulate. It is released by hand, so a return added
        // between the two calls would leave the batches waiting.
        CountingLock& lock = raycast->GetBatchLock();
        lock.Lock();
        scene.Simulate(dt);
        lock.Unlock();
        return;
    }
    scene.Simulate(dt);
}

Quaternionf KitRotation(const physicskit::KitQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
} // namespace

void FixedUpdate()
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    // Runs before the simulation because it saves the starting pose for the blend in Interpolate;
    // taken afterwards, it would equal the new pose and there would be nothing to blend. The
    // teleported mark is cleared on every record, but only mode 1 needs the saved pose.
    for (RigidbodyInterpolation* record : g_Interpolation)
    {
        record->teleported = 0;
        if (record->body->GetInterpolation() == 1)
        {
            record->previousPosition = record->body->GetPosition();
            record->previousRotation = record->body->GetRotation();
        }
    }
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step falls back to 0.02 seconds.
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    StepMainScene(*scene, dt);
    StepMainClothScene(dt);
    // Collider transform messages stay off while poses are written back, since these poses come
    // from the kit in the first place.
    SetColliderTransformMessages(false);
    int awake = 0;
    // Shallow buckets go first because moving a parent carries its children along: a child placed
    // before its parent would be shifted off its simulated pose.
    for (auto& bucket : g_Buckets)
    {
        // A handler of the velocity message may add or remove bodies: walk a copy.
        const std::vector<Rigidbody*> bodies = bucket;
        for (Rigidbody* body : bodies)
        {
            physicskit::KitVec3 p;
            physicskit::KitQuat q;
            if (!body->HasActor() || body->IsTransformDriven())
                continue;
            // One look at the kit per body: a sleeping one is passed over without its pose.
            if (body->GetScene() == scene)
            {
                if (!scene->GetAwakeActorGlobalPose(body->GetActor(), p, q))
                    continue;
            }
            else
            {
                // A body in another scene needs its own sleep test, as the combined call above is
                // made only on the main scene.
                if (body->IsSleeping())
                    continue;
                scene->GetActorGlobalPose(body->GetActor(), p, q);
            }
            ++awake;
            Transform* transform = body->GetTransformComponent();
            if (transform == nullptr)
                continue;
            transform->SetPositionAndRotation(Vector3f(p.x, p.y, p.z), KitRotation(q));
            GameObject* owner = body->GetGameObject();
            if (g_Trace && owner != nullptr)
                LogStringMsg("%sphysics: awake %s (%.3f, %.3f, %.3f)", TracePrefix().c_str(), owner->GetName(), static_cast<double>(p.x),
                             static_cast<double>(p.y), static_cast<double>(p.z));
            // The mask test spares objects that do not support the message both the velocity query
            // and the send. The message points at a local, which is valid only during the call.
            if (owner != nullptr && (owner->GetSupportedMessages() & 0x20u) != 0)
            {
                Vector3f velocity = body->GetVelocity();
                MessageData data;
                data.type = kMessageParameterNative1;
                data.data.pointer = &velocity;
                owner->SendMessage(kDidVelocityChange, data);
            }
        }
    }
    // Back on before the reports go out, so that transforms moved by collision and trigger
    // handlers are announced to colliders again.
    SetColliderTransformMessages(true);
    if (g_Trace)
        LogStringMsg("%sphysics: step %.4f awake %d", TracePrefix().c_str(), time != nullptr ? time->GetFixedTime() : 0.0, awake);
    // Comes last so that handlers see the finished poses of the whole step and not a half-updated
    // hierarchy.
    ProcessReports();
}

void SimulatePaused()
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    // A zero-length step still yields reports to deliver, but no poses are saved or written back
    // and the cloth scene is not stepped.
    StepMainScene(*scene, 0.0f);
    ProcessReports();
}

// Undoes what Interpolate wrote for display, so the fixed steps start from the bodies' own poses.
// The write goes without notification so that it is not taken for a move.
void ResetInterpolatedTransforms()
{
    for (RigidbodyInterpolation* record : g_Interpolation)
    {
        Rigidbody* body = record->body;
        if (body->IsSleeping())
            continue;
        if (Transform* transform = body->GetTransformComponent())
            transform->SetPositionAndRotationWithoutNotification(body->GetPosition(), body->GetRotation());
    }
}

void Interpolate()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr || g_Interpolation.empty())
        return;
    // With a fixed time of 1.0, a current time of 1.015 and a delta of 0.02, elapsed is 0.015 and
    // t is 0.75. Only t is clamped; extrapolation uses elapsed as it is. A delta of zero gives t =
    // 1, the current pose.
    const float elapsed = static_cast<float>(time->GetCurTime()) - static_cast<float>(time->GetFixedTime());
    const float delta = time->GetFixedDeltaTime();
    const float t = delta > 0.0f ? std::clamp(elapsed / delta, 0.0f, 1.0f) : 1.0f;
    // Interpolated poses are not the bodies' own: they must not flow back into the actors.
    g_Interpolating = true;
    // Walks a copy, so a change to the list caused by a transform write does not upset the loop.
    for (RigidbodyInterpolation* record : std::vector<RigidbodyInterpolation*>(g_Interpolation))
    {
        Rigidbody* body = record->body;
        // Blending a teleported body would drag it visibly across the jump; it is left alone until
        // the next fixed step clears the mark.
        if (record->teleported != 0 || body->IsSleeping())
            continue;
        Vector3f position = body->GetPosition();
        Quaternionf rotation = body->GetRotation();
        if (body->GetInterpolation() == 2)
        {
            // Mode 2 runs ahead of the last step: at 4 units per second, 0.015 seconds puts the
            // body 0.06 units further on.
            position = position + body->GetVelocity() * elapsed;
            const Vector3f w = body->GetAngularVelocity();
            const float a = Magnitude(w);
            // Guards the division below; a rotation this slow is left as it is.
            if (a > 1e-5f)
            {
                // Builds a quaternion from axis and angle. Dividing by a makes w a unit axis, and
                // the sine and cosine take half the angle turned: for w = (0, 2, 0) and 0.015
                // seconds the half angle is 0.015, so d is about (0, 0.015, 0, 1).
                const float s = std::sin(elapsed * a * 0.5f) / a;
                Quaternionf d(w.x * s, w.y * s, w.z * s, std::cos(elapsed * a * 0.5f));
                const float l = Magnitude(d);
                d = l < 1e-5f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : d / l;
                // Multiplying from the left applies the turn about world axes, not the body's own.
                rotation = d * rotation;
            }
        }
        else if (body->GetInterpolation() == 1)
        {
            // Mode 1 blends the last two poses: from 2 to 4 with t = 0.75 gives 3.5. The shown
            // pose thus trails the simulation by up to one step.
            position = position * t + record->previousPosition * (1.0f - t);
            rotation = Quaternionf::Slerp(record->previousRotation, rotation, t);
        }
        else
        {
            continue;
        }
        if (Transform* transform = body->GetTransformComponent())
            transform->SetPositionAndRotation(position, rotation);
    }
    // Every path through the loop must reach this line; a return from inside it would leave the
    // flag on.
    g_Interpolating = false;
}

void ProcessReports()
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    if (scene == nullptr)
        return;
    // Handlers may step nothing but may destroy objects: copy the step's reports first.
    const std::vector<physicskit::KitTriggerReport> triggers = scene->GetTriggerReports();
    const std::vector<physicskit::KitContactReport> contacts = scene->GetContactReports();
    // Broken joints are gathered before any handler runs but delivered after the trigger and
    // contact messages.
    CollectBrokenJoints(*scene);
    // Handlers may destroy objects only deferred: the reports still name the rest.
    const bool wasDisallowed = IsDestroyImmediateDisallowed();
    SetDestroyImmediateDisallowed(true);
    for (const physicskit::KitTriggerReport& report : triggers)
        SendTrigger(*scene, report);
    for (const physicskit::KitContactReport& report : contacts)
        SendContact(*scene, report);
    DeliverBrokenJoints();
    // Restores the earlier value instead of false, so a ban already in force before this call
    // stays in force.
    SetDestroyImmediateDisallowed(wasDisallowed);
}

namespace
{
void FixedUpdateHook() { FixedUpdate(); }
void PausedStepHook() { SimulatePaused(); }
void FirstFixedStepHook() { ResetInterpolatedTransforms(); }
void InterpolateHook() { Interpolate(); }
} // namespace

// Together the hooks frame the fixed steps: interpolated poses are reset before them and written
// again after them. Whatever the table held in these five places is overwritten.
void InstallHooks()
{
    PlayerLoopModuleHooks& hooks = GetPlayerLoopModuleHooks();
    hooks.physicsBeforeFixedSteps = &FirstFixedStepHook;
    hooks.physicsFixedStep = &FixedUpdateHook;
    hooks.physicsAfterFixedSteps = &InterpolateHook;
    hooks.physicsZeroTimeScale = &PausedStepHook;
    hooks.physicsBeforeRendering = &ClothStep;
}

void RemoveHooks()
{
    PlayerLoopModuleHooks& hooks = GetPlayerLoopModuleHooks();
    // The five hooks are installed together, so testing one stands for all; if that one belongs to
    // someone else, nothing is cleared. A hook added to InstallHooks must be cleared here too.
    if (hooks.physicsFixedStep == &FixedUpdateHook)
    {
        hooks.physicsBeforeFixedSteps = nullptr;
        hooks.physicsFixedStep = nullptr;
        hooks.physicsAfterFixedSteps = nullptr;
        hooks.physicsZeroTimeScale = nullptr;
        hooks.physicsBeforeRendering = nullptr;
    }
}
} // namespace PhysicsStep
