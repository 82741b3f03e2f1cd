// Canvases drawing on Mesa: an overlay canvas with a panel, a mask that clips its child exactly
// at its own edge, and a nested canvas, drawn over a camera's black frame; and a world-space
// canvas that a camera draws through its one-frame renderers.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "Runtime/CanvasUI/CanvasRenderer.h"
#include "Runtime/CanvasUI/RectTransform.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingPictures.h"

using namespace UI;

namespace
{
void RegisterCanvasClassesOnce()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCanvasClasses();
}

template <class T>
T* ComponentOf(GameObject* go)
{
    return dynamic_cast<T*>(go->FindComponentExact(T::kClassId));
}

GameObject* MakeUI(const char* name, GameObject* parent, const char* component)
{
    GameObject* go = CreateGameObject(name, "RectTransform", component, nullptr);
    if (parent != nullptr)
        GetTransformOf(go)->SetParent(GetTransformOf(parent), kLocalPositionStays);
    return go;
}

std::vector<UIVertex> Quad(float x, float y, float w, float h, ColorRGBA32 color)
{
    std::vector<UIVertex> v(4);
    const float xs[4] = {x, x, x + w, x + w};
    const float ys[4] = {y, y + h, y + h, y};
    const float us[4] = {0, 0, 1, 1};
    const float vs[4] = {0, 1, 1, 0};
    for (size_t i = 0; i < 4; ++i)
    {
        v[i].position = Vector3f(xs[i], ys[i], 0);
        v[i].normal = Vector3f(0, 0, -1);
        v[i].color = color;
        v[i].uv0 = Vector2f(us[i], vs[i]);
        v[i].tangent = Vector4f{1, 0, 0, -1};
    }
    return v;
}

CanvasRenderer* AddQuad(GameObject* go, Material* material, Texture2D* texture, float x, float y, float size,
                        ColorRGBA32 color)
{
    CanvasRenderer* r = ComponentOf<CanvasRenderer>(go);
    const std::vector<UIVertex> q = Quad(x, y, size, size, color);
    r->SetVertices(q.data(), 4);
    r->SetMaterial(material, texture);
    return r;
}

// The whole 64 x 64 frame against its stored picture (MOVRA_UPDATE_GOLDEN=1 writes it); a
// failing frame is kept in the test's temporary folder.
void ExpectPicture(const char* name)
{
    using namespace MeshDrawingPictures;
    std::vector<uint8_t> bottomUp(kPictureSize * kPictureSize * 4);
    GetGfxDevice().CaptureScreenshot(0, 0, kPictureSize, kPictureSize, bottomUp.data());
    std::vector<uint8_t> frame(bottomUp.size());
    for (int row = 0; row < kPictureSize; ++row)
        std::copy_n(bottomUp.begin() + (kPictureSize - 1 - row) * kPictureSize * 4, kPictureSize * 4,
                    frame.begin() + row * kPictureSize * 4);
    const std::string path = std::string(MOVRA_SOURCE_DIR "/tests/Runtime/CanvasUI/Mesa/fixtures/") + name;
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(WritePng(path, frame)) << path;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(ReadPng(path, golden)) << "no stored picture " << path << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const int differing = DifferingPixels(frame, golden);
    if (differing > 8)
        WritePng(testing::TempDir() + name, frame);
    EXPECT_LE(differing, 8) << "pixels differ from " << path;
}

void ExpectColor(rendering_test::Scene& scene, int x, int y, int r, int g, int b)
{
    const std::vector<uint8_t> rgba = scene.Pixel(x, y);
    EXPECT_NEAR(rgba[0], r, 8) << x << "," << y;
    EXPECT_NEAR(rgba[1], g, 8) << x << "," << y;
    EXPECT_NEAR(rgba[2], b, 8) << x << "," << y;
}

TEST(CanvasMesa, AnOverlayDrawsItsPanelMaskedChildAndNestedCanvasOverTheFrame)
{
    RegisterCanvasClassesOnce();
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << scene.Error();
    if (GetScreenManagerPtr() == nullptr)
        CreateScreenManager();
    UpdateScreenState(64, 64, 3);
    scene.AddCamera(Vector3f(0, 0, -10), 1);

    Shader* shader = scene.LoadShader("UI-Default.shader");
    Texture2D* white = BuildTexture(4, 4, kTexFormatRGBA32, [](uint8_t* p, int, int, int, int) {
        p[0] = p[1] = p[2] = p[3] = 255;
    }, false);
    static FastPropertyName s_Stencil("_Stencil"), s_Comp("_StencilComp"), s_Read("_StencilReadMask"),
        s_Write("_StencilWriteMask");
    Material* plain = Material::CreateMaterial(shader, 0);
    Material* maskBase = Material::CreateMaterial(shader, 0);
    // The child draws only where the mask's bit (1) is set.
    Material* clipped = Material::CreateMaterial(shader, 0);
    clipped->SetFloat(s_Stencil.index, 1);
    clipped->SetFloat(s_Comp.index, 3);
    clipped->SetFloat(s_Read.index, 1);
    clipped->SetFloat(s_Write.index, 0);

    GameObject* root = MakeUI("canvas", nullptr, "Canvas");
    Canvas* canvas = ComponentOf<Canvas>(root);
    canvas->SetRenderMode(kScreenSpaceOverlay);
    GetCanvasManager()->UpdateCanvasRectTransforms();
    // Canvas units are pixels from the centre (32, 32).
    AddQuad(MakeUI("panel", root, "CanvasRenderer"), plain, white, -24, -24, 32, ColorRGBA32(0, 0, 255, 255));
    GameObject* maskGo = MakeUI("mask", root, "CanvasRenderer");
    CanvasRenderer* mask = AddQuad(maskGo, maskBase, white, -16, -16, 16, ColorRGBA32(64, 64, 64, 255));
    mask->SetIsMask(true);
    AddQuad(MakeUI("child", maskGo, "CanvasRenderer"), clipped, white, -20, -20, 40, ColorRGBA32(255, 0, 0, 255));
    GameObject* nestedGo = MakeUI("nested", root, "Canvas");
    ASSERT_EQ(ComponentOf<Canvas>(nestedGo)->GetParentCanvas(), canvas);
    AddQuad(MakeUI("inside", nestedGo, "CanvasRenderer"), plain, white, 8, 8, 8, ColorRGBA32(0, 255, 0, 255));

    scene.Render();
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    GetCanvasManager()->RenderOverlays();
    device.EndFrame();
    EXPECT_EQ(GetCanvasZTestMode(), 8.0f);

    ExpectColor(scene, 4, 4, 0, 0, 0);        // the camera's frame
    ExpectColor(scene, 10, 10, 0, 0, 255);    // panel
    ExpectColor(scene, 38, 38, 0, 0, 255);    // panel, where the child is cut away
    ExpectColor(scene, 17, 17, 255, 0, 0);    // child inside the mask
    ExpectColor(scene, 31, 31, 255, 0, 0);    // child at the mask's inner edge
    ExpectColor(scene, 33, 33, 0, 0, 255);    // one pixel past the mask's edge
    ExpectColor(scene, 14, 14, 0, 0, 255);    // just outside the mask, low side
    ExpectColor(scene, 44, 44, 0, 255, 0);    // nested canvas
    ExpectColor(scene, 50, 50, 0, 0, 0);
    ExpectPicture("canvas-overlay.png");

    // The viewport is the window in whole pixels, its far edges rounded on their own (the ES
    // devices draw upright, so the orientation leaves it as it is).
    const Rectf window = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0.4f, 8.4f, 40.2f, 40.2f));
    device.BeginFrame();
    GetCanvasManager()->RenderOverlays();
    device.EndFrame();
    int viewport[4] = {};
    device.GetViewport(viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 8);
    EXPECT_EQ(viewport[2], 41);
    EXPECT_EQ(viewport[3], 41);
    GetRenderManager().SetWindowRect(window);

    DestroyGameObjectHierarchy(*root);
    for (Object* o : std::vector<Object*>{plain, maskBase, clipped, white})
        DestroyObjectNoChecks(o);
}

TEST(CanvasMesa, AWorldSpaceCanvasIsDrawnByTheCamera)
{
    RegisterCanvasClassesOnce();
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << scene.Error();
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -10), 1);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    Shader* shader = scene.LoadShader("UI-Default.shader");
    // The run's texture reaches the draw through the renderer's properties: red times the
    // yellow vertex colour leaves red.
    Texture2D* red = BuildTexture(4, 4, kTexFormatRGBA32, [](uint8_t* p, int, int, int, int) {
        p[0] = p[3] = 255;
        p[1] = p[2] = 0;
    }, false);
    Material* plain = Material::CreateMaterial(shader, 0);

    GameObject* root = MakeUI("world", nullptr, "Canvas");
    Canvas* canvas = ComponentOf<Canvas>(root);
    ASSERT_EQ(canvas->GetRenderMode(), kWorldSpace);
    // A 5 x 5 unit square from the origin: the upper right quarter of the 10-unit view.
    AddQuad(MakeUI("square", root, "CanvasRenderer"), plain, red, 0, 0, 5, ColorRGBA32(255, 255, 0, 255));

    GetCanvasManager()->SubmitWorldSpaceCanvases();
    EXPECT_EQ(GetCanvasZTestMode(), 4.0f);
    scene.Render();
    ExpectColor(scene, 48, 48, 255, 0, 0);
    ExpectColor(scene, 16, 16, 0, 0, 0);
    ExpectColor(scene, 16, 48, 0, 0, 0);
    ExpectPicture("canvas-world.png");

    DestroyGameObjectHierarchy(*root);
    DestroyObjectNoChecks(plain);
    DestroyObjectNoChecks(red);
}
// Everything loaded when it is made stays through the test's unloads (carries hide flag 4
// until it goes out of scope), so they unload only what the test made after it.
class LoadedObjectsKept
{
public:
    LoadedObjectsKept()
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(Object::kClassId, &objects, false);
        for (Object* object : objects)
        {
            m_Flags.push_back({object->GetInstanceID(), object->GetHideFlags()});
            object->SetHideFlags(object->GetHideFlags() | 4);
        }
    }
    ~LoadedObjectsKept()
    {
        for (const auto& [id, flags] : m_Flags)
            if (Object* object = FindObjectByInstanceId(id))
                object->SetHideFlags(flags);
    }

private:
    std::vector<std::pair<int32_t, int>> m_Flags;
};

// What a renderer draws with is set at run time and held by the renderer alone: an unload of
// unused assets keeps it and the quad still draws with it; once the renderer is gone, the next
// unload takes it.
TEST(CanvasMesa, WhatARendererDrawsWithSurvivesAnUnloadUntilTheRendererGoes)
{
    RegisterCanvasClassesOnce();
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << scene.Error();
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -10), 1);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    Shader* shader = scene.LoadShader("UI-Default.shader");
    LoadedObjectsKept kept;
    const auto redPixels = [](uint8_t* p, int, int, int, int)
    {
        p[0] = p[3] = 255;
        p[1] = p[2] = 0;
    };
    // Neither is kept by hide flags: only references keep them.
    Texture2D* red = BuildTexture(4, 4, kTexFormatRGBA32, redPixels, false);
    red->SetHideFlags(0);
    Texture2D* unused = BuildTexture(4, 4, kTexFormatRGBA32, redPixels, false);
    unused->SetHideFlags(0);
    Material* plain = Material::CreateMaterial(shader, 0);
    const int32_t redID = red->GetInstanceID();
    const int32_t unusedID = unused->GetInstanceID();
    const int32_t plainID = plain->GetInstanceID();

    GameObject* root = MakeUI("world", nullptr, "Canvas");
    AddQuad(MakeUI("square", root, "CanvasRenderer"), plain, red, 0, 0, 5, ColorRGBA32(255, 255, 0, 255));
    CollectUnusedAssets(true);
    EXPECT_NE(FindObjectByInstanceId(redID), nullptr);
    EXPECT_NE(FindObjectByInstanceId(plainID), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(unusedID), nullptr);

    GetCanvasManager()->SubmitWorldSpaceCanvases();
    scene.Render();
    ExpectColor(scene, 48, 48, 255, 0, 0);
    ExpectPicture("canvas-world.png");

    DestroyGameObjectHierarchy(*root);
    CollectUnusedAssets(true);
    EXPECT_EQ(FindObjectByInstanceId(redID), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(plainID), nullptr);
}

TEST(CanvasMesa, ACameraCanvasIsPlacedBeforeItsCameraAndDrawnOnRequest)
{
    RegisterCanvasClassesOnce();
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << scene.Error();
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -10), 1);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    Shader* shader = scene.LoadShader("UI-Default.shader");
    Texture2D* white = BuildTexture(4, 4, kTexFormatRGBA32, [](uint8_t* p, int, int, int, int) {
        p[0] = p[1] = p[2] = p[3] = 255;
    }, false);
    Material* plain = Material::CreateMaterial(shader, 0);

    GameObject* root = MakeUI("camera canvas", nullptr, "Canvas");
    Canvas* canvas = ComponentOf<Canvas>(root);
    canvas->SetRenderMode(kScreenSpaceCamera);
    canvas->SetCamera(camera);
    canvas->SetPlaneDistance(5);
    ASSERT_EQ(canvas->GetRenderMode(), kScreenSpaceCamera);
    GetCanvasManager()->UpdateCanvasRectTransforms();
    GetCanvasManager()->UpdateCameraCanvases();
    RectTransform* rt = dynamic_cast<RectTransform*>(GetTransformOf(root));
    EXPECT_EQ(rt->GetSizeDelta(), Vector2f(64, 64)) << "the camera's target in pixels";
    EXPECT_NEAR(rt->GetLocalScale().x, 10.0f / 64.0f, 1e-6f);
    EXPECT_NEAR(rt->GetPosition().z, -5.0f, 1e-5f) << "plane distance in front of the camera";
    // Canvas pixels 0 ... 16 from the centre: screen pixels 32 ... 48.
    AddQuad(MakeUI("square", root, "CanvasRenderer"), plain, white, 0, 0, 16, ColorRGBA32(0, 255, 255, 255));

    // A disabled camera gets nothing.
    camera->SetEnabled(false);
    GetCanvasManager()->SubmitCameraSpaceCanvases();
    EXPECT_TRUE(camera->GetIntermediateRenderers().nodes.empty());
    camera->SetEnabled(true);

    // A frame through the render manager leaves the canvas out (nothing submitted it) ...
    scene.Render();
    ExpectColor(scene, 40, 40, 0, 0, 0);
    // ... a render on request submits it through the hook.
    camera->StandaloneRender(0, 0, "");
    ExpectColor(scene, 40, 40, 0, 255, 255);
    ExpectColor(scene, 47, 47, 0, 255, 255);
    ExpectColor(scene, 28, 28, 0, 0, 0);
    ExpectColor(scene, 52, 40, 0, 0, 0);

    DestroyGameObjectHierarchy(*root);
    DestroyObjectNoChecks(plain);
    DestroyObjectNoChecks(white);
}
} // namespace
