/*
 * Builds, places and releases the one kit shape a collider owns, and passes transform, layer,
 * material and trigger changes on to it. Creation destroys the old shape, asks the subclass for a
 * description, finds the owning body and its actor, and records the shape only once the kit has
 * accepted it. m_Shape, m_Scene and m_BodyID together are that record: a zero m_BodyID means a
 * static shape posed in the world, any other value a shape posed relative to that body. Updates go
 * through LiveScene, so a handle from a replaced scene is not used in the new one.
 */
#include "Runtime/Physics/Collider.h"

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(Collider)

namespace ColliderUnit
{
// Shared by two failures: the body got no usable actor, or the kit refused the shape at its actor
// limit.
const char* const kActorCreationFailed =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

bool FinitePose(const Vector3f& p, const Quaternionf& q)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
           std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// CreateShape asks this after the subclass has filled the description; one NaN or infinite size is
// logged and the kit is not called.
bool FiniteSizes(const physicskit::KitShapeDesc& d)
{
    return std::isfinite(d.halfExtents.x) && std::isfinite(d.halfExtents.y) && std::isfinite(d.halfExtents.z) &&
           std::isfinite(d.radius) && std::isfinite(d.height);
}

// The receiver arrives untyped and has to point at an Object, since dynamic_cast cannot start from
// a void pointer. An object of another class gives null, which the handlers test.
Collider* ColliderOf(void* receiver) { return dynamic_cast<Collider*>(static_cast<Object*>(receiver)); }

// Computes q * v * conjugate(q) with v as a quaternion of zero w. This is a pure rotation for a
// unit q only; another length would scale the vector too.
Vector3f RotateByQuatC(const Quaternionf& q, const Vector3f& v)
{
    const Quaternionf r = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
    return Vector3f(r.x, r.y, r.z);
}

// The world pose relative to the body's transform.
void LocalToBody(Rigidbody& body, Vector3f& position, Quaternionf& rotation)
{
    Transform* transform = body.GetTransformComponent();
    if (transform == nullptr)
        return;
    // The conjugate stands in for the inverse, which needs a unit rotation. With the body at (5,
    // 0, 0) turned 180 degrees about y, a collider at (7, 0, 0) is offset by (2, 0, 0) and ends at
    // (-2, 0, 0) in the body's frame. The body's scale takes no part.
    const Quaternionf inverse = Conjugate(transform->GetRotation());
    position = RotateByQuatC(inverse, position - transform->GetPosition());
    rotation = inverse * rotation;
}

void OnColliderTransformChanged(void* receiver, int, MessageData& data)
{
    // Off while simulated poses are written back: the shapes already stand there.
    if (PhysicsManager* manager = GetPhysicsManager(); manager != nullptr && !manager->GetColliderTransformMessagesEnabled())
        return;
    if (Collider* collider = ColliderOf(receiver))
        collider->TransformChanged(data.data.intValue);
}

void OnColliderLayersChanged(void* receiver, int, MessageData&)
{
    if (Collider* collider = ColliderOf(receiver))
        collider->LayersChanged();
}

// Calls Create rather than Recreate, so a collider without a shape gets one too. Create does not
// ask whether the collider is active and enabled, hence the test here.
void OnForceRecreateCollider(void* receiver, int, MessageData&)
{
    Collider* collider = ColliderOf(receiver);
    GameObject* owner = collider != nullptr ? collider->GetGameObject() : nullptr;
    if (owner != nullptr && owner->IsActive() && collider->GetEnabled())
        collider->Create();
}
} // namespace ColliderUnit

void RegisterColliderMessageHandlers()
{
    using namespace ColliderUnit;
    // The transform message is the one that carries an int: the change flags that TransformChanged
    // reads.
    RegisterMessageHandler(Collider::kClassId, kTransformChanged, &OnColliderTransformChanged, kMessageParameterInt);
    RegisterMessageHandler(Collider::kClassId, kLayerChanged, &OnColliderLayersChanged, kMessageParameterNone);
    RegisterMessageHandler(Collider::kClassId, kForceRecreateCollider, &OnForceRecreateCollider,
                           kMessageParameterNone);
}

// During destruction the virtual call reaches Collider's own DestroyShape, not a subclass's
// override, so a subclass must release its extra resources in its own destructor.
Collider::~Collider() { DestroyShape(); }

physicskit::PhysicsKitScene* Collider::LiveScene() const
{
    // A shape made in a scene that has since been replaced is gone with it.
    return m_Scene != nullptr && m_Scene == GetPhysicsKitScene() ? m_Scene : nullptr;
}

bool Collider::IsActiveAndEnabled()
{
    GameObject* owner = GetGameObject();
    return m_Enabled && owner != nullptr && owner->IsActive();
}

void Collider::DestroyShape()
{
    // Looked up before the fields are cleared, because GetAttachedRigidbody needs m_BodyID and a
    // shape to find the body.
    Rigidbody* body = GetAttachedRigidbody();
    if (physicskit::PhysicsKitScene* scene = LiveScene(); scene != nullptr && m_Shape >= 0)
        scene->ReleaseShape(m_Shape);
    m_Shape = -1;
    m_Scene = nullptr;
    m_BodyID = 0;
    // The body's mass and inertia would otherwise still count the shape it lost.
    if (body != nullptr)
        body->UpdateMassDistribution();
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    if (m_BodyID == 0 || !HasShape())
        return nullptr;
    // The body is kept as an instance id and looked up on each call, not held as a pointer that
    // could outlive it.
    return dynamic_cast<Rigidbody*>(FindObjectByInstanceId(m_BodyID));
}

void Collider::CreateIgnoring(const Rigidbody* ignore)
{
    // CreateShape reads m_IgnoreBody when it searches for the owning body. It is cleared right
    // after, so that later creations consider every body again.
    m_IgnoreBody = ignore;
    Create();
    m_IgnoreBody = nullptr;
}

void Collider::EnsureShape()
{
    // A shape whose scene was replaced counts as missing, and its handle is dropped without a
    // release. m_BodyID may keep its old value here; GetAttachedRigidbody tests HasShape first and
    // so ignores it.
    if (!HasShape() || LiveScene() == nullptr)
    {
        m_Shape = -1;
        m_Scene = nullptr;
        if (IsActiveAndEnabled())
            Create();
    }
}

void Collider::Create()
{
    // The old shape goes first, so a creation that fails leaves the collider with no shape instead
    // of an outdated one.
    DestroyShape();
    CreateShape();
}

void Collider::CreateShape()
{
    // Needs a game object, whose layer is read below. Every early return comes before the fields
    // are written, so a failure records nothing.
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    if (scene == nullptr)
        return;
    physicskit::KitShapeDesc desc;
    Vector3f position;
    Quaternionf rotation;
    if (!DescribeShape(desc, position, rotation))
        return;
    if (!ColliderUnit::FinitePose(position, rotation))
    {
        ErrorStringObject("Invalid parameter because it was infinity or nan.", GetInstanceID());
        return;
    }
    Rigidbody* body = FindOwningRigidbody(GetGameObject(), m_IgnoreBody);
    int32_t actor = physicskit::kNoKitActor;
    if (body != nullptr)
    {
        // The shape hangs on the body's actor, so the actor has to exist first and belong to the
        // same scene.
        body->CreateActor(true);
        if (!body->HasActor() || body->GetScene() != scene)
        {
            ErrorStringObject(ColliderUnit::kActorCreationFailed, GetInstanceID());
            return;
        }
        actor = body->GetActor();
        ColliderUnit::LocalToBody(*body, position, rotation);
    }
    uint32_t flags = 0;
    // Continuous collision against other moving bodies is a flag of each shape of the body.
    if (body != nullptr && body->GetCollisionDetectionMode() == 2)
        flags |= physicskit::kKitDynamicDynamicCCD;
    // Every mode but 0 asks for a skeleton, while the flag above is for mode 2 alone; mode 1
    // therefore gets a skeleton without the flag.
    if (body != nullptr && body->GetCollisionDetectionMode() != 0)
        desc.ccdSkeleton = CreateCCDSkeleton(kCCDSkeletonFactor);
    if (m_IsTrigger)
    {
        // UpdateShapeFlags applies the same rule to a live shape, so the two must change together.
        // Without a manager, a trigger stays open to ray casts.
        flags |= physicskit::kKitTriggerFlags;
        if (PhysicsManager* manager = GetPhysicsManager(); manager != nullptr && !manager->GetRaycastsHitTriggers())
            flags |= physicskit::kKitDisableRaycasting;
    }
    // The mask keeps the group within 0 to 31; LayersChanged has to use the same one.
    const int group = static_cast<int>(GetGameObject()->GetLayer() & 31u);
    const int material = SupportsMaterial() ? GetMaterialIndex() : 0;
    if (!ColliderUnit::FiniteSizes(desc))
    {
        ErrorStringObject("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                          "fix it.",
                          GetInstanceID());
        return;
    }
    physicskit::KitRefusal refusal = physicskit::KitRefusal::None;
    // The instance id goes along as the shape's user data, from which SetIsTrigger finds a shape's
    // owner again.
    const int32_t shape = scene->CreateShape(desc, {position.x, position.y, position.z},
                                             {rotation.x, rotation.y, rotation.z, rotation.w}, group,
                                             GetInstanceID(), flags, material, actor, &refusal);
    // Running out of actors says nothing about the description, so this case has its own message
    // and does not call ShapeCreationFailed.
    if (shape == physicskit::kNoKitShape && refusal == physicskit::KitRefusal::ActorLimit)
    {
        ErrorStringObject(ColliderUnit::kActorCreationFailed, GetInstanceID());
        return;
    }
    if (shape == physicskit::kNoKitShape)
    {
        ErrorStringObject("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                          "fix it.",
                          GetInstanceID());
        ShapeCreationFailed();
        return;
    }
    // These fields must be set before the calls below: SetMessageInterestMask returns early
    // without a live shape, and tells a static shape by its zero m_BodyID.
    m_Shape = shape;
    m_Scene = scene;
    m_BodyID = body != nullptr ? body->GetInstanceID() : 0;
    if (actor == physicskit::kNoKitActor)
        SetMessageInterestMask(GetGameObject()->GetSupportedMessages());
    if (body != nullptr)
        body->UpdateMassDistribution();
}

void Collider::SupportedMessagesDidChange(uint32_t mask) { SetMessageInterestMask(mask); }

void Collider::SetMessageInterestMask(uint32_t mask)
{
    physicskit::PhysicsKitScene* scene = LiveScene();
    if (scene == nullptr || m_Shape < 0 || m_BodyID != 0)
        return;
    // Bit 0 wins over bit 1: a mask of 3 gives group 2, a mask of 2 gives group 1 and a mask of 4
    // gives group 0.
    scene->SetStaticShapeActorGroup(m_Shape, (mask & 1u) != 0 ? 2 : ((mask & 2u) != 0 ? 1 : 0));
}

void Collider::UpdateAttachedShape(bool geometry)
{
    Rigidbody* body = GetAttachedRigidbody();
    physicskit::PhysicsKitScene* scene = LiveScene();
    if (body == nullptr || scene == nullptr)
        return;
    physicskit::KitShapeDesc desc;
    Vector3f position;
    Quaternionf rotation;
    if (!DescribeShape(desc, position, rotation))
        return;
    if (!ColliderUnit::FinitePose(position, rotation))
    {
        ErrorStringObject("Invalid parameter because it was infinity or nan.", GetInstanceID());
        return;
    }
    // DescribeShape answers in world space, while the kit is given a pose local to the actor.
    ColliderUnit::LocalToBody(*body, position, rotation);
    if (geometry)
    {
        scene->SetShapeGeometry(m_Shape, desc);
        // The skeleton was built for the old sizes, so it is replaced along with the geometry.
        UpdateCCDSkeleton();
    }
    scene->SetShapeLocalPose(m_Shape, {position.x, position.y, position.z},
                             {rotation.x, rotation.y, rotation.z, rotation.w});
    // A shape that moved within its body moves the body's centre of mass and inertia too.
    if (geometry || body->GetGameObject() != GetGameObject())
        body->UpdateMassDistribution();
}

void Collider::UpdateStaticShape(bool geometry)
{
    physicskit::PhysicsKitScene* scene = LiveScene();
    if (scene == nullptr || m_Shape < 0)
        return;
    // Shapes on a body come through here too and are handed on, because their pose is relative to
    // the body.
    if (m_BodyID != 0)
    {
        UpdateAttachedShape(geometry);
        return;
    }
    physicskit::KitShapeDesc desc;
    Vector3f position;
    Quaternionf rotation;
    if (!DescribeShape(desc, position, rotation))
        return;
    if (!ColliderUnit::FinitePose(position, rotation))
    {
        // The shape keeps its old pose.
        ErrorStringObject("Invalid parameter because it was infinity or nan.", GetInstanceID());
        return;
    }
    if (geometry)
        scene->SetShapeGeometry(m_Shape, desc);
    scene->SetShapePose(m_Shape, {position.x, position.y, position.z}, {rotation.x, rotation.y, rotation.z, rotation.w});
}

void Collider::TransformChanged(int flags)
{
    if (!HasShape())
        return;
    // A new parent may bring another body.
    if ((flags & 0x20) != 0 && FindOwningRigidbody(GetGameObject()) != GetAttachedRigidbody())
    {
        // Creation reads the transform afresh, so no pose update has to follow.
        Recreate();
        return;
    }
    // The body moves its actor, shapes and all; only a pose relative to it matters here.
    if (Rigidbody* body = GetAttachedRigidbody();
        body != nullptr && body->GetGameObject() == GetGameObject() && (flags & (kScaleChanged | kColliderParameterChanged)) == 0)
        return;
    // Only a change of scale or of a collider parameter sends new geometry; a plain move or turn
    // sends just the pose.
    UpdateStaticShape((flags & (kScaleChanged | kColliderParameterChanged)) != 0);
}

void Collider::LayersChanged()
{
    if (physicskit::PhysicsKitScene* scene = LiveScene(); scene != nullptr && m_Shape >= 0)
        if (GameObject* owner = GetGameObject())
            scene->SetShapeGroup(m_Shape, static_cast<int>(owner->GetLayer() & 31u));
}

void Collider::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    if (!IsActiveAndEnabled())
    {
        DestroyShape();
        return;
    }
    if (HasShape())
    {
        // Without this test SetMaterial would log an error on each load of a collider kind that
        // has no material.
        if (SupportsMaterial())
            SetMaterial(m_Material.instanceID);
        SetIsTrigger(m_IsTrigger);
        // Stored values may have changed under the live shape.
        UpdateStaticShape(true);
    }
    // Builds the shape on a first load, or when the scene of the old one was replaced; a live
    // shape is left as it is.
    EnsureShape();
}

void Collider::Deactivate(int operation)
{
    Component::Deactivate(operation);
    DestroyShape();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Set before EnsureShape, which reads it: after disabling, the shape stays destroyed, and
    // after enabling, a new one is built if the game object is active.
    m_Enabled = enabled;
    DestroyShape();
    EnsureShape();
}

void Collider::UpdateShapeFlags()
{
    physicskit::PhysicsKitScene* scene = LiveScene();
    if (scene == nullptr || m_Shape < 0)
        return;
    // Clears just the trigger and ray-cast bits, so others, such as the continuous collision flag
    // given at creation, survive.
    uint32_t flags = scene->GetShapeFlags(m_Shape) &
                     ~static_cast<uint32_t>(physicskit::kKitTriggerFlags | physicskit::kKitDisableRaycasting);
    if (m_IsTrigger)
    {
        flags |= physicskit::kKitTriggerFlags;
        if (PhysicsManager* manager = GetPhysicsManager(); manager != nullptr && !manager->GetRaycastsHitTriggers())
            flags |= physicskit::kKitDisableRaycasting;
    }
    scene->SetShapeFlags(m_Shape, flags);
}

void Collider::UpdateCCDSkeleton()
{
    physicskit::PhysicsKitScene* scene = LiveScene();
    Rigidbody* body = GetAttachedRigidbody();
    if (scene == nullptr || m_Shape < 0 || body == nullptr || body->GetCollisionDetectionMode() == 0)
        return;
    scene->SetShapeCCDSkeleton(m_Shape, CreateCCDSkeleton(kCCDSkeletonFactor));
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    // The flags change first, so the walk below already sees this shape in its new state.
    UpdateShapeFlags();
    // The body's mass follows its solid shapes; with none left it keeps what it had.
    physicskit::PhysicsKitScene* scene = LiveScene();
    Rigidbody* body = GetAttachedRigidbody();
    if (scene == nullptr || body == nullptr || !body->HasActor())
        return;
    // One solid shape is enough. If a body has two and one has just become a trigger, the other is
    // found, the mass is worked out once and the walk ends.
    for (int32_t shape : scene->GetActorShapes(body->GetActor()))
    {
        if ((scene->GetShapeFlags(shape) & physicskit::kKitTriggerFlags) != 0)
            continue;
        Object* owner = FindObjectByInstanceId(static_cast<int32_t>(scene->GetShapeUserData(shape)));
        // Shapes owned by an object of class 140 do not count as solid here.
        if (owner != nullptr && owner->GetClassID() == 140)
            continue;
        body->UpdateMassDistribution();
        return;
    }
}

PhysicMaterial* Collider::GetMaterial() const
{
    return dynamic_cast<PhysicMaterial*>(FindObjectByInstanceId(m_Material.instanceID));
}

int Collider::GetMaterialIndex() const
{
    PhysicMaterial* material = GetMaterial();
    if (material == nullptr)
        return 0;
    // The kit material is made on first use by running the material's load step; if there is still
    // none afterwards, index 0 is used.
    if (!material->HasKitMaterial())
        material->OnAfterLoad(0);
    return material->HasKitMaterial() ? material->GetMaterialIndex() : 0;
}

void Collider::SetMaterial(int32_t materialID)
{
    if (!SupportsMaterial())
        ErrorStringObject(std::string("Setting the Material property is not supported for Colliders of type ") +
                              GetClassName() + ".",
                          GetInstanceID());
    // Stored before the kit call, because GetMaterialIndex resolves the material from this id.
    m_Material.instanceID = materialID;
    if (physicskit::PhysicsKitScene* scene = LiveScene(); scene != nullptr && m_Shape >= 0)
        scene->SetShapeMaterial(m_Shape, GetMaterialIndex());
}

ColliderBounds Collider::GetBounds()
{
    ColliderBounds bounds;
    physicskit::KitBounds box;
    if (physicskit::PhysicsKitScene* scene = LiveScene();
        scene != nullptr && m_Shape >= 0 && scene->GetShapeWorldBounds(m_Shape, box))
    {
        const Vector3f lo(box.min.x, box.min.y, box.min.z);
        const Vector3f hi(box.max.x, box.max.y, box.max.z);
        // Corners (1, 0, 2) and (3, 4, 2) give the centre (2, 2, 2) and the extents (1, 2, 0);
        // extents are half sizes.
        bounds.center = (lo + hi) * 0.5f;
        bounds.extents = (hi - lo) * 0.5f;
        return bounds;
    }
    if (GameObject* owner = GetGameObject())
        if (auto* transform = dynamic_cast<Transform*>(owner->GetTransform()))
            bounds.center = transform->GetPosition();
    return bounds;
}
