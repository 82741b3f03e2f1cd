/*
 * Gives the terrain tests a drawing environment on an OpenGL ES 3.0 device and takes it down
 * again. The constructor registers the classes, starts the device, installs an off-screen back
 * buffer, and then puts quality settings, render settings and a script mapper into the manager
 * table. The helpers add shaders and textures to one list of instance IDs, which the destructor
 * walks backwards before it clears the table, the shader state and the device. They need a scene
 * that reports itself started, since shaders are listed with its mapper.
 */
#include "tests/Runtime/Terrain/Mesa/TerrainMesaScene.h"

#include <fstream>
#include <iterator>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetClasses.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tools/prismel/PrismelDevice.h"

namespace terrain_mesa
{
void StartClasses()
{
    static bool started = false;
    if (started)
        return;
    // The flag is static and outlives a Scene, so a test that builds a second Scene does not
    // register the classes twice.
    started = true;
    StartClassSystemForTests([] {
        RegisterSceneClasses();
        RegisterMeshClasses();
        RegisterTextureClasses();
        RegisterShaderAssetClasses();
        RegisterQualitySettingsClass();
        RegisterCameraRenderingClasses();
        PhysicsModule::RegisterClasses();
        RegisterTerrainClasses();
    });
    InstallCameraRendering();
}

std::string ReadDemoShader(const char* file)
{
    // A file that cannot be opened yields an empty string here, not an error.
    std::ifstream in(std::string(MOVRA_SOURCE_DIR "/data/demo/shaders/") + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Scene::Scene(int width, int height)
{
    StartClasses();
    if (!prismel_device::Start(3, m_Error))
        return;
    if (!offscreen_gles3::InstallBackBuffer(width, height, 1))
    {
        m_Error = "the off-screen back buffer is incomplete";
        // The device is already running at this point, and the destructor returns early while
        // m_Started is false, so this path has to stop it itself.
        prismel_device::Stop();
        return;
    }
    static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    BindBuiltinValuesForPasses();
    auto* quality = dynamic_cast<QualitySettings*>(ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault));
    quality->SetDefaultValues();
    quality->SetCurrentLevelField(3);
    SetManagerInTable(kQualitySettings, quality);
    auto* settings = dynamic_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassId, 0, 40, kCreateObjectDefault));
    settings->SetDefaultValues();
    settings->SetAmbientLight(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    SetManagerInTable(kRenderSettings, settings);
    m_Mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    SetManagerInTable(kScriptMapper, m_Mapper);
    Keep(quality->GetInstanceID());
    Keep(settings->GetInstanceID());
    Keep(m_Mapper->GetInstanceID());
    // Set last, because the destructor takes it as proof that the device, the back buffer and the
    // managers all exist.
    m_Started = true;
}

Scene::~Scene()
{
    if (!m_Started)
        return;
    // IDs are resolved one by one, so an object that is already gone is skipped instead of being
    // destroyed twice.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = PPtrResolve(*it))
            DestroyObjectImmediately(object);
    // The managers were among the objects just destroyed, so the table must drop its pointers to
    // them.
    SetManagerInTable(kScriptMapper, nullptr);
    SetManagerInTable(kQualitySettings, nullptr);
    SetManagerInTable(kRenderSettings, nullptr);
    RenderManager::UpdateAllRenderers();
    Shader::CleanupAll();
    Prismel::GetGlobalProperties().Clear();
    Prismel::SetBuiltinValueTables(Prismel::BuiltinValueTables());
    // The back buffer belongs to the running device and has to go before the device stops.
    offscreen_gles3::RemoveBackBuffer();
    prismel_device::Stop();
}

Shader* Scene::AddShader(const char* file)
{
    auto* shader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    shader->SetScript(ReadDemoShader(file), true);
    m_Mapper->AddShader(shader, shader->GetName());
    Keep(shader->GetInstanceID());
    return shader;
}

Texture2D* Scene::Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    auto* texture = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
    // 16 is the 4 x 4 texels of the one mip level.
    const std::vector<ColorRGBA32> colors(16, ColorRGBA32(r, g, b, a));
    texture->SetPixels32(0, colors.data(), 16);
    texture->Apply(false, false);
    // Put at the front, so the backward walk of the destructor reaches textures after the
    // materials that use them, which Keep appends at the back.
    m_Objects.insert(m_Objects.begin(), texture->GetInstanceID());
    return texture;
}

std::vector<uint8_t> Scene::Pixels(int x, int y, int width, int height)
{
    // Four bytes a pixel, with the bottom row of the picture first.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    GetGfxDevice().CaptureScreenshot(x, y, width, height, rgba.data());
    return rgba;
}
} // namespace terrain_mesa
