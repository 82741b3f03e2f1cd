#pragma once
// Internal calls reached through the run time's lookup by full name, as managed code reaches
// them, and the managed exception a call raised: shared by the binding suites.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"

namespace InternalCallTests
{
// The body registered for the name; fails the test when there is none.
inline const void* Body(const char* name)
{
    const void* body = ScriptApi::LookupInternalCall(name);
    EXPECT_NE(body, nullptr) << name;
    EXPECT_TRUE(InternalCallHasBody(name)) << name;
    return body;
}

template <class R, class... A>
R Call(const char* name, A... arguments)
{
    Body(name);
    // The types of the arguments given: the body's own, or the resolution raises.
    return tressel::InternalCaller<R (*)(A...)>::Resolve(name)(arguments...);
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
} // namespace InternalCallTests
