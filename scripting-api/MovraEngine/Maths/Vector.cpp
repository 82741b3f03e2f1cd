/*
 * Registers the three vector types with the managed runtime and holds the members that need
 * runtime objects: boxed equality, text and index errors. Each static ClassDef ties C++ member
 * pointers to managed names by string literal, so renaming a C++ member leaves the managed name as
 * it is. The ToString members copy their components into a local array and pass it, with a format
 * text, to the helpers of StringUtility. The arithmetic being registered lives inline in Vector.h.
 */
#include "scripting-api/MovraEngine/Maths/Vector.h"

#include "platform/tressel/CoreLibrary.h"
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

// F2 keeps two decimals: (1.5, 0.256) reads "(1.50, 0.26)".
const char* const kVector2Format = "({0:F2}, {1:F2})";
const char* const kVector3Format = "({0:F2}, {1:F2}, {2:F2})";
// Plain placeholders, because FormatFloatsWith has turned each component into text by the time
// they are filled.
const char* const kVector3FormatWith = "({0}, {1}, {2})";

ClassDef<Vector2> s_Vector2(kEngineImage, "MovraEngine", "Vector2", [](ClassBuilder<Vector2>& c) {
    c.Field("x", &Vector2::x);
    c.Field("y", &Vector2::y);
    c.Constructor<&Vector2::Construct>();
    c.Method<&Vector2::Set>("Set");
    c.Method<&Vector2::GetByIndex>("GetByIndex");
    c.Method<&Vector2::SetByIndex>("SetByIndex");
    c.Method<&Vector2::Lerp>("Lerp");
    c.Method<&Vector2::Scale>("Scale");
    c.Method<&Vector2::NormalizeInPlace>("NormalizeInPlace");
    c.Method<&Vector2::get_normalized>("get_normalized");
    c.Method<&Vector2::Dot>("Dot");
    c.Method<&Vector2::get_magnitude>("get_magnitude");
    c.Method<&Vector2::get_sqrMagnitude>("get_sqrMagnitude");
    // SqrMagnitude exists as a const member and as a static function, so its bare address is
    // ambiguous; the cast picks one overload, and both are registered under the same name.
    c.Method<static_cast<float (Vector2::*)() const>(&Vector2::SqrMagnitude)>("SqrMagnitude");
    c.Method<static_cast<float (*)(Vector2)>(&Vector2::SqrMagnitude)>("SqrMagnitude");
    c.Method<&Vector2::Distance>("Distance");
    c.Method<&Vector2::get_zero>("get_zero");
    c.Method<&Vector2::get_one>("get_one");
    c.Method<&Vector2::get_up>("get_up");
    c.Method<&Vector2::Add>("Add");
    c.Method<&Vector2::Subtract>("Subtract");
    c.Method<&Vector2::Negate>("Negate");
    c.Method<static_cast<Vector2 (*)(Vector2, float)>(&Vector2::Multiply)>("Multiply");
    c.Method<static_cast<Vector2 (*)(float, Vector2)>(&Vector2::Multiply)>("Multiply");
    c.Method<&Vector2::Divide>("Divide");
    c.Method<&Vector2::Equal>("Equal");
    c.Method<&Vector2::NotEqual>("NotEqual");
    c.Method<&Vector2::FromVector3>("FromVector3");
    c.Method<&Vector2::ToVector3>("ToVector3");
    // Virtual on the managed side only. A C++ virtual function would add a vtable pointer to the
    // struct and break the 8-byte size asserted in Vector.h.
    c.Virtual<&Vector2::GetHashCode>("GetHashCode");
    c.Virtual<&Vector2::Equals>("Equals");
    c.Virtual<&Vector2::ToString>("ToString");
});

ClassDef<Vector3> s_Vector3(kEngineImage, "MovraEngine", "Vector3", [](ClassBuilder<Vector3>& c) {
    c.Field("x", &Vector3::x);
    c.Field("y", &Vector3::y);
    c.Field("z", &Vector3::z);
    // Two Construct overloads become two managed constructors; the two-argument one sets z to 0.
    c.Constructor<static_cast<void (Vector3::*)(float, float, float)>(&Vector3::Construct)>();
    c.Constructor<static_cast<void (Vector3::*)(float, float)>(&Vector3::Construct)>();
    c.Method<&Vector3::Set>("Set");
    c.Method<&Vector3::GetByIndex>("GetByIndex");
    c.Method<&Vector3::SetByIndex>("SetByIndex");
    c.Method<&Vector3::Lerp>("Lerp");
    c.Method<&Vector3::Slerp>("Slerp");
    c.Method<&Vector3::INTERNAL_CALL_Slerp>("INTERNAL_CALL_Slerp");
    c.Method<&Vector3::Scale>("Scale");
    c.Method<&Vector3::ScaleInPlace>("ScaleInPlace");
    c.Method<&Vector3::Cross>("Cross");
    c.Method<&Vector3::Normalize>("Normalize");
    c.Method<&Vector3::NormalizeInPlace>("NormalizeInPlace");
    c.Method<&Vector3::get_normalized>("get_normalized");
    c.Method<&Vector3::Dot>("Dot");
    c.Method<&Vector3::Angle>("Angle");
    c.Method<&Vector3::Distance>("Distance");
    c.Method<&Vector3::ClampLength>("ClampLength");
    c.Method<&Vector3::get_magnitude>("get_magnitude");
    c.Method<&Vector3::Magnitude>("Magnitude");
    c.Method<&Vector3::get_sqrMagnitude>("get_sqrMagnitude");
    c.Method<&Vector3::SqrMagnitude>("SqrMagnitude");
    c.Method<&Vector3::Min>("Min");
    c.Method<&Vector3::Max>("Max");
    c.Method<&Vector3::get_zero>("get_zero");
    c.Method<&Vector3::get_one>("get_one");
    c.Method<&Vector3::get_forward>("get_forward");
    c.Method<&Vector3::get_back>("get_back");
    c.Method<&Vector3::get_up>("get_up");
    c.Method<&Vector3::get_down>("get_down");
    c.Method<&Vector3::get_right>("get_right");
    c.Method<&Vector3::get_left>("get_left");
    c.Method<&Vector3::Add>("Add");
    c.Method<&Vector3::Subtract>("Subtract");
    c.Method<&Vector3::Negate>("Negate");
    c.Method<static_cast<Vector3 (*)(Vector3, float)>(&Vector3::Multiply)>("Multiply");
    c.Method<static_cast<Vector3 (*)(float, Vector3)>(&Vector3::Multiply)>("Multiply");
    c.Method<&Vector3::Divide>("Divide");
    c.Method<&Vector3::Equal>("Equal");
    c.Method<&Vector3::NotEqual>("NotEqual");
    c.Virtual<&Vector3::GetHashCode>("GetHashCode");
    c.Virtual<&Vector3::Equals>("Equals");
    // The parameterless ToString is registered as virtual, next to GetHashCode and Equals; the
    // overload that takes a format is an ordinary method.
    c.Virtual<static_cast<tressel::String* (Vector3::*)() const>(&Vector3::ToString)>("ToString");
    c.Method<static_cast<tressel::String* (Vector3::*)(tressel::String*) const>(&Vector3::ToString)>("ToString");
});

ClassDef<Vector4> s_Vector4(kEngineImage, "MovraEngine", "Vector4", [](ClassBuilder<Vector4>& c) {
    c.Field("x", &Vector4::x);
    c.Field("y", &Vector4::y);
    c.Field("z", &Vector4::z);
    c.Field("w", &Vector4::w);
    c.Constructor<&Vector4::Construct>();
    c.Method<&Vector4::GetByIndex>("GetByIndex");
    c.Method<&Vector4::SetByIndex>("SetByIndex");
    c.Method<&Vector4::Dot>("Dot");
    c.Method<&Vector4::get_sqrMagnitude>("get_sqrMagnitude");
    c.Method<&Vector4::SqrMagnitude>("SqrMagnitude");
    c.Method<&Vector4::get_zero>("get_zero");
    c.Method<&Vector4::Subtract>("Subtract");
    c.Method<&Vector4::Multiply>("Multiply");
    c.Method<&Vector4::Divide>("Divide");
    c.Method<&Vector4::Equal>("Equal");
    c.Method<&Vector4::NotEqual>("NotEqual");
    c.Method<&Vector4::FromVector3>("FromVector3");
    c.Method<&Vector4::FromVector2>("FromVector2");
    c.Method<&Vector4::ToVector2>("ToVector2");
    c.Virtual<&Vector4::GetHashCode>("GetHashCode");
    c.Virtual<&Vector4::Equals>("Equals");
    c.Virtual<&Vector4::ToString>("ToString");
});
} // namespace

namespace detail
{
// Does nothing when called. A reference to this symbol makes a linker take this object from a
// static library, and the ClassDef statics come with it.
void LinkVectors() {}

// Being out of line keeps CoreLibrary.h out of Vector.h. The declarations are [[noreturn]], so
// RaiseIndexOutOfRange must not return either; coming back here would be undefined behaviour.
void RaiseVector2Index() { tressel::RaiseIndexOutOfRange("Invalid Vector2 index: it must be 0 or 1."); }
void RaiseVector3Index() { tressel::RaiseIndexOutOfRange("Invalid Vector3 index: it must be 0, 1 or 2."); }
void RaiseVector4Index() { tressel::RaiseIndexOutOfRange("Invalid Vector4 index: it must be 0, 1, 2 or 3."); }
} // namespace detail

bool Vector2::Equals(tressel::Object* other) const
{
    // A null from Unboxed makes the result false. The null test must stay first, since && stops
    // there before o->x is read.
    const Vector2* o = detail::Unboxed<Vector2>(other);
    // Compares component by component with FloatEquals, a different test from operator==, which
    // holds the squared distance against kEqualityEpsilon.
    return o != nullptr && FloatEquals(x, o->x) && FloatEquals(y, o->y);
}

bool Vector3::Equals(tressel::Object* other) const
{
    const Vector3* o = detail::Unboxed<Vector3>(other);
    return o != nullptr && FloatEquals(x, o->x) && FloatEquals(y, o->y) && FloatEquals(z, o->z);
}

bool Vector4::Equals(tressel::Object* other) const
{
    const Vector4* o = detail::Unboxed<Vector4>(other);
    return o != nullptr && FloatEquals(x, o->x) && FloatEquals(y, o->y) && FloatEquals(z, o->z) &&
           FloatEquals(w, o->w);
}

tressel::String* Vector2::ToString() const
{
    // The array order decides which component fills which placeholder, x for {0} and y for {1}.
    // The helper receives a bare pointer, so the count has to be passed along.
    const float values[] = {x, y};
    return detail::FormatFloats(kVector2Format, values, 2);
}

tressel::String* Vector3::ToString() const
{
    const float values[] = {x, y, z};
    return detail::FormatFloats(kVector3Format, values, 3);
}

tressel::String* Vector3::ToString(tressel::String* format) const
{
    // The format applies to each component separately: with F1, (1, 2.5, 3) becomes the texts 1.0,
    // 2.5 and 3.0, and then "(1.0, 2.5, 3.0)".
    const float values[] = {x, y, z};
    return detail::FormatFloatsWith(kVector3FormatWith, values, 3, format);
}

tressel::String* Vector4::ToString() const
{
    const float values[] = {x, y, z, w};
    // The shared text keeps three decimals, one more than the shorter vectors show by default: 0.5
    // reads 0.500 here and 0.50 there.
    return detail::FormatFloats(detail::kFourValueFormat, values, 4);
}
} // namespace MovraEngine
