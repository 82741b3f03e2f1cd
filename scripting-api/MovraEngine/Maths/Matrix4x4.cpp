/*
 * Registers the managed Matrix4x4 with the run time and defines the members that need its objects:
 * boxed equality and the two texts. The static ClassDef carries the registration, and
 * LinkMatrix4x4 gives start-up something to reference so that it is linked. Storage is column by
 * column while the texts read row by row, so both ToString forms go through RowMajor first.
 */
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"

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
typedef Matrix4x4 M;

// Placeholder n is row n / 4, column n % 4, so {1} shows m01 and not m10. Every row ends in a
// newline, the last one included.
const char* const kMatrixFormat = "{0:F4} {1:F4} {2:F4} {3:F4}\n{4:F4} {5:F4} {6:F4} {7:F4}\n"
                                  "{8:F4} {9:F4} {10:F4} {11:F4}\n{12:F4} {13:F4} {14:F4} {15:F4}\n";
const char* const kMatrixFormatWith = "{0} {1} {2} {3}\n{4} {5} {6} {7}\n{8} {9} {10} {11}\n{12} {13} {14} {15}\n";

ClassDef<Matrix4x4> s_Matrix4x4(kEngineImage, "MovraEngine", "Matrix4x4", [](ClassBuilder<Matrix4x4>& c) {
    // Fields are listed in memory order, down each column in turn.
    c.Field("m00", &M::m00);
    c.Field("m10", &M::m10);
    c.Field("m20", &M::m20);
    c.Field("m30", &M::m30);
    c.Field("m01", &M::m01);
    c.Field("m11", &M::m11);
    c.Field("m21", &M::m21);
    c.Field("m31", &M::m31);
    c.Field("m02", &M::m02);
    c.Field("m12", &M::m12);
    c.Field("m22", &M::m22);
    c.Field("m32", &M::m32);
    c.Field("m03", &M::m03);
    c.Field("m13", &M::m13);
    c.Field("m23", &M::m23);
    c.Field("m33", &M::m33);
    c.Method<&M::GetByIndex>("GetByIndex");
    c.Method<&M::SetByIndex>("SetByIndex");
    c.Method<&M::GetByRowColumn>("GetByRowColumn");
    c.Method<&M::SetByRowColumn>("SetByRowColumn");
    c.Method<&M::GetColumn>("GetColumn");
    c.Method<&M::GetRow>("GetRow");
    c.Method<&M::SetColumn>("SetColumn");
    c.Method<&M::SetRow>("SetRow");
    c.Method<&M::get_zero>("get_zero");
    c.Method<&M::get_identity>("get_identity");
    c.Method<&M::Scale>("Scale");
    c.Method<&M::Multiply>("Multiply");
    c.Method<&M::MultiplyVector4>("MultiplyVector4");
    c.Method<&M::MultiplyPoint>("MultiplyPoint");
    c.Method<&M::MultiplyPoint3x4>("MultiplyPoint3x4");
    c.Method<&M::MultiplyVector>("MultiplyVector");
    c.Method<&M::Inverse>("Inverse");
    c.Method<&M::get_inverse>("get_inverse");
    c.Method<&M::Transpose>("Transpose");
    c.Method<&M::get_transpose>("get_transpose");
    c.Method<&M::Invert>("Invert");
    c.Method<&M::get_isIdentity>("get_isIdentity");
    c.Method<&M::TRS>("TRS");
    c.Method<&M::SetTRS>("SetTRS");
    c.Method<&M::Ortho>("Ortho");
    c.Method<&M::Perspective>("Perspective");
    c.Method<&M::Equal>("Equal");
    c.Method<&M::NotEqual>("NotEqual");
    c.Method<&M::INTERNAL_CALL_Inverse>("INTERNAL_CALL_Inverse");
    c.Method<&M::INTERNAL_CALL_Transpose>("INTERNAL_CALL_Transpose");
    c.Method<&M::INTERNAL_CALL_Invert>("INTERNAL_CALL_Invert");
    c.Method<&M::INTERNAL_CALL_TRS>("INTERNAL_CALL_TRS");
    // These three override the virtual methods every managed object has, so they are registered as
    // Virtual rather than Method.
    c.Virtual<&M::GetHashCode>("GetHashCode");
    c.Virtual<&M::Equals>("Equals");
    // ToString is overloaded, so the cast picks which member is registered. Only the form without
    // parameters is virtual.
    c.Virtual<static_cast<tressel::String* (M::*)() const>(&M::ToString)>("ToString");
    c.Method<static_cast<tressel::String* (M::*)(tressel::String*) const>(&M::ToString)>("ToString");
});

// The sixteen entries row by row, as the texts list them.
void RowMajor(const Matrix4x4& m, float* out)
{
    // Turns the column-major index into a row-major one: r = 0, c = 1 reads entry 4 (m01) into
    // out[1]. The caller provides room for sixteen floats.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            out[r * 4 + c] = m.GetByIndex(r + c * 4);
}
} // namespace

namespace detail
{
void LinkMatrix4x4() {}

// Kept out of line, so the inline accessors in the header hold only a compare and a call.
void RaiseMatrixIndex() { tressel::RaiseIndexOutOfRange("Invalid Matrix4x4 index: it must be 0 to 15."); }
} // namespace detail

// Column by column with exact float equality (NaN equals NaN), stopping at the first difference.
bool Matrix4x4::Equals(tressel::Object* other) const
{
    // A null result means there is no matrix to compare with, which counts as unequal and raises
    // nothing.
    const Matrix4x4* o = detail::Unboxed<Matrix4x4>(other);
    if (o == nullptr)
        return false;
    for (int32_t i = 0; i < 16; ++i)
    {
        if (!FloatEquals(GetByIndex(i), o->GetByIndex(i)))
            return false;
    }
    return true;
}

tressel::String* Matrix4x4::ToString() const
{
    float values[16];
    RowMajor(*this, values);
    return detail::FormatFloats(kMatrixFormat, values, 16);
}

// Same order of values as the form above, but the placeholders carry no precision of their own
// because the caller supplies the format.
tressel::String* Matrix4x4::ToString(tressel::String* format) const
{
    float values[16];
    RowMajor(*this, values);
    return detail::FormatFloatsWith(kMatrixFormatWith, values, 16, format);
}
} // namespace MovraEngine
