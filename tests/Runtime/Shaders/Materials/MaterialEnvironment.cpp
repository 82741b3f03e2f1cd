/*
 * Sets up what the material suites share: one environment for the whole run and a fixture for each
 * test. The environment registers the classes, starts the device and installs the error shader
 * before gtest runs the tests. The fixture then sends logged errors into a single static list and
 * records the instance IDs of objects it makes, so that they can be destroyed afterwards. Shader
 * text comes from a demo file edited in memory, and stored records come from a Python script,
 * which keeps the expected bytes independent of the C++ writer.
 */
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "tests/Runtime/Shaders/Materials/MaterialTestSupport.h"

namespace material_test
{
// The list lives for the whole process and is shared by the suites, which is why SetUp clears it.
// Being a function-local static, it is built on first use, whatever the order of static
// initialisation.
std::vector<std::string>& Errors()
{
    static std::vector<std::string> errors;
    return errors;
}

void CollectErrors(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    // The mode is a set of bits, so a message is kept when the error bit is set, even alongside
    // others.
    if (mode & kLogModeError)
        Errors().push_back(message);
}

std::string PropertyShaderText(const char* name)
{
    std::string text = shader_asset_test::DemoShaderText("Unlit-Color.shader");
    // Replaces the first match only. The check makes a test fail with the missing text when the
    // demo file changes, instead of going on unnoticed with a shader that lacks the properties.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("\"Unlit/Color\"", std::string("\"") + name + "\"");
    replace("  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n",
            "  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
            "  _Tint (\"Tint\", Vector) = (0.5, 0.5, 0.5, 0.5)\n"
            "  _Shininess (\"Shininess\", Range(0, 1)) = 0.25\n"
            "  _Cull (\"Cull\", Float) = 2\n"
            "  _MainTex (\"Base\", 2D) = \"white\" {}\n");
    // Ties the pass's culling to the _Cull property added above, so that writing that float
    // changes a render state.
    replace("    Name \"BASE\"\n", "    Name \"BASE\"\n    Cull [_Cull]\n");
    return text;
}

std::vector<uint8_t> PythonMaterialRecord(const char* record, int32_t shaderID)
{
    std::string output;
    // The record name and the shader ID become the script's arguments. The ID has to be passed in
    // because the record refers to a shader made during the test.
    const std::string program = std::string("import runpy, sys; sys.argv = [\"x\", \"") + record + "\", \"" +
                                std::to_string(shaderID) +
                                "\"]; runpy.run_path(\"" MOVRA_SOURCE_DIR
                                "/tests/Runtime/Shaders/Materials/fixtures/material_records.py\", run_name=\"__main__\")";
    EXPECT_TRUE(shader_asset_test::RunPython(program, output)) << "python3 is needed for the record fixtures: " << output;
    std::vector<uint8_t> out;
    // Two hex digits make one byte: "0aff" gives 10 and 255. The i + 1 bound drops an odd last
    // character, such as a closing newline.
    for (size_t i = 0; i + 1 < output.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(output.substr(i, 2), nullptr, 16)));
    return out;
}

namespace
{
bool LinearPlayerSettings(int& colorSpace)
{
    colorSpace = kLinearColorSpace;
    return true;
}
bool DeviceHasSRGB() { return true; }
} // namespace

void MaterialTest::SetUp()
{
    Errors().clear();
    SetLogPreprocessHook(CollectErrors);
}

void MaterialTest::TearDown()
{
    // Newest first, so a material made after its shader goes before it. Looking up by ID instead
    // of keeping pointers lets a test destroy an object itself, or record it twice: the lookup
    // then finds nothing and the entry is skipped.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
    {
        if (Object* object = FindObjectByInstanceId(*it))
            DestroyObjectNoChecks(object);
    }
    SetLogPreprocessHook(nullptr);
    // Undoes UseLinearColorSpace, so a linear test does not change the colours of the next one.
    SetActiveColorSpaceQueries(nullptr, nullptr);
}

void MaterialTest::UseLinearColorSpace()
{
    SetActiveColorSpaceQueries(LinearPlayerSettings, DeviceHasSRGB);
}

Shader* MaterialTest::MakeShader(const std::string& text)
{
    Shader* shader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    EXPECT_NE(shader, nullptr);
    if (shader == nullptr)
        return nullptr;
    // Recorded before the script is parsed, so teardown destroys the shader however the parse
    // goes.
    m_Made.push_back(shader->GetInstanceID());
    shader->SetScript(text, true);
    return shader;
}

Material* MaterialTest::MakeMaterial(Shader* shader)
{
    return Keep(Material::CreateMaterial(shader, 0));
}

// The suites run on one OpenGL ES 3.0 device; the error shader is made from the demo's text
// and installed as the built-in resources would provide it.
class MaterialEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: ProduceObject needs the shader class registered, and the device runs
        // before the error shader's text is set.
        StartClassSystemForTests([] {
            RegisterTextAssetClass();
            RegisterShaderAssetClasses();
            RegisterMaterialClass();
        });
        std::string error;
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        Shader* errorShader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(errorShader, nullptr);
        errorShader->SetScript(shader_asset_test::DemoShaderText("Internal-ErrorShader.shader"), true);
        Shader::InstallErrorShader(errorShader);
        ASSERT_NE(Shader::GetSharedDefaultRuntimeShader(), nullptr);
    }
    void TearDown() override
    {
        if (Material* material = Material::GetEmptyMaterial())
            DestroyObjectNoChecks(material);
        if (Shader* errorShader = Shader::GetDefault())
            DestroyObjectNoChecks(errorShader);
        Shader::CleanupAll();
        // The device stops last, after the objects that were made while it ran have been
        // destroyed.
        prismel_device::Stop();
    }
};
::testing::Environment* const g_MaterialEnvironment = ::testing::AddGlobalTestEnvironment(new MaterialEnvironment);
} // namespace material_test
