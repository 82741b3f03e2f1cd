// Stencil copies shared per (material, id) with counts, masked graphics picking them by the
// number of masking ancestors, the mask component and the vertex effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/UI/Core/Mask.h"
#include "scripting-api/UI/Core/MaskedGraphic.h"
#include "scripting-api/UI/Core/RawImage.h"
#include "scripting-api/UI/Core/StencilMaterialCache.h"
#include "scripting-api/UI/Core/VertexEffects.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Color;
using MovraEngine::Material;
using MovraEngine::UIVertex;
using MovraEngine::Vector2;
using UI::StencilMaterialCache;

// The property lookups take managed strings, so a literal is wrapped at the call.
tressel::String* Name(const char* text) { return tressel::NewString(text); }

// Each test gets a fresh canvas from SetUp, and MaskChain hangs its masks below it. The stencil
// copies come from a cache with static access, so the tests that call Acquire directly hand back
// what they got.
class UIMaskingTest : public UITests::UIGraphicTest
{
protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        canvasObject = MakeCanvas("canvas");
    }
    // Counts lines, not occurrences: a line holding the text twice still adds one. The tests use
    // it to tell a warning given once from one repeated on each call.
    size_t Warnings(const std::string& part)
    {
        size_t n = 0;
        for (const std::string& line : Console())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // A chain of `depth` objects under the canvas, each with a raw image and a mask.
    MovraEngine::GameObject* MaskChain(int depth)
    {
        // With depth 0 the loop doesn't run and the canvas itself is returned, so a caller can
        // hang a leaf on the result either way. Otherwise the innermost mask comes back, the one
        // with all the others as ancestors.
        MovraEngine::GameObject* parent = canvasObject;
        for (int i = 0; i < depth; ++i)
        {
            MovraEngine::GameObject* go = MakeUI(("mask" + std::to_string(i)).c_str(), parent, 100, 100);
            Add<UI::RawImage>(go);
            Add<UI::Mask>(go);
            parent = go;
        }
        return parent;
    }
    MovraEngine::GameObject* canvasObject = nullptr;
};

TEST_F(UIMaskingTest, CopiesAreSharedPerMaterialAndIdAndDestroyedWithTheirLastHolder)
{
    Material* base = UIMaterial("Base");
    Material* first = StencilMaterialCache::Acquire(base, 1);
    ASSERT_NE(first, nullptr);
    // The same material and id give the same pointer, but each Acquire still adds a holder. This
    // one is therefore the second hold on the copy and needs a Release of its own.
    EXPECT_EQ(StencilMaterialCache::Acquire(base, 1), first);
    Material* third = StencilMaterialCache::Acquire(base, 3);
    EXPECT_NE(third, first);
    EXPECT_EQ(first->GetInt(Name("_Stencil")), 1);
    EXPECT_EQ(first->GetInt(Name("_StencilOp")), StencilMaterialCache::kIncrementSaturate);
    EXPECT_EQ(third->GetInt(Name("_Stencil")), 3);
    // Compare-equal with a write mask of 0 makes a copy that tests the stencil buffer but leaves
    // it unchanged, whatever the operation above says.
    EXPECT_EQ(first->GetInt(Name("_StencilComp")), StencilMaterialCache::kCompareEqual);
    EXPECT_EQ(first->GetInt(Name("_StencilWriteMask")), 0);
    EXPECT_EQ(first->get_hideFlags(), 13);
    EXPECT_NE(EngineApiTests::Utf8(first->get_name()).find("Base"), std::string::npos);

    StencilMaterialCache::Release(first);
    // One of two holders is gone, so the copy must still be alive. The conversion operator is
    // asked because the C++ pointer stays non-null even after the object is destroyed.
    EXPECT_TRUE(MovraEngine::Object::op_Implicit(first));
    StencilMaterialCache::Release(UIMaterial("Stranger")); // never handed out: nothing
    StencilMaterialCache::Release(first);
    EngineApiTests::RunDelayedCalls(); // destroyed the deferred way outside the editor
    EXPECT_FALSE(MovraEngine::Object::op_Implicit(first));
    StencilMaterialCache::Release(third);
    // Three acquires (id 1 twice, id 3 once) are matched by three releases. The release of the
    // stranger must not have taken a count from any of them.
    EXPECT_EQ(StencilMaterialCache::Entries()->size, 0);
}

TEST_F(UIMaskingTest, IdZeroAndMaterialsWithoutTheStencilPropertyGetNoCopy)
{
    // This material does have the property, so the id alone causes the null, and that case is
    // silent.
    EXPECT_EQ(StencilMaterialCache::Acquire(UIMaterial("Zero"), 0), nullptr);
    EXPECT_EQ(Warnings("_Stencil"), 0u);
    // The second argument names the properties the test material is made without.
    Material* plain = UIMaterial("Plain", {"_Stencil"});
    EXPECT_EQ(StencilMaterialCache::Acquire(plain, 1), nullptr);
    // A refusal isn't remembered: the second call checks again and warns again, which gives the
    // count of 2 below.
    EXPECT_EQ(StencilMaterialCache::Acquire(plain, 1), nullptr);
    EXPECT_EQ(Warnings("doesn't have a _Stencil property"), 2u);
    // Without the operation property the copy is still made; only the reference is set.
    Material* noOp = UIMaterial("NoOp", {"_StencilOp"});
    Material* copy = StencilMaterialCache::Acquire(noOp, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->HasProperty(Name("_StencilOp")));
    EXPECT_EQ(copy->GetInt(Name("_Stencil")), 1);
    StencilMaterialCache::Release(copy);
}

// Each masking ancestor sets one more low bit, so the id is 2^depth - 1: two masks give 3, three
// give 7. The depth stops at 8, so nine masks still give 255, the largest value of eight bits.
TEST_F(UIMaskingTest, TheStencilIdCountsMaskingAncestorsUpToEight)
{
    struct Case
    {
        int masks;
        int32_t id;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 7}, Case{9, 255}})
    {
        // Each case starts its chain at the canvas again, so the chains lie side by side and the
        // masks of earlier cases don't add to the depth.
        MovraEngine::GameObject* top = MaskChain(c.masks);
        MovraEngine::GameObject* leaf = MakeUI("leaf", top, 10, 10);
        auto* graphic = Add<UI::RawImage>(leaf);
        graphic->set_material(UIMaterial("Leaf"));
        Material* used = graphic->get_material();
        EXPECT_EQ(graphic->stencilDepth, c.masks > 8 ? 8 : c.masks) << c.masks;
        if (c.id == 0)
            EXPECT_EQ(used, graphic->material) << "no masking ancestor: its own material";
        else
            EXPECT_EQ(used->GetInt(Name("_Stencil")), c.id) << c.masks;
        SetParent(leaf, nullptr);
    }
}

// No canvas is rendered between the steps, so get_material has to answer for each change at once.
TEST_F(UIMaskingTest, UnderADisabledMaskOrWithMasksIgnoredTheGraphicUsesItsOwnMaterial)
{
    MovraEngine::GameObject* top = MaskChain(1);
    MovraEngine::GameObject* leaf = MakeUI("leaf", top, 10, 10);
    auto* graphic = Add<UI::RawImage>(leaf);
    Material* own = UIMaterial("Own");
    graphic->set_material(own);
    EXPECT_NE(graphic->get_material(), own);
    graphic->set_honoursMasks(false);
    EXPECT_EQ(graphic->get_material(), own);
    graphic->set_honoursMasks(true);
    EXPECT_NE(graphic->get_material(), own);
    top->GetComponent<UI::Mask>()->set_enabled(false);
    EXPECT_EQ(graphic->get_material(), own);
    // Switching the mask off doesn't change whether the graphic takes part in masking. Only the
    // depth falls to 0, and with it the need for a copy.
    EXPECT_TRUE(graphic->includedInMask);
    EXPECT_EQ(graphic->stencilDepth, 0);
}

TEST_F(UIMaskingTest, ScriptsReachTheMaskFlagAsHonoursMasks)
{
    auto* graphic = Add<UI::RawImage>(MakeUI("leaf", canvasObject, 10, 10));
    tressel::Class* masked = tressel::ClassOf<UI::MaskedGraphic>();
    tressel::Method* getter = tressel::FindMethod(masked, "get_honoursMasks", 0).method;
    tressel::Method* setter = tressel::FindMethod(masked, "set_honoursMasks", 1).method;
    ASSERT_NE(getter, nullptr);
    ASSERT_NE(setter, nullptr);
    // A failed lookup gives a null method, so the test can show that the flag is registered under
    // the one name only.
    EXPECT_EQ(tressel::FindMethod(masked, "get_maskable", 0).method, nullptr);
    EXPECT_EQ(tressel::FindMethod(masked, "set_maskable", 1).method, nullptr);
    tressel::Call(setter, graphic, false);
    EXPECT_FALSE(graphic->honoursMasks);
    // The call through the method object returns the bool boxed, so it has to be unboxed before it
    // can be read.
    EXPECT_FALSE(*static_cast<bool*>(tressel::Unbox(tressel::Call(getter, graphic))));
}

TEST_F(UIMaskingTest, TheMaskFlagsItsRendererAndDrawsWithAColourMaskedCopy)
{
    MovraEngine::GameObject* top = MaskChain(1);
    auto* mask = top->GetComponent<UI::Mask>();
    auto* graphic = top->GetComponent<UI::RawImage>();
    Material* base = UIMaterial("MaskBase");
    graphic->set_material(base);
    // The graphic sits on the mask's own object, so its rendering material passes through the
    // mask, which sets the colour mask on the copy.
    Material* shown = graphic->get_materialForRendering();
    EXPECT_EQ(shown->GetInt(Name("_ColorMask")), 15);
    mask->set_showMaskGraphic(false);
    // Changing the flag must dirty the graphic, or the copy with the old colour mask would stay in
    // use.
    EXPECT_TRUE(graphic->materialDirty);
    Material* hidden = graphic->get_materialForRendering();
    EXPECT_EQ(hidden->GetInt(Name("_ColorMask")), 0);
    // Hiding the mask's graphic doesn't end the masking; children are still cut by it.
    EXPECT_TRUE(mask->IsMasking());
    // Without the property: a copy all the same, and a warning on every build.
    graphic->set_material(UIMaterial("NoMask", {"_ColorMask"}));
    graphic->get_materialForRendering();
    graphic->get_materialForRendering();
    EXPECT_EQ(Warnings("has no _ColorMask property"), 2u);
}

TEST_F(UIMaskingTest, DisablingTheMaskTellsTheReceiversBelowButNotThoseOnItsOwnObject)
{
    MovraEngine::GameObject* top = MaskChain(1);
    auto* own = top->GetComponent<UI::RawImage>();
    auto* below = Add<UI::RawImage>(MakeUI("below", top, 10, 10));
    // Rendering clears the flags left from building the objects. The assertions below confirm
    // that, so a flag found set later comes from disabling the mask.
    RenderCanvases();
    ASSERT_FALSE(below->materialDirty);
    ASSERT_FALSE(own->needsRecalc);
    top->GetComponent<UI::Mask>()->set_enabled(false);
    EXPECT_TRUE(below->needsRecalc);
    EXPECT_TRUE(below->materialDirty);
    EXPECT_FALSE(own->needsRecalc);
}

TEST_F(UIMaskingTest, AMaskRefusesPointsOutsideItsRect)
{
    MovraEngine::GameObject* top = MaskChain(1);
    auto* mask = top->GetComponent<UI::Mask>();
    EXPECT_TRUE(mask->AcceptsRaycastAt(Vector2(568, 320), nullptr));
    EXPECT_FALSE(mask->AcceptsRaycastAt(Vector2(700, 320), nullptr));
    // The child has no mask of its own and is wider than its parent (400 against 100). The refusal
    // at 700 therefore comes from the mask above it.
    auto* below = Add<UI::RawImage>(MakeUI("below", top, 400, 400));
    EXPECT_FALSE(below->PassesRaycastFilters(Vector2(700, 320), nullptr));
    EXPECT_TRUE(below->PassesRaycastFilters(Vector2(600, 320), nullptr));
}

// --- Vertex effects ---
class UIEffectTest : public UITests::UIGraphicTest
{
protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        // A 10 x 10 item has its corners at -5 and 5, the base of the positions expected below.
        item = MakeUI("item", MakeCanvas("canvas"), 10, 10);
        graphic = Add<UI::RawImage>(item);
        graphic->set_texture(MakeTexture(4, 4));
    }
    MovraEngine::GameObject* item = nullptr;
    UI::RawImage* graphic = nullptr;
};

TEST_F(UIEffectTest, AShadowPutsAnOffsetHalfTransparentCopyBehindTheQuad)
{
    Add<UI::Shadow>(item);
    RenderCanvases();
    const std::vector<UIVertex> v = VerticesOf(item);
    ASSERT_EQ(v.size(), 8u);
    // Corner order of a quad: bottom left, top left, top right, bottom right.
    const float xs[4] = {-5, -5, 5, 5}, ys[4] = {-5, 5, 5, -5};
    for (size_t i = 0; i < 4; ++i)
    {
        // The shadow takes the first four vertices and the original quad the last four, so the
        // quad is drawn over it. The default offset is one right and one down: the corner (-5, -5)
        // moves to (-4, -6).
        EXPECT_EQ(v[i].position.x, xs[i] + 1);
        EXPECT_EQ(v[i].position.y, ys[i] - 1);
        EXPECT_EQ(v[i].color.r, 0);
        EXPECT_EQ(v[i].color.a, 127);
        EXPECT_EQ(v[4 + i].position.x, xs[i]);
        EXPECT_EQ(v[4 + i].color.r, 255);
        EXPECT_EQ(v[4 + i].color.a, 255);
    }
}

TEST_F(UIEffectTest, WithTheGraphicsAlphaTheShadowAlphaIsScaledInIntegers)
{
    graphic->set_color(Color(1, 1, 1, 128.0f / 255.0f));
    Add<UI::Shadow>(item);
    RenderCanvases();
    const std::vector<UIVertex> v = VerticesOf(item);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[4].color.a, 128);
    // The product 16256 over 255 is 63.75, and integer division drops the fraction; rounding would
    // give 64.
    EXPECT_EQ(v[0].color.a, 63); // 127 * 128 / 255
}

TEST_F(UIEffectTest, AnOutlineMakesFourCopiesOneForEachDiagonalWithTheQuadLast)
{
    auto* outline = Add<UI::Outline>(item);
    outline->set_effectDistance(Vector2(2, 3));
    RenderCanvases();
    const std::vector<UIVertex> v = VerticesOf(item);
    ASSERT_EQ(v.size(), 20u);
    // Order of the copies: up right, down right, up left, down left. Only the first corner of each
    // is checked, so copy 0 starts at (-3, -2).
    const float dx[4] = {2, 2, -2, -2}, dy[4] = {3, -3, 3, -3};
    for (size_t copy = 0; copy < 4; ++copy)
    {
        EXPECT_EQ(v[copy * 4].position.x, -5 + dx[copy]) << copy;
        EXPECT_EQ(v[copy * 4].position.y, -5 + dy[copy]) << copy;
    }
    // Four copies of four vertices come first, so the untouched quad begins at index 16.
    EXPECT_EQ(v[16].position.x, -5);
    EXPECT_EQ(v[16].color.a, 255);
}

TEST_F(UIEffectTest, DistancesAreClampedAndADisabledEffectLeavesTheListAlone)
{
    auto* shadow = Add<UI::Shadow>(item);
    // Each axis is limited to 600 by itself and keeps its sign.
    shadow->set_effectDistance(Vector2(1000, -1000));
    EXPECT_EQ(shadow->effectDistance.x, 600.0f);
    EXPECT_EQ(shadow->effectDistance.y, -600.0f);
    shadow->set_enabled(false);
    // Disabling has to dirty the vertices, or the list with the shadow's eight vertices would
    // stay.
    EXPECT_TRUE(graphic->verticesDirty);
    RenderCanvases();
    EXPECT_EQ(VerticesOf(item).size(), 4u);
    // This effect adds no vertices; it writes each position into uv1. Vertex 2 is the top right
    // corner, hence (5, 5).
    auto* uv1 = Add<UI::PositionAsUV1>(item);
    (void)uv1;
    RenderCanvases();
    const std::vector<UIVertex> v = VerticesOf(item);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[2].uv1.x, 5.0f);
    EXPECT_EQ(v[2].uv1.y, 5.0f);
}
} // namespace
