/*
 * Makes boxes, rays and planes known to the script runtime and supplies the few members that need
 * managed objects: comparing a box with an object and turning boxes and rays into strings. Three
 * static objects register the types by name. The string methods wrap their two vectors as objects
 * and pass them through one shared helper to StringUtility::Format. The arithmetic itself is
 * inline in the header, so a change to it there reaches scripts through the member pointers bound
 * here.
 */
#include "scripting-api/MovraEngine/Maths/Bounds.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/BoxedValue.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Maths/StringUtility.h"

namespace MovraEngine
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// The placeholders are filled by position from FormatTwo's array. The second value printed for a
// box is its extents, half the size: a box of size (2, 4, 6) shows the extents (1, 2, 3).
const char* const kBoundsFormat = "(center {0}, extents {1})";
const char* const kRayFormat = "(origin {0}, direction {1})";

// Constructors are registered through Construct, since C++ does not allow a pointer to a real
// constructor. Overloaded members need the static_cast to pick one signature, and both overloads
// are then registered under the same name, told apart by their parameters.
ClassDef<Bounds> s_Bounds(kEngineImage, "MovraEngine", "Bounds", [](ClassBuilder<Bounds>& c) {
    c.Field("m_Center", &Bounds::m_Center, tressel::kFieldPrivate);
    c.Field("m_Extents", &Bounds::m_Extents, tressel::kFieldPrivate);
    c.Constructor<&Bounds::Construct>();
    c.Method<&Bounds::get_center>("get_center");
    c.Method<&Bounds::set_center>("set_center");
    c.Method<&Bounds::get_extents>("get_extents");
    c.Method<&Bounds::set_extents>("set_extents");
    c.Method<&Bounds::get_size>("get_size");
    c.Method<&Bounds::set_size>("set_size");
    c.Method<&Bounds::get_min>("get_min");
    c.Method<&Bounds::set_min>("set_min");
    c.Method<&Bounds::get_max>("get_max");
    c.Method<&Bounds::set_max>("set_max");
    c.Method<&Bounds::SetMinMax>("SetMinMax");
    c.Method<static_cast<void (Bounds::*)(Vector3)>(&Bounds::Encapsulate)>("Encapsulate");
    c.Method<static_cast<void (Bounds::*)(Bounds)>(&Bounds::Encapsulate)>("Encapsulate");
    c.Method<static_cast<void (Bounds::*)(float)>(&Bounds::Expand)>("Expand");
    c.Method<static_cast<void (Bounds::*)(Vector3)>(&Bounds::Expand)>("Expand");
    c.Method<&Bounds::Intersects>("Intersects");
    c.Method<&Bounds::Contains>("Contains");
    c.Method<&Bounds::SqrDistance>("SqrDistance");
    c.Method<static_cast<bool (Bounds::*)(Ray) const>(&Bounds::IntersectRay)>("IntersectRay");
    c.Method<static_cast<bool (Bounds::*)(Ray, float&) const>(&Bounds::IntersectRay)>("IntersectRay");
    c.Method<&Bounds::Equal>("Equal");
    c.Method<&Bounds::NotEqual>("NotEqual");
    c.Method<&Bounds::INTERNAL_CALL_Internal_Contains>("INTERNAL_CALL_Internal_Contains");
    c.Method<&Bounds::INTERNAL_CALL_Internal_SqrDistance>("INTERNAL_CALL_Internal_SqrDistance");
    c.Method<&Bounds::INTERNAL_CALL_Internal_IntersectRay>("INTERNAL_CALL_Internal_IntersectRay");
    // GetHashCode, Equals and the ToString without parameters are registered as virtual because
    // they override the methods every managed object has; the ToString with a format is an
    // ordinary overload.
    c.Virtual<&Bounds::GetHashCode>("GetHashCode");
    c.Virtual<&Bounds::Equals>("Equals");
    c.Virtual<static_cast<tressel::String* (Bounds::*)() const>(&Bounds::ToString)>("ToString");
    c.Method<static_cast<tressel::String* (Bounds::*)(tressel::String*) const>(&Bounds::ToString)>("ToString");
});

// Only getters are registered for the two fields, so the direction a script sets goes through
// Construct and its normalisation.
ClassDef<Ray> s_Ray(kEngineImage, "MovraEngine", "Ray", [](ClassBuilder<Ray>& c) {
    c.Field("m_Origin", &Ray::m_Origin, tressel::kFieldPrivate);
    c.Field("m_Direction", &Ray::m_Direction, tressel::kFieldPrivate);
    c.Constructor<&Ray::Construct>();
    c.Method<&Ray::get_origin>("get_origin");
    c.Method<&Ray::get_direction>("get_direction");
    c.Method<&Ray::GetPoint>("GetPoint");
    c.Virtual<&Ray::ToString>("ToString");
});

ClassDef<Plane> s_Plane(kEngineImage, "MovraEngine", "Plane", [](ClassBuilder<Plane>& c) {
    c.Field("m_Normal", &Plane::m_Normal, tressel::kFieldPrivate);
    c.Field("m_Distance", &Plane::m_Distance, tressel::kFieldPrivate);
    // Three Construct overloads exist, from normal and point, normal and distance, and three
    // points, so each needs its own cast.
    c.Constructor<static_cast<void (Plane::*)(Vector3, Vector3)>(&Plane::Construct)>();
    c.Constructor<static_cast<void (Plane::*)(Vector3, float)>(&Plane::Construct)>();
    c.Constructor<static_cast<void (Plane::*)(Vector3, Vector3, Vector3)>(&Plane::Construct)>();
    c.Method<&Plane::get_normal>("get_normal");
    c.Method<&Plane::get_distance>("get_distance");
    c.Method<&Plane::Raycast>("Raycast");
});

// Puts the two objects into a new array in the order of {0} and {1}. They may be boxed vectors or
// ready strings, because the array holds plain objects.
tressel::String* FormatTwo(const char* format, tressel::Object* first, tressel::Object* second)
{
    tressel::ArrayOf<tressel::Object*>* arguments =
        tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 2);
    arguments->Items()[0] = first;
    arguments->Items()[1] = second;
    return StringUtility::Format(tressel::NewString(format), arguments);
}

// Format takes objects, so a vector value has to be boxed before it can be an argument.
tressel::Object* BoxVector(const Vector3& v) { return tressel::Box(tressel::ClassOf<Vector3>(), &v); }
} // namespace

namespace detail
{
// Has no work to do when called; a reference to it is enough to make a linker keep this object
// file, with its three static registrations, when it comes from a library.
void LinkBounds() {}
} // namespace detail

bool Bounds::Equals(tressel::Object* other) const
{
    // Unboxed gives null when there is no Bounds to compare with, and the answer is then false
    // instead of an error.
    const Bounds* o = detail::Unboxed<Bounds>(other);
    if (o == nullptr)
        return false;
    const Vector3& c = o->m_Center;
    const Vector3& e = o->m_Extents;
    // Compares the six components one by one with FloatEquals, whereas Equal and operator== go
    // through Vector3::Equal. A change to one comparison does not reach the other.
    return FloatEquals(m_Center.x, c.x) && FloatEquals(m_Center.y, c.y) && FloatEquals(m_Center.z, c.z) &&
           FloatEquals(m_Extents.x, e.x) && FloatEquals(m_Extents.y, e.y) && FloatEquals(m_Extents.z, e.z);
}

tressel::String* Bounds::ToString() const
{
    return FormatTwo(kBoundsFormat, BoxVector(m_Center), BoxVector(m_Extents));
}

tressel::String* Bounds::ToString(tressel::String* format) const
{
    // Here the vectors are turned into strings first, so the caller's format applies to their
    // components; kBoundsFormat only joins the two results.
    return FormatTwo(kBoundsFormat, m_Center.ToString(format), m_Extents.ToString(format));
}

tressel::String* Ray::ToString() const
{
    // Shows the stored direction, which the constructor has normalised: a ray made with direction
    // (0, 0, 5) reports (0, 0, 1).
    return FormatTwo(kRayFormat, BoxVector(m_Origin), BoxVector(m_Direction));
}
} // namespace MovraEngine
