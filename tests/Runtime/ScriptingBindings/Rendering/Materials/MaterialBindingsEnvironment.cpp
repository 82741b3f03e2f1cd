/*
 * Starts what the material tests share and implements their fixture. Once per program the
 * environment registers classes and bindings, starts the engine assembly, then brings up the
 * graphics device, the error shader and the script mapper. Around each test the fixture hooks the
 * log, so that error lines gather in one list that Errors hands out, and afterwards destroys by id
 * what the test made.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/ThreadId.h"
#include "base/Logging.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/Rendering/Materials/MaterialBindingsTestSupport.h"
#include "tools/prismel/PrismelDevice.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace material_bindings_test
{
namespace
{
std::vector<std::string> g_Errors;

// The mode is a set of bits, so a message counts as an error when that bit is among them; other
// messages are dropped.
void CollectErrors(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    if (mode & kLogModeError)
        g_Errors.push_back(message);
}

// Read in binary mode, so line ends arrive as they are on disk. A file that can't be opened gives
// an empty text.
std::string ReadShader(const char* file)
{
    std::ifstream in(std::filesystem::path(MOVRA_SOURCE_DIR "/data/demo/shaders") / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MaterialBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClasses();
            RegisterShaderAssetClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        RegisterRenderingBindings();
        StartEngineAssemblyForTests();
        std::string error;
        // A failed assertion returns from SetUp, so no shader is made without a running device.
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        ::Shader* errorShader = dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(errorShader, nullptr);
        errorShader->SetScript(ReadShader("Internal-ErrorShader.shader"), true);
        ::Shader::InstallErrorShader(errorShader);
        // MakeShader adds each shader to this mapper, which is how Shader.Find can find it by
        // name.
        SetManagerInTable(kScriptMapper, ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    }
    void TearDown() override
    {
        ::Shader::CleanupAll();
        // The device stops last, so the shader cleanup still runs with it present.
        prismel_device::Stop();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new MaterialBindingsEnvironment);
} // namespace

std::string ColorShaderText(const char* name)
{
    std::string text = ReadShader("Unlit-Color.shader");
    // A pattern that isn't found fails the test, so a change in the demo shader shows up here and
    // not as a puzzling result later.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("\"Unlit/Color\"", std::string("\"") + name + "\"");
    // The _Color line is replaced by itself plus two properties, which gives the tests a float
    // with default 0.5 and a texture.
    replace("  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n",
            "  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
            "  _Gloss (\"Gloss\", Float) = 0.5\n"
            "  _MainTex (\"Base\", 2D) = \"white\" {}\n");
    return text;
}

void MaterialBindingsTest::SetUp()
{
    g_Errors.clear();
    SetLogPreprocessHook(CollectErrors);
}

void MaterialBindingsTest::TearDown()
{
    // Newest first, so a material goes before the shader it was made from.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
    {
        if (Object* object = FindObjectByInstanceId(*it))
            DestroyObjectNoChecks(object);
    }
    // Unhooked after the objects are destroyed, so errors logged on the way are still collected;
    // the next SetUp clears them.
    SetLogPreprocessHook(nullptr);
}

::Shader* MaterialBindingsTest::MakeShader(const std::string& text)
{
    ::Shader* shader = dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault));
    EXPECT_NE(shader, nullptr);
    m_Made.push_back(shader->GetInstanceID());
    shader->SetScript(text, true);
    // The name comes from the parsed text, so the shader can be added only after SetScript.
    if (ScriptMapper* mapper = GetScriptMapper())
        mapper->AddShader(shader, shader->GetName());
    return shader;
}

::Material* MaterialBindingsTest::MakeMaterial(::Shader* shader)
{
    ::Material* material = ::Material::CreateMaterial(shader, 0);
    // A null result is handed on to the caller and leaves nothing to clean up.
    if (material != nullptr)
        m_Made.push_back(material->GetInstanceID());
    return material;
}

const std::vector<std::string>& MaterialBindingsTest::Errors() const
{
    return g_Errors;
}
} // namespace material_bindings_test
