/*
 * Puts the physics classes into the engine's class table and answers physics calls from other
 * modules. RegisterClasses ties InitializePhysics and CleanupPhysics to the PhysicsManager entry,
 * so setting up that class creates the two interface objects, the SDK and the scenes, and its
 * tear-down removes them. PhysicsModule's methods are thin adapters: they narrow a general
 * component to the physics class they need and fall back to a neutral result when it is something
 * else. The real work here is BatchRaycast, which gathers candidate shapes with one overlap query
 * and then casts each segment against them while holding a CountingLock shared with scene
 * stepping.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsHeightField.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/physicskit/PhysicsKitHeightField.h"
#include "platform/physicskit/PhysicsKitScene.h"

namespace PhysicsModuleUnit
{
// Both objects are owned here: InitializePhysics creates them and CleanupPhysics deletes them. The
// interface setters are only given the pointers.
PhysicsModule* g_PhysicsModule = nullptr;
PhysicsKitRaycast* g_Raycast = nullptr;
// Stays null until the scripting bindings install a maker; MakeScriptCollision then returns null.
ScriptCollisionMaker g_ScriptCollisionMaker = nullptr;

// Registers a class that can be instantiated, under its base. The base's record has to exist
// first, so a missing one is registered on demand; this lets the entries in RegisterClasses run in
// whatever order the engine picks.
template <class T, class Base>
void RegisterPhysicsClass()
{
    if (FindClassRecord(Base::kClassId) == nullptr)
        EnsureClassRegistered(Base::kClassId);
    RegisterClass(T::kClassId, Base::kClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>, false);
}

// Collider gets no producer function and true as the last argument, where RegisterPhysicsClass
// passes ProduceObjectOf and false: only the derived colliders are created as objects.
void RegisterColliderBase()
{
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(Collider::kClassId, Component::kClassId, Collider::GetClassStringStatic(), sizeof(Collider), nullptr,
                  true);
}

// Same pattern as RegisterColliderBase, for the base of the joint classes.
void RegisterJointBase()
{
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(Joint::kClassId, Component::kClassId, Joint::GetClassStringStatic(), sizeof(Joint), nullptr, true);
}

Vector3f ParticleGravity() { return GetPhysicsGravity(); }

// The physics manager's class set-up: the module interfaces, the SDK and scenes.
void InitializePhysics()
{
    // The null checks let a second set-up reuse the existing objects instead of leaking them.
    if (g_Raycast == nullptr)
    {
        g_Raycast = new PhysicsKitRaycast();
        SetRaycastInterface(g_Raycast);
    }
    if (g_PhysicsModule == nullptr)
    {
        g_PhysicsModule = new PhysicsModule();
        SetPhysicsInterface(g_PhysicsModule);
    }
    SetParticleGravityQuery(&ParticleGravity);
    PhysicsManager::InitializeClass();
    PhysicsStep::InstallHooks();
}

void CleanupPhysics()
{
    // The stepping hooks go first because a scene step takes the batch lock, and that lock lives
    // inside g_Raycast, which is deleted below.
    PhysicsStep::RemoveHooks();
    SetParticleGravityQuery(nullptr);
    // The interface is cleared only while it still points at this object, so an implementation
    // installed later by someone else is left in place. Clearing comes before the delete so that
    // the engine never holds a dangling pointer.
    if (GetPhysicsInterface() == g_PhysicsModule)
        SetPhysicsInterface(nullptr);
    delete g_PhysicsModule;
    g_PhysicsModule = nullptr;
    if (GetRaycastInterface() == g_Raycast)
        SetRaycastInterface(nullptr);
    delete g_Raycast;
    g_Raycast = nullptr;
    PhysicsManager::CleanupClass();
}

void InitializeColliderClass() { RegisterColliderMessageHandlers(); }

void InitializeRigidbodyClass() { RegisterRigidbodyMessageHandlers(); }

void OnMeshColliderMeshDeleted(void* receiver, int, MessageData&)
{
    // dynamic_cast cannot start from void*, so the receiver is first taken as the Object* it was
    // passed as. A receiver of another class is ignored.
    if (MeshCollider* collider = dynamic_cast<MeshCollider*>(static_cast<Object*>(receiver)))
        collider->MeshDeleted();
}

void InitializeMeshColliderClass()
{
    RegisterMessageHandler(MeshCollider::kClassId, kDidDeleteMesh, &OnMeshColliderMeshDeleted,
                           kDidDeleteMesh.parameterType);
}

void InitializeCharacterControllerClass() { RegisterCharacterControllerMessageHandlers(); }

void InitializePhysicMaterialClass()
{
    // Older data still names the bounciness by its former spelling.
    RegisterRenamedField("PhysicMaterial", "bouncyness", "bounciness");
}

// A box around both ends of a segment, widened on every side.
physicskit::KitBounds SegmentBox(const Vector3f& a, const Vector3f& b, float margin)
{
    // The ends are sorted on each axis because a segment may run either way: a.x = 3, b.x = 1 and
    // a margin of 0.5 give 0.5 to 3.5.
    return physicskit::KitBounds{{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::min(a.z, b.z) - margin},
                                 {std::max(a.x, b.x) + margin, std::max(a.y, b.y) + margin, std::max(a.z, b.z) + margin}};
}

// Boxes meet when their ranges overlap on all three axes. Touching counts: 0 to 1 and 1 to 2 meet
// on that axis.
bool BoxesMeet(const physicskit::KitBounds& a, const physicskit::KitBounds& b)
{
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// Unlocks when it leaves scope, so early returns and exceptions, such as a failed allocation in
// push_back, cannot leave the batch lock held.
struct ScopedCountingLock
{
    explicit ScopedCountingLock(CountingLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~ScopedCountingLock() { m_Lock.Unlock(); }
    CountingLock& m_Lock;
};
} // namespace PhysicsModuleUnit

// Becomes null again after CleanupPhysics, so the pointer must not be kept across tear-down.
PhysicsKitRaycast* GetPhysicsKitRaycast() { return PhysicsModuleUnit::g_Raycast; }

void SetScriptCollisionMaker(ScriptCollisionMaker maker) { PhysicsModuleUnit::g_ScriptCollisionMaker = maker; }

CountingLock::CountingLock()
{
    // The semaphore starts at 0, so a waiter sleeps until an Unlock posts. It only carries
    // wake-ups; m_Count decides who holds the lock.
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ErrorStringMsg("Failed to %s a semaphore (errno:%d)\n", "open", errno);
    else
        m_Valid = true;
}

CountingLock::~CountingLock()
{
    // Destroying a semaphore that was never initialised is undefined, hence the m_Valid test.
    if (m_Valid && sem_destroy(&m_Semaphore) != 0)
        ErrorStringMsg("Failed to %s a semaphore (errno:%d)\n", "close", errno);
}

// m_Count is the holder plus the waiters. The first caller takes it from 0 to 1 and enters without
// touching the semaphore; a second sees 1 and waits. The lock is not recursive: a thread that
// locks it twice waits for itself.
void CountingLock::Lock()
{
    if (m_Count.fetch_add(1, std::memory_order_acquire) > 0)
    {
        // A signal can interrupt sem_wait with EINTR. Without the retry the thread would enter
        // while another still holds the lock.
        while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
        {
        }
    }
}

void CountingLock::Unlock()
{
    // A previous count above 1 means someone is waiting, and one post passes the lock to one
    // waiter. With a holder and one waiter the count goes from 2 to 1 and posts; the waiter's own
    // Unlock goes from 1 to 0 and does not.
    if (m_Count.fetch_sub(1, std::memory_order_release) > 1)
        sem_post(&m_Semaphore);
}

bool PhysicsKitRaycast::Raycast(const Vector3f& origin, const Vector3f& direction, float distance,
                                uint32_t layerMask, RaycastHit& hit)
{
    // Reset first so that values from the caller's earlier cast cannot be mistaken for part of
    // this answer.
    hit = RaycastHit();
    return PhysicsQueries::Raycast(origin, direction, distance, layerMask, hit);
}

int PhysicsKitRaycast::RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                  uint32_t layerMask, std::vector<RaycastHit>& hits)
{
    // Replaces the caller's list, unlike BatchRaycast, which appends to it.
    hits = PhysicsQueries::RaycastAll(origin, direction, distance, layerMask);
    return static_cast<int>(hits.size());
}

// Appends at most one hit, the nearest, for each segment and returns how many this call added, not
// the size of results. Segments that hit nothing leave no entry, so callers must match hits
// through segmentIndex rather than by position.
int PhysicsKitRaycast::BatchRaycast(const RaycastSegment* segments, size_t count,
                                    std::vector<BatchRaycastHit>& results, uint32_t layerMask, bool staticOnly)
{
    using namespace PhysicsModuleUnit;
    // A segment parallel to an axis has a box with no thickness on the other two. The margin
    // widens it: at y = 0 the box spans -1e-5 to 1e-5.
    constexpr float kMargin = 1e-5f;
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    if (scene == nullptr || segments == nullptr || count == 0)
        return 0;
    // Starts from the first segment's box and grows to enclose them all, so the scene is queried
    // once per batch instead of once per segment.
    physicskit::KitBounds all = SegmentBox(segments[0].start, segments[0].end, kMargin);
    for (size_t k = 1; k < count; ++k)
    {
        const physicskit::KitBounds box = SegmentBox(segments[k].start, segments[k].end, kMargin);
        all.min = {std::min(all.min.x, box.min.x), std::min(all.min.y, box.min.y), std::min(all.min.z, box.min.z)};
        all.max = {std::max(all.max.x, box.max.x), std::max(all.max.y, box.max.y), std::max(all.max.z, box.max.z)};
    }
    // Both buffers are allocated before the lock is taken, which keeps the held time short. Their
    // size must match the limit given to the overlap query.
    std::vector<physicskit::KitShapeHandle> shapes(kMaxBatchShapes);
    std::vector<physicskit::KitBounds> boxes(kMaxBatchShapes);
    int appended = 0;
    // Held until return, because the shape handles found below are used by every cast and the
    // scene must not step in between.
    ScopedCountingLock hold(m_Lock);
    const int found = scene->OverlapAABBShapes(all, layerMask, staticOnly, shapes.data(), kMaxBatchShapes);
    int kept = 0;
    for (int s = 0; s < found; ++s)
    {
        // Triggers and shapes without a collider never answer a batch.
        if (scene->GetShapeUserData(shapes[s]) == 0 ||
            (scene->GetShapeFlags(shapes[s]) & physicskit::kKitTriggerFlags) != 0)
            continue;
        physicskit::KitBounds box;
        if (!scene->GetShapeWorldBounds(shapes[s], box))
            continue;
        box.min = {box.min.x - kMargin, box.min.y - kMargin, box.min.z - kMargin};
        box.max = {box.max.x + kMargin, box.max.y + kMargin, box.max.z + kMargin};
        // Compacts in place. kept never exceeds s, so no unread handle is overwritten: if shape 1
        // of 0, 1, 2 is a trigger, shape 2 moves to slot 1.
        shapes[kept] = shapes[s];
        boxes[kept] = box;
        ++kept;
    }
    for (size_t k = 0; k < count && kept > 0; ++k)
    {
        const Vector3f& start = segments[k].start;
        const Vector3f delta = segments[k].end - start;
        const float length = Magnitude(delta);
        // Skips segments too short to give a direction, which also avoids dividing by zero. The
        // negated comparison rejects NaN as well, and isfinite rejects infinite lengths.
        if (!(length > 1e-6f) || !std::isfinite(length))
            continue;
        const physicskit::KitBounds rayBox = SegmentBox(start, segments[k].end, kMargin);
        const Vector3f unit = delta / length;
        bool hitAny = false;
        physicskit::KitRayHit nearest;
        for (int s = 0; s < kept; ++s)
        {
            // A cheap box test spares the exact cast for shapes that lie near other segments of
            // the batch.
            if (!BoxesMeet(rayBox, boxes[s]))
                continue;
            physicskit::KitRayHit hit;
            if (!scene->RaycastShape(shapes[s], {start.x, start.y, start.z}, {unit.x, unit.y, unit.z}, length, hit))
                continue;
            // The comparison is strict, so on equal distances the earlier shape stays: 5, 3, 3
            // keeps the second.
            if (!hitAny || hit.distance < nearest.distance)
                nearest = hit;
            hitAny = true;
        }
        if (!hitAny)
            continue;
        BatchRaycastHit result;
        result.segmentIndex = static_cast<int32_t>(k);
        result.hit.point = Vector3f(nearest.point.x, nearest.point.y, nearest.point.z);
        result.hit.normal = Vector3f(nearest.normal.x, nearest.normal.y, nearest.normal.z);
        result.hit.distance = nearest.distance;
        result.hit.colliderInstanceID = static_cast<int32_t>(nearest.userData);
        // Batches may run off the main thread, where no object may be looked up for its body.
        result.hit.bodyInstanceID = result.hit.colliderInstanceID;
        results.push_back(result);
        ++appended;
    }
    return appended;
}

Vector3f PhysicsModule::GetGravity() { return GetPhysicsGravity(); }

void PhysicsModule::SetCapsuleHeight(Movra::Component& collider, float height)
{
    if (CapsuleCollider* capsule = dynamic_cast<CapsuleCollider*>(&collider))
        capsule->SetHeight(height);
}

// The component must be a Rigidbody; otherwise nothing is changed.
void PhysicsModule::SetRigidbodyState(Movra::Component& component, const RigidbodyStateRecord& state)
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(&component);
    if (body == nullptr)
        return;
    body->SetPosition(state.position);
    // Slots 0 to 3 hold x, y, z, w, the same order GetRigidbodyState writes; change both together
    // or saved rotations break.
    body->SetRotation(Quaternionf(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]));
    body->SetVelocity(state.velocity);
    body->SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Movra::Component& component, RigidbodyStateRecord& state)
{
    // Reset before the type check, so a component that is not a Rigidbody yields a default record
    // rather than the caller's old contents.
    state = RigidbodyStateRecord();
    Rigidbody* body = dynamic_cast<Rigidbody*>(&component);
    if (body == nullptr)
        return;
    state.position = body->GetPosition();
    const Quaternionf q = body->GetRotation();
    state.rotation[0] = q.x;
    state.rotation[1] = q.y;
    state.rotation[2] = q.z;
    state.rotation[3] = q.w;
    state.velocity = body->GetVelocity();
    state.angularVelocity = body->GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Movra::Component& component)
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(&component);
    return body != nullptr ? body->GetVelocity() : Vector3f(0.0f, 0.0f, 0.0f);
}

tressel::Object* PhysicsModule::MakeScriptCollision(void* record)
{
    if (record == nullptr || PhysicsModuleUnit::g_ScriptCollisionMaker == nullptr)
        return nullptr;
    // The cast from void* is unchecked: the caller must pass a pointer to a Collision.
    return PhysicsModuleUnit::g_ScriptCollisionMaker(*static_cast<const Collision*>(record));
}

int32_t PhysicsModule::GetColliderMaterialReference(Movra::Component& component)
{
    Collider* collider = dynamic_cast<Collider*>(&component);
    return collider != nullptr ? collider->GetMaterialReference() : 0;
}

int32_t PhysicsModule::GetMeshColliderMeshReference(Movra::Component& component)
{
    MeshCollider* collider = dynamic_cast<MeshCollider*>(&component);
    return collider != nullptr ? collider->GetSharedMeshReference() : 0;
}

bool PhysicsModule::CookMesh(Mesh& mesh, int kind, const Matrix4x4f& matrix, int scaleKind,
                             PhysicsCookedStream& stream)
{
    // The leading :: is needed, since the member CookMeshToStream would otherwise hide the free
    // function of that name. Kind 1 passes true, every other kind false.
    return ::CookMeshToStream(mesh, kind == 1, matrix, scaleKind, stream.bytes);
}

PhysicsMesh* PhysicsModule::CreateNxMesh(Mesh& mesh, int kind, const Matrix4x4f& matrix, int scaleKind)
{
    return CreatePhysicsMesh(mesh, kind, matrix, scaleKind);
}

// Cooks without a scale transform into a new stream. The caller owns the result and gives it back
// through FreeCookedStream; if cooking fails the stream is deleted here and null is returned.
PhysicsCookedStream* PhysicsModule::CookMeshToStream(Mesh& mesh, int kind)
{
    auto* stream = new PhysicsCookedStream();
    if (!CookMesh(mesh, kind, Matrix4x4f(), kNoScaleTransform, *stream))
    {
        delete stream;
        return nullptr;
    }
    return stream;
}

void PhysicsModule::ReleaseHeightField(PhysicsHeightField* field) { delete field; }

PhysicsHeightField* PhysicsModule::CreateHeightField(const PhysicsHeightFieldDesc& desc)
{
    // A null pointer is accepted only with a count of 0, which makes an empty vector; with any
    // other count the copy below would read through null.
    if (desc.samples == nullptr && desc.sampleCount != 0)
        return nullptr;
    std::vector<uint32_t> samples(desc.samples, desc.samples + desc.sampleCount);
    std::shared_ptr<physicskit::KitHeightField> kit =
        physicskit::KitHeightField::Create(desc.rows, desc.columns, samples);
    if (kit == nullptr)
        return nullptr;
    // The wrapper is made only once the kit has accepted the data, so a refusal leaves nothing to
    // free. The caller owns it and ends it with ReleaseHeightField.
    auto* field = new PhysicsHeightField();
    field->kit = std::move(kit);
    return field;
}

bool PhysicsModule::LoadHeightField(PhysicsHeightField* field, const PhysicsHeightFieldDesc& desc)
{
    if (field == nullptr || field->kit == nullptr || (desc.samples == nullptr && desc.sampleCount != 0))
        return false;
    std::vector<uint32_t> samples(desc.samples, desc.samples + desc.sampleCount);
    // Loads into the existing kit object, so pointers to field stay valid. The result is the kit's
    // own verdict on the data.
    return field->kit->Load(desc.rows, desc.columns, samples);
}

void PhysicsModule::SetSkinnedClothData(SkinnedMeshFollower& cloth, void* positions, void* normals, void* tangents,
                                        int stride)
{
    cloth.SetSkinnedBuffers(positions, normals, tangents, stride);
}

PhysicsMesh* PhysicsModule::CreateMeshFromStream(int kind, const PhysicsCookedStream& stream)
{
    return PhysicsMeshFromStream(kind, stream);
}

// Does the same as ReleaseConvexMesh, as both kinds of mesh share the PhysicsMesh type.
void PhysicsModule::ReleaseTriangleMesh(PhysicsMesh* mesh)
{
    delete mesh;
}

void PhysicsModule::ReleaseConvexMesh(PhysicsMesh* mesh)
{
    delete mesh;
}

void PhysicsModule::FreeCookedStream(PhysicsCookedStream* stream)
{
    delete stream;
}

void PhysicsModule::RegisterClasses()
{
    using namespace PhysicsModuleUnit;
    // This entry alone carries a clean-up function, and it tears down the interfaces, SDK and
    // scenes for the whole module.
    AddClassRegistration(PhysicsManager::kClassId, &RegisterPhysicsClass<PhysicsManager, GlobalGameManager>,
                         &InitializePhysics, nullptr, &CleanupPhysics);
    AddClassRegistration(PhysicMaterial::kClassId, &RegisterPhysicsClass<PhysicMaterial, NamedObject>,
                         &InitializePhysicMaterialClass);
    AddClassRegistration(Collider::kClassId, &RegisterColliderBase, &InitializeColliderClass);
    AddClassRegistration(Rigidbody::kClassId, &RegisterPhysicsClass<Rigidbody, Component>, &InitializeRigidbodyClass);
    AddClassRegistration(ConstantForce::kClassId, &RegisterPhysicsClass<ConstantForce, Behaviour>);
    AddClassRegistration(MeshCollider::kClassId, &RegisterPhysicsClass<MeshCollider, Collider>,
                         &InitializeMeshColliderClass);
    AddClassRegistration(BoxCollider::kClassId, &RegisterPhysicsClass<BoxCollider, Collider>);
    AddClassRegistration(SphereCollider::kClassId, &RegisterPhysicsClass<SphereCollider, Collider>);
    AddClassRegistration(CapsuleCollider::kClassId, &RegisterPhysicsClass<CapsuleCollider, Collider>);
    AddClassRegistration(RaycastCollider::kClassId, &RegisterPhysicsClass<RaycastCollider, Collider>);
    AddClassRegistration(WheelCollider::kClassId, &RegisterPhysicsClass<WheelCollider, Collider>);
    AddClassRegistration(CharacterController::kClassId, &RegisterPhysicsClass<CharacterController, Collider>,
                         &InitializeCharacterControllerClass);
    AddClassRegistration(Joint::kClassId, &RegisterJointBase);
    AddClassRegistration(FixedJoint::kClassId, &RegisterPhysicsClass<FixedJoint, Joint>);
    AddClassRegistration(HingeJoint::kClassId, &RegisterPhysicsClass<HingeJoint, Joint>);
    AddClassRegistration(SpringJoint::kClassId, &RegisterPhysicsClass<SpringJoint, Joint>);
    AddClassRegistration(CharacterJoint::kClassId, &RegisterPhysicsClass<CharacterJoint, Joint>);
    AddClassRegistration(ConfigurableJoint::kClassId, &RegisterPhysicsClass<ConfigurableJoint, Joint>);
    RegisterClothClasses();
}

void PhysicsModule::Register()
{
    AddNativeClassRegistrar(&PhysicsModule::RegisterClasses);
}
