/*
 * Exposes Mathf to managed code as a static class and holds the parts of it that need the runtime:
 * the array forms of Min and Max and the read of the frame time. The registration binds each
 * overload under its shared managed name, and TimeDeltaTime feeds the short SmoothDamp forms in
 * the header through an internal-call slot.
 */
#include "scripting-api/MovraEngine/Maths/Mathf.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"

namespace MovraEngine
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// Mathf is a static class: a reference type without instances.
struct MathfClass : tressel::Object
{
};

// MathfClass only gives ClassDef a type to register; the functions bound here are static members
// of the separate struct Mathf. Sealed together with abstract is how a static class appears in
// .NET metadata.
ClassDef<MathfClass> s_Mathf(kEngineImage, "MovraEngine", "Mathf", [](ClassBuilder<MathfClass>& c) {
    c.Method<&Mathf::Sin>("Sin");
    c.Method<&Mathf::Cos>("Cos");
    c.Method<&Mathf::Asin>("Asin");
    c.Method<&Mathf::Acos>("Acos");
    c.Method<&Mathf::Atan2>("Atan2");
    c.Method<&Mathf::Pow>("Pow");
    // Each cast selects one overload; the managed side tells them apart by parameter types.
    c.Method<static_cast<float (*)(float)>(&Mathf::Log)>("Log");
    c.Method<static_cast<float (*)(float, float)>(&Mathf::Log)>("Log");
    c.Method<&Mathf::Sqrt>("Sqrt");
    c.Method<static_cast<float (*)(float)>(&Mathf::Abs)>("Abs");
    c.Method<static_cast<int32_t (*)(int32_t)>(&Mathf::Abs)>("Abs");
    c.Method<static_cast<float (*)(float, float)>(&Mathf::Min)>("Min");
    c.Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Mathf::Min)>("Min");
    c.Method<static_cast<float (*)(tressel::ArrayOf<float>*)>(&Mathf::Min)>("Min");
    c.Method<static_cast<float (*)(float, float)>(&Mathf::Max)>("Max");
    c.Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Mathf::Max)>("Max");
    c.Method<static_cast<float (*)(tressel::ArrayOf<float>*)>(&Mathf::Max)>("Max");
    c.Method<&Mathf::Ceil>("Ceil");
    c.Method<&Mathf::Floor>("Floor");
    c.Method<&Mathf::CeilToInt>("CeilToInt");
    c.Method<&Mathf::FloorToInt>("FloorToInt");
    c.Method<&Mathf::Round>("Round");
    c.Method<&Mathf::RoundToInt>("RoundToInt");
    c.Method<&Mathf::Sign>("Sign");
    c.Method<static_cast<float (*)(float, float, float)>(&Mathf::Clamp)>("Clamp");
    c.Method<static_cast<int32_t (*)(int32_t, int32_t, int32_t)>(&Mathf::Clamp)>("Clamp");
    c.Method<&Mathf::Clamp01>("Clamp01");
    c.Method<&Mathf::Lerp>("Lerp");
    c.Method<&Mathf::LerpDegrees>("LerpDegrees");
    c.Method<&Mathf::Repeat>("Repeat");
    c.Method<&Mathf::AngleDifference>("AngleDifference");
    c.Method<&Mathf::InverseLerp>("InverseLerp");
    c.Method<&Mathf::SmoothStep>("SmoothStep");
    c.Method<&Mathf::Approximately>("Approximately");
    // currentVelocity is a reference because it is the state of the smoothing: the caller keeps it
    // and passes the same variable on the next call.
    c.Method<static_cast<float (*)(float, float, float&, float, float, float)>(&Mathf::SmoothDamp)>("SmoothDamp");
    c.Method<static_cast<float (*)(float, float, float&, float)>(&Mathf::SmoothDamp)>("SmoothDamp");
    c.Method<static_cast<float (*)(float, float, float&, float, float, float)>(&Mathf::SmoothDampAngle)>(
        "SmoothDampAngle");
    c.Method<static_cast<float (*)(float, float, float&, float)>(&Mathf::SmoothDampAngle)>("SmoothDampAngle");
    c.Method<&Mathf::GammaToLinearSpace>("GammaToLinearSpace");
    c.Method<&Mathf::LinearToGammaSpace>("LinearToGammaSpace");
}, tressel::kTypePublic | tressel::kTypeSealed | tressel::kTypeAbstract);

typedef float (*DeltaTimeFunction)();
// The string is the lookup key of the call, so it must match the managed type and method name
// exactly.
InternalCallSlot<DeltaTimeFunction> s_Time_get_deltaTime{"MovraEngine.Time::get_deltaTime()"};
} // namespace

namespace detail
{
// Empty, but a reference to it links this object file and so the static registration above.
void LinkMathf() {}

// Calls through the slot each time, so the value is not cached here.
float TimeDeltaTime() { return s_Time_get_deltaTime.Get()(); }
} // namespace detail

float Mathf::Min(tressel::ArrayOf<float>* values)
{
    // Must precede ArrayLength, which reads from the array.
    tressel::CheckNotNull(values);
    int32_t count = static_cast<int32_t>(tressel::ArrayLength(values));
    // Guards the read of element 0 below.
    if (count == 0)
        return 0.0f;
    // Starting from an element instead of 0 keeps the result right when all values are positive.
    float result = values->Items()[0];
    for (int32_t i = 1; i < count; ++i)
    {
        // A NaN fails this test, so later NaNs are skipped, but one in element 0 stays the result.
        if (values->Items()[i] < result)
            result = values->Items()[i];
    }
    return result;
}

float Mathf::Max(tressel::ArrayOf<float>* values)
{
    tressel::CheckNotNull(values);
    int32_t count = static_cast<int32_t>(tressel::ArrayLength(values));
    if (count == 0)
        return 0.0f;
    // Starting from 0 would be wrong for an all-negative array: {-3, -1, -2} goes from -3 to -1
    // and stays there.
    float result = values->Items()[0];
    for (int32_t i = 1; i < count; ++i)
    {
        if (values->Items()[i] > result)
            result = values->Items()[i];
    }
    return result;
}
} // namespace MovraEngine
