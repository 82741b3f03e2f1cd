#pragma once
// The material and shader bodies reached through the run time's lookup by name, as managed
// code reaches them: the object system with the scene, scripting, shader and material
// classes, the managed engine classes, and an OpenGL ES 3.0 device on Mesa.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace material_bindings_test
{
using InternalCallTests::Body;
using InternalCallTests::Call;
using InternalCallTests::Raised;

// The demo's unlit colour shader text under another name, with a float and a plain vector.
std::string ColorShaderText(const char* name);

class MaterialBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A shader parsed from the text and registered with the script mapper under its name.
    ::Shader* MakeShader(const std::string& text);
    ::Material* MakeMaterial(::Shader* shader);
    // Error lines since the test began.
    const std::vector<std::string>& Errors() const;

    std::vector<int32_t> m_Made;
};
} // namespace material_bindings_test
