/*
 * Stores a box as centre and half size and works out its corners whenever they are asked for;
 * changes to a corner go through SetMinMax, which turns two corners back into the stored form.
 * Questions the engine answers take a local copy of the box and pass its address through a
 * function slot declared at the end. Each Construct assigns a freshly built value, so scripts and
 * C++ share one set of rules. The engine receives raw pointers, so field order and size are part
 * of the contract.
 */
#pragma once
// Axis-aligned boxes (Bounds), rays and planes of the managed interface. Box
// arithmetic and the plane test are inline; containment, distance and the ray test
// of a box go to the engine's box routines through internal calls.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Maths/MathsCommon.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
// The constructor leaves a direction of length one or zero, so distances along the ray are in the
// same units as the origin.
struct Ray
{
    Vector3 m_Origin;
    Vector3 m_Direction;

    constexpr Ray() = default;
    // The direction is normalised (zero when not longer than 1e-5).
    Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(Vector3::Normalize(direction)) {}
    // The constructor scripts call on the value in place.
    void Construct(Vector3 origin, Vector3 direction) { *this = Ray(origin, direction); }

    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 GetPoint(float distance) const
    {
        // With origin (1, 0, 0) and a direction given as (0, 0, 5), stored as (0, 0, 1), a
        // distance of 3 gives (1, 0, 3). A negative distance gives a point behind the origin.
        return Vector3(m_Origin.x + m_Direction.x * distance, m_Origin.y + m_Direction.y * distance,
                       m_Origin.z + m_Direction.z * distance);
    }
    tressel::String* ToString() const;
};

struct Bounds
{
    Vector3 m_Center;
    // Half the size on each axis, measured from the centre. The setters store values unchecked, so
    // negative extents are possible and put min above max.
    Vector3 m_Extents;

    constexpr Bounds() = default;
    // Takes the full size, not the extents: size (2, 4, 6) is stored as (1, 2, 3).
    Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(Vector3::Multiply(size, 0.5f)) {}
    // The constructor scripts call on the value in place.
    void Construct(Vector3 center, Vector3 size) { *this = Bounds(center, size); }

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 value) { m_Extents = value; }
    Vector3 get_size() const { return Vector3::Multiply(m_Extents, 2.0f); }
    // Keeps the centre, so the box grows or shrinks evenly on both sides, unlike set_min and
    // set_max.
    void set_size(Vector3 value) { m_Extents = Vector3::Multiply(value, 0.5f); }
    Vector3 get_min() const { return Vector3::Subtract(m_Center, m_Extents); }
    Vector3 get_max() const { return Vector3::Add(m_Center, m_Extents); }
    // Holds the opposite corner still, so centre and extents both change: a box from 0 to 2 on an
    // axis given the minimum 1 gets centre 1.5 and extent 0.5.
    void set_min(Vector3 value) { SetMinMax(value, get_max()); }
    void set_max(Vector3 value) { SetMinMax(get_min(), value); }
    void SetMinMax(Vector3 min, Vector3 max)
    {
        // The extents come first because the centre is derived from them: min 1 and max 5 give
        // extent 2 and centre 3. The corners are not sorted, so min 5 and max 1 give the same
        // centre with extent -2.
        m_Extents = Vector3::Multiply(Vector3::Subtract(max, min), 0.5f);
        m_Center = Vector3::Add(min, m_Extents);
    }
    // The old bounds survive only where strictly below (low) or above (high) the
    // point, so a NaN coordinate becomes both bounds of its axis.
    void Encapsulate(Vector3 point)
    {
        // A box from 0 to 2 on an axis that takes in the point 5 becomes 0 to 5, with centre and
        // extent 2.5. A box with zero centre and extents counts as the point at the origin, so
        // growing from it keeps the origin inside.
        Vector3 min = get_min();
        Vector3 max = get_max();
        Vector3 low(min.x < point.x ? min.x : point.x, min.y < point.y ? min.y : point.y,
                    min.z < point.z ? min.z : point.z);
        Vector3 high(max.x > point.x ? max.x : point.x, max.y > point.y ? max.y : point.y,
                     max.z > point.z ? max.z : point.z);
        SetMinMax(low, high);
    }
    void Encapsulate(Bounds bounds)
    {
        // Taking in two opposite corners covers the whole box. The argument is a copy, so the
        // second corner is unaffected by the first call even when a box is passed to itself.
        Encapsulate(Vector3::Subtract(bounds.m_Center, bounds.m_Extents));
        Encapsulate(Vector3::Add(bounds.m_Center, bounds.m_Extents));
    }
    void Expand(float amount)
    {
        // The amount is added to the full size, half of it on each side: Expand(2) turns an extent
        // of 2 into 3 and a size of 4 into 6. A negative amount shrinks the box.
        float half = amount * 0.5f;
        m_Extents = Vector3::Add(m_Extents, Vector3(half, half, half));
    }
    void Expand(Vector3 amount) { m_Extents = Vector3::Add(m_Extents, Vector3::Multiply(amount, 0.5f)); }
    // Touching boxes intersect; NaN bounds never do.
    bool Intersects(Bounds bounds) const
    {
        Vector3 min = get_min();
        Vector3 max = get_max();
        Vector3 otherMin = bounds.get_min();
        Vector3 otherMax = bounds.get_max();
        // The ranges must overlap on all three axes; a gap on one of them is enough for false.
        return min.x <= otherMax.x && max.x >= otherMin.x && min.y <= otherMax.y && max.y >= otherMin.y &&
               min.z <= otherMax.z && max.z >= otherMin.z;
    }
    bool Contains(Vector3 point) const
    {
        // The internal call takes a non-const reference, which a const method cannot give to its
        // own object. The copy solves that and also keeps this box unchanged whatever the callee
        // writes.
        Bounds self = *this;
        return INTERNAL_CALL_Internal_Contains(self, point);
    }
    float SqrDistance(Vector3 point) const
    {
        Bounds self = *this;
        return INTERNAL_CALL_Internal_SqrDistance(self, point);
    }
    bool IntersectRay(Ray ray) const
    {
        // The internal call needs somewhere to write the distance; this overload discards it.
        float distance = 0.0f;
        Bounds self = *this;
        return INTERNAL_CALL_Internal_IntersectRay(ray, self, distance);
    }
    bool IntersectRay(Ray ray, float& distance) const
    {
        Bounds self = *this;
        // The caller's variable is handed straight on, so its value after the call is whatever the
        // engine left there.
        return INTERNAL_CALL_Internal_IntersectRay(ray, self, distance);
    }

    static bool Equal(Bounds a, Bounds b)
    {
        return Vector3::Equal(a.m_Center, b.m_Center) && Vector3::Equal(a.m_Extents, b.m_Extents);
    }
    static bool NotEqual(Bounds a, Bounds b) { return !Equal(a, b); }

    // The shift keeps equal halves from cancelling: without it, a box whose centre and extents
    // have the same hash would give 0, and swapping the two would not change the result.
    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2); }
    bool Equals(tressel::Object* other) const;
    tressel::String* ToString() const;
    tressel::String* ToString(tressel::String* format) const;

    static bool INTERNAL_CALL_Internal_Contains(Bounds& bounds, Vector3& point);
    static float INTERNAL_CALL_Internal_SqrDistance(Bounds& bounds, Vector3& point);
    static bool INTERNAL_CALL_Internal_IntersectRay(Ray& ray, Bounds& bounds, float& distance);
};

// Describes the points p where the dot product of m_Normal and p, plus m_Distance, is zero;
// Raycast solves that equation.
struct Plane
{
    Vector3 m_Normal;
    float m_Distance = 0.0f;

    constexpr Plane() = default;
    // The distance uses the normal as passed, not the normalised one.
    Plane(Vector3 inNormal, Vector3 inPoint)
        : m_Normal(Vector3::Normalize(inNormal)), m_Distance(-Vector3::Dot(inNormal, inPoint))
    {
    }
    // The distance is stored as given and is not rescaled when the normal is normalised.
    Plane(Vector3 inNormal, float d) : m_Normal(Vector3::Normalize(inNormal)), m_Distance(d) {}
    // The order of the points decides which way the normal faces. The points (0, 0, 1), (1, 0, 1)
    // and (0, 1, 1) give the normal (0, 0, 1) and distance -1; swapping the last two turns the
    // normal round. Points on one line have a zero cross product and leave a zero normal.
    Plane(Vector3 a, Vector3 b, Vector3 c)
        : m_Normal(Vector3::Normalize(Vector3::Cross(Vector3::Subtract(b, a), Vector3::Subtract(c, a))))
    {
        m_Distance = -Vector3::Dot(m_Normal, a);
    }
    // The constructors scripts call on the value in place.
    void Construct(Vector3 inNormal, Vector3 inPoint) { *this = Plane(inNormal, inPoint); }
    void Construct(Vector3 inNormal, float d) { *this = Plane(inNormal, d); }
    void Construct(Vector3 a, Vector3 b, Vector3 c) { *this = Plane(a, b, c); }

    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }

    // A ray parallel to the plane (by Approximately) reports false with enter 0; a hit
    // behind the origin reports false with the negative distance.
    bool Raycast(Ray ray, float& enter) const
    {
        float vdot = Vector3::Dot(ray.m_Direction, m_Normal);
        // Has to come before the division below, which would otherwise divide by zero or by almost
        // nothing.
        if (Mathf::Approximately(0.0f, vdot))
        {
            enter = 0.0f;
            return false;
        }
        // For the plane y = 2, normal (0, 1, 0) and distance -2, a ray going up from the origin
        // gives (0 + 2) / 1 = 2. Starting at y = 5 it gives -3, and starting on the plane it gives
        // 0, which also counts as no hit.
        enter = (-Vector3::Dot(ray.m_Origin, m_Normal) - m_Distance) / vdot;
        return enter > 0.0f;
    }
};

// Boxes and rays are passed to the engine by address, so padding or a reordered field would make
// it read the wrong floats; these checks turn that into a compile error.
static_assert(sizeof(Bounds) == 24 && offsetof(Bounds, m_Extents) == 12, "Bounds is centre then extents");
static_assert(sizeof(Ray) == 24 && offsetof(Ray, m_Direction) == 12, "Ray is origin then direction");
static_assert(sizeof(Plane) == 16 && offsetof(Plane, m_Distance) == 12, "Plane is normal then distance");

namespace detail
{
// Pointer versions of the three internal calls, with each reference parameter turned into an
// address.
typedef bool (*BoundsContains)(Bounds*, Vector3*);
typedef float (*BoundsSqrDistance)(Bounds*, Vector3*);
typedef bool (*BoundsIntersectRay)(Ray*, Bounds*, float*);

// Each string spells out the managed signature, with & for a by-reference parameter and
// System.Single for float, so it has to change together with the function type. Being inline
// variables, the slots exist once for the whole program, however many files include this header.
inline InternalCallSlot<BoundsContains> g_Bounds_INTERNAL_CALL_Internal_Contains{
    "MovraEngine.Bounds::INTERNAL_CALL_Internal_Contains(MovraEngine.Bounds&,MovraEngine.Vector3&)"};
inline InternalCallSlot<BoundsSqrDistance> g_Bounds_INTERNAL_CALL_Internal_SqrDistance{
    "MovraEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance(MovraEngine.Bounds&,MovraEngine.Vector3&)"};
inline InternalCallSlot<BoundsIntersectRay> g_Bounds_INTERNAL_CALL_Internal_IntersectRay{
    "MovraEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay(MovraEngine.Ray&,MovraEngine.Bounds&,System.Single&)"};
} // namespace detail

// Defined down here because the slots must be declared before they can be used, and their function
// types need the complete structs.
inline bool Bounds::INTERNAL_CALL_Internal_Contains(Bounds& bounds, Vector3& point)
{
    return detail::g_Bounds_INTERNAL_CALL_Internal_Contains.Get()(&bounds, &point);
}
inline float Bounds::INTERNAL_CALL_Internal_SqrDistance(Bounds& bounds, Vector3& point)
{
    return detail::g_Bounds_INTERNAL_CALL_Internal_SqrDistance.Get()(&bounds, &point);
}
inline bool Bounds::INTERNAL_CALL_Internal_IntersectRay(Ray& ray, Bounds& bounds, float& distance)
{
    return detail::g_Bounds_INTERNAL_CALL_Internal_IntersectRay.Get()(&ray, &bounds, &distance);
}

// Both operators use Vector3::Equal through Equal, not the component test of Equals.
inline bool operator==(Bounds a, Bounds b) { return Bounds::Equal(a, b); }
inline bool operator!=(Bounds a, Bounds b) { return Bounds::NotEqual(a, b); }
} // namespace MovraEngine
