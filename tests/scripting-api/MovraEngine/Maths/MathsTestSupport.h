#pragma once
// Start-up shared by the maths tests: the run time with the maths classes, the
// internal-call table with the maths bodies, and a settable Time.deltaTime body.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "platform/tressel/Object.h"

namespace MathsTests
{
// The value the Time.deltaTime body answers.
void SetDeltaTime(float seconds);
// The exception a call raised, or null when it returned.
template <class F>
tressel::Object* Raised(F&& call);
std::string ExceptionClassName(tressel::Object* exception);
std::string ExceptionMessage(tressel::Object* exception);
std::string Text(tressel::String* string);

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
} // namespace MathsTests

#include "platform/tressel/Exception.h"

template <class F>
tressel::Object* MathsTests::Raised(F&& call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& e)
    {
        return e.GetObject();
    }
    return nullptr;
}
