// The mesh cell-time effect: staggered cell numbering, point and area touches, the queued
// stamps and their one upload per frame, and the frame services' table and movement trail.
#include <gtest/gtest.h>

#include <vector>

#include "game/systems/frame/FrameServices.h"
#include "game/ui-glue/MeshCellTimeEffect.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace MeshCellTimeEffectTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::MeshCellTimeEffect;

// The clock that the effect reads in these tests. A stamp is this value at Update plus the queued
// offset, so a test moves time by assigning to it.
float g_Now = 100.0f;
float TestTime() { return g_Now; }
float FixedFactor() { return 1.0f; }

// Gives each test a fixed clock, a random factor of 1 and empty subscriber lists, so that stamps
// come out as exact sums such as 100 + 3 = 103. The hooks and lists are static members of the
// effect and outlive a test, which is why the lists are cleared on both sides of it.
class CellEffectTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        MeshCellTimeEffect::gameTime = &TestTime;
        MeshCellTimeEffect::randomFactor = &FixedFactor;
        g_Now = 100.0f;
        // The frame services are a single shared instance, so effects or a trail target left by an
        // earlier test would otherwise still be there.
        Game::FrameServices::get_Instance().ResetForTests();
        MeshCellTimeEffect::added.clear();
        MeshCellTimeEffect::removed.clear();
    }
    void TearDown() override
    {
        MeshCellTimeEffect::added.clear();
        MeshCellTimeEffect::removed.clear();
        Game::FrameServices::get_Instance().ResetForTests();
        // Puts the engine's clock back, so that code running after this fixture does not read the
        // frozen test time.
        MeshCellTimeEffect::gameTime = &MovraEngine::Time::get_time;
        WidgetTest::TearDown();
    }
    // A 10 x 4 grid of unit cells; with `withMesh` a mesh of 8 vertices a cell.
    MeshCellTimeEffect* MakeGrid(bool withMesh = true)
    {
        GameObject* object = WidgetTests::MakeObject("Cell Floor");
        if (withMesh)
        {
            auto* filter = MovraEngine::AsInstance<MovraEngine::MeshFilter>(object->AddComponent(tressel::NewString("MeshFilter")));
            MovraEngine::Mesh* mesh = MovraEngine::Mesh::New();
            // 320 vertices: cells 0 to 39 own eight consecutive ones each. The second UV channel
            // gets the same length because it holds one stamp per vertex.
            const int32_t count = 10 * 4 * 8;
            auto* vertices = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), count);
            mesh->set_vertices(vertices);
            mesh->set_uv2Alias(tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), count));
            filter->set_mesh(mesh);
        }
        auto* effect = object->AddComponent<MeshCellTimeEffect>();
        auto* offsets = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 4);
        for (int32_t i = 0; i < 4; ++i)
            offsets->Items()[i] = XUI::kDefaultCellVertexOffsets[i];
        // Ten columns, four rows, cell size 1 and eight vertices a cell. Four offsets are passed,
        // so a stamp writes four of a cell's eight vertices.
        effect->Setup(10, 4, 1.0f, 8, offsets);
        return effect;
    }
    // Reads the stamp back from the x of the second UV channel. Cell 5, vertex 4 is entry 5 * 8 +
    // 4 = 44. The caller must stay within the 40 cells, and the effect must have a mesh.
    static float Stamp(MeshCellTimeEffect* effect, int32_t cell, int32_t vertex)
    {
        return effect->get_mesh()->get_uv2Alias()->Items()[cell * 8 + vertex].x;
    }
};

TEST_F(CellEffectTest, StaggeredCellNumbering)
{
    MeshCellTimeEffect* effect = MakeGrid();
    struct Case
    {
        Vector3 local;
        int32_t cell;
    };
    // A cell's number is row * 10 + column. Even rows add half a cell to x before truncating and
    // odd rows a whole one: x 3.4 becomes 3.9, column 3, in row 2 and 4.4, column 4, in row 1.
    // That gives 2 * 10 + 3 = 23 and 1 * 10 + 4 = 14.
    const Case cases[] = {
        {Vector3(3.4f, 0, 2.2f), 23},  // row 2 (even), column 3
        {Vector3(3.4f, 0, 1.2f), 14},  // row 1 (odd), column trunc(4.4)
        {Vector3(-3.0f, 0, 1.0f), 10}, // odd row left of the grid: column 0
        {Vector3(-0.6f, 0, 0.0f), 0},  // even row: trunc(-0.1) is 0 as well
        {Vector3(30.0f, 0, 1.0f), 19}, // odd rows clamp on the right too
    };
    for (const Case& c : cases)
        EXPECT_EQ(effect->CellAt(c.local), c.cell) << c.local.x << " " << c.local.z;
    // The grid reaches half a cell before the origin and stops half a cell short of its full size:
    // x from -0.5 to 9.5 and z from -0.5 to 3.5, with both ends included.
    EXPECT_FLOAT_EQ(effect->get_halfCell(), 0.5f);
    EXPECT_TRUE(effect->IsInside(Vector3(-0.5f, 0, -0.5f)));
    EXPECT_FALSE(effect->IsInside(Vector3(-0.51f, 0, 0)));
    EXPECT_TRUE(effect->IsInside(Vector3(9.5f, 0, 3.5f)));
    EXPECT_FALSE(effect->IsInside(Vector3(9.5f, 0, 3.51f)));
    // Without columns an odd row's clamp ends at -1: no cell, and a touch queues nothing.
    effect->Setup(0, 2, 1.0f, 8, effect->vertexOffsets);
    // With no columns the x range shrinks to the single value -0.5, so this point still counts as
    // inside. It is the -1 from the clamp that has to stop the touch.
    EXPECT_EQ(effect->CellAt(Vector3(-0.5f, 0, 1.0f)), -1);
    effect->TouchPoint(effect->get_transform()->TransformPoint(Vector3(-0.5f, 0, 1.0f)), 1.0f);
    EXPECT_EQ(effect->pendingCount, 0);
}

TEST_F(CellEffectTest, StampsKeepTheLargerOffsetOrQueueAgain)
{
    MeshCellTimeEffect* effect = MakeGrid();
    // A larger offset for a cell already queued replaces the entry in place, so 2 and then 3 leave
    // one entry of 3.
    effect->SetCellTime(5, 2.0f);
    effect->SetCellTime(5, 3.0f);
    ASSERT_EQ(effect->get_pendingCount(), 1);
    EXPECT_FLOAT_EQ(effect->GetPending(0).offset, 3.0f);
    effect->Update();
    EXPECT_EQ(effect->get_pendingCount(), 0);
    for (int32_t v : XUI::kDefaultCellVertexOffsets)
        EXPECT_FLOAT_EQ(Stamp(effect, 5, v), 103.0f);
    EXPECT_FLOAT_EQ(Stamp(effect, 5, 0), 0.0f) << "vertices outside the offsets keep theirs";

    // The other way round, the smaller offset does not replace the larger one but is queued behind
    // it, which leaves two entries for cell 6.
    effect->SetCellTime(6, 3.0f);
    effect->SetCellTime(6, 2.0f);
    EXPECT_EQ(effect->get_pendingCount(), 2);
    // The clock is read when the queue is applied, not when the touch is made: the entries were
    // queued at 100, yet the stamp becomes 200 + 2 = 202.
    g_Now = 200.0f;
    effect->Update();
    // Applied in order: the later entry wins.
    EXPECT_FLOAT_EQ(Stamp(effect, 6, 4), 202.0f);
    // Cells past the channel are skipped.
    effect->SetCellTime(1000, 1.0f);
    // Cell 1000 would begin at vertex 8000 of 320. The entry is dropped from the queue without a
    // write, so it does not come back next frame.
    effect->Update();
    EXPECT_EQ(effect->get_pendingCount(), 0);
    EXPECT_ANY_THROW(effect->GetPending(0));
}

TEST_F(CellEffectTest, TouchesInWorldSpace)
{
    MeshCellTimeEffect* effect = MakeGrid();
    // Moving the object shows that touches are converted to local space first: world x 103.4 is
    // local 3.4, which is cell 23 again. The height of 5 plays no part.
    effect->get_transform()->set_position(Vector3(100, 0, 0));
    effect->TouchPoint(Vector3(103.4f, 5, 2.2f), 1.5f);
    ASSERT_EQ(effect->get_pendingCount(), 1);
    EXPECT_EQ(effect->GetPending(0).cell, 23);
    effect->TouchPoint(Vector3(0, 0, 0), 1.5f);
    EXPECT_EQ(effect->get_pendingCount(), 1) << "outside the grid";

    // Size 0.5 on unit cells: one sample at the square's corner.
    effect->TouchArea(Vector3(105.3f, 0, 2.3f), 2.0f, 0.5f);
    ASSERT_EQ(effect->get_pendingCount(), 2);
    // The area is centred on the touch, so its low corner is 5.3 - 0.25 = 5.05 and 2.3 - 0.25 =
    // 2.05. That lies in row 2, column 5, which is cell 25.
    EXPECT_EQ(effect->GetPending(1).cell, effect->CellAt(Vector3(5.05f, 0, 2.05f)));
    EXPECT_FLOAT_EQ(effect->GetPending(1).offset, 2.0f);
    // Size 2: a 3 x 3 sampling, each cell once.
    tressel::ArrayOf<int32_t>* cells = effect->CellsInSquare(Vector3(3, 0, 2), 2.0f);
    std::vector<int32_t> seen(cells->Items(), cells->Items() + cells->length);
    EXPECT_GE(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_NE(seen[i], seen[j]);
    // CellsInSquare takes local coordinates, unlike the touches. A negative size gives an empty
    // array, while size 0 still gives one cell, even for a point far off the grid.
    EXPECT_EQ(effect->CellsInSquare(Vector3(3, 0, 2), -1.0f)->length, 0u);
    EXPECT_EQ(effect->CellsInSquare(Vector3(50, 0, 50), 0.0f)->length, 1u) << "size 0 skips the inside test";
}

TEST_F(CellEffectTest, FrozenWhileDisabledAndQueuedWithoutMesh)
{
    MeshCellTimeEffect* effect = MakeGrid();
    effect->SetCellTime(3, 1.0f);
    // Disabling refuses new touches but keeps what is queued. The entry for cell 3 survives and is
    // applied after enabling, as 100 + 1 = 101.
    effect->OnDisable();
    effect->TouchPoint(Vector3(1, 0, 0), 1.0f);
    effect->TouchArea(Vector3(1, 0, 0), 1.0f, 1.0f);
    EXPECT_EQ(effect->get_pendingCount(), 1);
    effect->OnEnable();
    effect->Update();
    EXPECT_FLOAT_EQ(Stamp(effect, 3, 7), 101.0f);

    MeshCellTimeEffect* bare = MakeGrid(false);
    bare->TouchPoint(Vector3(1, 0, 0), 1.0f);
    bare->Update();
    EXPECT_EQ(bare->get_pendingCount(), 1) << "kept until a mesh exists";
}

TEST_F(CellEffectTest, FrameServicesTableAndTrail)
{
    // SetUp emptied the added and removed lists, so the effects have to be connected to the frame
    // services here, before one is enabled.
    XUI::ConnectMeshCellEffects();
    Game::FrameServices& services = Game::FrameServices::get_Instance();
    MeshCellTimeEffect* effect = MakeGrid();
    effect->OnEnable();
    // Enabling twice must not enter the effect twice, or one trail step would reach it two times.
    effect->OnEnable();
    EXPECT_EQ(services.MeshEffectCount(), 1u);
    // Returning the upper bound makes the random offset predictable: it is drawn between 0.2 and
    // 0.4 and so comes out as 0.4.
    services.trailRandom = [](float, float max) { return max; };
    services.TrailSettings() = Game::MovementTrailSettings{0.5f, 0.2f, 0.4f, 0.0f};
    GameObject* walker = WidgetTests::MakeObject("Trail Walker");
    walker->get_transform()->set_position(Vector3(2, 0, 2));
    services.SetTrailTarget(walker->get_transform());
    services.StepTrail();
    ASSERT_EQ(effect->get_pendingCount(), 1);
    EXPECT_EQ(effect->GetPending(0).cell, 22);
    EXPECT_FLOAT_EQ(effect->GetPending(0).offset, 0.4f);
    // Moves within the threshold touch nothing; past it the new place is touched.
    walker->get_transform()->set_position(Vector3(2.4f, 0, 2));
    services.StepTrail();
    EXPECT_EQ(effect->get_pendingCount(), 1);
    walker->get_transform()->set_position(Vector3(3.0f, 0, 2));
    services.StepTrail();
    EXPECT_EQ(effect->get_pendingCount(), 2);
    effect->OnDisable();
    EXPECT_EQ(services.MeshEffectCount(), 0u);
    // Enabled again first, so that the removal seen below is the work of OnDestroy and not of the
    // OnDisable above.
    effect->OnEnable();
    effect->OnDestroy();
    EXPECT_FALSE(services.HasMeshEffect(effect));
}
} // namespace MeshCellTimeEffectTests
