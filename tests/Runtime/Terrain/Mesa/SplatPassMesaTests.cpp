// The terrain's splat passes drawn on Mesa: a patch covered by the first pass shows its four
// ground textures weighted by the control map's channels, read back pixel by pixel; the same
// through the pass material a terrain's splat set makes from its texture objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Terrain/Mesa/TerrainMesaScene.h"
#include "tools/prismel/PrismelDevice.h"

namespace SplatPassMesaTests
{
// Width and height of the drawing area in pixels; the tests read the pixel at half of it.
constexpr int kTarget = 64;
// Slots among the device's built-in vectors: the main light's colour and the first three
// spherical-harmonics terms.
constexpr int kBuiltinLightColor0 = 34;
// The slots for red, green and blue follow one another, so the drawing code reaches them as
// kBuiltinSHAr + i.
constexpr int kBuiltinSHAr = 56;

// Reads the file byte for byte. A file that cannot be opened gives an empty string, not an error.
std::string ReadSplatShader(const char* name)
{
    std::ifstream in(std::string(MOVRA_SOURCE_DIR "/data/demo/shaders/") + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs each test on a device of its own, with the OpenGL ES major version, 2 or 3, as the
// parameter. The flags record how far SetUp came, because TearDown also runs after a SetUp that
// stopped at a failed assertion.
class SplatPassMesa : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(prismel_device::Start(GetParam(), error))
            << "OpenGL ES " << GetParam() << " device on Mesa could not start: " << error;
        // Set straight after the start and before the back buffer is tried, so that the device is
        // stopped even if the buffer turns out incomplete.
        m_Started = true;
        m_Gles3 = GetParam() == 3;
        // The two devices have separate installers, and only the OpenGL ES 3.0 one takes the size
        // from here.
        m_BackBuffer =
            m_Gles3 ? offscreen_gles3::InstallBackBuffer(kTarget, kTarget, 1) : offscreen_shell::InstallBackBuffer();
        ASSERT_TRUE(m_BackBuffer) << "the off-screen back buffer is incomplete";
        // The cast holds because parameter 3 is what started this kind of device. The binding
        // comes after the installation, once there is a buffer to bind.
        if (m_Gles3)
            static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
    }
    void TearDown() override
    {
        // Textures and shader go while the device still runs, and the device is stopped last. If
        // it never started the list is empty, so the loop does not touch it.
        for (TextureID texture : m_Textures)
            GetGfxDevice().DeleteTexture(texture);
        m_Shader.reset();
        // The global properties outlive a single test, so they are emptied to keep values from
        // reaching the next one.
        Prismel::GetGlobalProperties().Clear();
        if (m_Gles3 && m_BackBuffer)
            offscreen_gles3::RemoveBackBuffer();
        if (m_Started)
            prismel_device::Stop();
    }

    // Parses the shader for the running device's platform and answers the first pass of its first
    // subshader, or null if there is none. The pass belongs to m_Shader, so the pointer ends with
    // the next call or with TearDown.
    Prismel::Pass* FirstPass(const char* file)
    {
        const std::string text = ReadSplatShader(file);
        ShaderErrors errors;
        m_Shader.reset(Prismel::ParseShader(text.data(), text.size(),
                                            m_Gles3 ? Prismel::kPlatformGLES3 : Prismel::kPlatformGLES, errors,
                                            nullptr, nullptr));
        if (!m_Shader || m_Shader->subShaders.empty() || m_Shader->subShaders[0]->passes.empty())
            return nullptr;
        return m_Shader->subShaders[0]->passes[0];
    }

    // A 2 x 2 texture of one colour, sampled nearest.
    TextureID Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        // Four texels of four bytes, 16 bytes in all. With one colour throughout, the sampled
        // value does not depend on the texture coordinates.
        std::vector<uint8_t> texels;
        for (int i = 0; i < 4; ++i)
            texels.insert(texels.end(), {r, g, b, a});
        GfxDevice& device = GetGfxDevice();
        const TextureID texture = device.CreateTextureID();
        device.UploadTexture2D(texture, kTexDim2D, texels.data(), static_cast<int>(texels.size()), 2, 2,
                               kTexFormatRGBA32, 1, 0, 0, 0, 0);
        device.SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);
        // TearDown deletes what is listed here, so callers can pass the ID on without keeping it.
        m_Textures.push_back(texture);
        return texture;
    }

    // Covers the target with the pass, lit by an ambient term of one (no directional light),
    // and answers the centre pixel.
    std::vector<uint8_t> Draw(Prismel::Pass& pass, const Prismel::PropertySheet& sheet)
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kTarget, kTarget);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(7, black, 1.0f, 0);
        // With all three matrices set to identity, the corners at -1 and 1 are already clip-space
        // positions and the quad fills the viewport.
        const Matrix4x4f identity;
        device.SetWorldMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        // Only the constant term in w is set, so the ambient light does not depend on the normal.
        // The zero light colour below takes out the directional part, which leaves the blended
        // texture colour in the pixel.
        for (int i = 0; i < 3; ++i)
            builtins.SetVectorParam(kBuiltinSHAr + i, 0.0f, 0.0f, 0.0f, 1.0f);
        builtins.SetVectorParam(kBuiltinLightColor0, 0.0f, 0.0f, 0.0f, 0.0f);
        // Matrices and built-in values are all in place before the pass is applied, and the quad
        // is drawn with that state.
        Prismel::Pass::ApplyPass(pass, 0, &sheet, nullptr);
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const float* corner : corners)
        {
            device.ImmediateNormal(0.0f, 1.0f, 0.0f);
            // Maps the corner range from -1 to 1 onto texture coordinates from 0 to 1, so x = -1
            // gives 0 and x = 1 gives 1.
            device.ImmediateTexCoordAll((corner[0] + 1) * 0.5f, (corner[1] + 1) * 0.5f, 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();
        std::vector<uint8_t> rgba(4, 0);
        // The function returns a value, so a fatal assertion cannot be used here. The vector has
        // its four bytes beforehand, so a failed capture is reported and the caller can still
        // index the result.
        EXPECT_TRUE(device.CaptureScreenshot(kTarget / 2, kTarget / 2, 1, 1, rgba.data()));
        return rgba;
    }

    // Owns the passes that FirstPass hands out.
    std::unique_ptr<Prismel::Shader> m_Shader;
    // Textures made by Solid, deleted in TearDown.
    std::vector<TextureID> m_Textures;
    bool m_Started = false;
    bool m_BackBuffer = false;
    bool m_Gles3 = false;
};

// Allows 3 steps of 255 per channel for rounding in the 8-bit weights, the shader and the target.
// Alpha is not compared.
void ExpectNear(const std::vector<uint8_t>& rgb, int r, int g, int b)
{
    // A fatal failure leaves this helper before the channels are indexed; the calling test goes
    // on.
    ASSERT_EQ(rgb.size(), 4u);
    EXPECT_NEAR(rgb[0], r, 3);
    EXPECT_NEAR(rgb[1], g, 3);
    EXPECT_NEAR(rgb[2], b, 3);
}

TEST_P(SplatPassMesa, FirstPassBlendsItsFourTexturesByTheControlMap)
{
    Prismel::Pass* pass = FirstPass("TerrainSplatFirstPass.shader");
    ASSERT_NE(pass, nullptr) << "the first splat pass does not build";
    Prismel::PropertySheet sheet;
    // Half the first splat, a quarter each of the second and fourth.
    sheet.SetTexture(FastPropertyName("_Control").index, Solid(128, 64, 0, 64), kTexDim2D);
    sheet.SetTexture(FastPropertyName("_Splat0").index, Solid(200, 0, 0, 255), kTexDim2D);
    sheet.SetTexture(FastPropertyName("_Splat1").index, Solid(0, 200, 0, 255), kTexDim2D);
    // The third splat is white and its control channel is 0, so any weight it got by mistake would
    // raise all three channels.
    sheet.SetTexture(FastPropertyName("_Splat2").index, Solid(255, 255, 255, 255), kTexDim2D);
    sheet.SetTexture(FastPropertyName("_Splat3").index, Solid(0, 0, 200, 255), kTexDim2D);
    // A scale of 1 and an offset of 0 leave the texture coordinates as they are.
    for (const char* tiling : {"_Splat0_ST", "_Splat1_ST", "_Splat2_ST", "_Splat3_ST"})
        sheet.SetVector(FastPropertyName(tiling).index, 1.0f, 1.0f, 0.0f, 0.0f);
    // The red weight is 128 / 255, so 200 * 0.502 is about 100. The green and alpha weights are 64
    // / 255, so the second and fourth splat give about 50 each.
    ExpectNear(Draw(*pass, sheet), 100, 50, 50);
}

// The splat material set of a terrain whose four splats and control map are texture objects,
// drawn through the pass material as the patch renderer draws it, on the OpenGL ES 3.0 device.
class SplatMaterialMesa : public SplatPassMesa
{
};

TEST_P(SplatMaterialMesa, PassMaterialOfATerrainShowsItsTextures)
{
    // The class system has to be up before ProduceObject can make objects by class ID.
    terrain_mesa::StartClasses();
    // Holds instance IDs, not pointers, so the clean-up can look each object up again and pass
    // over one that is already gone.
    std::vector<int32_t> made;
    auto keep = [&made](Object* object) {
        if (object != nullptr)
            made.push_back(object->GetInstanceID());
        return object;
    };
    auto* mapper =
        static_cast<ScriptMapper*>(keep(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault)));
    ASSERT_NE(mapper, nullptr);
    // The mapper stands in the manager table while the materials are made and drawn, and the slot
    // is emptied again before the mapper is destroyed.
    SetManagerInTable(kScriptMapper, mapper);
    for (const char* file : {"TerrainSplatFirstPass.shader", "TerrainSplatAddPass.shader", "Diffuse.shader"})
    {
        auto* shader = static_cast<Shader*>(keep(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault)));
        ASSERT_NE(shader, nullptr);
        shader->SetScript(ReadSplatShader(file), true);
        // The name is asked for after SetScript, so the shader is registered once it has its
        // source.
        mapper->AddShader(shader, shader->GetName());
    }
    auto texture = [&keep](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        auto* made2D = static_cast<Texture2D*>(keep(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault)));
        made2D->InitTexture(16, 16, kTexFormatARGB32, kTextureInitMipMap, 1, 0);
        // One colour for each of the 16 x 16 pixels; SetPixels32 gets the same count of 256.
        const std::vector<ColorRGBA32> colors(256, ColorRGBA32(r, g, b, a));
        made2D->SetPixels32(0, colors.data(), 256);
        made2D->Apply(true, false);
        return made2D;
    };
    auto* data = static_cast<TerrainData*>(keep(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault)));
    ASSERT_NE(data, nullptr);
    // Level 0 is the smallest map, a single patch of 17 x 17 samples. At 10 units per cell the
    // terrain is 160 units wide.
    data->GetHeightmap().SetResolution(0, Vector3f(10.0f, 1.0f, 10.0f));
    SplatDatabase& splats = data->GetSplatDatabase();
    const uint8_t colours[4][3] = {{200, 0, 0}, {0, 200, 0}, {255, 255, 255}, {0, 0, 200}};
    for (const auto& colour : colours)
    {
        SplatPrototype prototype;
        prototype.texture = PPtr<Texture2D>(texture(colour[0], colour[1], colour[2], 255));
        // The splats are single colours, so the tile size does not change the expected pixel.
        prototype.tileSize = {10.0f, 10.0f};
        splats.GetSplatPrototypes().push_back(prototype);
    }
    // One control map has four channels, one per splat, so four splats need just one pass. The
    // count is checked below.
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(texture(128, 64, 0, 64)));
    {
        // The inner block ends the material set before the terrain data, textures and shaders it
        // was made from are destroyed.
        SplatMaterialSet set(data->GetInstanceID());
        int passCount = 0;
        Material** passes = set.GetPassMaterials(nullptr, passCount);
        ASSERT_EQ(passCount, 1);
        ASSERT_NE(passes[0], nullptr);
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kTarget, kTarget);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(7, black, 1.0f, 0);
        const Matrix4x4f identity;
        device.SetWorldMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        for (int i = 0; i < 3; ++i)
            builtins.SetVectorParam(kBuiltinSHAr + i, 0.0f, 0.0f, 0.0f, 1.0f);
        builtins.SetVectorParam(kBuiltinLightColor0, 0.0f, 0.0f, 0.0f, 0.0f);
        // The matrices and built-in values are set before the pass, as in Draw, but the textures
        // now come from the material and not from a property sheet.
        ASSERT_NE(passes[0]->SetPass(0, -1), nullptr);
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const float* corner : corners)
        {
            device.ImmediateNormal(0.0f, 1.0f, 0.0f);
            device.ImmediateTexCoordAll((corner[0] + 1) * 0.5f, (corner[1] + 1) * 0.5f, 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();
        std::vector<uint8_t> rgba(4, 0);
        EXPECT_TRUE(device.CaptureScreenshot(kTarget / 2, kTarget / 2, 1, 1, rgba.data()));
        // Same colours and control weights as in the property sheet test, so both ways must give
        // the same pixel.
        ExpectNear(rgba, 100, 50, 50);
    }
    SetManagerInTable(kScriptMapper, nullptr);
    // Reverse order of creation: the textures go first, then the terrain data and the shaders, and
    // the mapper last.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (Object* object = FindObjectByInstanceId(*it))
            DestroyObjectNoChecks(object);
    // Runs after the shader objects are gone, while the device is still up; TearDown stops it
    // later.
    Shader::CleanupAll();
}

// Turns the parameter into the test name's ending, for example GLES3.
const auto kDeviceName = [](const ::testing::TestParamInfo<int>& info) {
    return "GLES" + std::to_string(info.param);
};
INSTANTIATE_TEST_SUITE_P(Devices, SplatPassMesa, ::testing::Values(2, 3), kDeviceName);
// The derived fixture has a parameter list of its own, which is how this test runs on version 3
// alone while the one above runs on both.
INSTANTIATE_TEST_SUITE_P(Devices, SplatMaterialMesa, ::testing::Values(3), kDeviceName);
} // namespace SplatPassMesaTests
