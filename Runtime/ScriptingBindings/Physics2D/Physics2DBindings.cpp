/*
 * Carries the managed 2D physics calls to the native queries and colliders, and builds the managed
 * Collision2D for collision messages. Queries gather native hits or colliders first and then write
 * them, with each collider turned into its scripting wrapper, into the caller's struct or an
 * array. Property calls turn the managed object into its native collider and raise when that
 * fails, while queries with null arguments or no physics manager give an empty result. The bodies
 * register themselves through static objects during start-up; the collision maker is installed by
 * the explicit call at the end.
 */
#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"

#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace
{
// The managed RaycastHit2D as the caller lays it out; the collider slot holds the wrapper.
struct ManagedRaycastHit2D
{
    // The order and types of these fields are a contract with the managed struct: FillHit2D writes
    // straight into managed memory, and the size of this struct is the element stride for arrays
    // of hits. A change on one side alone would shift the fields that follow it.
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptingObjectPtr collider;
};

// The managed ContactPoint2D as laid out in its arrays.
struct ManagedContactPoint2D
{
    // Written in place into the m_Contacts array, so here too the size has to equal the managed
    // element size, or the second contact lands at the wrong address.
    Vector2f point;
    Vector2f normal;
    ScriptingObjectPtr collider;
    ScriptingObjectPtr otherCollider;
};

// Read through a pointer from the managed caller: three floats of origin, then three of direction.
// The ray is 3D although the colliders it is tested against are 2D.
struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};

// Gives the native object behind a managed this. The dynamic_cast also turns an object of another
// class into null, so both cases raise a null reference. Callers use the result without a test of
// their own and depend on the raise not returning.
template <class T>
T* NativeThis(ScriptingObjectPtr self)
{
    T* native = dynamic_cast<T*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (native == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return native;
}

void FillHit2D(const RayHit2D& hit, ManagedRaycastHit2D& out)
{
    out.centroid = hit.centroid;
    out.point = hit.point;
    out.normal = hit.normal;
    out.distance = hit.distance;
    out.fraction = hit.fraction;
    out.collider = GetScriptingWrapper(hit.collider);
}

// Builds a new managed array with one element per hit, in the order of the vector. No hits give an
// array of length 0, not null, so scripts can loop over it directly.
ScriptingArrayPtr HitArray(const std::vector<RayHit2D>& hits)
{
    // Looked up on the first call and kept for later ones.
    static ScriptingClassPtr hitClass = ScriptApi::FindClassInEngineAssembly("RaycastHit2D");
    ScriptingArrayPtr array = ScriptApi::NewArray(hitClass, static_cast<int>(hits.size()));
    for (size_t k = 0; k < hits.size(); ++k)
        FillHit2D(hits[k], *static_cast<ManagedRaycastHit2D*>(ScriptApi::ArrayElementAddress(
                               array, static_cast<int>(k), sizeof(ManagedRaycastHit2D))));
    return array;
}

// The nearest 2D hit, written only when there is one.
void Physics2D_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance, int32_t layerMask,
                                float minDepth, float maxDepth, ManagedRaycastHit2D* hitInfo)
{
    // A null argument or a missing manager ends like a miss: hitInfo keeps whatever the caller put
    // there.
    if (origin == nullptr || direction == nullptr || hitInfo == nullptr || GetPhysics2DManager() == nullptr)
        return;
    RayHit2D hit;
    // There is room for one hit, so a return of 1 is the only result that leads to a write.
    if (Physics2DQueries::Raycast(*origin, *direction, distance, layerMask, minDepth, maxDepth, &hit, 1) == 1)
        FillHit2D(hit, *hitInfo);
}

ScriptingArrayPtr Physics2D_RaycastAll(const Vector2f* origin, const Vector2f* direction, float distance,
                                       int32_t layerMask, float minDepth, float maxDepth)
{
    std::vector<RayHit2D> hits;
    // When this test fails the vector stays empty and the script still receives an empty array.
    if (origin != nullptr && direction != nullptr && GetPhysics2DManager() != nullptr)
        Physics2DQueries::RaycastAll(*origin, *direction, distance, layerMask, minDepth, maxDepth, hits);
    return HitArray(hits);
}

// Fills an array owned by the caller and returns how many elements were written. With a length of
// 8 and 3 hits it returns 3, and elements 3 to 7 keep their old contents, so the caller must use
// the count and not the length.
int32_t Physics2D_GetRayIntersectionNonAlloc(const ManagedRay* ray, ScriptingArrayPtr results, float distance,
                                             int32_t layerMask)
{
    const int length = results != nullptr ? static_cast<int>(ScriptApi::ArrayLength(results)) : 0;
    if (ray == nullptr || length == 0 || GetPhysics2DManager() == nullptr)
        return 0;
    // The query writes native hits, whose collider is a native pointer, so they go to a buffer of
    // the same length first and are converted one by one afterwards.
    std::vector<RayHit2D> hits(static_cast<size_t>(length));
    const int written = Physics2DQueries::GetRayIntersectionNonAlloc(ray->origin, ray->direction, hits.data(), length,
                                                                     distance, layerMask);
    for (int k = 0; k < written; ++k)
        FillHit2D(hits[static_cast<size_t>(k)],
                  *static_cast<ManagedRaycastHit2D*>(ScriptApi::ArrayElementAddress(results, k, sizeof(ManagedRaycastHit2D))));
    return written;
}

ScriptingObjectPtr Physics2D_OverlapPoint(const Vector2f* point, int32_t layerMask, float minDepth, float maxDepth)
{
    if (point == nullptr || GetPhysics2DManager() == nullptr)
        return nullptr;
    return GetScriptingWrapper(Physics2DQueries::OverlapPointCollider(*point, layerMask, minDepth, maxDepth));
}

ScriptingArrayPtr Physics2D_OverlapPointAll(const Vector2f* point, int32_t layerMask, float minDepth, float maxDepth)
{
    static ScriptingClassPtr colliderClass = ScriptApi::FindClassInEngineAssembly("Collider2D");
    std::vector<Collider2D*> colliders;
    if (point != nullptr && GetPhysics2DManager() != nullptr)
        Physics2DQueries::OverlapPointAll(*point, layerMask, minDepth, maxDepth, colliders);
    // Created even when the query was skipped, so the result is never a null array because of a
    // null point or a missing manager.
    ScriptingArrayPtr array = ScriptApi::NewArray(colliderClass, static_cast<int>(colliders.size()));
    for (size_t k = 0; k < colliders.size(); ++k)
        *static_cast<ScriptingObjectPtr*>(ScriptApi::ArrayElementAddress(array, static_cast<int>(k),
                                                                         sizeof(ScriptingObjectPtr))) =
            GetScriptingWrapper(colliders[k]);
    return array;
}

void Collider2D_set_isTrigger(ScriptingObjectPtr self, bool value) { NativeThis<Collider2D>(self)->SetIsTrigger(value); }

ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    return GetScriptingWrapper(NativeThis<Collider2D>(self)->GetAttachedRigidbody());
}

void BoxCollider2D_set_center(ScriptingObjectPtr self, const Vector2f* value)
{
    // The object is resolved before the value is looked at: a bad self raises even when value is
    // null, while a null value on a good box is ignored.
    BoxCollider2D* box = NativeThis<BoxCollider2D>(self);
    if (value != nullptr)
        box->SetCenter(*value);
}

void BoxCollider2D_set_size(ScriptingObjectPtr self, const Vector2f* value)
{
    BoxCollider2D* box = NativeThis<BoxCollider2D>(self);
    if (value != nullptr)
        box->SetSize(*value);
}

// Returns -1 for a null class or an unknown field name; SetCollision2DField takes any negative
// offset as an order to write nothing.
int Collision2DFieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = klass != nullptr ? ScriptApi::FieldByName(klass, name) : nullptr;
    return field != nullptr ? ScriptApi::FieldOffset(field) : -1;
}

// Writes raw bytes at an offset counted from the start of the object. T is deduced from the
// argument, so the argument's type must have the size and layout of the managed field.
template <class T>
void SetCollision2DField(ScriptingObjectPtr object, int offset, const T& value)
{
    if (offset >= 0)
        *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset) = value;
}

// The receiver's view of a contact record: on A's side it describes B (normal and relative
// velocity turned round, so the normal points from B towards A), else A. Null when the
// managed classes are not loaded.
ScriptingObjectPtr MakeManagedCollision2D(const ContactRecord2D& copy)
{
    static ScriptingClassPtr collisionClass = ScriptApi::FindClassInEngineAssembly("Collision2D", true);
    static ScriptingClassPtr pointClass = ScriptApi::FindClassInEngineAssembly("ContactPoint2D", true);
    if (collisionClass == nullptr || pointClass == nullptr)
        return nullptr;
    // These offsets are initialised after the null test above, on the first call that finds both
    // classes, and are reused from then on.
    static const int bodyAt = Collision2DFieldOffset(collisionClass, "m_Rigidbody");
    static const int colliderAt = Collision2DFieldOffset(collisionClass, "m_Collider");
    static const int contactsAt = Collision2DFieldOffset(collisionClass, "m_Contacts");
    static const int velocityAt = Collision2DFieldOffset(collisionClass, "m_RelativeVelocity");
    const bool forA = copy.forA != 0;
    // With a stored normal of (0, 1) and relative velocity (3, 0), A's side gets (0, -1) and (-3,
    // 0), with B's body and collider; B's side gets the stored values, with A's.
    const float sign = forA ? -1.0f : 1.0f;
    Rigidbody2D* body = forA ? copy.rigidbodyB : copy.rigidbodyA;
    Collider2D* collider = forA ? copy.colliderB : copy.colliderA;
    Collider2D* other = forA ? copy.colliderA : copy.colliderB;
    // Clamped to 0..2, so a count of -1 gives an empty array and the loop reads no further than
    // points[1].
    const int count = copy.pointCount < 0 ? 0 : (copy.pointCount > 2 ? 2 : copy.pointCount);
    ScriptingArrayPtr contacts = ScriptApi::NewArray(pointClass, count);
    for (int k = 0; k < count; ++k)
    {
        auto* out = static_cast<ManagedContactPoint2D*>(
            ScriptApi::ArrayElementAddress(contacts, k, sizeof(ManagedContactPoint2D)));
        out->point = copy.points[k];
        // The record has a single normal, which is repeated for each of its points.
        out->normal = Vector2f(sign * copy.normal.x, sign * copy.normal.y);
        out->collider = GetScriptingWrapper(collider);
        out->otherCollider = GetScriptingWrapper(other);
    }
    ScriptingObjectPtr managed = ScriptApi::NewObject(collisionClass);
    SetCollision2DField(managed, bodyAt, GetScriptingWrapper(body));
    SetCollision2DField(managed, colliderAt, GetScriptingWrapper(collider));
    SetCollision2DField(managed, contactsAt, contacts);
    SetCollision2DField(managed, velocityAt,
                        Vector2f(sign * copy.relativeVelocity.x, sign * copy.relativeVelocity.y));
    return managed;
}

// Defines one static object per call, named after the function; constructing it during static
// initialisation pairs the managed name with the function's adapter. The string has to match the
// managed method exactly, class and INTERNAL_CALL_ prefix included.
#define BODY2D(name, function) InternalCallBody s_##function(name, tressel::InternalCallOf<&function>())
BODY2D("MovraEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", Physics2D_Internal_Raycast);
BODY2D("MovraEngine.Physics2D::INTERNAL_CALL_RaycastAll", Physics2D_RaycastAll);
BODY2D("MovraEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc", Physics2D_GetRayIntersectionNonAlloc);
BODY2D("MovraEngine.Physics2D::INTERNAL_CALL_OverlapPoint", Physics2D_OverlapPoint);
BODY2D("MovraEngine.Physics2D::INTERNAL_CALL_OverlapPointAll", Physics2D_OverlapPointAll);
BODY2D("MovraEngine.Collider2D::set_isTrigger", Collider2D_set_isTrigger);
BODY2D("MovraEngine.Collider2D::get_attachedRigidbody", Collider2D_get_attachedRigidbody);
BODY2D("MovraEngine.BoxCollider2D::INTERNAL_set_center", BoxCollider2D_set_center);
BODY2D("MovraEngine.BoxCollider2D::INTERNAL_set_size", BoxCollider2D_set_size);
#undef BODY2D
} // namespace

// Only the factory is installed here, since the calls above register on their own. Without it the
// collision code has no way from this unit to get a managed Collision2D.
void RegisterPhysics2DBindings() { SetScriptCollision2DFactory(&MakeManagedCollision2D); }
