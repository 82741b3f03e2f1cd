/*
 * Checks lens flares from slot bookkeeping up to rendered pixels. A flare source holds a numbered
 * slot in a FlareManager, a registered camera holds one visibility value per slot, and
 * UpdateVisibility moves those values according to view, layers and ray casts. The first two tests
 * drive a local manager directly; the last two go through components and the global manager.
 * Geometry is checked without rendering, by comparing image rectangles and quad vertices with
 * hand-worked numbers. The ray-cast interface and the manager table are global, so a test that
 * replaces an entry has to put it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/Flare.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

using rendering_test::Scene;

namespace
{
// Answers every ray with the configured result and counts the casts.
class StubRaycast : public IRaycast
{
public:
    bool Raycast(const Vector3f&, const Vector3f& direction, float distance, uint32_t layerMask,
                 RaycastHit&) override
    {
        // Counting before the answer lets a test prove that an update cast no ray, by comparing
        // the count before and after it.
        ++casts;
        lastDirection = direction;
        lastDistance = distance;
        lastMask = layerMask;
        return blocked;
    }
    // Read at the time of the cast, so a test can flip it between two updates without installing
    // the stub again.
    bool blocked = false;
    int casts = 0;
    Vector3f lastDirection;
    float lastDistance = 0.0f;
    uint32_t lastMask = 0;
};

// Installs the stub for one test and puts back what was there.
struct RaycastInstalled
{
    // The initialiser reads the current interface before the body replaces it; the other order
    // would save the stub itself. Restoring in the destructor also covers a test that leaves early
    // through a failed ASSERT.
    explicit RaycastInstalled(IRaycast* raycast) : previous(GetRaycastInterface()) { SetRaycastInterface(raycast); }
    ~RaycastInstalled() { SetRaycastInterface(previous); }
    IRaycast* previous;
};

// Returns a flare with exactly one element and fog off, so that scene fog has no part in the
// expected colours. The caller has to destroy it.
Flare* MakeFlare(const FlareElement& element)
{
    Flare* flare = dynamic_cast<Flare*>(ProduceObject(Flare::kClassId, 0, 40, kCreateObjectDefault));
    flare->SetDefaultValues();
    // Comes after SetDefaultValues and replaces the whole list, so whatever elements the defaults
    // may set cannot add to the result.
    flare->GetElements().assign(1, element);
    flare->SetUseFog(false);
    return flare;
}
}

TEST(Flares, SlotsAreReusedAndCamerasHoldOneValuePerSlot)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    Camera* camera = scene.AddCamera(Vector3f(0, 0, 0), kRenderPathForward);
    FlareManager manager;
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    manager.AddCamera(*camera);
    ASSERT_NE(manager.GetVisibility(*camera), nullptr);
    // The two slots taken before the camera was registered get values too; a slot added later
    // extends the list of a camera already registered.
    EXPECT_EQ(manager.GetVisibility(*camera)->size(), 2u);
    EXPECT_EQ(manager.AddFlare(), 2);
    EXPECT_EQ(manager.GetVisibility(*camera)->size(), 3u);
    manager.RemoveFlare(1);
    // The freed entry stays in the list marked unused, so handle 2 remains valid and the next
    // AddFlare can return 1 instead of 3.
    EXPECT_FALSE(manager.GetFlares()[1].used);
    EXPECT_EQ(manager.AddFlare(), 1) << "the lowest free slot is taken again";
    EXPECT_TRUE(manager.GetFlares()[1].used);
    // Out-of-range handles change nothing.
    manager.RemoveFlare(7);
    manager.UpdateFlare(-1, 0, Vector3f(0, 0, 0), false, ColorRGBAf(1, 1, 1, 1), 1, 1, 1, 0);
    manager.RemoveCamera(*camera);
    EXPECT_EQ(manager.GetVisibility(*camera), nullptr);
}

TEST(Flares, VisibilityFadesInAndOutAtHalfTheRate)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    Camera* camera = scene.AddCamera(Vector3f(0, 0, 0), kRenderPathForward);
    StubRaycast raycast;
    RaycastInstalled installed(&raycast);
    FlareManager manager;
    const int32_t handle = manager.AddFlare();
    // A source straight ahead, fading 0.2 per update (one second per update without a clock).
    manager.UpdateFlare(handle, 0, Vector3f(0, 0, 10), false, ColorRGBAf(1, 1, 1, 1), 1.0f, 0.2f, 1u, 6u);
    manager.AddCamera(*camera);
    // A reference into the manager, not a copy, so it shows each later update. No slot is added
    // and the camera stays registered for the rest of the test.
    const std::vector<float>& v = *manager.GetVisibility(*camera);

    // A new value starts at 0 and rises by the full step: 0 + 0.2 = 0.2, then 0.4, then 0.6.
    const float fadeIn[] = {0.2f, 0.4f, 0.6f};
    for (float expected : fadeIn)
    {
        manager.UpdateVisibility(*camera);
        EXPECT_NEAR(v[0], expected, 1e-5f);
    }
    // The ray covers just the stretch between camera and source, 10 units here, along a unit
    // direction. Its mask is the complement of the ignored layers, 6.
    EXPECT_NEAR(raycast.lastDistance, 10.0f, 1e-4f);
    EXPECT_NEAR(raycast.lastDirection.z, 1.0f, 1e-5f);
    EXPECT_EQ(raycast.lastMask, ~6u);

    raycast.blocked = true;
    // A blocked source loses half the step per update: 0.6 - 0.2 / 2 = 0.5, then 0.4, then 0.3.
    const float fadeOut[] = {0.5f, 0.4f, 0.3f};
    for (float expected : fadeOut)
    {
        manager.UpdateVisibility(*camera);
        EXPECT_NEAR(v[0], expected, 1e-5f);
    }

    // Off to the side of the view: no ray, fading out.
    raycast.blocked = false;
    // With x = 100 at depth 10 the source lies far outside the view. The value must still drop
    // from 0.3 to 0.2 while this count stays put.
    const int casts = raycast.casts;
    manager.UpdateFlare(handle, 0, Vector3f(100, 0, 10), false, ColorRGBAf(1, 1, 1, 1), 1.0f, 0.2f, 1u, 6u);
    manager.UpdateVisibility(*camera);
    EXPECT_NEAR(v[0], 0.2f, 1e-5f);
    EXPECT_EQ(raycast.casts, casts);

    // A source whose own layer is ignored keeps its value.
    manager.UpdateFlare(handle, 0, Vector3f(0, 0, 10), false, ColorRGBAf(1, 1, 1, 1), 1.0f, 0.2f, 2u, 6u);
    // Layer bit 2 is among the ignored layers (2 & 6 = 2), whereas bit 1 used before is not (1 & 6
    // = 0). Neither fade step is applied, so 0.2 stays.
    manager.UpdateVisibility(*camera);
    EXPECT_NEAR(v[0], 0.2f, 1e-5f);

    // A directional source is cast against along its negated direction, 10000 far; without a
    // ray-cast interface it counts as seen.
    manager.UpdateFlare(handle, 0, Vector3f(0, 0, -1), true, ColorRGBAf(1, 1, 1, 1), 1.0f, 0.2f, 1u, 6u);
    manager.UpdateVisibility(*camera);
    EXPECT_EQ(raycast.lastDistance, 10000.0f);
    EXPECT_NEAR(raycast.lastDirection.z, 1.0f, 1e-5f);
    // Directional sources fade by the same step: 0.2 + 0.2 = 0.4, and 0.6 after the update without
    // an interface.
    EXPECT_NEAR(v[0], 0.4f, 1e-5f);
    // The guard's destructor still reinstates the interface saved at the start, whatever is set
    // here.
    SetRaycastInterface(nullptr);
    manager.UpdateVisibility(*camera);
    EXPECT_NEAR(v[0], 0.6f, 1e-5f);
}

TEST(Flares, ImageRectanglesOfTheLayouts)
{
    struct Case
    {
        int layout;
        uint32_t image;
        float u0, u1, vt, vb;
    };
    // The inset passed for both u and v. It pulls edges inwards, so layout 0 image 1 spans 0.51 to
    // 0.74 in v instead of 0.5 to 0.75. Layout 1 has edges without it: images 0 and 2 start at
    // exactly u = 0, and their top edges are not inset either.
    const float d = 0.01f;
    const Case cases[] = {
        {0, 0, d, 1 - d, d, 0.5f - d},
        {0, 1, d, 0.5f - d, 0.5f + d, 0.75f - d},
        {0, 4, 0.5f + d, 1 - d, 0.75f + d, 1 - d},
        {1, 0, 0, 1 - d, 0, 0.5f - d},
        {1, 2, 0, 0.5f - d, 0.75f, 1 - d},
        {1, 4, 0.75f + d, 1 - d, 0.5f + d, 0.625f - d},
        {3, 3, 0.5f + d, 1 - d, 0.5f + d, 1 - d},
        {5, 5, 0.25f + d, 0.5f - d, 0.25f + d, 0.5f - d},
    };
    for (const Case& c : cases)
    {
        float u0, u1, vt, vb;
        Flare::GetImageRect(c.layout, c.image, d, d, u0, u1, vt, vb);
        const std::string name = "layout " + std::to_string(c.layout) + " image " + std::to_string(c.image);
        EXPECT_NEAR(u0, c.u0, 1e-6f) << name;
        EXPECT_NEAR(u1, c.u1, 1e-6f) << name;
        EXPECT_NEAR(vt, c.vt, 1e-6f) << name;
        EXPECT_NEAR(vb, c.vb, 1e-6f) << name;
    }
}

TEST(Flares, ElementQuadsSitOnTheLineThroughTheCentre)
{
    rendering_test::StartClasses();
    FlareElement element;
    // Half way from the source at (3, 4) to the centre at (0, 0), which puts the middle of the
    // quad at (1.5, 2).
    element.m_Position = 0.5f;
    element.m_Size = 1.0f;
    element.m_Color = ColorRGBAf(1, 0.5f, 1, 1);
    element.m_Rotate = false;
    Flare* flare = MakeFlare(element);
    FlareVertex quad[4];
    // Intensity 0.5 zooms the element: h = 1 x (-10) x 0.01 x 0.5.
    flare->WriteVertices(Vector3f(3, 4, -10), ColorRGBAf(0.5f, 1, 1, 1), 0.5f, quad);
    // Negative because the depth is, so corner 0, at minus h, lies on the larger side: x = 1.55
    // against 1.45 for corner 2.
    const float h = -0.05f;
    EXPECT_NEAR(quad[0].x, 1.5f - h, 1e-6f);
    EXPECT_NEAR(quad[0].y, 2.0f - h, 1e-6f);
    EXPECT_NEAR(quad[2].x, 1.5f + h, 1e-6f);
    EXPECT_NEAR(quad[2].y, 2.0f + h, 1e-6f);
    EXPECT_EQ(quad[1].z, -10.0f);
    // No texture: the whole upper half of layout 0, v counted from the top.
    EXPECT_EQ(quad[0].u, 1.0f);
    EXPECT_EQ(quad[0].v, 1.0f);
    EXPECT_EQ(quad[2].u, 0.0f);
    EXPECT_EQ(quad[2].v, 0.5f);
    // Source colour times element colour, faded by the intensity.
    EXPECT_EQ(quad[0].color.r, 64);
    EXPECT_EQ(quad[0].color.g, 64);
    EXPECT_EQ(quad[0].color.b, 128);

    // Turned towards the centre: (c, s) = (0.6, 0.8), e1 = 1.4 c h, e2 = 1.4 s h.
    flare->GetElements()[0].m_Rotate = true;
    flare->WriteVertices(Vector3f(3, 4, -10), ColorRGBAf(1, 1, 1, 1), 0.5f, quad);
    // The direction is (3, 4) / 5. With h = -0.05 this corner comes to (1.5 - 0.056, 2 + 0.042) =
    // (1.444, 2.042).
    EXPECT_NEAR(quad[1].x, 1.5f + 1.4f * 0.8f * h, 1e-6f);
    EXPECT_NEAR(quad[1].y, 2.0f - 1.4f * 0.6f * h, 1e-6f);
    DestroyObjectImmediately(flare);
}

TEST(Flares, LensFlareDrawsOverTheCameraWithAFlareLayerOnlyWithItsShader)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    Camera* camera = scene.AddCamera(Vector3f(0, 0, 0), kRenderPathForward);
    std::string error;
    ASSERT_NE(AddComponentByClassName(*camera->GetGameObject(), "FlareLayer", &error), nullptr) << error;
    // Adding the layer component is what registers the camera with the global manager; the test
    // never calls AddCamera on it.
    ASSERT_TRUE(GetFlareManager().HasCamera(*camera));

    Texture2D* white = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    std::vector<ColorRGBA32> pixels(16, ColorRGBA32(255, 255, 255, 255));
    white->SetPixels32(0, pixels.data(), 16);
    white->Apply(false, false);
    FlareElement element;
    // At depth 10 and without zoom the half extent is 10 x 10 x 0.01 = 1, enough to cover the
    // middle pixel and leave the corner pixel black.
    element.m_Size = 10.0f;
    element.m_Zoom = false;
    Flare* flare = MakeFlare(element);
    flare->SetTextureID(white->GetInstanceID());

    GameObject* source = CreateGameObject("Source", "Transform", nullptr);
    GetTransformOf(source)->SetPosition(Vector3f(0, 0, 10));
    LensFlare* lens = dynamic_cast<LensFlare*>(AddComponentByClassName(*source, "LensFlare", &error));
    ASSERT_NE(lens, nullptr) << error;
    lens->SetFlareID(flare->GetInstanceID());
    lens->SetColor(ColorRGBAf(0.8f, 0.4f, 0.2f, 1.0f));
    ASSERT_GE(lens->GetHandle(), 0);

    // Without the shader nothing is drawn.
    scene.Render();
    EXPECT_EQ(scene.Pixel(32, 32)[0], 0);

    ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    mapper->AddShader(scene.LoadShader("Internal-Flare.shader"), "Hidden/Internal-Flare");
    SetManagerInTable(kScriptMapper, mapper);
    scene.Render();
    const std::vector<uint8_t> centre = scene.Pixel(32, 32);
    // The texture is white, so the lens colour shows unchanged: 0.8, 0.4 and 0.2 times 255 are
    // 204, 102 and 51.
    EXPECT_NEAR(centre[0], 204, 3);
    EXPECT_NEAR(centre[1], 102, 3);
    EXPECT_NEAR(centre[2], 51, 3);
    EXPECT_EQ(scene.Pixel(1, 1)[0], 0) << "outside the element";

    // A script's render of the disabled camera draws its flares; a render of it from the
    // loops, or with a replacement shader, does not.
    GfxDevice& device = GetGfxDevice();
    camera->SetEnabled(false);
    device.SetViewport(0, 0, 64, 64);
    // The 0 as second argument means no replacement shader; the next call passes a shader's
    // instance ID there.
    camera->StandaloneRender(0, 0, std::string());
    EXPECT_NEAR(scene.Pixel(32, 32)[0], 204, 3) << "standalone render";
    camera->StandaloneRender(0, scene.LoadShader("Unlit-Color.shader")->GetInstanceID(), std::string());
    EXPECT_EQ(scene.Pixel(32, 32)[0], 0) << "replacement-shader render";
    {
        CullResults results;
        // These steps do by hand what a loop render needs: renderers are updated before culling,
        // and the cull results feed the render between BeginFrame and EndFrame.
        RenderManager::UpdateAllRenderers();
        camera->CullForRendering(results);
        device.BeginFrame();
        camera->Render(results, 2);
        device.EndFrame();
    }
    EXPECT_EQ(scene.Pixel(32, 32)[0], 0) << "disabled camera in the loops";
    camera->SetEnabled(true);

    // Without the layer the camera draws no flares.
    GameObject* holder = camera->GetGameObject();
    // The lens flare and its slot stay alive, so the black pixel that follows comes from the
    // camera no longer being registered.
    DestroyObjectImmediately(holder->FindComponentExact(FlareLayer::kClassId));
    EXPECT_FALSE(GetFlareManager().HasCamera(*camera));
    scene.Render();
    EXPECT_EQ(scene.Pixel(32, 32)[0], 0);

    // The table must let go of the mapper before it is destroyed below, or later lookups would
    // reach a dead object.
    SetManagerInTable(kScriptMapper, nullptr);
    DestroyObjectImmediately(source);
    DestroyObjectImmediately(flare);
    DestroyObjectImmediately(white);
    DestroyObjectImmediately(mapper);
    EXPECT_FALSE(GetFlareManager().GetFlares()[0].used) << "the destroyed component gave its slot back";
}

TEST(Flares, ALightTakesASlotOnlyForAFlareAndWhileItIsEnabled)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    FlareElement element;
    Flare* flare = MakeFlare(element);
    Texture2D* notAFlare = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    GameObject* holder = CreateGameObject("FlaredLight", "Transform", "Light", nullptr);
    Light* light = dynamic_cast<Light*>(holder->FindComponentExact(Light::kClassId));
    ASSERT_NE(light, nullptr);

    // The ID belongs to a live object of the wrong class, so a handle of -1, meaning no slot,
    // shows that the type is checked too.
    light->SetFlareID(notAFlare->GetInstanceID());
    EXPECT_EQ(light->GetFlareHandle(), -1) << "a texture is no flare";

    light->SetFlareID(flare->GetInstanceID());
    // Kept because the light reports -1 once disabled, and the slot's state can then be looked up
    // only by the old number.
    const int32_t first = light->GetFlareHandle();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(GetFlareManager().GetFlares()[first].used);
    light->SetEnabled(false);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_FALSE(GetFlareManager().GetFlares()[first].used) << "disabling gives the slot back";
    light->SetEnabled(true);
    EXPECT_GE(light->GetFlareHandle(), 0) << "enabling takes a slot again";
    // Clearing the ID gives up the slot even though the light is still enabled; both conditions
    // must hold to keep one.
    light->SetFlareID(0);
    EXPECT_EQ(light->GetFlareHandle(), -1);

    DestroyObjectImmediately(holder);
    DestroyObjectImmediately(flare);
    DestroyObjectImmediately(notAFlare);
}
