#pragma once
// The engine and managed run time for the binding tests, and calls of internal calls
// through the run time's lookup by name, as managed code reaches them.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"

namespace BindingTests
{
// The body registered for a name; fails the test when there is none.
const void* Body(const char* name);

template <class R, class... A>
R Call(const char* name, A... arguments)
{
    typedef R (*Function)(A...);
    return reinterpret_cast<Function>(Body(name))(arguments...);
}

// The managed exception a call raised: "<class name>: <message>", or "" when none.
template <class F>
std::string Raised(F call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        return std::string(tressel::ClassName(object->klass)) + ": " +
               (object->message ? ScriptApi::StringToUtf8(object->message) : std::string());
    }
    return std::string();
}

int CaptureConsole(int level, const char* format, va_list args);
// Console lines since the last ClearConsole.
const std::vector<std::string>& Console();
void ClearConsole();
// The folder that the tests' user defaults and documents live in.
const std::string& TestHome();
} // namespace BindingTests

class EngineBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
