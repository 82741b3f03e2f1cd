// The screen-space GUI elements: the registry's queued records, GUI text placement and the
// GUI layer's hit test order over elements made in a small scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIObjectCache.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// The class system and the render manager are started once per process and shared by the tests, so
// anything that produces objects calls this first. Repeated calls return at the flag.
void StartGUIClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartClassSystemForTests([] {
        RegisterSceneClasses();
        RegisterMeshClass();
        RegisterFontClass();
        RegisterShaderClass();
        RegisterMaterialClass();
        RegisterGUITextClasses();
        RegisterGUITextureClass();
        RegisterCameraClass();
        RegisterGUILayerClass();
    });
    // Comes after the classes are registered and behind the same flag, so there is a single call
    // to it however many worlds are built.
    CreateRenderManager();
}

// A static font: size 10, line spacing 12, every lower-case letter 5 wide, with a material.
struct GUIWorld
{
    Font* font = nullptr;
    Material* material = nullptr;
    // Game objects the destructor destroys. Whatever a derived world or a helper creates must be
    // added here, or it outlives the test.
    std::vector<GameObject*> objects;
    GUIWorld()
    {
        StartGUIClasses();
        font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
        font->SetDefaultValues();
        font->SetFontSize(10);
        font->SetLineSpacingField(12.0f);
        // Only lower-case letters are added. At 5 units each, the "abc" used throughout is 15 wide
        // and one line of 12 high, which the expected rectangles rest on.
        for (int c = 'a'; c <= 'z'; ++c)
            font->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(0, -1, 5, -9), c, false, 10, 0, 5.0f);
        // Runs after the loop so that the lookup covers all the letters just added.
        font->RebuildCharacterLookup();
        material = static_cast<Material*>(ProduceObject(Material::kClassId, 0, 40, kCreateObjectDefault));
        material->SetDefaultValues();
        // The font names its material by instance ID. This link is what lets a text without a
        // material of its own find one.
        font->GetDefaultMaterialPPtr().SetInstanceID(material->GetInstanceID());
        // Element positions are fractions of this window, so (0.5, 0.5) becomes pixel (512, 384).
        GetRenderManager().SetWindowRect(Rectf(0, 0, 1024, 768));
        // The manager outlives each world, so records still queued from before are applied now and
        // do not mix with the test's own.
        GetGUIManagerPtr()->ApplyPending();
    }
    // The order matters: the game objects go first because their texts use the font, then the
    // records they queued are applied and the text meshes flushed, all while the font and material
    // still exist.
    ~GUIWorld()
    {
        for (GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        GetGUIManagerPtr()->ApplyPending();
        TextMeshGenerator::Flush();
        DestroyObjectNoChecks(material);
        DestroyObjectNoChecks(font);
    }
    // Position x and y are fractions of the window, and z is the depth the layer's hit test
    // compares. The text belongs to its game object, so the pointer is good until the world is
    // destroyed. The GUI manager lists the text only after its records are applied.
    GUIText* AddText(const char* text, Vector3f position)
    {
        GameObject* go = CreateGameObject("text", "Transform", "GUIText", nullptr);
        objects.push_back(go);
        dynamic_cast<Transform*>(go->GetTransform())->SetLocalPosition(position);
        GUIText* t = dynamic_cast<GUIText*>(go->FindComponentExact(GUIText::kClassId));
        t->SetText(text);
        t->SetFont(font);
        return t;
    }
};

TEST(GUIElements, RecordsApplyInOrderSoAnOnOffPairLeavesTheSetAsItWas)
{
    GUIWorld world;
    GUIText* text = world.AddText("abc", Vector3f(0.5f, 0.5f, 0));
    GUIManager& manager = *GetGUIManagerPtr();
    EXPECT_EQ(manager.GetElements().count(text->GetInstanceID()), 0u) << "listed only once a pass applied it";
    manager.ApplyPending();
    EXPECT_EQ(manager.GetElements().count(text->GetInstanceID()), 1u);
    // Both calls only queue a record. Applied in order, the first takes the ID out of the set and
    // the second puts it back; in reverse order the text would end up unlisted.
    text->SetEnabled(false);
    text->SetEnabled(true);
    manager.ApplyPending();
    EXPECT_EQ(manager.GetElements().count(text->GetInstanceID()), 1u);
    text->SetEnabled(false);
    manager.ApplyPending();
    EXPECT_EQ(manager.GetElements().count(text->GetInstanceID()), 0u);
}

TEST(GUIElements, TextWithoutCharactersHasAnEmptyRectangle)
{
    GUIWorld world;
    GUIText* text = world.AddText("", Vector3f(0.5f, 0.5f, 0));
    // The answer is the default rectangle, not one of zero width placed at (512, 384).
    EXPECT_EQ(text->GetScreenRect(Rectf()), Rectf());
}

TEST(GUIElements, PixelCorrectTextSitsOnWholePixelsOfTheWindow)
{
    GUIWorld world;
    GUIText* text = world.AddText("abc", Vector3f(0.5f, 0.5f, 0));
    // The fraction puts the text at x 512.4, so the whole-number result shows that rounding takes
    // place.
    text->SetPixelOffset(Vector2f(0.4f, 0.0f));
    // X = floor(512.4 + 0.5) = 512, Y = 384; upper-left anchor: the block hangs below.
    EXPECT_EQ(text->GetScreenRect(Rectf()), Rectf(512.0f, 372.0f, 15.0f, 12.0f));
    // This anchor puts the block to the left of and above the point: x runs from 512 - 15 = 497 to
    // 512, and y from 384 up to 396.
    text->SetAnchor(8);
    EXPECT_EQ(text->GetScreenRect(Rectf()), Rectf(497.0f, 384.0f, 15.0f, 12.0f));
}

TEST(GUIElements, ScaledTextTakesTheDiagonalOfItsRotationAndScale)
{
    GUIWorld world;
    GUIText* plain = world.AddText("abc", Vector3f(0.5f, 0.5f, 0));
    plain->SetPixelCorrect(false);
    GUIText* turned = world.AddText("abc", Vector3f(0.5f, 0.5f, 0));
    turned->SetPixelCorrect(false);
    // Scale 2 turned by 60 degrees about z: the matrix diagonal is 2 cos 60 = 1 on x and y.
    Transform* t = dynamic_cast<Transform*>(turned->GetGameObject()->GetTransform());
    // A quaternion holds the sine and cosine of half the angle: for 60 degrees about z, z = sin 30
    // = 0.5 and w = cos 30 = sqrt(3) / 2.
    t->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.5f, std::sqrt(3.0f) * 0.5f));
    t->SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    const Rectf a = plain->GetScreenRect(Rectf()), b = turned->GetScreenRect(Rectf());
    // Without this check two empty rectangles would agree and the comparisons below would prove
    // nothing.
    ASSERT_GT(a.width, 0.0f);
    EXPECT_NEAR(b.x, a.x, 1e-3f);
    EXPECT_NEAR(b.y, a.y, 1e-3f);
    EXPECT_NEAR(b.width, a.width, 1e-3f);
    EXPECT_NEAR(b.height, a.height, 1e-3f);
}

// The text covers x 512 to 527 and y 372 to 384, with y growing upwards, so the bottom edge is the
// low one. A point at 512 or 372 hits, while one at exactly 527 or 384 misses, so blocks that
// share an edge never both claim a point on it.
TEST(GUIElements, HitTestIncludesLeftAndBottomEdgesOnly)
{
    GUIWorld world;
    GUIText* text = world.AddText("abc", Vector3f(0.5f, 0.5f, 0));
    const Rectf cam;
    EXPECT_TRUE(text->HitTest(Vector2f(512.0f, 372.0f), cam));
    EXPECT_TRUE(text->HitTest(Vector2f(526.9f, 383.9f), cam));
    EXPECT_FALSE(text->HitTest(Vector2f(527.0f, 380.0f), cam));
    EXPECT_FALSE(text->HitTest(Vector2f(520.0f, 384.0f), cam));
    EXPECT_FALSE(text->HitTest(Vector2f(511.9f, 380.0f), cam));
}

TEST(GUIElements, TheDefaultMaterialComesFromTheFont)
{
    GUIWorld world;
    GUIText* text = world.AddText("abc", Vector3f(0.5f, 0.5f, 0));
    EXPECT_EQ(text->GetFontAndMaterial().first, world.font);
    // AddText sets a font but no material, so this one can only come through the font's default
    // material reference.
    EXPECT_EQ(text->GetFontAndMaterial().second, world.material);
}

// The repaint's lookups by instance ID answer from their cache only while no object has come or
// gone: a destroyed object is not answered again, and a style naming another object (another ID)
// gets that one, of the class asked for.
TEST(GUIElements, TheGUIObjectCacheForgetsDestroyedObjectsAndAnswersEachIDItsOwn)
{
    GUIWorld world;
    const int32_t fontID = world.font->GetInstanceID();
    const int32_t materialID = world.material->GetInstanceID();
    // The same questions are asked twice: the second round can be answered from the cache and must
    // agree with the first.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "resolved" : "from the cache");
        EXPECT_EQ(FindGUIObject(materialID, Material::kClassId), world.material);
        EXPECT_EQ(FindGUIObject(materialID), world.material);
        // The ID exists but names a material, so asking for a font gives null, even in the second
        // round when the material's answer may already be cached.
        EXPECT_EQ(FindGUIObject(materialID, Font::kClassId), nullptr);
        EXPECT_EQ(FindGUIObject(fontID, Font::kClassId), world.font);
        EXPECT_EQ(FindGUIObject(0, Material::kClassId), nullptr);
    }

    Material* other = static_cast<Material*>(ProduceObject(Material::kClassId, 0, 40, kCreateObjectDefault));
    other->SetDefaultValues();
    const int32_t otherID = other->GetInstanceID();
    EXPECT_EQ(FindGUIObject(otherID, Material::kClassId), other);
    EXPECT_EQ(FindGUIObject(materialID, Material::kClassId), world.material);
    // The lookups above may have cached this pointer. Once the object is gone the cached answer
    // would dangle, so the lookups with and without a class must both give null.
    DestroyObjectNoChecks(other);
    EXPECT_EQ(FindGUIObject(otherID, Material::kClassId), nullptr);
    EXPECT_EQ(FindGUIObject(otherID), nullptr);
    // Forgetting the destroyed object must not lose the one that is still alive.
    EXPECT_EQ(FindGUIObject(materialID, Material::kClassId), world.material);
}

// The screen texture's stored form: type names, meta flags (a node's own beside those it takes
// from its parent) and the inset's type version.
TEST(GUIElements, TheTexturesTypeTreeFlagsItsColourAndItsChannels)
{
    // This test builds no GUIWorld, which would otherwise have started the classes.
    StartGUIClasses();
    auto* texture = static_cast<GUITexture*>(ProduceObject(GUITexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    TypeTreeNode root;
    GenerateTypeTree(*texture, root, 0);
    // The channels show how flags pass down: m_Color.r has the 2048 and 0x200000 of m_Color plus a
    // 1 of its own, while m_PixelInset has none to give, so its height stays at 0.
    const struct
    {
        const char* path;
        const char* type;
        uint32_t metaFlags;
    } cases[] = {
        {"m_Texture", "PPtr<Texture>", 2048},   {"m_Color", "ColorRGBA", 2048 | 0x200000},
        {"m_Color.r", "float", 2048 | 0x200000 | 1}, {"m_Color.g", "float", 2048 | 0x200000 | 1},
        {"m_Color.b", "float", 2048 | 0x200000 | 1}, {"m_Color.a", "float", 2048 | 0x200000 | 1},
        {"m_PixelInset", "Rectf", 0},           {"m_PixelInset.height", "float", 0},
        {"m_BottomBorder", "int", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeNode* node = root.FindChildByPath(c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Type, c.type);
        // The alignment flag is masked out on the actual side, so these cases say nothing about
        // it.
        EXPECT_EQ(node->m_MetaFlag & ~kMetaFlagAlignBytes, c.metaFlags);
    }
    EXPECT_EQ(root.FindChildByPath("m_PixelInset")->m_Version, 2);
    DestroyObjectNoChecks(texture);
}

// Adds a camera and a GUI layer on one game object. The base constructor runs first, so the
// classes are registered by the time the components are created by name, and the base destructor
// cleans up through the objects list.
struct LayerWorld : GUIWorld
{
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
    LayerWorld()
    {
        GameObject* go = CreateGameObject("camera", "Transform", "Camera", "GUILayer", nullptr);
        objects.push_back(go);
        // A component that is missing leaves a null pointer here, which is why the tests assert on
        // the layer before using it.
        camera = dynamic_cast<Camera*>(go->FindComponentExact(Camera::kClassId));
        layer = dynamic_cast<GUILayer*>(go->FindComponentExact(GUILayer::kClassId));
    }
};

TEST(GUILayerTest, TheDeepestElementUnderThePointWinsAndLayerTwoIsNeverHit)
{
    LayerWorld world;
    ASSERT_NE(world.camera, nullptr);
    ASSERT_NE(world.layer, nullptr);
    GUIText* low = world.AddText("abc", Vector3f(0.5f, 0.5f, 0));
    GUIText* high = world.AddText("abc", Vector3f(0.5f, 0.5f, 1));
    GUIText* same = world.AddText("abc", Vector3f(0.5f, 0.5f, 1));
    world.layer->RenderGUIElements();  // applies the records; draws nothing without a device
    const Vector2f inside(514.0f, 380.0f);
    // The two texts have equal depth, so the expected winner is worked out from their IDs instead
    // of assuming which was made first.
    GUIText* first = high->GetInstanceID() < same->GetInstanceID() ? high : same;
    GUIText* second = first == high ? same : high;
    EXPECT_EQ(world.layer->HitTest(inside), first) << "equal depths: the lower instance ID";
    // The game object's layer counts from the next hit test on, with no pass needed, unlike the
    // enabled state further down.
    first->GetGameObject()->SetLayer(2);
    EXPECT_EQ(world.layer->HitTest(inside), second) << "layer 2 is never hit";
    second->SetEnabled(false);
    EXPECT_EQ(world.layer->HitTest(inside), second) << "seen until a pass applies the record";
    world.layer->RenderGUIElements();
    // One of the deeper texts is on layer 2 and the other is now unlisted, which leaves the text
    // at depth 0.
    EXPECT_EQ(world.layer->HitTest(inside), low);
    EXPECT_EQ(world.layer->HitTest(Vector2f(10.0f, 10.0f)), nullptr);
}

// Elements are made in order, so their instance identifiers ascend; -1 means none is returned.
TEST(GUILayerTest, OnlyADepthStrictlyAboveMinusInfinityCanWin)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> depths;
        int expected;
    };
    // The results are those of a search that starts at minus infinity and takes an element only if
    // its depth is greater. Minus infinity is not greater than itself, and a comparison with NaN
    // is false, so neither can win. In {nan, 0} the NaN is passed over and index 1 wins; in {0,
    // nan} it cannot displace index 0.
    const Case cases[] = {
        {{-inf}, -1},
        {{nan}, -1},
        {{-inf, nan}, -1},
        {{nan, 0.0f}, 1},
        {{-inf, -5.0f}, 1},
        {{0.0f, nan}, 0},
        {{3.0f, inf}, 1},
    };
    for (const Case& c : cases)
    {
        // A new world for each case, so the texts of the previous one are destroyed and cannot be
        // hit.
        LayerWorld world;
        ASSERT_NE(world.layer, nullptr);
        std::vector<GUIText*> texts;
        for (float depth : c.depths)
            texts.push_back(world.AddText("abc", Vector3f(0.5f, 0.5f, depth)));
        world.layer->RenderGUIElements();
        GUIElement* expected = c.expected < 0 ? nullptr : texts[c.expected];
        EXPECT_EQ(world.layer->HitTest(Vector2f(514.0f, 380.0f)), expected) << "case with " << c.depths.size()
                                                                             << " elements, expected " << c.expected;
    }
}

TEST(GUILayerTest, APointOnTheViewportsFarEdgeIsOutside)
{
    LayerWorld world;
    ASSERT_NE(world.layer, nullptr);
    // "abc" is 15 wide: placed at x 1013 it reaches past the window's right edge (1024).
    GUIText* edge = world.AddText("abc", Vector3f(1013.0f / 1024.0f, 0.5f, 0));
    world.layer->RenderGUIElements();
    // The text spans x 1013 to 1028, so both points lie within its rectangle. The second misses
    // because 1024 / 1024 = 1.0 is already outside the viewport, not because the text ends there.
    EXPECT_EQ(world.layer->HitTest(Vector2f(1023.5f, 380.0f)), edge);
    EXPECT_EQ(world.layer->HitTest(Vector2f(1024.0f, 380.0f)), nullptr) << "viewport x 1.0";
}
}
