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

namespace material_bindings_test
{
// The body registered for the full name; fails the test when there is none.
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
