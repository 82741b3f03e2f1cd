/*
 * Forwards the physics classes that scripts see to engine functions and registers those classes
 * with the runtime. Each call slot at the top pairs a C++ function signature with the text of a
 * managed method; below, static ClassDef objects list the fields and methods of the types. The
 * method bodies fetch a function with Get() and call it, passing struct arguments by address.
 * Short query overloads fill in defaults and end in one longer overload that makes the engine
 * call. The hit and collision types find their body, object and transform from the references they
 * hold, testing these with IsAlive first.
 */
#include "scripting-api/MovraEngine/Physics/Physics.h"

#include <limits>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// Keeps each table row to variable, native signature and managed name; the macro is undefined
// again after the table. Commas inside parentheses, as in a function type, do not split a macro
// argument, but a comma between template arguments would.
#define PHYSICS_SLOT(variable, type, name) ScriptingCallSlot<type> variable(name)

// The text must agree with the pointer type beside it in number, order and kind of arguments, for
// the compiler sees no link between them. A '&' in the text stands for a pointer in the C++ type,
// System.Single for float and System.Int32 for int32_t.
PHYSICS_SLOT(s_ColliderGetEnabled, bool (*)(Collider*), "MovraEngine.Collider::get_enabled()");
PHYSICS_SLOT(s_ColliderSetEnabled, void (*)(Collider*, bool), "MovraEngine.Collider::set_enabled(System.Boolean)");
PHYSICS_SLOT(s_ColliderGetTrigger, bool (*)(Collider*), "MovraEngine.Collider::get_isTrigger()");
PHYSICS_SLOT(s_ColliderSetTrigger, void (*)(Collider*, bool), "MovraEngine.Collider::set_isTrigger(System.Boolean)");
// This text lists the collider as an ordinary first argument. In accessor rows such as
// get_enabled() the instance is left out of the text but still comes first in the C++ type.
PHYSICS_SLOT(s_ColliderRaycast, bool (*)(Collider*, Ray*, RaycastHit*, float),
             "MovraEngine.Collider::INTERNAL_CALL_Internal_Raycast(MovraEngine.Collider,MovraEngine.Ray&,"
             "MovraEngine.RaycastHit&,System.Single)");
PHYSICS_SLOT(s_BoxGetCenter, void (*)(BoxCollider*, Vector3*), "MovraEngine.BoxCollider::INTERNAL_get_center(MovraEngine.Vector3&)");
PHYSICS_SLOT(s_BoxSetCenter, void (*)(BoxCollider*, Vector3*), "MovraEngine.BoxCollider::INTERNAL_set_center(MovraEngine.Vector3&)");
PHYSICS_SLOT(s_BoxGetSize, void (*)(BoxCollider*, Vector3*), "MovraEngine.BoxCollider::INTERNAL_get_size(MovraEngine.Vector3&)");
PHYSICS_SLOT(s_BoxSetSize, void (*)(BoxCollider*, Vector3*), "MovraEngine.BoxCollider::INTERNAL_set_size(MovraEngine.Vector3&)");
// This query has no instance: the arguments start with the addresses of origin and direction, and
// the hit has a pointer of its own beside the bool result.
PHYSICS_SLOT(s_Raycast, bool (*)(Vector3*, Vector3*, RaycastHit*, float, int32_t),
             "MovraEngine.Physics::INTERNAL_CALL_Internal_Raycast(MovraEngine.Vector3&,MovraEngine.Vector3&,"
             "MovraEngine.RaycastHit&,System.Single,System.Int32)");
PHYSICS_SLOT(s_RaycastAll, tressel::ArrayOf<RaycastHit>* (*)(Vector3*, Vector3*, float, int32_t),
             "MovraEngine.Physics::INTERNAL_CALL_RaycastAll(MovraEngine.Vector3&,MovraEngine.Vector3&,System.Single,"
             "System.Int32)");
// Two end points come before the radius and the direction after it. The three Vector3 pointers
// look alike to the compiler, so swapping two of them would still build.
PHYSICS_SLOT(s_CapsuleCast, bool (*)(Vector3*, Vector3*, float, Vector3*, RaycastHit*, float, int32_t),
             "MovraEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast(MovraEngine.Vector3&,MovraEngine.Vector3&,"
             "System.Single,MovraEngine.Vector3&,MovraEngine.RaycastHit&,System.Single,System.Int32)");
PHYSICS_SLOT(s_BodySetGravity, void (*)(Rigidbody*, bool), "MovraEngine.Rigidbody::set_useGravity(System.Boolean)");
PHYSICS_SLOT(s_BodySetKinematic, void (*)(Rigidbody*, bool), "MovraEngine.Rigidbody::set_isKinematic(System.Boolean)");
PHYSICS_SLOT(s_BodyIsSleeping, bool (*)(Rigidbody*), "MovraEngine.Rigidbody::IsSleeping()");
PHYSICS_SLOT(s_BodyMovePosition, void (*)(Rigidbody*, Vector3*),
             "MovraEngine.Rigidbody::INTERNAL_CALL_MovePosition(MovraEngine.Rigidbody,MovraEngine.Vector3&)");
PHYSICS_SLOT(s_BodyMoveRotation, void (*)(Rigidbody*, Quaternion*),
             "MovraEngine.Rigidbody::INTERNAL_CALL_MoveRotation(MovraEngine.Rigidbody,MovraEngine.Quaternion&)");
// Typed as Component*, which is enough for the callers here: they test it with IsAlive and ask for
// its transform.
PHYSICS_SLOT(s_ColliderAttachedBody, Component* (*)(Collider*), "MovraEngine.Collider::get_attachedRigidbody()");
PHYSICS_SLOT(s_ColliderGetMaterial, PhysicMaterial* (*)(Collider*), "MovraEngine.Collider::get_material()");
PHYSICS_SLOT(s_ColliderSetMaterial, void (*)(Collider*, PhysicMaterial*),
             "MovraEngine.Collider::set_material(MovraEngine.PhysicMaterial)");
PHYSICS_SLOT(s_ColliderGetShared, PhysicMaterial* (*)(Collider*), "MovraEngine.Collider::get_sharedMaterial()");
PHYSICS_SLOT(s_ColliderSetShared, void (*)(Collider*, PhysicMaterial*),
             "MovraEngine.Collider::set_sharedMaterial(MovraEngine.PhysicMaterial)");
PHYSICS_SLOT(s_ColliderBounds, void (*)(Collider*, Bounds*), "MovraEngine.Collider::INTERNAL_get_bounds(MovraEngine.Bounds&)");
PHYSICS_SLOT(s_ColliderClosest, Vector3 (*)(Collider*, Vector3*),
             "MovraEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds(MovraEngine.Collider,MovraEngine.Vector3&)");
// The result pointer comes first and the collider second, so this row does not follow the
// instance-first order of the collider rows above.
PHYSICS_SLOT(s_TexCoord, void (*)(Vector2*, Collider*, Vector2*, Vector3*, int32_t, int32_t),
             "MovraEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord(MovraEngine.Vector2&,MovraEngine.Collider,"
             "MovraEngine.Vector2&,MovraEngine.Vector3&,System.Int32,System.Int32)");
PHYSICS_SLOT(s_Collider2DSetTrigger, void (*)(Collider2D*, bool), "MovraEngine.Collider2D::set_isTrigger(System.Boolean)");
PHYSICS_SLOT(s_Box2DSetSize, void (*)(BoxCollider2D*, Vector2*), "MovraEngine.BoxCollider2D::INTERNAL_set_size(MovraEngine.Vector2&)");
PHYSICS_SLOT(s_Box2DSetCenter, void (*)(BoxCollider2D*, Vector2*), "MovraEngine.BoxCollider2D::INTERNAL_set_center(MovraEngine.Vector2&)");
// Returns void: the hit goes out through the last pointer, after the two depth limits.
PHYSICS_SLOT(s_Raycast2D, void (*)(Vector2*, Vector2*, float, int32_t, float, float, RaycastHit2D*),
             "MovraEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(MovraEngine.Vector2&,MovraEngine.Vector2&,"
             "System.Single,System.Int32,System.Single,System.Single,MovraEngine.RaycastHit2D&)");
PHYSICS_SLOT(s_RaycastAll2D, tressel::ArrayOf<RaycastHit2D>* (*)(Vector2*, Vector2*, float, int32_t, float, float),
             "MovraEngine.Physics2D::INTERNAL_CALL_RaycastAll(MovraEngine.Vector2&,MovraEngine.Vector2&,System.Single,"
             "System.Int32,System.Single,System.Single)");
PHYSICS_SLOT(s_Collider2DBody, Rigidbody2D* (*)(Collider2D*), "MovraEngine.Collider2D::get_attachedRigidbody()");
PHYSICS_SLOT(s_RayIntersection2D, int32_t (*)(Ray*, tressel::ArrayOf<RaycastHit2D>*, float, int32_t),
             "MovraEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc(MovraEngine.Ray&,"
             "MovraEngine.RaycastHit2D[],System.Single,System.Int32)");
PHYSICS_SLOT(s_OverlapPoint, Collider2D* (*)(Vector2*, int32_t, float, float),
             "MovraEngine.Physics2D::INTERNAL_CALL_OverlapPoint(MovraEngine.Vector2&,System.Int32,System.Single,"
             "System.Single)");
PHYSICS_SLOT(s_OverlapPointAll, tressel::ArrayOf<Collider2D*>* (*)(Vector2*, int32_t, float, float),
             "MovraEngine.Physics2D::INTERNAL_CALL_OverlapPointAll(MovraEngine.Vector2&,System.Int32,System.Single,"
             "System.Single)");
#undef PHYSICS_SLOT

// The CLI has no flag for a static class; abstract and sealed together say that it can be neither
// instantiated nor derived from.
constexpr uint32_t kStaticClass = tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed;

// The second template argument names the base class. Object here is MovraEngine::Object, found in
// the enclosing namespace.
ClassDef<PhysicMaterial, Object> s_PhysicMaterial(kEngineImageName, "MovraEngine", "PhysicMaterial");

ClassDef<Rigidbody, Component> s_Rigidbody(kEngineImageName, "MovraEngine", "Rigidbody",
                                           [](ClassBuilder<Rigidbody>& c) {
    c.Method<&Rigidbody::set_useGravity>("set_useGravity");
    c.Method<&Rigidbody::set_isKinematic>("set_isKinematic");
    c.Method<&Rigidbody::IsSleeping>("IsSleeping");
    c.Method<&Rigidbody::MovePosition>("MovePosition");
    c.Method<&Rigidbody::MoveRotation>("MoveRotation");
});

ClassDef<Collider, Component> s_Collider(kEngineImageName, "MovraEngine", "Collider", [](ClassBuilder<Collider>& c) {
    c.Method<&Collider::get_attachedRigidbody>("get_attachedRigidbody");
    c.Method<&Collider::get_material>("get_material");
    c.Method<&Collider::set_material>("set_material");
    c.Method<&Collider::get_sharedMaterial>("get_sharedMaterial");
    c.Method<&Collider::set_sharedMaterial>("set_sharedMaterial");
    c.Method<&Collider::get_bounds>("get_bounds");
    c.Method<&Collider::ClosestPointOnBounds>("ClosestPointOnBounds");
    c.Method<&Collider::get_enabled>("get_enabled");
    c.Method<&Collider::set_enabled>("set_enabled");
    c.Method<&Collider::get_isTrigger>("get_isTrigger");
    c.Method<&Collider::set_isTrigger>("set_isTrigger");
    c.Method<&Collider::Raycast>("Raycast");
});

ClassDef<BoxCollider, Collider> s_BoxCollider(kEngineImageName, "MovraEngine", "BoxCollider",
                                              [](ClassBuilder<BoxCollider>& c) {
    c.Method<&BoxCollider::get_center>("get_center");
    c.Method<&BoxCollider::set_center>("set_center");
    c.Method<&BoxCollider::get_size>("get_size");
    c.Method<&BoxCollider::set_size>("set_size");
});

// No members are listed for this and the next four collider types; the methods registered for
// their base, Collider, are what they share.
ClassDef<SphereCollider, Collider> s_SphereCollider(kEngineImageName, "MovraEngine", "SphereCollider");

ClassDef<CapsuleCollider, Collider> s_CapsuleCollider(kEngineImageName, "MovraEngine", "CapsuleCollider");

ClassDef<MeshCollider, Collider> s_MeshCollider(kEngineImageName, "MovraEngine", "MeshCollider");

ClassDef<CharacterController, Collider> s_CharacterController(kEngineImageName, "MovraEngine", "CharacterController");

ClassDef<WheelCollider, Collider> s_WheelCollider(kEngineImageName, "MovraEngine", "WheelCollider");

// The fields are private to scripts and are read through getters, except m_Push, which is
// registered without one.
ClassDef<ControllerColliderHit> s_ControllerColliderHit(kEngineImageName, "MovraEngine", "ControllerColliderHit",
                                                        [](ClassBuilder<ControllerColliderHit>& c) {
    c.Field("m_Controller", &ControllerColliderHit::m_Controller, tressel::kFieldPrivate);
    c.Field("m_Collider", &ControllerColliderHit::m_Collider, tressel::kFieldPrivate);
    c.Field("m_Point", &ControllerColliderHit::m_Point, tressel::kFieldPrivate);
    c.Field("m_Normal", &ControllerColliderHit::m_Normal, tressel::kFieldPrivate);
    c.Field("m_MoveDirection", &ControllerColliderHit::m_MoveDirection, tressel::kFieldPrivate);
    c.Field("m_MoveLength", &ControllerColliderHit::m_MoveLength, tressel::kFieldPrivate);
    c.Field("m_Push", &ControllerColliderHit::m_Push, tressel::kFieldPrivate);
    c.Method<&ControllerColliderHit::get_controller>("get_controller");
    c.Method<&ControllerColliderHit::get_collider>("get_collider");
    c.Method<&ControllerColliderHit::get_rigidbody>("get_rigidbody");
    c.Method<&ControllerColliderHit::get_gameObject>("get_gameObject");
    c.Method<&ControllerColliderHit::get_transform>("get_transform");
    c.Method<&ControllerColliderHit::get_point>("get_point");
    c.Method<&ControllerColliderHit::get_normal>("get_normal");
    c.Method<&ControllerColliderHit::get_moveDirection>("get_moveDirection");
    c.Method<&ControllerColliderHit::get_moveLength>("get_moveLength");
});

// The engine gets the address of this struct in a raycast, so its fields are the shape in which a
// hit arrives. m_FaceID and m_UV have no getter of the same name; they feed get_textureCoord.
ClassDef<RaycastHit> s_RaycastHit(kEngineImageName, "MovraEngine", "RaycastHit", [](ClassBuilder<RaycastHit>& c) {
    c.Field("m_Point", &RaycastHit::m_Point, tressel::kFieldPrivate);
    c.Field("m_Normal", &RaycastHit::m_Normal, tressel::kFieldPrivate);
    c.Field("m_FaceID", &RaycastHit::m_FaceID, tressel::kFieldPrivate);
    c.Field("m_Distance", &RaycastHit::m_Distance, tressel::kFieldPrivate);
    c.Field("m_UV", &RaycastHit::m_UV, tressel::kFieldPrivate);
    c.Field("m_Collider", &RaycastHit::m_Collider, tressel::kFieldPrivate);
    c.Method<&RaycastHit::get_point>("get_point");
    c.Method<&RaycastHit::get_normal>("get_normal");
    c.Method<&RaycastHit::get_distance>("get_distance");
    c.Method<&RaycastHit::get_textureCoord>("get_textureCoord");
    c.Method<&RaycastHit::get_barycentricWeights>("get_barycentricWeights");
    c.Method<&RaycastHit::get_rigidbody>("get_rigidbody");
    c.Method<&RaycastHit::get_collider>("get_collider");
    c.Method<&RaycastHit::get_transform>("get_transform");
});

ClassDef<ContactPoint> s_ContactPoint(kEngineImageName, "MovraEngine", "ContactPoint",
                                      [](ClassBuilder<ContactPoint>& c) {
    c.Field("m_Point", &ContactPoint::m_Point, tressel::kFieldPrivate);
    c.Field("m_Normal", &ContactPoint::m_Normal, tressel::kFieldPrivate);
    c.Field("m_ThisCollider", &ContactPoint::m_ThisCollider, tressel::kFieldPrivate);
    c.Field("m_OtherCollider", &ContactPoint::m_OtherCollider, tressel::kFieldPrivate);
    c.Method<&ContactPoint::get_point>("get_point");
    c.Method<&ContactPoint::get_normal>("get_normal");
    c.Method<&ContactPoint::get_thisCollider>("get_thisCollider");
    c.Method<&ContactPoint::get_otherCollider>("get_otherCollider");
});

ClassDef<Collision> s_Collision(kEngineImageName, "MovraEngine", "Collision", [](ClassBuilder<Collision>& c) {
    c.Field("m_RelativeVelocity", &Collision::m_RelativeVelocity, tressel::kFieldPrivate);
    c.Field("m_Rigidbody", &Collision::m_Rigidbody, tressel::kFieldPrivate);
    c.Field("m_Collider", &Collision::m_Collider, tressel::kFieldPrivate);
    c.Field("m_Contacts", &Collision::m_Contacts, tressel::kFieldPrivate);
    c.Method<&Collision::get_relativeVelocity>("get_relativeVelocity");
    c.Method<&Collision::get_rigidbody>("get_rigidbody");
    c.Method<&Collision::get_collider>("get_collider");
    c.Method<&Collision::get_transform>("get_transform");
    c.Method<&Collision::get_gameObject>("get_gameObject");
    c.Method<&Collision::get_contacts>("get_contacts");
});

// Raycast and RaycastAll are overloaded, so each entry needs a cast to say which one is meant;
// SphereCast goes without.
ClassDef<Physics> s_Physics(kEngineImageName, "MovraEngine", "Physics", [](ClassBuilder<Physics>& c) {
    c.Method<static_cast<bool (*)(Vector3, Vector3, RaycastHit&)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Vector3, Vector3, RaycastHit&, float, int32_t)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Ray, RaycastHit&)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Ray, RaycastHit&, float, int32_t)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<tressel::ArrayOf<RaycastHit>* (*)(Ray, float, int32_t)>(&Physics::RaycastAll)>("RaycastAll");
    c.Method<static_cast<tressel::ArrayOf<RaycastHit>* (*)(Vector3, Vector3, float, int32_t)>(&Physics::RaycastAll)>(
        "RaycastAll");
    c.Method<&Physics::SphereCast>("SphereCast");
}, kStaticClass);

ClassDef<Collider2D, Behaviour> s_Collider2D(kEngineImageName, "MovraEngine", "Collider2D",
                                             [](ClassBuilder<Collider2D>& c) {
    c.Method<&Collider2D::set_isTrigger>("set_isTrigger");
    c.Method<&Collider2D::get_attachedRigidbody>("get_attachedRigidbody");
});

ClassDef<BoxCollider2D, Collider2D> s_BoxCollider2D(kEngineImageName, "MovraEngine", "BoxCollider2D",
                                                    [](ClassBuilder<BoxCollider2D>& c) {
    c.Method<&BoxCollider2D::set_size>("set_size");
    c.Method<&BoxCollider2D::set_center>("set_center");
});

// m_Centroid and m_Distance belong to the struct that the engine receives but get no getter here;
// the fraction has one.
ClassDef<RaycastHit2D> s_RaycastHit2D(kEngineImageName, "MovraEngine", "RaycastHit2D",
                                      [](ClassBuilder<RaycastHit2D>& c) {
    c.Field("m_Centroid", &RaycastHit2D::m_Centroid, tressel::kFieldPrivate);
    c.Field("m_Point", &RaycastHit2D::m_Point, tressel::kFieldPrivate);
    c.Field("m_Normal", &RaycastHit2D::m_Normal, tressel::kFieldPrivate);
    c.Field("m_Distance", &RaycastHit2D::m_Distance, tressel::kFieldPrivate);
    c.Field("m_Fraction", &RaycastHit2D::m_Fraction, tressel::kFieldPrivate);
    c.Field("m_Collider", &RaycastHit2D::m_Collider, tressel::kFieldPrivate);
    c.Method<&RaycastHit2D::get_point>("get_point");
    c.Method<&RaycastHit2D::get_normal>("get_normal");
    c.Method<&RaycastHit2D::get_fraction>("get_fraction");
    c.Method<&RaycastHit2D::get_collider>("get_collider");
    c.Method<&RaycastHit2D::get_rigidbody>("get_rigidbody");
    c.Method<&RaycastHit2D::get_transform>("get_transform");
});

// Raycast is registered with and without depth limits. RaycastAll, OverlapPoint and
// OverlapPointAll are registered in their short form, which calls the longer C++ overload.
ClassDef<Physics2D> s_Physics2D(kEngineImageName, "MovraEngine", "Physics2D", [](ClassBuilder<Physics2D>& c) {
    c.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t)>(&Physics2D::Raycast)>("Raycast");
    c.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t, float, float)>(&Physics2D::Raycast)>(
        "Raycast");
    c.Method<static_cast<tressel::ArrayOf<RaycastHit2D>* (*)(Vector2, Vector2, float, int32_t)>(
        &Physics2D::RaycastAll)>("RaycastAll");
    c.Method<&Physics2D::GetRayIntersectionNonAlloc>("GetRayIntersectionNonAlloc");
    c.Method<static_cast<Collider2D* (*)(Vector2, int32_t)>(&Physics2D::OverlapPoint)>("OverlapPoint");
    c.Method<static_cast<tressel::ArrayOf<Collider2D*>* (*)(Vector2, int32_t)>(&Physics2D::OverlapPointAll)>(
        "OverlapPointAll");
}, kStaticClass);
} // namespace

// The instance methods pass this as the first argument, the place where the slot's type expects
// the object.
void Rigidbody::set_useGravity(bool value) { s_BodySetGravity.Get()(this, value); }
void Rigidbody::set_isKinematic(bool value) { s_BodySetKinematic.Get()(this, value); }
bool Rigidbody::IsSleeping() { return s_BodyIsSleeping.Get()(this); }
// position is a by-value parameter, so its address is valid just for the length of the call; the
// engine has to copy what it wants to keep.
void Rigidbody::MovePosition(Vector3 position) { s_BodyMovePosition.Get()(this, &position); }
void Rigidbody::MoveRotation(Quaternion rotation) { s_BodyMoveRotation.Get()(this, &rotation); }

bool Collider::get_enabled() { return s_ColliderGetEnabled.Get()(this); }
void Collider::set_enabled(bool value) { s_ColliderSetEnabled.Get()(this, value); }
bool Collider::get_isTrigger() { return s_ColliderGetTrigger.Get()(this); }
void Collider::set_isTrigger(bool value) { s_ColliderSetTrigger.Get()(this, value); }
// hitInfo is the caller's own struct and goes to the engine by address, so no copy back is needed;
// the bool is the engine's answer, returned unchanged.
bool Collider::Raycast(Ray ray, RaycastHit& hitInfo, float distance)
{
    return s_ColliderRaycast.Get()(this, &ray, &hitInfo, distance);
}

Vector3 BoxCollider::get_center()
{
    // Starts as (0, 0, 0) from the Vector3 constructor, and the engine writes the real centre
    // through the pointer.
    Vector3 value;
    s_BoxGetCenter.Get()(this, &value);
    return value;
}
void BoxCollider::set_center(Vector3 value) { s_BoxSetCenter.Get()(this, &value); }
Vector3 BoxCollider::get_size()
{
    Vector3 value;
    s_BoxGetSize.Get()(this, &value);
    return value;
}
void BoxCollider::set_size(Vector3 value) { s_BoxSetSize.Get()(this, &value); }

Component* Collider::get_attachedRigidbody() { return s_ColliderAttachedBody.Get()(this); }
PhysicMaterial* Collider::get_material() { return s_ColliderGetMaterial.Get()(this); }
void Collider::set_material(PhysicMaterial* value) { s_ColliderSetMaterial.Get()(this, value); }
PhysicMaterial* Collider::get_sharedMaterial() { return s_ColliderGetShared.Get()(this); }
void Collider::set_sharedMaterial(PhysicMaterial* value) { s_ColliderSetShared.Get()(this, value); }
Bounds Collider::get_bounds()
{
    Bounds value;
    s_ColliderBounds.Get()(this, &value);
    return value;
}
Vector3 Collider::ClosestPointOnBounds(Vector3 position) { return s_ColliderClosest.Get()(this, &position); }

// Works out the texture coordinate on demand from what the raycast stored: the face, the
// barycentric position in m_UV and the hit point. The engine is asked on each call, and nothing is
// cached in the hit.
Vector2 RaycastHit::get_textureCoord()
{
    Vector2 result;
    // The engine gets the addresses of copies, so a write through them would not alter the stored
    // hit.
    Vector2 barycentric = m_UV;
    Vector3 point = m_Point;
    s_TexCoord.Get()(&result, m_Collider, &barycentric, &point, m_FaceID, 0);
    return result;
}

Component* RaycastHit::get_rigidbody()
{
    // Must come before the member call: the collider may have been destroyed since the hit was
    // recorded, and its body is looked up now, not at the time of the hit.
    if (!Object::IsAlive(m_Collider))
        return nullptr;
    return m_Collider->get_attachedRigidbody();
}

// The body wins over the collider: when a collider on a child object belongs to a body on its
// parent, the result is the parent's transform. The collider's own transform is the fallback when
// there is no live body, and null the answer when the collider is gone too.
Transform* RaycastHit::get_transform()
{
    Component* body = get_rigidbody();
    if (Object::IsAlive(body))
        return body->get_transform();
    if (Object::IsAlive(m_Collider))
        return m_Collider->get_transform();
    return nullptr;
}

Component* ControllerColliderHit::get_rigidbody()
{
    // MovraEngine::Object is spelled in full because inside a class derived from tressel::Object
    // the plain name Object would mean that base.
    return MovraEngine::Object::IsAlive(m_Collider) ? m_Collider->get_attachedRigidbody() : nullptr;
}

GameObject* ControllerColliderHit::get_gameObject()
{
    return MovraEngine::Object::IsAlive(m_Collider) ? m_Collider->get_gameObject() : nullptr;
}

// Gives the collider's transform even when the collider belongs to a body, unlike RaycastHit and
// Collision, which prefer the body.
Transform* ControllerColliderHit::get_transform()
{
    return MovraEngine::Object::IsAlive(m_Collider) ? m_Collider->get_transform() : nullptr;
}

// Works from the body stored in m_Rigidbody instead of asking the collider for it, and falls back
// to the collider when that body is missing or dead.
Transform* Collision::get_transform()
{
    if (MovraEngine::Object::IsAlive(m_Rigidbody))
        return m_Rigidbody->get_transform();
    return MovraEngine::Object::IsAlive(m_Collider) ? m_Collider->get_transform() : nullptr;
}

// Keeps the same order of choice as get_transform, so both answers refer to the same object; a
// change to one belongs in the other.
GameObject* Collision::get_gameObject()
{
    if (MovraEngine::Object::IsAlive(m_Rigidbody))
        return m_Rigidbody->get_gameObject();
    return MovraEngine::Object::IsAlive(m_Collider) ? m_Collider->get_gameObject() : nullptr;
}

// The defaults mean no distance limit and the layers in kDefaultRaycastLayers. Five arguments
// select the longer overload, so the call does not come back here.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo)
{
    return Raycast(origin, direction, hitInfo, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers);
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo)
{
    return Raycast(ray, hitInfo, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers);
}

// Splits the ray into origin and direction, after which both families share one path: Raycast(ray,
// hit) goes through this overload to the vector one and then to the engine.
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float distance, int32_t layerMask)
{
    return Raycast(ray.get_origin(), ray.get_direction(), hitInfo, distance, layerMask);
}

// The other three Raycast overloads end up here, so a change in how a raycast reaches the engine
// belongs in this body.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float distance, int32_t layerMask)
{
    return s_Raycast.Get()(&origin, &direction, &hitInfo, distance, layerMask);
}

tressel::ArrayOf<RaycastHit>* Physics::RaycastAll(Ray ray, float distance, int32_t layerMask)
{
    return RaycastAll(ray.get_origin(), ray.get_direction(), distance, layerMask);
}

tressel::ArrayOf<RaycastHit>* Physics::RaycastAll(Vector3 origin, Vector3 direction, float distance,
                                                  int32_t layerMask)
{
    return s_RaycastAll.Get()(&origin, &direction, distance, layerMask);
}

// A capsule is the set of points within radius of the segment between its two ends. With both ends
// at origin the segment shrinks to a point and the shape is a sphere: origin (0, 1, 0) and radius
// 0.5 give two ends at (0, 1, 0).
bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float distance,
                         int32_t layerMask)
{
    Vector3 point1 = origin;
    Vector3 point2 = origin;
    return s_CapsuleCast.Get()(&point1, &point2, radius, &direction, &hitInfo, distance, layerMask);
}

void Collider2D::set_isTrigger(bool value) { s_Collider2DSetTrigger.Get()(this, value); }

void BoxCollider2D::set_size(Vector2 value) { s_Box2DSetSize.Get()(this, &value); }
void BoxCollider2D::set_center(Vector2 value) { s_Box2DSetCenter.Get()(this, &value); }

Rigidbody2D* Collider2D::get_attachedRigidbody() { return s_Collider2DBody.Get()(this); }

// The guard matters for a miss as well: Physics2D::Raycast returns a struct even when nothing was
// struck, so m_Collider can be null.
Rigidbody2D* RaycastHit2D::get_rigidbody()
{
    if (!Object::IsAlive(m_Collider))
        return nullptr;
    return m_Collider->get_attachedRigidbody();
}

Transform* RaycastHit2D::get_transform()
{
    // reinterpret_cast does not adjust the address, so this relies on the Component part of a
    // Rigidbody2D starting at the object's own address.
    Component* body = reinterpret_cast<Component*>(get_rigidbody());
    if (Object::IsAlive(body))
        return body->get_transform();
    if (Object::IsAlive(m_Collider))
        return m_Collider->get_transform();
    return nullptr;
}

// Null until the first Physics2D query; EnsurePhysics2DInitialised takes that as the sign that the
// list still has to be made.
tressel::Object* Physics2D::s_Unused = nullptr;

namespace
{
// As limits, -kInfinity and kInfinity admit every finite depth, which is how the short overloads
// leave out the depth filter.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Every member first makes sure the class is initialised: the static list exists from then on.
void EnsurePhysics2DInitialised()
{
    // The first query finds null and stores a list; later queries find that list and keep it.
    if (Physics2D::s_Unused == nullptr)
        Physics2D::s_Unused = tressel::NewList<int32_t>();
}
}

// Initialises nothing itself, since the overload it calls does so before it reaches the engine.
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}

tressel::ArrayOf<RaycastHit2D>* Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                      int32_t layerMask)
{
    return RaycastAll(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}

// Has no longer overload to pass through, so it initialises the class itself. The caller supplies
// results and can use the same array again for the next query; the int32_t is passed back as the
// engine gives it.
int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, tressel::ArrayOf<RaycastHit2D>* results, float distance,
                                              int32_t layerMask)
{
    EnsurePhysics2DInitialised();
    return s_RayIntersection2D.Get()(&ray, results, distance, layerMask);
}

// Passing four arguments selects the depth overload; with two it would call itself without end.
Collider2D* Physics2D::OverlapPoint(Vector2 point, int32_t layerMask)
{
    return OverlapPoint(point, layerMask, -kInfinity, kInfinity);
}

tressel::ArrayOf<Collider2D*>* Physics2D::OverlapPointAll(Vector2 point, int32_t layerMask)
{
    return OverlapPointAll(point, layerMask, -kInfinity, kInfinity);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    EnsurePhysics2DInitialised();
    // The engine call returns void, so this struct alone carries the outcome. It starts
    // value-initialised, which gives its members defined values even if the engine writes nothing
    // on a miss; callers have to look at the collider to tell a hit.
    RaycastHit2D hit{};
    s_Raycast2D.Get()(&origin, &direction, distance, layerMask, minDepth, maxDepth, &hit);
    return hit;
}

tressel::ArrayOf<RaycastHit2D>* Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                      int32_t layerMask, float minDepth, float maxDepth)
{
    EnsurePhysics2DInitialised();
    return s_RaycastAll2D.Get()(&origin, &direction, distance, layerMask, minDepth, maxDepth);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int32_t layerMask, float minDepth, float maxDepth)
{
    EnsurePhysics2DInitialised();
    return s_OverlapPoint.Get()(&point, layerMask, minDepth, maxDepth);
}

tressel::ArrayOf<Collider2D*>* Physics2D::OverlapPointAll(Vector2 point, int32_t layerMask, float minDepth,
                                                          float maxDepth)
{
    EnsurePhysics2DInitialised();
    return s_OverlapPointAll.Get()(&point, layerMask, minDepth, maxDepth);
}

// Does no work when called. Naming it from another file makes a linker pull this object out of a
// static library, so that the static ClassDef objects above are constructed at start-up.
void RegisterMovraEnginePhysics() {}
} // namespace MovraEngine
