#pragma once
// Shared by the material suites: the object system with the shader and material classes, an
// OpenGL ES 3.0 device on Mesa with the demo's error shader installed, a shader text with one
// property of each kind, and the stored records written by fixtures/material_records.py.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "base/Logging.h"
#include "tests/Runtime/Shaders/Assets/ShaderAssetTestSupport.h"

namespace material_test
{
std::vector<std::string>& Errors();
void CollectErrors(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int);

// The unlit colour shader with a colour, a plain vector, a range, a float that sets the
// culling, and a texture.
std::string PropertyShaderText(const char* name = "Test/Properties");

std::vector<uint8_t> PythonMaterialRecord(const char* record, int32_t shaderID);

inline int ID(const char* name)
{
    return FastPropertyName(name).index;
}

// Objects made by a test are destroyed after it; error lines are collected meanwhile; the
// colour space is gamma unless the test makes it linear.
class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void UseLinearColorSpace();
    Shader* MakeShader(const std::string& text);
    Material* MakeMaterial(Shader* shader);
    // Keeps an object made elsewhere for destruction after the test.
    template <class T>
    T* Keep(T* object)
    {
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }

    std::vector<int32_t> m_Made;
};
} // namespace material_test
