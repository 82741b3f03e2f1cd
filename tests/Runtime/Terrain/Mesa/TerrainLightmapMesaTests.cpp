// A lightmapped terrain on Mesa: the terrain manager draws its patches for a camera with the
// terrain's lightmap index, so the render loop binds that lightmap of the scene's lightmap
// settings; read back, the ground shows the lightmap's colour, and without an index the
// material's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Terrain/Mesa/TerrainMesaScene.h"

namespace
{
// The ground: red without a lightmap, the lightmap's colour with one.
const char* const kLightmappedGround = R"(Shader "Test/LightmappedGround" {
SubShader {
  Pass {
    Tags { "LightMode" = "ForwardBase" }
    Program "vp" {
      SubProgram "gles3 " {
        Keywords { "LIGHTMAP_OFF" }
        Bind "vertex" Vertex
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
layout(location = 0) out mediump vec4 _glesFragColor;
void main () { _glesFragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "LIGHTMAP_ON" }
        Bind "vertex" Vertex
        SetTexture 0 [movra_Lightmap] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
uniform sampler2D movra_Lightmap;
layout(location = 0) out mediump vec4 _glesFragColor;
void main () { _glesFragColor = vec4(texture(movra_Lightmap, vec2(0.5)).rgb, 1.0); }
#endif
"
      }
    }
  }
}
Fallback Off
})";

// This code runs in a child process that the test judges by exit code and error output, so a
// failed step prints its name and leaves with 2. The do-while makes the macro a single statement,
// so it also works as the body of a loop or an if without braces.
#define REQUIRE(condition, what)                      \
    do                                                \
    {                                                 \
        if (!(condition))                             \
        {                                             \
            fprintf(stderr, "failed: %s\n", what);    \
            std::exit(2);                             \
        }                                             \
    } while (0)

// Draws the terrain with each lightmap index and prints what the centre shows.
void DrawTheTerrainWithEachLightmap()
{
    // The 64 x 64 target puts the centre at pixel (32, 32), which is read back below.
    auto scene = std::make_unique<terrain_mesa::Scene>(64, 64);
    if (!scene->Started())
    {
        fprintf(stderr, "failed: %s\n", scene->Error().c_str());
        std::exit(2);
    }
    // The terrain's other passes, as the data folder has them.
    for (const char* file : {"TerrainSplatAddPass.shader", "Diffuse.shader"})
        REQUIRE(scene->AddShader(file) != nullptr, file);
    // The dynamic_cast gives null both for a missing object and for one of another class, so one
    // check covers both cases.
    auto* shader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    REQUIRE(shader != nullptr, "a shader");
    scene->Keep(shader->GetInstanceID());
    shader->SetScript(kLightmappedGround, true);
    // Checked here so that a shader that does not build is reported as such and not as a wrong
    // colour later.
    REQUIRE(shader->IsSupported(), "the test shader builds");
    Material* material = Material::CreateMaterial(shader, 0);
    scene->Keep(material->GetInstanceID());

    // The scene's lightmaps: a grey one first, then a green one.
    auto* lightmaps = dynamic_cast<LightmapSettings*>(ProduceObject(LightmapSettings::kClassId, 0, 40, kCreateObjectDefault));
    REQUIRE(lightmaps != nullptr, "lightmap settings");
    scene->Keep(lightmaps->GetInstanceID());
    // The position in this list is the lightmap index: 0 is grey, 1 is green. The green one has
    // three different channel values, so swapped channels would show.
    std::vector<LightmapData> entries(2);
    entries[0].m_Lightmap = PPtr<Texture2D>(scene->Solid(90, 90, 90, 255));
    entries[1].m_Lightmap = PPtr<Texture2D>(scene->Solid(20, 200, 40, 255));
    lightmaps->SetLightmaps(entries);
    SetManagerInTable(kLightmapSettings, lightmaps);

    // A flat 32 x 32 terrain under a camera looking straight down at its middle.
    auto* data = dynamic_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    REQUIRE(data != nullptr, "terrain data");
    scene->Keep(data->GetInstanceID());
    // One level gives 33 samples per side, which at a spacing of 1 makes the 32 units.
    data->GetHeightmap().SetResolution(1, Vector3f(1.0f, 10.0f, 1.0f));
    data->GetHeightmap().RecomputeAllPatches();
    Movra::GameObject* terrainObject = CreateGameObject("Terrain", "Transform", nullptr);
    scene->Keep(terrainObject->GetInstanceID());
    // The host is a local object and the manager is given its address, so it has to be
    // unregistered before this function ends.
    TerrainRenderHost host(terrainObject);
    host.terrainData = data->GetInstanceID();
    host.materialTemplate = material->GetInstanceID();
    host.editorRenderFlags = 1;
    TerrainManager* manager = GetTerrainManager();
    REQUIRE(manager != nullptr, "the terrain manager");
    manager->RegisterTerrain(&host);

    Movra::GameObject* eye = CreateGameObject("Eye", "Camera", nullptr);
    scene->Keep(eye->GetInstanceID());
    auto* transform = static_cast<Transform*>(eye->GetTransform());
    // Position (16, 16) is the middle of the 32 x 32 ground. The turn of 90 degrees about x points
    // the view straight down, so the centre pixel falls on the terrain.
    transform->SetPosition(Vector3f(16.0f, 20.0f, 16.0f));
    transform->SetLocalEulerAngles(Vector3f(90.0f, 0.0f, 0.0f));
    auto* camera = dynamic_cast<Camera*>(eye->FindComponentDerived(Camera::kClassId));
    camera->SetClearFlags(kClearSolidColor);
    // Black is none of the expected colours, so ground that is not drawn cannot pass for a
    // lightmap.
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->ResetAspect();

    // Renders a whole frame and answers its centre pixel. Renderers are updated before the frame,
    // and clearing the active render texture sends the cameras to the back buffer, which is read
    // after the frame has ended.
    auto centre = [&scene] {
        GfxDevice& device = GetGfxDevice();
        RenderManager::UpdateAllRenderers();
        device.BeginFrame();
        RenderTexture::SetActive(nullptr);
        GetRenderManager().RenderCameras();
        device.EndFrame();
        return scene->Pixels(32, 32, 1, 1);
    };
    // Index -1 means no lightmap and shows the red of the LIGHTMAP_OFF program. Each case expects
    // another colour than the one before, so a lightmap left bound from the previous draw would be
    // noticed.
    const struct
    {
        int index;
        std::vector<uint8_t> expected;
    } cases[] = {{-1, {255, 0, 0, 255}}, {1, {20, 200, 40, 255}}, {0, {90, 90, 90, 255}}};
    // A mismatch only clears this flag, so the remaining cases still run and each wrong colour is
    // printed.
    bool all = true;
    for (const auto& c : cases)
    {
        host.SetLightmapIndex(c.index);
        const std::vector<uint8_t> pixel = centre();
        // The size is tested first, and the loop condition stops at the first mismatch, so no
        // channel of a short result is read. Alpha is not compared.
        bool match = pixel.size() == 4;
        for (int channel = 0; match && channel < 3; ++channel)
            match = std::abs(int(pixel[channel]) - int(c.expected[channel])) <= 2;
        if (!match)
        {
            // Prints -1 for each channel if no pixel came back.
            fprintf(stderr, "lightmap %d shows %d %d %d\n", c.index, pixel.size() == 4 ? pixel[0] : -1,
                    pixel.size() == 4 ? pixel[1] : -1, pixel.size() == 4 ? pixel[2] : -1);
            all = false;
        }
    }
    // Taken out while the host is still alive, so the manager keeps no pointer to it.
    manager->UnregisterTerrain(&host);
    SetManagerInTable(kLightmapSettings, nullptr);
    // The exit code is 0 either way, so this line is what tells success from failure: the test
    // looks for the first text.
    fprintf(stderr, "%s\n", all ? "every lightmap shown" : "a lightmap not shown");
    // Leaving through exit skips the destructors of the locals, the scene among them, and the
    // process ends here.
    std::exit(0);
}
}

// In a process of its own: the splat tests of this suite draw other pictures after a terrain
// scene has run in their process.
TEST(TerrainLightmapMesa, ALightmappedTerrainDrawsItsLightmap)
{
    // In this style the child starts the test program afresh and runs only this test up to the
    // statement below, so it does not inherit device state from tests that ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child leaves with 0 and its error output contains the text; a failed
    // REQUIRE leaves with 2.
    EXPECT_EXIT(DrawTheTerrainWithEachLightmap(), ::testing::ExitedWithCode(0), "every lightmap shown");
}
