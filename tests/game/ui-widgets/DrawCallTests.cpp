// Draw calls: the pool and the active list, the shared quad index arrays, mesh building
// from the vertex lists (whole arrays, trimmed arrays, the vertex limit, refused lists),
// and the widget geometry buffer that feeds them.
#include <string>
#include <vector>

#include "game/ui-widgets/draw/PanelRendererGroup.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/draw/UIGeometry.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::UIDrawCall;
using XUI::UIPanel;

// Draw calls here are taken through their whole life: created for a panel, filled through their
// vertex, uv and colour lists, turned into a mesh by UpdateGeometry, and then destroyed into a
// pool for the next Create. The active and inactive lists are static and outlive a test, so the
// fixture empties them both before and after each one. The last test stays one step earlier, with
// the geometry buffer that transforms a widget's corners and appends them to such lists.
class DrawCallTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        UIDrawCall::ReleaseAll();
        // The shader is looked up first and added from its file text only when the lookup gives no
        // live object, so a shader that is already there is used as it is.
        m_Shader = MovraEngine::Shader::Find(tressel::NewString(XUI::kUIDefaultShader));
        if (!MovraEngine::Object::op_Implicit(m_Shader))
            m_Shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        // A fatal failure in SetUp keeps the test body from running, so no test creates a draw
        // call with a null shader.
        ASSERT_NE(m_Shader, nullptr);
    }
    void TearDown() override
    {
        // This is the reverse of SetUp: the draw calls go while the base fixture is still up.
        UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
    }
    // A null parent makes a top-level object and is also passed on as the parent panel. The
    // panel's Start is not called here.
    UIPanel* MakePanel(const char* name, UIPanel* parent = nullptr)
    {
        MovraEngine::GameObject* object =
            WidgetTests::MakeObject(name, parent != nullptr ? parent->get_gameObject() : nullptr);
        UIPanel* panel = object->AddComponent<UIPanel>();
        panel->set_parentPanel(parent);
        return panel;
    }
    // Quads of one colour side by side.
    static void AddQuads(UIDrawCall* drawCall, int quads)
    {
        for (int q = 0; q < quads; ++q)
        {
            // Quad q spans x from q to q + 1 and y from 0 to 1, its corners running bottom left,
            // top left, top right, bottom right. Each corner adds one entry to each of the three
            // lists, which keeps their counts equal and a multiple of four, as UpdateGeometry
            // demands.
            const float x = static_cast<float>(q);
            const Vector3 corners[4] = {{x, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}, {x + 1, 0, 0}};
            for (const Vector3& corner : corners)
            {
                drawCall->verts->Add(corner);
                drawCall->uvs->Add(Vector2(corner.x, corner.y));
                drawCall->cols->Add(Color32(255, 255, 255, 255));
            }
        }
    }
    MovraEngine::Shader* m_Shader = nullptr;
};

TEST_F(DrawCallTest, DestroyPoolsTheDrawCallAndCreateReusesItUntilReleased)
{
    UIPanel* panel = MakePanel("Panel");
    UIDrawCall* first = UIDrawCall::Create(panel, nullptr, nullptr, m_Shader);
    // This form names the draw call's object; the one above leaves the name out. Both count as
    // active for the same panel.
    UIDrawCall* second = UIDrawCall::Create(tressel::NewString("Named"), panel, nullptr, nullptr, m_Shader);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(UIDrawCall::get_activeList()->count, 2);
    EXPECT_EQ(UIDrawCall::Count(panel), 2);
    // A null panel matches nothing; it does not stand for every panel.
    EXPECT_EQ(UIDrawCall::Count(nullptr), 0);
    EXPECT_EQ(tressel::StringToUtf8(second->get_gameObject()->get_name()), "Named");
    EXPECT_EQ(first->manager, panel);
    EXPECT_EQ(first->get_renderQueue(), 3000);

    UIDrawCall::Destroy(first);
    EXPECT_EQ(UIDrawCall::get_activeList()->count, 1);
    EXPECT_EQ(UIDrawCall::get_inactiveList()->count, 1);
    // The object is only switched off, because a later Create has to be able to hand it out again.
    EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
    // Disabling dropped the panel links.
    EXPECT_EQ(first->manager, nullptr);
    EXPECT_EQ(first->depthStart, INT32_MAX);
    // A second destroy of a pooled draw call does not pool it twice.
    UIDrawCall::Destroy(first);
    EXPECT_EQ(UIDrawCall::get_inactiveList()->count, 1);

    UIDrawCall* reused = UIDrawCall::Create(panel, nullptr, nullptr, m_Shader);
    // The same pointer comes back, so anyone still holding a destroyed draw call would be looking
    // at one that is in use again.
    EXPECT_EQ(reused, first);
    EXPECT_TRUE(reused->get_gameObject()->get_activeSelf());
    EXPECT_EQ(UIDrawCall::get_inactiveList()->count, 0);
    // Back to two: the reused draw call is tied to the panel again although pooling had cleared
    // its manager.
    EXPECT_EQ(UIDrawCall::Count(panel), 2);
}

TEST_F(DrawCallTest, ReleaseInactiveKeepsTheFirstEntriesOfThePool)
{
    struct Case
    {
        int pooled;
        int keep;
        int left;
    };
    // Pooling 5 and keeping 2 leaves 2, asking to keep more than there are leaves them all, and a
    // negative number to keep acts like 0.
    const Case cases[] = {{5, 2, 2}, {3, 3, 3}, {2, 5, 2}, {4, -1, 0}, {4, 0, 0}};
    UIPanel* panel = MakePanel("Panel");
    for (const Case& c : cases)
    {
        std::vector<UIDrawCall*> made;
        // All are created before any is destroyed. Destroying each one straight away would let the
        // next Create take it back, and the pool would never grow past one.
        for (int i = 0; i < c.pooled; ++i)
            made.push_back(UIDrawCall::Create(panel, nullptr, nullptr, m_Shader));
        for (UIDrawCall* drawCall : made)
            UIDrawCall::Destroy(drawCall);
        ASSERT_EQ(UIDrawCall::get_inactiveList()->count, c.pooled);
        UIDrawCall::ReleaseInactive(c.keep);
        EXPECT_EQ(UIDrawCall::get_inactiveList()->count, c.left) << c.pooled << " keep " << c.keep;
        if (c.left > 0)
        {
            // The pool holds draw calls in the order they were destroyed, and the first of them
            // survives a partial release.
            EXPECT_EQ(UIDrawCall::get_inactiveList()->items->Items()[0], made[0]);
        }
        // Leftovers would spoil the next count: after {3, 3, 3} three would remain, the next round
        // would borrow two and return two, and the pool would hold 3 where 2 is expected.
        UIDrawCall::ReleaseInactive(0);
    }
}

TEST_F(DrawCallTest, QuadIndexArraysAreBuiltOnceAndTheCacheKeepsElevenLengths)
{
    // Eight vertices are two quads and need 12 indices. Each quad gives two triangles, 0 1 2 and 2
    // 3 0, and the second quad repeats them with 4 added.
    tressel::ArrayOf<int32_t>* eight = UIDrawCall::GetQuadIndexBuffer(8, 12);
    ASSERT_EQ(eight->length, 12u);
    const std::vector<int32_t> expected = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    EXPECT_EQ(std::vector<int32_t>(eight->Items(), eight->Items() + 12), expected);
    // The cached array itself is handed out, not a copy, so every caller asking for this size
    // shares it.
    EXPECT_EQ(UIDrawCall::GetQuadIndexBuffer(8, 12), eight);
    // Eleven more lengths push the first one out of the cache.
    for (int quads = 100; quads < 111; ++quads)
        UIDrawCall::GetQuadIndexBuffer(quads * 4, quads * 6);
    EXPECT_EQ(UIDrawCall::indexCache->count, UIDrawCall::kIndexCacheSize);
    // The evicted size is built afresh as a new array with the same contents.
    tressel::ArrayOf<int32_t>* again = UIDrawCall::GetQuadIndexBuffer(8, 12);
    EXPECT_NE(again, eight);
    EXPECT_EQ(std::vector<int32_t>(again->Items(), again->Items() + 12), expected);
    // An index count too small for the vertices writes whole quads only.
    tressel::ArrayOf<int32_t>* short_ = UIDrawCall::GetQuadIndexBuffer(400, 9);
    // 400 vertices would need 600 indices, but 9 hold one quad and half of another. Slot 5 is 0
    // because it closes the first quad (2, 3, 0); slot 6 would be 4 had a second quad been
    // started.
    EXPECT_EQ(short_->Items()[5], 0);
    EXPECT_EQ(short_->Items()[6], 0);
}

TEST_F(DrawCallTest, UpdateGeometryHandsWholeOrTrimmedArraysToTheMesh)
{
    struct Case
    {
        int quads;
        int meshVertices; // whole arrays keep the list's capacity
    };
    // 32-entry lists: 8 quads fill them (whole array); 2 quads use under half (trimmed);
    // 5 quads use more than half (whole array, stale slots unindexed).
    const Case cases[] = {{8, 32}, {2, 8}, {5, 32}};
    UIPanel* panel = MakePanel("Panel");
    for (const Case& c : cases)
    {
        UIDrawCall* drawCall = UIDrawCall::Create(panel, nullptr, nullptr, m_Shader);
        // The panel field is set here by hand, apart from the manager that Create fills in.
        drawCall->panel = panel;
        AddQuads(drawCall, c.quads);
        drawCall->UpdateGeometry();
        MovraEngine::Mesh* mesh = drawCall->get_mesh();
        ASSERT_TRUE(MovraEngine::Object::op_Implicit(mesh)) << c.quads;
        // With 5 quads only 20 vertices are filled, yet the mesh gets all 32 slots. The 30 indices
        // stop at the fifth quad, so the leftover slots are never drawn.
        EXPECT_EQ(mesh->get_vertexCount(), c.meshVertices) << c.quads;
        EXPECT_EQ(drawCall->get_triangles(), c.quads * 2) << c.quads;
        tressel::ArrayOf<int32_t>* triangles = mesh->get_triangles();
        ASSERT_NE(triangles, nullptr);
        EXPECT_EQ(static_cast<int>(triangles->length), c.quads * 6) << c.quads;
        // Building the mesh consumes the lists, so the next fill starts from empty ones.
        EXPECT_EQ(drawCall->verts->count, 0);
        EXPECT_EQ(drawCall->uvs->count, 0);
        EXPECT_EQ(mesh->get_hideFlags(), 4);
        // The renderer draws with the dynamic material of the draw call's shader.
        ASSERT_TRUE(MovraEngine::Object::op_Implicit(drawCall->get_dynamicMaterial()));
        EXPECT_EQ(drawCall->get_dynamicMaterial()->get_hideFlags(), 12);
        EXPECT_EQ(drawCall->meshRenderer->get_sharedMaterial(), drawCall->get_dynamicMaterial());
        EXPECT_EQ(drawCall->get_finalRenderQueue(), 3000);
        UIDrawCall::Destroy(drawCall);
        // Emptying the pool gives the next case a new draw call instead of this one with its mesh
        // and lists.
        UIDrawCall::ReleaseInactive(0);
    }
    EXPECT_EQ(WidgetTests::ConsoleCount("XUI draw call"), 0);
}

TEST_F(DrawCallTest, VertexCountsAtTheLimitAndRefusedListsLeaveNoMesh)
{
    UIPanel* panel = MakePanel("Panel");
    UIDrawCall* drawCall = UIDrawCall::Create(panel, nullptr, nullptr, m_Shader);
    drawCall->panel = panel;
    // This is 16249 quads, the largest whole number of quads below 65000 vertices. They give 32498
    // triangles and 97494 indices.
    AddQuads(drawCall, 64996 / 4);
    drawCall->UpdateGeometry();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(drawCall->get_mesh()));
    EXPECT_EQ(drawCall->get_triangles(), 64996 / 2);
    EXPECT_EQ(static_cast<int>(drawCall->get_mesh()->get_triangles()->length), 64996 / 4 * 6);

    // One quad more makes exactly 65000 vertices, which is already refused: the limit itself is
    // not allowed.
    AddQuads(drawCall, 65000 / 4);
    drawCall->UpdateGeometry();
    EXPECT_EQ(drawCall->get_triangles(), 0);
    // The mesh object from the accepted build stays, but it is emptied, so the old quads do not
    // remain on show.
    EXPECT_EQ(drawCall->get_mesh()->get_vertexCount(), 0);
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(XUI::kUITooManyVerticesError) + "65000"), 1);
    EXPECT_EQ(drawCall->verts->count, 0);

    struct Refused
    {
        int verts;
        int uvs;
        int cols;
    };
    // In turn: equal counts that are not a multiple of four, too few uvs, too few colours, and
    // nothing at all. Even empty lists are reported, with a vertex count of 0.
    const Refused refused[] = {{6, 6, 6}, {8, 4, 8}, {8, 8, 7}, {0, 0, 0}};
    for (const Refused& r : refused)
    {
        // Clearing the console ties the single message expected below to this case alone.
        WidgetTests::ClearConsole();
        for (int i = 0; i < r.verts; ++i)
            drawCall->verts->Add(Vector3(0, 0, 0));
        for (int i = 0; i < r.uvs; ++i)
            drawCall->uvs->Add(Vector2(0, 0));
        for (int i = 0; i < r.cols; ++i)
            drawCall->cols->Add(Color32());
        drawCall->UpdateGeometry();
        EXPECT_EQ(WidgetTests::ConsoleCount(std::string(XUI::kUIBadGeometryError) + std::to_string(r.verts)), 1)
            << r.verts << " " << r.uvs << " " << r.cols;
        // Refused lists are emptied too; otherwise the next case would add its vertices on top of
        // these.
        EXPECT_EQ(drawCall->verts->count + drawCall->uvs->count + drawCall->cols->count, 0);
        EXPECT_EQ(drawCall->get_mesh()->get_vertexCount(), 0);
    }
}

TEST_F(DrawCallTest, RenderQueueAndMaterialSettersRebuildOnlyOnChange)
{
    UIPanel* panel = MakePanel("Panel");
    UIDrawCall* drawCall = UIDrawCall::Create(panel, nullptr, nullptr, m_Shader);
    drawCall->panel = panel;
    AddQuads(drawCall, 1);
    drawCall->UpdateGeometry();
    // The first UpdateGeometry has built the material; the pointer is kept to tell an updated
    // material from a rebuilt one.
    MovraEngine::Material* built = drawCall->get_dynamicMaterial();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(built));
    EXPECT_FALSE(drawCall->rebuildMaterial);

    drawCall->set_renderQueue(3005);
    // A new queue is written into the existing material, with no rebuild.
    EXPECT_EQ(built->get_renderQueue(), 3005);
    EXPECT_EQ(drawCall->get_finalRenderQueue(), 3005);
    drawCall->set_shader(m_Shader);
    // Setting the shader it already has leaves the rebuild flag down, so UpdateMaterials keeps the
    // same material.
    EXPECT_FALSE(drawCall->rebuildMaterial);
    drawCall->UpdateMaterials();
    EXPECT_EQ(drawCall->get_dynamicMaterial(), built);

    // A renderer group takes every render queue, changed or not.
    drawCall->rendererGroup = XUI::PanelRendererGroup::New(WidgetTests::MakeObject("Hosted"), true);
    MovraEngine::Material* hosted = MovraEngine::Material::New(m_Shader);
    drawCall->rendererGroup->materials = XUI::GrowList<MovraEngine::Material*>::New();
    drawCall->rendererGroup->materials->Add(hosted);
    // 3005 is already the draw call's queue, so the hosted material can only receive it if the
    // group is written to without a change check.
    drawCall->set_renderQueue(3005);
    EXPECT_EQ(hosted->get_renderQueue(), 3005);
    // Without the group, the clipping step below works on the draw call's own material.
    drawCall->rendererGroup = nullptr;

    // A panel that starts clipping changes the clip count: the material is rebuilt.
    panel->set_clipMode(UIPanel::kSoftClip);
    drawCall->UpdateMaterials();
    EXPECT_NE(drawCall->get_dynamicMaterial(), built);
    EXPECT_EQ(drawCall->get_clipCount(), 1);
    // The test made this material itself, so it also destroys it.
    MovraEngine::Object::DestroyImmediate(hosted);
}

TEST_F(DrawCallTest, GeometryTransformsOnceAndWritesWholeQuadsIntoTheLists)
{
    XUI::UIGeometry* geometry = XUI::UIGeometry::New();
    auto* v = XUI::GrowList<Vector3>::New();
    auto* u = XUI::GrowList<Vector2>::New();
    auto* c = XUI::GrowList<Color32>::New();
    auto* n = XUI::GrowList<Vector3>::New();
    auto* t = XUI::GrowList<Vector4>::New();
    // Nothing filled: nothing transformed or written.
    geometry->ApplyTransform(MovraEngine::Matrix4x4::get_identity());
    EXPECT_FALSE(geometry->get_hasTransformed());
    geometry->WriteToBuffers(v, u, c, n, t);
    EXPECT_EQ(v->count, 0);

    const Vector3 corners[4] = {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}};
    for (const Vector3& corner : corners)
    {
        geometry->verts->Add(corner);
        geometry->uvs->Add(Vector2(corner.x / 2, corner.y / 2));
        geometry->cols->Add(Color32(10, 20, 30, 255));
    }
    EXPECT_TRUE(geometry->get_hasVertices());
    EXPECT_FALSE(geometry->get_hasTransformed());

    struct Case
    {
        Vector3 translation;
        Vector3 scale;
        Vector3 firstCorner;
    };
    const Case cases[] = {{{5, -3, 1}, {1, 1, 1}, {5, -3, 1}}, {{0, 0, 0}, {2, 1, 1}, {0, 0, 0}}};
    for (const Case& k : cases)
    {
        // The scale matrix gets its translation through the fourth column, so a corner is scaled
        // first and then moved.
        MovraEngine::Matrix4x4 m = MovraEngine::Matrix4x4::Scale(k.scale);
        m.m03 = k.translation.x;
        m.m13 = k.translation.y;
        m.m23 = k.translation.z;
        // Each call starts from the original vertices. The third corner's x is 5 + 2 = 7 in the
        // first case and 2 * 2 = 4 in the second; transforming the earlier result again would give
        // 14.
        geometry->ApplyTransform(m);
        EXPECT_TRUE(geometry->get_hasTransformed());
        EXPECT_FLOAT_EQ(geometry->panelVerts->items->Items()[0].x, k.firstCorner.x);
        EXPECT_FLOAT_EQ(geometry->panelVerts->items->Items()[2].x, k.translation.x + 2 * k.scale.x);
        EXPECT_FLOAT_EQ(geometry->panelNormal.z, -1.0f);
        // The tangent keeps length one although the second case doubles x.
        EXPECT_FLOAT_EQ(geometry->panelTangent.x, 1.0f);
        EXPECT_FLOAT_EQ(geometry->panelTangent.w, -1.0f);
    }
    // Without a normal list the tangents are left out as well, even though a tangent list is
    // given.
    geometry->WriteToBuffers(v, u, c, nullptr, t);
    EXPECT_EQ(v->count, 4);
    EXPECT_EQ(u->count, 4);
    EXPECT_EQ(c->count, 4);
    EXPECT_EQ(t->count, 0);
    // Writing appends. The vertices reach 8, while normals and tangents hold only the 4 of this
    // second write.
    geometry->WriteToBuffers(v, u, c, n, t);
    EXPECT_EQ(v->count, 8);
    EXPECT_EQ(n->count, 4);
    EXPECT_EQ(t->count, 4);
    EXPECT_EQ(c->items->Items()[5].g, 20);

    // More vertices filled after the transform: not transformed until the next one.
    geometry->verts->Add(Vector3(9, 9, 9));
    EXPECT_FALSE(geometry->get_hasTransformed());
    geometry->Clear();
    EXPECT_FALSE(geometry->get_hasVertices());
}
} // namespace
