#pragma once
// The one formatting routine through which every maths value type builds its text.
#include "platform/tressel/Object.h"

namespace MovraEngine
{
struct StringUtility : tressel::Object
{
    // Composite formatting ("{0}", "{1:F2}") of the arguments with the class library.
    static tressel::String* Format(tressel::String* format, tressel::ArrayOf<tressel::Object*>* arguments);
};

namespace detail
{
// The fixed text of Vector4 and Quaternion.
extern const char* const kFourValueFormat;
// Boxes each float and formats them with the fixed format text.
tressel::String* FormatFloats(const char* format, const float* values, int count);
// Each float turned into text with the caller's numeric format, then placed by the fixed text.
tressel::String* FormatFloatsWith(const char* format, const float* values, int count, tressel::String* numberFormat);
// The float as text under a numeric format (null or empty: general).
tressel::String* FloatToString(float value, tressel::String* numberFormat);
} // namespace detail
} // namespace MovraEngine
