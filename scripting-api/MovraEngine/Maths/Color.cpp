/*
 * Registers Color, Color32 and Rect with the tressel runtime in the MovraEngine namespace and
 * defines their Equals and ToString members, which deal with managed objects. Three static
 * ClassDef objects each carry a callback that ties managed names to C++ members, so a managed call
 * by name lands on the matching C++ function. Equals goes through detail::Unboxed, which checks
 * the class before any field is read. The ToString members pass their values in field order to a
 * composite format string.
 */
#include "scripting-api/MovraEngine/Maths/Color.h"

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

// The placeholder numbers are positions in the value array built by ToString, so the two must
// change together. F3 asks for three decimals: Color(1, 0.5, 0, 1) reads Color(1.000, 0.500,
// 0.000, 1.000).
const char* const kColorFormat = "Color({0:F3}, {1:F3}, {2:F3}, {3:F3})";
const char* const kColor32Format = "Color32({0}, {1}, {2}, {3})";
const char* const kRectFormat = "(x {0:F2}, y {1:F2}, width {2:F2}, height {3:F2})";

// The strings are the names managed code sees. Renaming a C++ member leaves the managed interface
// alone; changing a string changes it.
ClassDef<Color> s_Color(kEngineImage, "MovraEngine", "Color", [](ClassBuilder<Color>& c) {
    c.Field("r", &Color::r);
    c.Field("g", &Color::g);
    c.Field("b", &Color::b);
    c.Field("a", &Color::a);
    // Construct is overloaded, so a bare &Color::Construct is ambiguous as a template argument;
    // the cast picks one signature.
    c.Constructor<static_cast<void (Color::*)(float, float, float, float)>(&Color::Construct)>();
    c.Constructor<static_cast<void (Color::*)(float, float, float)>(&Color::Construct)>();
    c.Method<&Color::get_red>("get_red");
    c.Method<&Color::get_green>("get_green");
    c.Method<&Color::get_blue>("get_blue");
    c.Method<&Color::get_white>("get_white");
    c.Method<&Color::get_black>("get_black");
    c.Method<&Color::get_yellow>("get_yellow");
    c.Method<&Color::get_cyan>("get_cyan");
    c.Method<&Color::get_magenta>("get_magenta");
    c.Method<&Color::get_gray>("get_gray");
    c.Method<&Color::get_grey>("get_grey");
    c.Method<&Color::get_clear>("get_clear");
    c.Method<&Color::get_grayscale>("get_grayscale");
    c.Method<&Color::get_linear>("get_linear");
    c.Method<&Color::get_gamma>("get_gamma");
    c.Method<&Color::Lerp>("Lerp");
    c.Method<static_cast<Color (*)(Color, Color)>(&Color::Multiply)>("Multiply");
    c.Method<static_cast<Color (*)(Color, float)>(&Color::Multiply)>("Multiply");
    c.Method<&Color::Equal>("Equal");
    c.Method<&Color::NotEqual>("NotEqual");
    c.Method<&Color::ToVector4>("ToVector4");
    c.Method<&Color::FromVector4>("FromVector4");
    c.Method<&Color::ToColor32>("ToColor32");
    // These three override the virtual methods of System.Object, hence Virtual instead of Method.
    c.Virtual<&Color::GetHashCode>("GetHashCode");
    c.Virtual<&Color::Equals>("Equals");
    c.Virtual<&Color::ToString>("ToString");
});

ClassDef<Color32> s_Color32(kEngineImage, "MovraEngine", "Color32", [](ClassBuilder<Color32>& c) {
    c.Field("r", &Color32::r);
    c.Field("g", &Color32::g);
    c.Field("b", &Color32::b);
    c.Field("a", &Color32::a);
    c.Constructor<&Color32::Construct>();
    c.Method<&Color32::ToColor>("ToColor");
    c.Virtual<&Color32::ToString>("ToString");
});

ClassDef<Rect> s_Rect(kEngineImage, "MovraEngine", "Rect", [](ClassBuilder<Rect>& c) {
    // Registered as private, so managed code reaches the values through the accessors below. Both
    // x and xMin read m_XMin; their setters differ in what happens to the width.
    c.Field("m_XMin", &Rect::m_XMin, tressel::kFieldPrivate);
    c.Field("m_YMin", &Rect::m_YMin, tressel::kFieldPrivate);
    c.Field("m_Width", &Rect::m_Width, tressel::kFieldPrivate);
    c.Field("m_Height", &Rect::m_Height, tressel::kFieldPrivate);
    c.Constructor<&Rect::Construct>();
    c.Method<&Rect::Set>("Set");
    c.Method<&Rect::FromMinMax>("FromMinMax");
    c.Method<&Rect::get_x>("get_x");
    c.Method<&Rect::set_x>("set_x");
    c.Method<&Rect::get_y>("get_y");
    c.Method<&Rect::set_y>("set_y");
    c.Method<&Rect::get_width>("get_width");
    c.Method<&Rect::set_width>("set_width");
    c.Method<&Rect::get_height>("get_height");
    c.Method<&Rect::set_height>("set_height");
    c.Method<&Rect::get_position>("get_position");
    c.Method<&Rect::get_size>("get_size");
    c.Method<&Rect::get_center>("get_center");
    c.Method<&Rect::get_xMin>("get_xMin");
    c.Method<&Rect::get_yMin>("get_yMin");
    c.Method<&Rect::get_xMax>("get_xMax");
    c.Method<&Rect::get_yMax>("get_yMax");
    c.Method<&Rect::set_xMin>("set_xMin");
    c.Method<&Rect::set_yMin>("set_yMin");
    c.Method<&Rect::set_xMax>("set_xMax");
    c.Method<&Rect::set_yMax>("set_yMax");
    c.Method<static_cast<bool (Rect::*)(Vector2) const>(&Rect::Contains)>("Contains");
    c.Method<static_cast<bool (Rect::*)(Vector3) const>(&Rect::Contains)>("Contains");
    c.Method<&Rect::Equal>("Equal");
    c.Method<&Rect::NotEqual>("NotEqual");
    c.Virtual<&Rect::GetHashCode>("GetHashCode");
    c.Virtual<&Rect::Equals>("Equals");
    c.Virtual<&Rect::ToString>("ToString");
});
} // namespace

namespace detail
{
// Does nothing when called. The ClassDef objects above have internal linkage, so no other unit can
// name them; a reference to this function makes a linker take this object file, and them with it,
// from a static library.
void LinkColours() {}
} // namespace detail

bool Color::Equals(tressel::Object* other) const
{
    // A boxed Vector4 with the same four numbers is not equal: the layout matches but the class
    // does not, and Unboxed then gives null. The null test has to come first in the chain, since
    // the rest reads through o.
    const Color* o = detail::Unboxed<Color>(other);
    return o != nullptr && FloatEquals(r, o->r) && FloatEquals(g, o->g) && FloatEquals(b, o->b) &&
           FloatEquals(a, o->a);
}

tressel::String* Color::ToString() const
{
    const float values[] = {r, g, b, a};
    return detail::FormatFloats(kColorFormat, values, 4);
}

tressel::String* Color32::ToString() const
{
    // The channels are bytes, so they are boxed one by one as objects instead of going through
    // FormatFloats, which takes floats. The array length must match the four placeholders of
    // kColor32Format.
    tressel::ArrayOf<tressel::Object*>* arguments =
        tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 4);
    // Box takes an address, and the array lets the loop pick the channel by index.
    const uint8_t bytes[] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        arguments->Items()[i] = tressel::Box(tressel::ClassOf<uint8_t>(), &bytes[i]);
    return StringUtility::Format(tressel::NewString(kColor32Format), arguments);
}

bool Rect::Equals(tressel::Object* other) const
{
    // Compares with FloatEquals, whereas Rect::Equal uses the plain == operator on the same
    // fields.
    const Rect* o = detail::Unboxed<Rect>(other);
    return o != nullptr && FloatEquals(m_XMin, o->m_XMin) && FloatEquals(m_YMin, o->m_YMin) &&
           FloatEquals(m_Width, o->m_Width) && FloatEquals(m_Height, o->m_Height);
}

tressel::String* Rect::ToString() const
{
    // Prints the stored position and size, not the max edges.
    const float values[] = {m_XMin, m_YMin, m_Width, m_Height};
    return detail::FormatFloats(kRectFormat, values, 4);
}
} // namespace MovraEngine
