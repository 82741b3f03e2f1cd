/*
 * Registers the managed Quaternion with the run time and defines the two members that need its
 * objects, boxed equality and the text. The static ClassDef is built at start-up and describes
 * fields, constructor and methods. The rest of the type is inline in the header, including the
 * wrappers that call the engine, which are registered here under their own names as well.
 */
#include "scripting-api/MovraEngine/Maths/Quaternion.h"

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
typedef Quaternion Q;

ClassDef<Quaternion> s_Quaternion(kEngineImage, "MovraEngine", "Quaternion", [](ClassBuilder<Quaternion>& c) {
    c.Field("x", &Q::x);
    c.Field("y", &Q::y);
    c.Field("z", &Q::z);
    c.Field("w", &Q::w);
    // Construct is an ordinary member that assigns to existing storage, so its address can be
    // taken, which C++ does not allow for a real constructor.
    c.Constructor<&Q::Construct>();
    c.Method<&Q::Set>("Set");
    c.Method<&Q::get_identity>("get_identity");
    c.Method<&Q::Dot>("Dot");
    c.Method<&Q::Angle>("Angle");
    c.Method<&Q::AngleAxis>("AngleAxis");
    c.Method<&Q::FromToRotation>("FromToRotation");
    c.Method<&Q::SetFromToRotation>("SetFromToRotation");
    // LookRotation, SetLookRotation and Euler are overloaded, so each cast names the exact
    // parameter list to register under the shared name.
    c.Method<static_cast<Q (*)(Vector3, Vector3)>(&Q::LookRotation)>("LookRotation");
    c.Method<static_cast<Q (*)(Vector3)>(&Q::LookRotation)>("LookRotation");
    c.Method<static_cast<void (Q::*)(Vector3)>(&Q::SetLookRotation)>("SetLookRotation");
    c.Method<static_cast<void (Q::*)(Vector3, Vector3)>(&Q::SetLookRotation)>("SetLookRotation");
    c.Method<&Q::Slerp>("Slerp");
    c.Method<&Q::Lerp>("Lerp");
    c.Method<&Q::UnclampedSlerp>("UnclampedSlerp");
    c.Method<&Q::StepTowards>("StepTowards");
    c.Method<&Q::Inverse>("Inverse");
    c.Method<&Q::get_eulerAngles>("get_eulerAngles");
    c.Method<&Q::set_eulerAngles>("set_eulerAngles");
    c.Method<static_cast<Q (*)(Vector3)>(&Q::Euler)>("Euler");
    c.Method<static_cast<Q (*)(float, float, float)>(&Q::Euler)>("Euler");
    c.Method<&Q::Internal_ToEulerRad>("Internal_ToEulerRad");
    c.Method<&Q::Internal_FromEulerRad>("Internal_FromEulerRad");
    c.Method<&Q::Multiply>("Multiply");
    c.Method<&Q::RotateVector>("RotateVector");
    c.Method<&Q::NotEqual>("NotEqual");
    c.Method<&Q::INTERNAL_CALL_AngleAxis>("INTERNAL_CALL_AngleAxis");
    c.Method<&Q::INTERNAL_CALL_FromToRotation>("INTERNAL_CALL_FromToRotation");
    c.Method<&Q::INTERNAL_CALL_LookRotation>("INTERNAL_CALL_LookRotation");
    c.Method<&Q::INTERNAL_CALL_Slerp>("INTERNAL_CALL_Slerp");
    c.Method<&Q::INTERNAL_CALL_Lerp>("INTERNAL_CALL_Lerp");
    c.Method<&Q::INTERNAL_CALL_UnclampedSlerp>("INTERNAL_CALL_UnclampedSlerp");
    c.Method<&Q::INTERNAL_CALL_Inverse>("INTERNAL_CALL_Inverse");
    c.Method<&Q::INTERNAL_CALL_Internal_ToEulerRad>("INTERNAL_CALL_Internal_ToEulerRad");
    c.Method<&Q::INTERNAL_CALL_Internal_FromEulerRad>("INTERNAL_CALL_Internal_FromEulerRad");
    // Overrides of the virtual methods every managed object has, hence Virtual and not Method.
    c.Virtual<&Q::GetHashCode>("GetHashCode");
    c.Virtual<&Q::Equals>("Equals");
    c.Virtual<&Q::ToString>("ToString");
});
} // namespace

namespace detail
{
// Empty on purpose: start-up calls it so that the linker keeps this source and its static
// registration.
void LinkQuaternion() {}
} // namespace detail

bool Quaternion::Equals(tressel::Object* other) const
{
    // The null test must come first, since the comparisons read through o. Equality is exact per
    // component, with NaN equal to NaN, so it is stricter than the operator in the header.
    const Quaternion* o = detail::Unboxed<Quaternion>(other);
    return o != nullptr && FloatEquals(x, o->x) && FloatEquals(y, o->y) && FloatEquals(z, o->z) &&
           FloatEquals(w, o->w);
}

tressel::String* Quaternion::ToString() const
{
    // The array order decides which component each placeholder shows.
    const float values[] = {x, y, z, w};
    return detail::FormatFloats(detail::kFourValueFormat, values, 4);
}
} // namespace MovraEngine
