/*
 * Keeps a kit capsule controller in step with the component's fields and its transform, and moves
 * it on request. Create makes the collider's shape and then the controller; Move sweeps that
 * controller, delivers the hits to scripts and writes the new position to the transform, while
 * TransformChanged carries outside changes the other way. Root motion comes in as a message, has
 * gravity mixed in and ends in Move. The controller may be absent at any time, and handlers run in
 * the middle of a move can remove it.
 */
#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitController.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

namespace CharacterControllerUnit
{
// Null until the bindings set it; hit messages then carry 0 as their second value.
ScriptControllerHitMaker g_HitMaker = nullptr;

physicskit::KitVec3 ControllerKitVec(const Vector3f& v) { return physicskit::KitVec3{v.x, v.y, v.z}; }
Vector3f ControllerVector(const physicskit::KitVec3& v) { return Vector3f(v.x, v.y, v.z); }

CharacterController* ControllerOf(void* receiver)
{
    // The receiver must have been passed as an Object pointer, since a void pointer can only be
    // cast back to the type it came from. Objects of another class give null.
    return dynamic_cast<CharacterController*>(static_cast<Object*>(receiver));
}

void OnControllerRootMotion(void* receiver, int, MessageData& data)
{
    CharacterController* controller = ControllerOf(receiver);
    auto* args = static_cast<AnimatorMoveArgs*>(data.data.pointer);
    if (controller != nullptr && args != nullptr)
        controller->ApplyRootMotion(*args);
}
} // namespace CharacterControllerUnit

void SetScriptControllerHitMaker(ScriptControllerHitMaker maker) { CharacterControllerUnit::g_HitMaker = maker; }

void RegisterCharacterControllerMessageHandlers()
{
    RegisterMessageHandler(CharacterController::kClassId, kAnimatorMoveBuiltin,
                           &CharacterControllerUnit::OnControllerRootMotion, kMessageParameterNative2);
}

CharacterController::CharacterController(MemoryLabel label, int mode) : Collider(label, mode) {}

// Defined here because the header only forward-declares the kit controller, and unique_ptr needs
// the complete type to delete it.
CharacterController::~CharacterController() { ReleaseController(); }

void CharacterController::OnAfterLoad(int mode)
{
    // Loaded sizes, limits and centre reach the kit controller only through a new one.
    if (GameObject* owner = GetGameObject(); owner != nullptr && owner->IsActive())
        Create();
    Collider::OnAfterLoad(mode);
    // A controller is not kept without a collider shape; Move applies the same rule before it
    // sweeps.
    if (!HasShape())
        ReleaseController();
}

void CharacterController::SetDefaultValues()
{
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CharacterController::Reset()
{
    AABB bounds;
    GameObject* owner = GetGameObject();
    if (owner != nullptr && GetObjectLocalBounds(*owner, bounds))
    {
        // Centre plus extent is the far corner of the box as seen from the object's origin. A box
        // with centre (0, 1, 0) and extents (0.5, 1, 0.25) gives radius 0.5 and height 4.
        const Vector3f c = bounds.GetCenter();
        const Vector3f e = bounds.GetExtent();
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

void CharacterController::Deactivate(int operation)
{
    Collider::Deactivate(operation);
    ReleaseController();
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    // The base gets false whatever was asked for, so a request for a trigger is reported and has
    // no other effect.
    Collider::SetIsTrigger(false);
}

void CharacterController::ScaledCapsule(float& radius, float& height)
{
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (GameObject* owner = GetGameObject())
        if (auto* transform = dynamic_cast<Transform*>(owner->GetTransform()))
            scale = transform->GetWorldScaleLossy();
    // Mirrored scales count by their size, and the capsule's round section takes the larger of the
    // x and z scales. Height 2 and radius 0.3 give a cylinder of 1.4 at scale 1; with an x scale
    // of 2 the radius is 0.6 and the cylinder 0.8. When the caps use up the whole height, the
    // floor keeps the cylinder just above zero.
    const float h = std::max(std::fabs(m_Height * scale.y), 0.00001f);
    const float r = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    height = std::max(h - 2.0f * r, 0.00001f);
    radius = std::max(r, 0.00001f);
}

float CharacterController::KitSlopeLimit() const
{
    // 45 degrees gives about 0.707 and 60 gives 0.5; from 90 up the result stays at 0.
    return std::max(std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.1415927f), 0.0f);
}

Vector3f CharacterController::WorldCenter()
{
    GameObject* owner = GetGameObject();
    auto* transform = owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
    return transform != nullptr ? transform->TransformPointFrom(m_Center) : m_Center;
}

bool CharacterController::DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation)
{
    float radius = 0.0f;
    float height = 0.0f;
    ScaledCapsule(radius, height);
    desc.kind = physicskit::KitShapeKind::Capsule;
    desc.radius = radius;
    // The shape wants the full height, caps included, while the controller's description takes the
    // cylinder alone: 1.4 + 2 · 0.3 = 2 for the default sizes.
    desc.height = height + 2.0f * radius;
    desc.axis = 1;
    position = WorldCenter();
    // The capsule does not turn with the object, which is also why GetBounds can use its sizes
    // without any rotation.
    rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}

void CharacterController::Create()
{
    ReleaseController();
    // The collider comes first because its shape handle is passed to the controller below. If
    // there is no scene, the controller stays null and Move returns 0.
    Collider::Create();
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    if (scene == nullptr)
        return;
    physicskit::KitControllerDesc desc;
    desc.position = CharacterControllerUnit::ControllerKitVec(WorldCenter());
    ScaledCapsule(desc.radius, desc.height);
    // Slope limit, skin width and step offset are handed to the kit only here, so a changed value
    // takes effect with the next Create. Radius and height also go through ResizeController, and
    // the minimum move distance is read on each move.
    desc.slopeLimit = KitSlopeLimit();
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    m_Controller = std::make_unique<physicskit::KitCapsuleController>(*scene, desc);
    m_Controller->SetOwnShape(GetShapeHandle());
    m_Controller->SetCollision(m_CollisionsEnabled);
}

void CharacterController::ReleaseController() { m_Controller.reset(); }

void CharacterController::ResizeController()
{
    // Without a controller the fields alone hold the new size, and Create reads them later.
    if (!m_Controller)
        return;
    float radius = 0.0f;
    float height = 0.0f;
    ScaledCapsule(radius, height);
    m_Controller->SetRadius(radius);
    m_Controller->SetHeight(height);
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    // Both sizes are sent again because the cylinder depends on the radius: at height 2, going
    // from radius 0.3 to 0.5 shortens it from 1.4 to 1.
    ResizeController();
    // The qualified call updates the collider's shape without entering this class's own override.
    Collider::TransformChanged(kColliderParameterChanged);
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ResizeController();
    Collider::TransformChanged(kColliderParameterChanged);
}

ColliderBounds CharacterController::GetBounds()
{
    if (!HasShape())
        return Collider::GetBounds();
    float radius = 0.0f;
    float height = 0.0f;
    ScaledCapsule(radius, height);
    ColliderBounds bounds;
    bounds.center = WorldCenter();
    // Half the cylinder plus one cap gives the vertical half size: 0.7 + 0.3 = 1 for the default
    // capsule.
    bounds.extents = Vector3f(radius, height * 0.5f + radius, radius);
    return bounds;
}

void CharacterController::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    if (!m_Controller)
        return;
    if ((flags & kScaleChanged) != 0)
        ResizeController();
    // A move writes the transform itself; any other position change is a teleport.
    if ((flags & kPositionChanged) != 0 && !m_Moving)
    {
        m_Controller->SetPosition(CharacterControllerUnit::ControllerKitVec(WorldCenter()));
        // Speed gathered while falling does not carry over to the place the object was put.
        m_VerticalSpeed = 0.0f;
    }
}

uint32_t CharacterController::Move(const Vector3f& motion)
{
    if (m_Controller && !HasShape())
        ReleaseController();
    if (!m_Controller)
        return 0;
    GameObject* owner = GetGameObject();
    // The starting position is taken before the sweep, as the velocity is worked out from it
    // afterwards.
    const Vector3f p0 = CharacterControllerUnit::ControllerVector(m_Controller->GetPosition());
    // Every layer collides unless the matrix has a row for the object's layer.
    uint32_t groups = 0xffffffffu;
    if (PhysicsManager* manager = GetPhysicsManager(); manager != nullptr && owner != nullptr)
    {
        const std::vector<uint32_t>& matrix = manager->GetLayerCollisionMatrix();
        if (owner->GetLayer() < matrix.size())
            groups = matrix[owner->GetLayer()];
    }
    std::vector<physicskit::KitControllerHit> kitHits;
    const uint32_t flags =
        m_Controller->Move(CharacterControllerUnit::ControllerKitVec(motion), groups, m_MinMoveDistance, kitHits);

    // Scripts may not destroy objects outright while the hits are delivered.
    const bool wasDisallowed = IsDestroyImmediateDisallowed();
    // The earlier setting is put back on both ways out, so a Move called from within a hit handler
    // does not lift the ban for the outer one.
    SetDestroyImmediateDisallowed(true);
    const bool listening = owner != nullptr && owner->WillHandleMessage(kControllerColliderHit);
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    // The id is kept in a local because a handler may destroy this object. The check after each
    // message looks the id up first and reads m_Controller only if the same object is still found.
    const int32_t self = GetInstanceID();
    for (const physicskit::KitControllerHit& kitHit : kitHits)
    {
        if (!listening || scene == nullptr)
            break;
        ControllerHit hit;
        hit.collider = dynamic_cast<Collider*>(
            FindObjectByInstanceId(static_cast<int32_t>(scene->GetShapeUserData(kitHit.shape))));
        hit.point = CharacterControllerUnit::ControllerVector(kitHit.point);
        hit.normal = CharacterControllerUnit::ControllerVector(kitHit.normal);
        hit.moveDirection = CharacterControllerUnit::ControllerVector(kitHit.direction);
        hit.moveLength = kitHit.length;
        MessageData data;
        data.type = kMessageParameterControllerColliderHit;
        // The hit lives on the stack for one pass of the loop, so a receiver must not keep this
        // pointer.
        data.data.pointer = &hit;
        data.second = CharacterControllerUnit::g_HitMaker != nullptr ? CharacterControllerUnit::g_HitMaker(*this, hit) : 0;
        owner->SendMessage(kControllerColliderHit, data);
        // A handler that disabled or destroyed the controller ends the move here.
        if (FindObjectByInstanceId(self) != this || !m_Controller)
        {
            // Only locals are used on this way out; the stored flags, the velocity and the
            // transform are not updated.
            SetDestroyImmediateDisallowed(wasDisallowed);
            return flags;
        }
    }
    SetDestroyImmediateDisallowed(wasDisallowed);

    m_CollisionFlags = flags;
    // Ground contact ends a fall, otherwise gravity would keep adding up while standing. An upward
    // speed is left alone, so a jump that begins on the ground survives.
    if ((flags & physicskit::kKitControllerBelow) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const Vector3f p1 = CharacterControllerUnit::ControllerVector(m_Controller->GetPosition());
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // This is the distance really covered, not the one asked for: 0.1 along x in 0.02 seconds is 5
    // per second, and a blocked move gives zero. Without elapsed time it is zero too.
    m_Velocity = dt > 0.0f ? (p1 - p0) * (1.0f / dt) : Vector3f(0.0f, 0.0f, 0.0f);
    if (owner != nullptr)
        if (auto* transform = dynamic_cast<Transform*>(owner->GetTransform()))
        {
            // Without the flag, TransformChanged would take this write for a teleport and clear
            // the vertical speed after each move.
            m_Moving = true;
            // The kit's position is the capsule's centre, so the transform is placed such that
            // m_Center lands on it, not the object's origin.
            transform->MoveLocalPointTo(p1, m_Center);
            m_Moving = false;
        }
    return flags;
}

void CharacterController::ApplyRootMotion(AnimatorMoveArgs& args)
{
    if (!GetEnabled())
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Gravity adds to the speed whatever the weight, so the speed is already there when the weight
    // rises.
    m_VerticalSpeed += dt * GetPhysicsGravity().y;
    Vector3f d = args.deltaPosition;
    const float w = std::clamp(args.gravityWeight, 0.0f, 1.0f);
    // Weight 1 takes the fall alone and weight 0 the animation's own step. From rest with gravity
    // −9.81 and dt 0.02 the speed is −0.196 and the full fall step about −0.0039.
    d.y = dt * m_VerticalSpeed * w + d.y * (1.0f - w);
    Move(d);
    if (GameObject* owner = GetGameObject())
        if (auto* transform = dynamic_cast<Transform*>(owner->GetTransform()))
            transform->SetRotation(args.targetRotation);
    // A disabled controller returns above and leaves this as the sender set it.
    args.applied = true;
}
