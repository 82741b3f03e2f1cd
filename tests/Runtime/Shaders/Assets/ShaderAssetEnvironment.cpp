#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Shaders/Assets/ShaderAssetTestSupport.h"

namespace shader_asset_test
{
// The suites run on one OpenGL ES 3.0 device; the error shader is made from the demo's text
// and installed as the built-in resources would provide it.
class ShaderAssetEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterTextAssetClass();
            RegisterShaderAssetClasses();
        });
        std::string error;
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        Object* object = ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault);
        Shader* errorShader = dynamic_cast<Shader*>(object);
        ASSERT_NE(errorShader, nullptr);
        errorShader->SetScript(DemoShaderText("Internal-ErrorShader.shader"), true);
        Shader::InstallErrorShader(errorShader);
        ASSERT_NE(Shader::GetSharedDefaultRuntimeShader(), nullptr);
    }
    void TearDown() override
    {
        if (Shader* errorShader = Shader::GetDefault())
            DestroyObjectNoChecks(errorShader);
        Shader::CleanupAll();
        prismel_device::Stop();
    }
};
::testing::Environment* const g_ShaderAssetEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShaderAssetEnvironment);
} // namespace shader_asset_test
