#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"

#include <cstdint>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace
{
// The managed RaycastHit as the caller lays it out; the collider slot holds the wrapper.
struct ManagedRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceID;
    float distance;
    Vector2f uv;
    ScriptingObjectPtr collider;
};

// A native hit in the managed layout; uv is the barycentric coordinate of a mesh hit.
void WriteManagedHit(ManagedRaycastHit& out, const RaycastHit& hit, const Vector2f& uv = Vector2f(0.0f, 0.0f),
                     int32_t faceID = 0)
{
    out.point = hit.point;
    out.normal = hit.normal;
    out.faceID = faceID;
    out.distance = hit.distance;
    out.uv = uv;
    out.collider = GetScriptingWrapperForInstanceID(hit.colliderInstanceID);
}

// A ray's hit: on a mesh collider's triangles, the triangle and the weights at the hit too,
// found by testing that collider's own triangles along the same ray.
void WriteManagedRayHit(ManagedRaycastHit& out, const RaycastHit& hit, const Vector3f& origin, const Vector3f& unit)
{
    WriteManagedHit(out, hit);
    auto* mesh = dynamic_cast<MeshCollider*>(FindObjectByInstanceId(hit.colliderInstanceID));
    if (mesh == nullptr || mesh->GetConvex())
        return;
    RaycastHit meshHit;
    Vector2f uv;
    int32_t triangle = 0;
    Vector2f barycentric;
    // A little past the hit, so rounding between the two tests cannot lose it.
    if (mesh->RaycastMesh(origin, unit, hit.distance * 1.0001f + 1e-4f, meshHit, uv, &triangle, &barycentric))
    {
        out.faceID = triangle;
        out.uv = barycentric;
    }
}

// The managed Ray: origin, then direction.
struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};

// Directions this short give no usable ray.
constexpr float kShortestDirection = 0.00001f;

bool Physics_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, ManagedRaycastHit* hitInfo,
                              float distance, int32_t layerMask)
{
    if (hitInfo != nullptr)
        hitInfo->collider = nullptr;
    if (origin == nullptr || direction == nullptr)
        return false;
    const float length = Magnitude(*direction);
    if (!(length > kShortestDirection))
        return false;
    IRaycast* raycast = GetRaycastInterface();
    if (raycast == nullptr)
        return false;
    RaycastHit hit;
    if (!raycast->Raycast(*origin, *direction / length, distance, static_cast<uint32_t>(layerMask), hit))
        return false;
    if (hitInfo != nullptr)
        WriteManagedRayHit(*hitInfo, hit, *origin, *direction / length);
    return true;
}

// A unit direction for a scene query; false when the direction is too short to use.
bool UnitDirection(const Vector3f* direction, Vector3f& unit)
{
    if (direction == nullptr)
        return false;
    const float length = Magnitude(*direction);
    if (!(length > kShortestDirection))
        return false;
    unit = *direction / length;
    return true;
}

// Physics.RaycastAll: every hit along the ray as a managed array (never null), in the
// scene's order.
ScriptingArrayPtr Physics_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance,
                                     int32_t layerMask)
{
    static ScriptingClassPtr hitClass = ScriptApi::FindClassInEngineAssembly("RaycastHit");
    std::vector<RaycastHit> hits;
    Vector3f unit;
    IRaycast* raycast = GetRaycastInterface();
    if (origin != nullptr && raycast != nullptr && UnitDirection(direction, unit))
        raycast->RaycastAll(*origin, unit, distance, static_cast<uint32_t>(layerMask), hits);
    const int32_t count = static_cast<int32_t>(hits.size());
    ScriptingArrayPtr array = ScriptApi::NewArray(hitClass, count);
    for (int32_t k = 0; k < count; ++k)
    {
        WriteManagedRayHit(*static_cast<ManagedRaycastHit*>(
                               ScriptApi::ArrayElementAddress(array, k, sizeof(ManagedRaycastHit))),
                           hits[static_cast<size_t>(k)], *origin, unit);
    }
    return array;
}

// Physics.CapsuleCast (and SphereCast, with both points the same).
bool Physics_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius,
                                  const Vector3f* direction, ManagedRaycastHit* hitInfo, float distance,
                                  int32_t layerMask)
{
    if (hitInfo != nullptr)
        hitInfo->collider = nullptr;
    Vector3f unit;
    if (point1 == nullptr || point2 == nullptr || !UnitDirection(direction, unit))
        return false;
    RaycastHit hit;
    int32_t faceID = 0;
    if (!PhysicsQueries::CapsuleCast(*point1, *point2, radius, unit, hit, distance,
                                     static_cast<uint32_t>(layerMask), &faceID))
        return false;
    if (hitInfo != nullptr)
        WriteManagedHit(*hitInfo, hit, Vector2f(0.0f, 0.0f), faceID);
    return true;
}

// The native collider behind a managed one; null references raise NullReferenceException.
template <class T>
T* NativeCollider(ScriptingObjectPtr self)
{
    T* native = dynamic_cast<T*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (native == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return native;
}

bool Collider_get_enabled(ScriptingObjectPtr self) { return NativeCollider<Collider>(self)->GetEnabled(); }
void Collider_set_enabled(ScriptingObjectPtr self, bool value) { NativeCollider<Collider>(self)->SetEnabled(value); }
bool Collider_get_isTrigger(ScriptingObjectPtr self) { return NativeCollider<Collider>(self)->GetIsTrigger(); }
ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Rigidbody* body = NativeCollider<Collider>(self)->GetAttachedRigidbody();
    return body != nullptr ? GetScriptingWrapperForInstanceID(body->GetInstanceID()) : nullptr;
}

void Rigidbody_set_useGravity(ScriptingObjectPtr self, bool value)
{
    NativeCollider<Rigidbody>(self)->SetUseGravity(value ? 1 : 0);
}
void Rigidbody_set_isKinematic(ScriptingObjectPtr self, bool value)
{
    NativeCollider<Rigidbody>(self)->SetIsKinematic(value ? 1 : 0);
}
bool Rigidbody_IsSleeping(ScriptingObjectPtr self) { return NativeCollider<Rigidbody>(self)->IsSleeping(); }
void Rigidbody_MovePosition(ScriptingObjectPtr self, const Vector3f* position)
{
    NativeCollider<Rigidbody>(self)->MovePosition(*position);
}
void Rigidbody_MoveRotation(ScriptingObjectPtr self, const Quaternionf* rotation)
{
    NativeCollider<Rigidbody>(self)->MoveRotation(*rotation);
}
void Collider_set_isTrigger(ScriptingObjectPtr self, bool value)
{
    NativeCollider<Collider>(self)->SetIsTrigger(value);
}
void BoxCollider_get_center(ScriptingObjectPtr self, Vector3f* value)
{
    *value = NativeCollider<BoxCollider>(self)->GetCenter();
}
void BoxCollider_set_center(ScriptingObjectPtr self, const Vector3f* value)
{
    NativeCollider<BoxCollider>(self)->SetCenter(*value);
}
void BoxCollider_get_size(ScriptingObjectPtr self, Vector3f* value)
{
    *value = NativeCollider<BoxCollider>(self)->GetSize();
}
void BoxCollider_set_size(ScriptingObjectPtr self, const Vector3f* value)
{
    NativeCollider<BoxCollider>(self)->SetSize(*value);
}

// Collider.Raycast: this collider alone; the hit's texture coordinate comes from a mesh collider.
bool Collider_Internal_Raycast(ScriptingObjectPtr self, const ManagedRay* ray, ManagedRaycastHit* hitInfo,
                               float distance)
{
    Collider* collider = NativeCollider<Collider>(self);
    if (hitInfo != nullptr)
        hitInfo->collider = nullptr;
    if (ray == nullptr)
        return false;
    RaycastHit hit;
    Vector2f uv;
    int32_t faceID = 0;
    Vector2f barycentric;
    if (!PhysicsQueries::RaycastCollider(*collider, ray->origin, ray->direction, distance, hit, uv, &faceID,
                                         &barycentric))
        return false;
    if (hitInfo != nullptr)
    {
        // The record keeps the triangle and its weights; the texture coordinate is worked
        // out from them when asked for (RaycastHit.textureCoord).
        WriteManagedHit(*hitInfo, hit, barycentric);
        hitInfo->faceID = faceID;
        // The very object the call was made on, not a fresh lookup.
        hitInfo->collider = self;
    }
    return true;
}

ScriptingObjectPtr Collider_get_sharedMaterial(ScriptingObjectPtr self)
{
    return GetScriptingWrapper(NativeCollider<Collider>(self)->GetMaterial());
}

// The collider's own instance of its material, made on first read.
ScriptingObjectPtr Collider_get_material(ScriptingObjectPtr self)
{
    Collider* collider = NativeCollider<Collider>(self);
    PhysicMaterial* current = collider->GetMaterial();
    PhysicMaterial* instance = GetMaterialInstance(current, *collider);
    if (instance != current && instance != nullptr)
        collider->SetMaterial(instance->GetInstanceID());
    return GetScriptingWrapper(instance);
}

void Collider_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    NativeCollider<Collider>(self)->SetMaterial(material != nullptr ? ScriptApi::GetInstanceID(material) : 0);
}

// Exactly as set_material.
void Collider_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Collider_set_material(self, material);
}

Vector3f Collider_ClosestPointOnBounds(ScriptingObjectPtr self, const Vector3f* position)
{
    Collider* collider = NativeCollider<Collider>(self);
    Vector3f point;
    float sqrDistance = 0.0f;
    PhysicsQueries::ClosestPointOnBounds(*collider, position != nullptr ? *position : Vector3f(), point, sqrDistance);
    return point;
}

// The managed Bounds: centre, then extents.
void Collider_get_bounds(ScriptingObjectPtr self, ColliderBounds* bounds)
{
    Collider* collider = NativeCollider<Collider>(self);
    if (bounds != nullptr)
        *bounds = collider->GetBounds();
}

void RaycastHit_CalculateRaycastTexCoord(Vector2f* result, ScriptingObjectPtr collider, const Vector2f* barycentric,
                                         const Vector3f* point, int32_t triangle, int32_t channel)
{
    if (result == nullptr)
        return;
    Collider* native = collider != nullptr ? dynamic_cast<Collider*>(ScriptApi::ObjectFromManaged<::Object>(collider))
                                           : nullptr;
    *result = PhysicsQueries::CalculateTexCoord(native, barycentric != nullptr ? *barycentric : Vector2f(0, 0),
                                                point != nullptr ? *point : Vector3f(), triangle, channel);
}

#define BODY(name, function) InternalCallBody s_##function(name, tressel::InternalCallOf<&function>())
BODY("MovraEngine.Physics::INTERNAL_CALL_Internal_Raycast", Physics_Internal_Raycast);
BODY("MovraEngine.Physics::INTERNAL_CALL_RaycastAll", Physics_RaycastAll);
BODY("MovraEngine.Collider::get_enabled", Collider_get_enabled);
BODY("MovraEngine.Collider::set_enabled", Collider_set_enabled);
BODY("MovraEngine.Collider::get_isTrigger", Collider_get_isTrigger);
BODY("MovraEngine.Collider::get_attachedRigidbody", Collider_get_attachedRigidbody);
BODY("MovraEngine.Rigidbody::set_useGravity", Rigidbody_set_useGravity);
BODY("MovraEngine.Rigidbody::set_isKinematic", Rigidbody_set_isKinematic);
BODY("MovraEngine.Rigidbody::INTERNAL_CALL_MovePosition", Rigidbody_MovePosition);
BODY("MovraEngine.Rigidbody::INTERNAL_CALL_MoveRotation", Rigidbody_MoveRotation);
BODY("MovraEngine.Collider::set_isTrigger", Collider_set_isTrigger);
BODY("MovraEngine.Collider::INTERNAL_CALL_Internal_Raycast", Collider_Internal_Raycast);
BODY("MovraEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast", Physics_Internal_CapsuleCast);
BODY("MovraEngine.Collider::get_material", Collider_get_material);
BODY("MovraEngine.Collider::set_material", Collider_set_material);
BODY("MovraEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds", Collider_ClosestPointOnBounds);
BODY("MovraEngine.Collider::get_sharedMaterial", Collider_get_sharedMaterial);
BODY("MovraEngine.Collider::set_sharedMaterial", Collider_set_sharedMaterial);
BODY("MovraEngine.Collider::INTERNAL_get_bounds", Collider_get_bounds);
BODY("MovraEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord", RaycastHit_CalculateRaycastTexCoord);
BODY("MovraEngine.BoxCollider::INTERNAL_get_center", BoxCollider_get_center);
BODY("MovraEngine.BoxCollider::INTERNAL_set_center", BoxCollider_set_center);
BODY("MovraEngine.BoxCollider::INTERNAL_get_size", BoxCollider_get_size);
BODY("MovraEngine.BoxCollider::INTERNAL_set_size", BoxCollider_set_size);
#undef BODY

// The managed ContactPoint as laid out in its arrays.
struct ManagedContactPoint
{
    Vector3f point;
    Vector3f normal;
    ScriptingObjectPtr thisCollider;
    ScriptingObjectPtr otherCollider;
};

int CollisionFieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = klass != nullptr ? ScriptApi::FieldByName(klass, name) : nullptr;
    return field != nullptr ? ScriptApi::FieldOffset(field) : -1;
}

template <class T>
void SetCollisionField(ScriptingObjectPtr object, int offset, const T& value)
{
    if (offset >= 0)
        *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset) = value;
}

// The receiver's view of a collision record as a new managed Collision: the other side's body
// and collider, the relative velocity seen from the receiver, contacts whose "this" collider
// is the receiver's. Null when the managed classes are not loaded.
ScriptingObjectPtr MakeManagedCollision(const Collision& collision)
{
    static ScriptingClassPtr collisionClass = ScriptApi::FindClassInEngineAssembly("Collision", true);
    static ScriptingClassPtr pointClass = ScriptApi::FindClassInEngineAssembly("ContactPoint", true);
    if (collisionClass == nullptr || pointClass == nullptr)
        return nullptr;
    static const int velocityAt = CollisionFieldOffset(collisionClass, "m_RelativeVelocity");
    static const int bodyAt = CollisionFieldOffset(collisionClass, "m_Rigidbody");
    static const int colliderAt = CollisionFieldOffset(collisionClass, "m_Collider");
    static const int contactsAt = CollisionFieldOffset(collisionClass, "m_Contacts");
    const std::vector<Collision::ContactPoint> points = collision.ReceiverContacts();
    ScriptingArrayPtr contacts = ScriptApi::NewArray(pointClass, static_cast<int>(points.size()));
    for (size_t k = 0; k < points.size(); ++k)
    {
        auto* out = static_cast<ManagedContactPoint*>(
            ScriptApi::ArrayElementAddress(contacts, static_cast<int>(k), sizeof(ManagedContactPoint)));
        out->point = points[k].point;
        out->normal = points[k].normal;
        out->thisCollider = GetScriptingWrapper(points[k].thisCollider);
        out->otherCollider = GetScriptingWrapper(points[k].otherCollider);
    }
    ScriptingObjectPtr managed = ScriptApi::NewObject(collisionClass);
    SetCollisionField(managed, velocityAt, collision.ReceiverRelativeVelocity());
    SetCollisionField(managed, bodyAt, GetScriptingWrapper(collision.OtherRigidbody()));
    SetCollisionField(managed, colliderAt, GetScriptingWrapper(collision.OtherCollider()));
    SetCollisionField(managed, contactsAt, contacts);
    return managed;
}

// One shape a character controller's move touched as a new managed ControllerColliderHit: the
// controller's and the collider's wrappers, the hit's point, normal, move direction and length,
// push 0. 0 when the managed class is not loaded.
intptr_t MakeManagedControllerHit(CharacterController& controller, const ControllerHit& hit)
{
    static ScriptingClassPtr hitClass = ScriptApi::FindClassInEngineAssembly("ControllerColliderHit", true);
    if (hitClass == nullptr)
        return 0;
    static const int controllerAt = CollisionFieldOffset(hitClass, "m_Controller");
    static const int colliderAt = CollisionFieldOffset(hitClass, "m_Collider");
    static const int pointAt = CollisionFieldOffset(hitClass, "m_Point");
    static const int normalAt = CollisionFieldOffset(hitClass, "m_Normal");
    static const int directionAt = CollisionFieldOffset(hitClass, "m_MoveDirection");
    static const int lengthAt = CollisionFieldOffset(hitClass, "m_MoveLength");
    static const int pushAt = CollisionFieldOffset(hitClass, "m_Push");
    ScriptingObjectPtr managed = ScriptApi::NewObject(hitClass);
    if (managed == nullptr)
        return 0;
    SetCollisionField(managed, controllerAt, GetScriptingWrapper(&controller));
    SetCollisionField(managed, colliderAt, GetScriptingWrapper(hit.collider));
    SetCollisionField(managed, pointAt, hit.point);
    SetCollisionField(managed, normalAt, hit.normal);
    SetCollisionField(managed, directionAt, hit.moveDirection);
    SetCollisionField(managed, lengthAt, hit.moveLength);
    SetCollisionField(managed, pushAt, int32_t{0});
    return static_cast<intptr_t>(reinterpret_cast<uintptr_t>(managed));
}

// The collision maker, and the sleep query of scripts: the body's own call, outside the
// engine's fixed table of internal calls, handed to the run time directly.
struct InstallCollisionMaker
{
    InstallCollisionMaker()
    {
        SetScriptCollisionMaker(&MakeManagedCollision);
        SetScriptControllerHitMaker(&MakeManagedControllerHit);
        ScriptApi::AddInternalCall("MovraEngine.Rigidbody::IsSleeping", tressel::InternalCallOf<&Rigidbody_IsSleeping>());
    }
} s_InstallCollisionMaker;
} // namespace

void RegisterPhysicsBindings() { RegisterPhysics2DBindings(); }
