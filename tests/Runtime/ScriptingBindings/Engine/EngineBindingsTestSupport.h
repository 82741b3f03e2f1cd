#pragma once
// The engine and managed run time for the binding tests, and calls of internal calls
// through the run time's lookup by name, as managed code reaches them.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace BindingTests
{
using InternalCallTests::Body;
using InternalCallTests::Call;
using InternalCallTests::Raised;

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
