/*
 * Checks single values against a rule and repairs them in place. A value that passes is left alone
 * and the check answers true; otherwise the problem is reported, a replacement is stored and the
 * answer is false, so the caller can carry on either way. The checks share one reporting path,
 * which names the object concerned.
 */
#include "Runtime/Serialize/StoredValueCheck.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "base/FormatString.h"
#include "base/Logging.h"

// Seven significant digits keep messages readable, so 0.1f prints as 0.1, but two very close
// floats can print alike.
std::string StoredValueCheck::Number(float value)
{
    return FormatString("%.7g", static_cast<double>(value));
}

std::string StoredValueCheck::Describe(const Object& object)
{
    std::string text = FormatString("%s \"%s\"", object.GetClassNameOfInstance(), object.GetName());
    // The cast gives null when no manager of this type is present; the description then simply
    // lacks the path.
    if (auto* manager = dynamic_cast<PersistentManager*>(GetPersistentManagerPtr()))
    {
        const std::string path = manager->PathOfInstanceId(object.GetInstanceID());
        if (!path.empty())
            text += " in '" + path + "'";
    }
    return text;
}

// The pieces form one sentence: rule must continue "it must" and outcome must be a clause without
// a full stop, as in "range is -1, where it must be a finite number of at least 0; 10 is used
// instead."
void StoredValueCheck::Report(const char* field, const std::string& value, const std::string& rule,
                              const std::string& outcome) const
{
    ErrorStringObject(FormatString("Damaged %s: %s is %s, where it must %s; %s.", Describe(m_Object).c_str(), field,
                                   value.c_str(), rule.c_str(), outcome.c_str()),
                      m_Object.GetInstanceID());
}

namespace
{
std::string UsedInstead(float fallback)
{
    return StoredValueCheck::Number(fallback) + " is used instead";
}
} // namespace

// The fallback is stored without being checked, here and in the other checks, so callers must pass
// one that meets the rule.
bool StoredValueCheck::Finite(float& value, const char* field, float fallback) const
{
    if (std::isfinite(value))
        return true;
    Report(field, Number(value), "be a finite number", UsedInstead(fallback));
    value = fallback;
    return false;
}

// One bad component replaces all three, so stored and fallback parts never mix.
bool StoredValueCheck::FiniteVector(float& x, float& y, float& z, const char* field, float fallbackX,
                                    float fallbackY, float fallbackZ) const
{
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
        return true;
    Report(field, FormatString("(%.7g, %.7g, %.7g)", x, y, z), "be finite",
           FormatString("(%.7g, %.7g, %.7g) is used instead", fallbackX, fallbackY, fallbackZ));
    x = fallbackX;
    y = fallbackY;
    z = fallbackZ;
    return false;
}

bool StoredValueCheck::AtLeast(float& value, float low, const char* field, float fallback) const
{
    if (std::isfinite(value) && value >= low)
        return true;
    Report(field, Number(value), "be a finite number of at least " + Number(low), UsedInstead(fallback));
    value = fallback;
    return false;
}

// The bound itself is refused: with low 0, a value of 0 fails here but passes AtLeast. The finite
// test is needed because positive infinity would pass the comparison.
bool StoredValueCheck::Above(float& value, float low, const char* field, float fallback) const
{
    if (std::isfinite(value) && value > low)
        return true;
    Report(field, Number(value), "be a finite number above " + Number(low), UsedInstead(fallback));
    value = fallback;
    return false;
}

bool StoredValueCheck::Within(float& value, float low, float high, const char* field, float fallback) const
{
    // NaN fails both comparisons, and finite bounds shut out the infinities, so no separate finite
    // test is needed.
    if (value >= low && value <= high)
        return true;
    Report(field, Number(value), "lie between " + Number(low) + " and " + Number(high), UsedInstead(fallback));
    value = fallback;
    return false;
}

bool StoredValueCheck::AboveAtMost(float& value, float low, float high, const char* field, float fallback) const
{
    if (value > low && value <= high)
        return true;
    Report(field, Number(value), "be above " + Number(low) + " and at most " + Number(high), UsedInstead(fallback));
    value = fallback;
    return false;
}

bool StoredValueCheck::Within(int32_t& value, int32_t low, int32_t high, const char* field, int32_t fallback) const
{
    if (value >= low && value <= high)
        return true;
    Report(field, FormatString("%d", value), FormatString("lie between %d and %d", low, high),
           FormatString("%d is used instead", fallback));
    value = fallback;
    return false;
}

// Unlike Within, an out-of-range finite value moves to the nearest bound: 1.5 in 0 to 1 becomes 1,
// still reported and answered with false.
bool StoredValueCheck::Clamped(float& value, float low, float high, const char* field, float fallback) const
{
    if (value >= low && value <= high)
        return true;
    // NaN would pass through std::clamp unchanged, so NaN and both infinities take the fallback.
    const float used = std::isfinite(value) ? std::clamp(value, low, high) : fallback;
    Report(field, Number(value), "lie between " + Number(low) + " and " + Number(high), UsedInstead(used));
    value = used;
    return false;
}
