/*
 * Turns arrays of floats into managed strings for the maths value types. The detail helpers wrap
 * each float in an object array, either as a boxed float or as finished text, and pass that array
 * to StringUtility::Format, which hands it to the class library. The static definition also
 * registers Format as a method of the managed class.
 */
#include "scripting-api/MovraEngine/Maths/StringUtility.h"

#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Maths/MathsCommon.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"

namespace MovraEngine
{
namespace
{
tressel::ClassDef<StringUtility> s_StringUtility(kEngineImage, "MovraEngine", "StringUtility",
                                                 [](tressel::ClassBuilder<StringUtility>& c) {
    c.Method<&StringUtility::Format>("Format");
}, tressel::kTypePublic | tressel::kTypeSealed | tressel::kTypeAbstract);
} // namespace

tressel::String* StringUtility::Format(tressel::String* format, tressel::ArrayOf<tressel::Object*>* arguments)
{
    // The string class must be ready before anything is formatted.
    tressel::ClassOf<tressel::String>();
    return tressel::FormatComposite(format, arguments);
}

namespace detail
{
// A namespace-scope const has internal linkage by default; the extern declaration in the header is
// what makes this definition visible to other files.
const char* const kFourValueFormat = "({0:F3}, {1:F3}, {2:F3}, {3:F3})";

void LinkStringUtility() {}

tressel::String* FormatFloats(const char* format, const float* values, int count)
{
    // count must cover the highest placeholder in the text: kFourValueFormat reads {0} to {3}, so
    // it needs 4.
    tressel::ArrayOf<tressel::Object*>* arguments =
        tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), count);
    for (int i = 0; i < count; ++i)
        arguments->Items()[i] = tressel::Box(tressel::ClassOf<float>(), &values[i]);
    return StringUtility::Format(tressel::NewString(format), arguments);
}

tressel::String* FloatToString(float value, tressel::String* numberFormat)
{
    tressel::Object* boxed = tressel::Box(tressel::ClassOf<float>(), &value);
    std::string text = tressel::FormatValue(boxed, tressel::StringToUtf8(numberFormat));
    return tressel::NewStringWithLength(text.data(), text.size());
}

tressel::String* FormatFloatsWith(const char* format, const float* values, int count, tressel::String* numberFormat)
{
    tressel::ArrayOf<tressel::Object*>* arguments =
        tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), count);
    // The items are text already, so the placeholders need no numeric format: with F1, 2 becomes
    // 2.0 before it is placed.
    for (int i = 0; i < count; ++i)
        arguments->Items()[i] = FloatToString(values[i], numberFormat);
    return StringUtility::Format(tressel::NewString(format), arguments);
}
} // namespace detail
} // namespace MovraEngine
