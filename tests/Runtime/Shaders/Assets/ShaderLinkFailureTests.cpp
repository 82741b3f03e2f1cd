/*
 * Checks that a program which compiles but cannot be linked is caught while the shader's text is
 * parsed, before any draw. The asset then holds the shared error shader, the reason is on the
 * console, and drawing through the asset gives magenta. The off-screen buffer has to be installed
 * and bound before the draw, and it is removed at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Shaders/Assets/ShaderAssetTestSupport.h"

namespace shader_link_failure_tests
{
using shader_asset_test::AssetTest;

// Each stage compiles; the fragment stage reads a varying the vertex stage never writes, so
// only the link fails.
const char* const kUnlinkableText =
    "Shader \"Test/Unlinkable\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" {\n"
    "Bind \"vertex\" Vertex\n"
    "\"!!GLES3#version 300 es\n"
    "#ifdef VERTEX\nin vec4 _glesVertex;\nvoid main () { gl_Position = _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nin mediump vec4 xlv_NEVER_WRITTEN;\n"
    "layout(location = 0) out mediump vec4 _glesFragData;\n"
    "void main () { _glesFragData = xlv_NEVER_WRITTEN; }\n#endif\n\" } } } } }";

// Applies the runtime shader's first pass over the 64 x 64 back buffer; the centre pixel.
std::vector<uint8_t> DrawActivePass(Prismel::Shader& runtime, Shader* asset)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, 64, 64);
    const float black[4] = {0, 0, 0, 1};
    // Cleared to black, so a draw that covers nothing cannot be mistaken for magenta.
    device.Clear(7, black, 1.0f, 0);
    const Matrix4x4f identity;
    device.SetWorldMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetProjectionMatrix(identity);
    // An empty sheet supplies no values, so the colour must come from the pass itself.
    Prismel::PropertySheet sheet;
    Prismel::Pass::ApplyPass(*runtime.subShaders[runtime.activeSubShader]->passes[0], 0, &sheet, asset);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(-1, 1, 0);
    // With identity matrices these corners are clip coordinates that fill the viewport, and their
    // clockwise order keeps the quad from being culled.
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateEnd();
    std::vector<uint8_t> rgba(4, 0);
    EXPECT_TRUE(device.CaptureScreenshot(32, 32, 1, 1, rgba.data()));
    return rgba;
}

class ShaderLinkFailureTest : public AssetTest
{
};
} // namespace shader_link_failure_tests

using shader_link_failure_tests::ShaderLinkFailureTest;

TEST_F(ShaderLinkFailureTest, AShaderWhoseProgramFailsToLinkDrawsTheErrorShadersColour)
{
    ASSERT_TRUE(offscreen_gles3::InstallBackBuffer(64, 64, 1)) << "the off-screen back buffer is incomplete";
    static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
    Shader* shader = MakeShader(shader_link_failure_tests::kUnlinkableText);
    // Already false after parsing: the link result is known without a draw, so no frame is needed
    // to discover the failure.
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
    const std::string& console = TestConsoleText();
    // The varying's name can only come from the link error, which shows that the cause was logged
    // and not just the general warning.
    EXPECT_NE(console.find("xlv_NEVER_WRITTEN"), std::string::npos) << console;
    EXPECT_NE(console.find("Unsupported: 'Test/Unlinkable' - Setting to default shader."), std::string::npos)
        << console;
    // The runtime shader passed in is already the shared one, so the unlinkable program takes no
    // part in this draw.
    const std::vector<uint8_t> pixel = shader_link_failure_tests::DrawActivePass(*shader->GetRuntimeShader(), shader);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    // The error shader draws without queuing anything.
    EXPECT_EQ(Shader::GetQueuedErrorFallbackCount(), 0u);
    offscreen_gles3::RemoveBackBuffer();
}
