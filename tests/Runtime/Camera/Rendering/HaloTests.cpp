/*
 * Tests halos at three levels: the manager's list of entries, the strip vertices written for each
 * entry, and the pixels of a rendered frame. The vertex tests call WriteHaloVertices with
 * hand-made entries and a default matrix, which leaves positions as they are, so expected values
 * can be worked out by hand. The other tests put a manager in the global table first, because
 * components, lights and the renderer are given no manager directly. Entries are then followed by
 * handle, where 0 stands for having no entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Rendering/Halo.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

using rendering_test::Scene;

namespace
{
// Overlays the raw buffer that WriteHaloVertices fills, so the order and types of the fields must
// match what it writes: 12 bytes of position, 4 of colour and 8 of texture coordinates make the 24
// asserted below.
struct StripVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(StripVertex) == 24, "the halo vertex layout");

// A manager of its own in the scene's table, taken out again at the end.
struct ManagerInTable
{
    ManagerInTable()
    {
        // The classes must be registered before ProduceObject can create one by its class id.
        rendering_test::StartClasses();
        manager = dynamic_cast<HaloManager*>(ProduceObject(HaloManager::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kHaloManager, manager);
    }
    ~ManagerInTable() { DestroyObjectImmediately(manager); }
    HaloManager* manager = nullptr;
};

// The handle is the same for each entry made here, which is enough for WriteHaloVertices; its
// tests never look an entry up by handle.
HaloManager::HaloEntry Entry(const Vector3f& position, float size, ColorRGBA32 color, uint32_t layerBit = 1)
{
    HaloManager::HaloEntry entry;
    entry.position = position;
    entry.size = size;
    entry.color = color;
    entry.layerBit = layerBit;
    entry.handle = 1;
    return entry;
}
}

// Removing the middle of handles 1, 2, 3 leaves 1, 3 in that order. The next handle comes from the
// last entry, 3 + 1 = 4; taking it from the count, 2 + 1 = 3, would collide with a handle still in
// use.
TEST(Halo, HandlesGrowAlongTheArrayAndRemovalKeepsTheOrder)
{
    ManagerInTable table;
    HaloManager& manager = *table.manager;
    EXPECT_EQ(manager.AddHalo(), 1);
    EXPECT_EQ(manager.AddHalo(), 2);
    EXPECT_EQ(manager.AddHalo(), 3);
    // A reference into the manager's array, so it is read before the removal and addition below
    // change that array.
    const HaloManager::HaloEntry& fresh = manager.GetHalos()[0];
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerBit, 1u);
    manager.RemoveHalo(2);
    ASSERT_EQ(manager.GetHalos().size(), 2u);
    EXPECT_EQ(manager.GetHalos()[0].handle, 1);
    EXPECT_EQ(manager.GetHalos()[1].handle, 3);
    EXPECT_EQ(manager.AddHalo(), 4) << "the last handle plus one";
    manager.RemoveHalo(99);
    manager.UpdateHalo(99, ColorRGBA32(1, 2, 3, 4), 8, Vector3f(1, 2, 3), 7);
    EXPECT_EQ(manager.GetHalos().size(), 3u) << "unknown handles change nothing";
    // Handle 3 now sits at index 1, which shows that updates search by handle and do not use it as
    // an index.
    manager.UpdateHalo(3, ColorRGBA32(1, 2, 3, 4), 8, Vector3f(1, 2, 3), 7);
    EXPECT_EQ(manager.GetHalos()[1].color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(manager.GetHalos()[1].size, 7.0f);
    EXPECT_EQ(manager.GetHalos()[1].layerBit, 8u);
}

// The halo is centred at (1, 2) with size 2, so its square runs from -1 to 3 in x and from 0 to 4
// in y, with u and v going from 0 to 1 across it. The camera looks along -z, so the centre's z of
// -10 + 0.666 = -9.334 is nearer to the camera than the rim.
TEST(Halo, StripIsAFanOfEightTrianglesWithTheCentrePulledForward)
{
    std::vector<StripVertex> v(HaloManager::kVerticesPerHalo);
    const std::vector<HaloManager::HaloEntry> halos = {Entry(Vector3f(1, 2, -10), 2.0f, ColorRGBA32(200, 100, 50, 255))};
    ASSERT_EQ(HaloManager::WriteHaloVertices(halos, Matrix4x4f(), 1, v.data()), 1);
    // M, M, then rim point and M in turn, then M: the rim left, bottom-left, bottom, ...
    const float rim[9][4] = {{-1, 2, 0, 0.5f}, {-1, 0, 0, 0}, {1, 0, 0.5f, 0}, {3, 0, 1, 0}, {3, 2, 1, 0.5f},
                             {3, 4, 1, 1},     {1, 4, 0.5f, 1}, {-1, 4, 0, 1}, {-1, 2, 0, 0.5f}};
    // These are the slots of the centre M. It is doubled at both ends, and the repeated vertices
    // give triangles of zero area, so strips of successive halos can be joined without visible
    // triangles between them.
    for (int i : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20})
    {
        EXPECT_FLOAT_EQ(v[i].x, 1.0f) << i;
        EXPECT_FLOAT_EQ(v[i].y, 2.0f) << i;
        EXPECT_FLOAT_EQ(v[i].z, -10.0f + 0.333f * 2.0f) << i;
        EXPECT_EQ(v[i].u, 0.5f) << i;
    }
    for (int k = 0; k < 9; ++k)
    {
        // Rim point k is at slot 2 + 2k, from 2 to 18. The ninth point repeats the first and
        // closes the fan.
        const StripVertex& p = v[static_cast<size_t>(2 + 2 * k)];
        EXPECT_FLOAT_EQ(p.x, rim[k][0]) << k;
        EXPECT_FLOAT_EQ(p.y, rim[k][1]) << k;
        EXPECT_FLOAT_EQ(p.z, -10.0f) << k;
        EXPECT_EQ(p.u, rim[k][2]) << k;
        EXPECT_EQ(p.v, rim[k][3]) << k;
        EXPECT_EQ(p.r, 200);
        EXPECT_EQ(p.a, 255);
    }
}

// The fade factor k is an integer out of 256. Half way between r and 2r it is 129, and 200 * 129 /
// 256 = 100.8 is cut to 100. At exactly r, k = 1 gives 200 / 256, cut to 0: the halo is black but
// still written, so the count stays 1. It drops to 0 just inside r.
TEST(Halo, HalosTooCloseBehindOrMaskedAreLeftOutAndNearOnesFade)
{
    struct Case
    {
        float z;
        uint32_t layerBit;
        int written;
        uint8_t red;
        const char* what;
    };
    // Size 2, colour red 200: from 2r (z = -4) to r (z = -2) the colour fades out.
    const Case cases[] = {
        {-10.0f, 1, 1, 200, "far enough: as stored"},
        {-4.0f, 1, 1, 200, "at 2r: k = 256"},
        {-3.0f, 1, 1, 100, "half way: k = floor(127.5 + 0.5) + 1 = 129"},
        {-2.0f, 1, 1, 0, "at r: k = 1"},
        {-1.9f, 1, 0, 0, "closer than its radius"},
        {5.0f, 1, 0, 0, "behind the camera"},
        {-10.0f, 2, 0, 0, "on a layer the camera does not see"},
    };
    for (const Case& c : cases)
    {
        std::vector<StripVertex> v(HaloManager::kVerticesPerHalo);
        const std::vector<HaloManager::HaloEntry> halos = {
            Entry(Vector3f(0, 0, c.z), 2.0f, ColorRGBA32(200, 100, 50, 255), c.layerBit)};
        // The mask passed is 1, so an entry with layerBit 2 shares no bit with it and is skipped.
        ASSERT_EQ(HaloManager::WriteHaloVertices(halos, Matrix4x4f(), 1, v.data()), c.written) << c.what;
        if (c.written == 1)
        {
            EXPECT_EQ(v[0].r, c.red) << c.what;
        }
    }
    // Only the first 3120 halos are considered.
    std::vector<HaloManager::HaloEntry> many(HaloManager::kMaxHalos + 5, Entry(Vector3f(0, 0, -10), 1, ColorRGBA32()));
    // Sized for all the entries, five more than the limit, so the result is decided by the limit
    // and not by the room in the buffer.
    std::vector<StripVertex> v(many.size() * HaloManager::kVerticesPerHalo);
    EXPECT_EQ(HaloManager::WriteHaloVertices(many, Matrix4x4f(), 1, v.data()), HaloManager::kMaxHalos);
}

// A halo component owns one manager entry while it is active and enabled. Moving the transform
// updates that entry in place, and disabling the component removes it and resets the handle to 0.
// A light with its halo switched on follows the same rule through its own handle.
TEST(Halo, ComponentsAndLightsKeepTheirEntries)
{
    ManagerInTable table;
    GameObject* gameObject = CreateGameObject("Glow", "Transform", nullptr);
    GetTransformOf(gameObject)->SetPosition(Vector3f(1, 2, 3));
    Halo* halo = dynamic_cast<Halo*>(AddComponentToGameObject(*gameObject, Halo::kClassId, {}, nullptr));
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetColor(), ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(halo->GetSize(), 5.0f);
    ASSERT_NE(halo->GetHandle(), 0) << "an active, enabled halo has an entry";
    ASSERT_EQ(table.manager->GetHalos().size(), 1u);
    EXPECT_FLOAT_EQ(table.manager->GetHalos()[0].position.y, 2.0f);
    GetTransformOf(gameObject)->SetPosition(Vector3f(4, 5, 6));
    EXPECT_FLOAT_EQ(table.manager->GetHalos()[0].position.x, 4.0f) << "follows its transform";
    halo->SetEnabled(false);
    EXPECT_EQ(halo->GetHandle(), 0);
    EXPECT_TRUE(table.manager->GetHalos().empty());

    // The stored form: the behaviour part, the colour as one value, the size.
    halo->SetColor(ColorRGBA32(1, 2, 3, 4));
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    halo->VirtualWrite(write);
    write.GetWriter().Finish();
    // 12 bytes of behaviour data, 4 of colour and 4 of size. The colour is read back at offset 12
    // as one little-endian value, so red = 1 is the lowest byte and alpha = 4 the highest.
    ASSERT_EQ(bytes.size(), 20u);
    uint32_t rgba = 0;
    std::memcpy(&rgba, &bytes[12], 4);
    EXPECT_EQ(rgba, 0x04030201u);
    DestroyObjectImmediately(gameObject);

    // A light that draws a halo drives an entry of its own.
    GameObject* lamp = CreateGameObject("Lamp", "Light", nullptr);
    Light* light = dynamic_cast<Light*>(lamp->FindComponentExact(Light::kClassId));
    ASSERT_NE(light, nullptr);
    light->SetDrawHalo(true);
    EXPECT_NE(light->GetHaloHandle(), 0);
    // The halo component gave up its entry when it was disabled, so the one counted here belongs
    // to the light.
    EXPECT_EQ(table.manager->GetHalos().size(), 1u);
    light->SetDrawHalo(false);
    EXPECT_TRUE(table.manager->GetHalos().empty());
    DestroyObjectImmediately(lamp);
}

// Renders the same halo twice, before and after the shader can be found, so the second picture
// differs from the first through the shader and its material alone.
TEST(Halo, DrawnOverTheImageOnlyWithItsShader)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    // Declared after the scene, so the manager is destroyed first, while the scene still exists.
    ManagerInTable table;
    table.manager->OnAfterLoad(0);
    scene.AddCamera(Vector3f(0, 0, 0), kRenderPathForward);
    const int32_t handle = table.manager->AddHalo();
    table.manager->UpdateHalo(handle, ColorRGBA32(200, 100, 0, 255), 1, Vector3f(0, 0, 10), 2.0f);

    // Without the shader nothing is drawn.
    scene.Render();
    EXPECT_EQ(scene.Pixel(32, 32)[0], 0);

    ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    Shader* shader = scene.LoadShader("Internal-Halo.shader");
    mapper->AddShader(shader, "Hidden/Internal-Halo");
    // The mapper has to be in the table before GetHaloMaterial is called, because the shader is
    // found through it by name.
    SetManagerInTable(kScriptMapper, mapper);
    Material* material = GetHaloMaterial();
    ASSERT_NE(material, nullptr);
    Texture2D* falloff = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(falloff->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // White in all 16 texels, so the falloff leaves the halo's colour unchanged and the centre
    // pixel can be compared with the stored 200 and 100.
    std::vector<ColorRGBA32> white(16, ColorRGBA32(255, 255, 255, 255));
    falloff->SetPixels32(0, white.data(), 16);
    falloff->Apply(false, false);
    static FastPropertyName s_Falloff("_HaloFalloff");
    material->SetTexture(s_Falloff.index, falloff);

    scene.Render();
    const std::vector<uint8_t> centre = scene.Pixel(32, 32);
    EXPECT_NEAR(centre[0], 200, 3);
    EXPECT_NEAR(centre[1], 100, 3);
    EXPECT_EQ(scene.Pixel(2, 2)[0], 0) << "outside the disc";

    // The slot is cleared before the mapper is destroyed, so the table never holds a pointer to a
    // dead object.
    SetManagerInTable(kScriptMapper, nullptr);
    DestroyObjectImmediately(material);
    DestroyObjectImmediately(falloff);
    DestroyObjectImmediately(mapper);
}
