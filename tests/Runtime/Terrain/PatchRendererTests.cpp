// Level selection, the one-level restriction (also across linked terrains), edge masks and
// rebuild flags of the patch quad tree, and the base-map blend.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <limits>
#include <vector>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace PatchRendererTests
{
// Makes terrain data with a known rolling surface, a camera of fixed optics, and checks that read
// the patch states straight from the quad tree. At level L of a tree with N levels there are 2^(N
// - L) patches a side, so level 0 is the finest and level N is the single root.
class PatchTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Looks objects up by ID and not by pointer, so one that is already gone is passed over.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectNoChecks(object);
    }
    TerrainData* NewData(int levels, float roughness)
    {
        auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(data->GetInstanceID());
        Heightmap& map = data->GetHeightmap();
        // One unit between samples. A level 0 patch spans 16 of them, so 3 levels give 8 patches
        // and 128 units a side.
        map.SetResolution(levels, Vector3f(1.0f, 50.0f, 1.0f));
        // Heights are 10000 plus or minus `roughness` at most. The largest value used, 12000,
        // gives -2000 to 22000, which fits int16_t, and a roughness of 0 gives a flat terrain.
        for (int x = 0; x < map.GetWidth(); ++x)
            for (int y = 0; y < map.GetHeightCount(); ++y)
                map.SetSample(x, y, static_cast<int16_t>(10000 + roughness * std::sin(x * 0.9) * std::cos(y * 0.7)));
        // Must follow the samples, since the per-patch errors that steer the level selection are
        // worked out from them.
        map.RecomputeAllPatches();
        return data;
    }
    // The optics are fixed, so in these tests the selection depends on position, pixel error and
    // finest level alone. LODFactorFromTheCamera relies on the 60 degrees and the 600 pixels.
    static TerrainCameraView Camera(const Vector3f& position)
    {
        TerrainCameraView view;
        view.position = position;
        view.nearClip = 0.3f;
        view.fieldOfView = 60.0f;
        view.pixelHeight = 600.0f;
        return view;
    }
    // Drawn patches counted per level.
    static std::vector<int> DrawnPerLevel(TerrainPatchRenderer& renderer)
    {
        // One slot more than GetLevels(), because the levels run from 0 up to and including that
        // number.
        std::vector<int> counts(static_cast<size_t>(renderer.GetLevels() + 1), 0);
        for (int level = 0; level <= renderer.GetLevels(); ++level)
            for (int y = 0; y < (1 << (renderer.GetLevels() - level)); ++y)
                for (int x = 0; x < (1 << (renderer.GetLevels() - level)); ++x)
                    if (renderer.GetNode(x, y, level)->state == PatchNode::kDrawn)
                        ++counts[static_cast<size_t>(level)];
        return counts;
    }
    // Every full-resolution cell is covered by exactly one drawn patch.
    static void ExpectExactCover(TerrainPatchRenderer& renderer)
    {
        const int side = 1 << renderer.GetLevels();
        // Counts how many drawn patches lie over a cell: 0 is a hole and 2 or more an overlap. A
        // level 2 patch at (1, 0) in a tree of 3 levels adds one to cells x = 4..7, y = 0..3.
        std::vector<int> cover(static_cast<size_t>(side * side), 0);
        for (int level = 0; level <= renderer.GetLevels(); ++level)
            for (int y = 0; y < (1 << (renderer.GetLevels() - level)); ++y)
                for (int x = 0; x < (1 << (renderer.GetLevels() - level)); ++x)
                    if (renderer.GetNode(x, y, level)->state == PatchNode::kDrawn)
                        for (int j = 0; j < (1 << level); ++j)
                            for (int i = 0; i < (1 << level); ++i)
                                ++cover[static_cast<size_t>((y * (1 << level) + j) * side + x * (1 << level) + i)];
        for (int c : cover)
            EXPECT_EQ(c, 1);
    }
    // The largest level difference between edge-adjacent drawn patches of level 0 cells.
    static int LevelOfCell(TerrainPatchRenderer& renderer, int cx, int cy)
    {
        // Shifting a cell's coordinates by the level gives the patch above it: cell 5 lies in
        // patch 5 at level 0, patch 2 at level 1 and patch 1 at level 2. The first drawn patch
        // found gives the level, and -1 means that nothing drawn covers the cell.
        for (int level = 0; level <= renderer.GetLevels(); ++level)
        {
            PatchNode* node = renderer.GetNode(cx >> level, cy >> level, level);
            if (node != nullptr && node->state == PatchNode::kDrawn)
                return level;
        }
        return -1;
    }
    // Instance IDs of the terrain data made by NewData, destroyed in TearDown.
    std::vector<int32_t> m_Made;
};
} // namespace PatchRendererTests

using namespace PatchRendererTests;

// With no levels above it, the finest patch is also the root, so the selection has nothing to
// split and must still draw it.
TEST_F(PatchTest, LevelCountZeroDrawsItsOneNode)
{
    TerrainData* data = NewData(0, 9000.0f);
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    ASSERT_EQ(renderer.GetNodeCount(), 1);
    // After the view come the finest level allowed, the pixel error and the base-map distance.
    renderer.SelectLevels(Camera(Vector3f(8, 1, 8)), 0, 1.0f, 1000.0f);
    EXPECT_EQ(renderer.GetNode(0, 0, 0)->state, PatchNode::kDrawn);
}

TEST_F(PatchTest, EachFramesPatchRenderersComeFromOnePoolChunk)
{
    TerrainData* data = NewData(2, 9000.0f);
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    RendererScene& scene = GetRendererScene();
    // The renderer scene is shared by the whole process, so these tests count from its current
    // size and not from zero.
    const size_t before = scene.GetIntermediateNodes().size();
    std::vector<PatchNode*> drawn;
    int chunks = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Every patch beyond the base-map distance: one renderer each, with the base map.
        renderer.SelectLevels(Camera(Vector3f(-60, 20, -60)), 0, 5.0f, 0.5f);
        // `drawn` is not emptied between frames, so the size check below would also fail if Render
        // added to the list of the frame before.
        renderer.Render(nullptr, 0, false, nullptr, drawn);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(scene.GetIntermediateNodes().size() - before, drawn.size());
        // Read while the first frame's renderers are still alive, so it is the number of chunks
        // that one frame needs.
        if (frame == 0)
            chunks = GetPatchNodeRendererPoolChunkCount();
        // Drops the renderers added since `before`. Without this their blocks would stay in use
        // and the following frames would need more room from the pool.
        scene.ClearIntermediateRenderers(before);
    }
    EXPECT_EQ(chunks, 1);
    EXPECT_EQ(GetPatchNodeRendererPoolChunkCount(), 1) << "the frames' renderers return their blocks";
}

TEST_F(PatchTest, MaximumLODBoundsTheFinestLevel)
{
    TerrainData* data = NewData(4, 9000.0f);
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    // An error of 0.01 pixels asks for the finest patches near the camera, so it is the limit of 2
    // that keeps levels 0 and 1 empty.
    renderer.SelectLevels(Camera(Vector3f(100, 20, 100)), 2, 0.01f, 1000.0f);
    std::vector<int> counts = DrawnPerLevel(renderer);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 0);
    EXPECT_GT(counts[2], 0);
    ExpectExactCover(renderer);
    // A negative limit is raised to level 0.
    renderer.SelectLevels(Camera(Vector3f(100, 20, 100)), -3, 0.01f, 1000.0f);
    EXPECT_EQ(renderer.GetStopLevel(), 0);
    // A limit above the tree's 4 levels leaves the root as the one drawn patch.
    renderer.SelectLevels(Camera(Vector3f(100, 20, 100)), 9, 0.01f, 1000.0f);
    EXPECT_EQ(DrawnPerLevel(renderer), (std::vector<int>{0, 0, 0, 0, 1}));
}

TEST_F(PatchTest, LODFactorFromTheCamera)
{
    TerrainData* data = NewData(1, 100.0f);
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    renderer.SelectLevels(Camera(Vector3f(0, 0, 0)), 0, 5.0f, 1000.0f);
    // Half the field of view in radians: 30 degrees, about 0.5236. The expected factor is then 600
    // / (2 * 5 * tan(30 degrees)), about 103.9.
    const float a = 60.0f * 0.5f / 360.0f * 2.0f * 3.14159265f;
    EXPECT_NEAR(renderer.GetLODFactor(), 600.0f / (2.0f * 5.0f * std::tan(a)), 1e-2f);
}

TEST_F(PatchTest, InfiniteErrorsSplitToTheStopLevel)
{
    TerrainData* data = NewData(3, 0.0f);
    // Overwrites the errors that NewData computed. The heights must not be recomputed after this,
    // or the infinities would be lost.
    for (float& error : data->GetHeightmap().GetPrecomputedError())
        error = std::numeric_limits<float>::infinity();
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    // From this far away a finite error on a flat terrain would ask for no split. Infinity splits
    // regardless of distance, down to the stop level 1, where a tree of 3 levels has 4 x 4 = 16
    // patches.
    renderer.SelectLevels(Camera(Vector3f(1e5f, 1e5f, 1e5f)), 1, 5.0f, 1000.0f);
    EXPECT_EQ(DrawnPerLevel(renderer), (std::vector<int>{0, 16, 0, 0}));
    renderer.UpdateDrawState(nullptr);
    PatchNode* node = renderer.GetNode(1, 1, 1);
    // Clears what the first update set, so that the flag checked at the end can come from the
    // second update alone.
    node->flags = 0;
    renderer.SelectLevels(Camera(Vector3f(1e5f, 1e5f, 1e5f)), 1, 5.0f, 1000.0f);
    renderer.UpdateDrawState(nullptr);
    // Drawn again with an uncomputed error: its vertices are rebuilt every frame.
    EXPECT_NE(node->flags & PatchNode::kRebuildVertices, 0);
}

TEST_F(PatchTest, BaseMapDistanceChoosesNearOrFar)
{
    TerrainData* data = NewData(3, 9000.0f);
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    std::vector<PatchNode*> drawn;
    // A base-map distance of 0 puts every drawn patch beyond it, so none may be marked near.
    renderer.SelectLevels(Camera(Vector3f(64, 30, 64)), 0, 3.0f, 0.0f);
    renderer.UpdateDrawState(&drawn);
    ASSERT_FALSE(drawn.empty());
    for (PatchNode* node : drawn)
        EXPECT_EQ(node->flags & PatchNode::kNear, 0);
    // Emptied so that the next loop sees the patches of the second selection.
    drawn.clear();
    renderer.SelectLevels(Camera(Vector3f(64, 30, 64)), 0, 3.0f, FLT_MAX);
    // With the largest float as the distance, the same view must mark every drawn patch near.
    renderer.UpdateDrawState(&drawn);
    for (PatchNode* node : drawn)
        EXPECT_NE(node->flags & PatchNode::kNear, 0);
}

TEST_F(PatchTest, NeighboursDifferByOneLevelAndEdgesStitch)
{
    TerrainData* data = NewData(4, 12000.0f);
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    // Close to one corner at a small pixel error: fine there, coarse far away.
    renderer.SelectLevels(Camera(Vector3f(2, 30, 2)), 0, 0.5f, 1000.0f);
    // Belongs between the selection and UpdateDrawState: it may still split patches, and the edge
    // masks have to describe the final levels.
    renderer.RestrictNeighbourLevels();
    ExpectExactCover(renderer);
    const std::vector<int> counts = DrawnPerLevel(renderer);
    // Makes sure that the view really reaches level 0. An evenly coarse terrain would pass the
    // neighbour checks without testing them.
    EXPECT_GT(counts[0], 0);
    int worst = 0;
    // 4 levels give 16 cells a side. Comparing a cell with the one to its right and the one above
    // it visits each neighbouring pair once.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            if (x + 1 < 16)
                worst = std::max(worst, std::abs(LevelOfCell(renderer, x, y) - LevelOfCell(renderer, x + 1, y)));
            if (y + 1 < 16)
                worst = std::max(worst, std::abs(LevelOfCell(renderer, x, y) - LevelOfCell(renderer, x, y + 1)));
        }
    EXPECT_LE(worst, 1);
    std::vector<PatchNode*> drawn;
    renderer.UpdateDrawState(&drawn);
    for (PatchNode* node : drawn)
    {
        // A clear bit exactly where the cell beyond that edge is drawn one level coarser.
        const int step = 1 << node->level;
        const int side = 16;
        // In the order of the mask's bits: left, right, up, down. For a level 1 patch at x = 1 the
        // step is 2, so the cells tested are x = 1 on the left and x = 4 on the right.
        const int sides[4][2] = {{-1, 0}, {step, 0}, {0, step}, {0, -1}};
        for (int i = 0; i < 4; ++i)
        {
            const int cx = node->x * step + sides[i][0];
            const int cy = node->y * step + sides[i][1];
            // One cell stands for the whole edge, because a coarser patch is aligned to its own
            // larger size and so spans the edge completely. Outside the terrain nothing is
            // coarser, and the bit must stay set.
            const bool coarser = cx >= 0 && cy >= 0 && cx < side && cy < side &&
                                 LevelOfCell(renderer, cx, cy) > node->level;
            EXPECT_EQ((node->edgeMask & (1 << i)) == 0, coarser) << node->x << "," << node->y << "@" << node->level;
        }
        // This is the first update, so every drawn patch still needs its indices built.
        EXPECT_NE(node->flags & PatchNode::kRebuildIndices, 0);
    }
    // The same view again: nothing to rebuild.
    for (PatchNode* node : drawn)
        node->flags &= static_cast<uint8_t>(~(PatchNode::kRebuildVertices | PatchNode::kRebuildIndices));
    // The flags were cleared by hand, as nothing in this test builds the patches. An unchanged
    // view must lead to the same levels and masks, and so set neither flag again.
    renderer.SelectLevels(Camera(Vector3f(2, 30, 2)), 0, 0.5f, 1000.0f);
    renderer.RestrictNeighbourLevels();
    drawn.clear();
    renderer.UpdateDrawState(&drawn);
    for (PatchNode* node : drawn)
        EXPECT_EQ(node->flags & (PatchNode::kRebuildVertices | PatchNode::kRebuildIndices), 0);
}

TEST_F(PatchTest, RestrictionCrossesLinkedTerrains)
{
    TerrainData* left = NewData(3, 12000.0f);
    TerrainData* right = NewData(3, 12000.0f);
    TerrainPatchRenderer a(left->GetInstanceID(), Vector3f(0, 0, 0), -1);
    // The left terrain is 8 patches of 16 units wide, so the right one starts at x = 128.
    TerrainPatchRenderer b(right->GetInstanceID(), Vector3f(128, 0, 0), -1);
    // The left neighbour comes first and the right one third. Each renderer holds its own links,
    // so the pair is joined from both sides.
    a.SetNeighbours(nullptr, nullptr, &b, nullptr);
    b.SetNeighbours(&a, nullptr, nullptr, nullptr);
    // Right at the border on a's side: a is fine along it, b would be coarse.
    const TerrainCameraView view = Camera(Vector3f(126, 10, 64));
    // Both terrains select before either restricts, because a restriction reads the neighbour's
    // levels and can split its patches. The pixel errors of 0.3 and 4000 make the two sides as
    // unequal as possible.
    a.SelectLevels(view, 0, 0.3f, 1000.0f);
    b.SelectLevels(view, 0, 4000.0f, 1000.0f);
    a.RestrictNeighbourLevels();
    b.RestrictNeighbourLevels();
    // Column 7 of the left terrain touches column 0 of the right one.
    for (int y = 0; y < 8; ++y)
        EXPECT_LE(std::abs(LevelOfCell(a, 7, y) - LevelOfCell(b, 0, y)), 1) << y;
    // Splitting across the link must leave neither terrain with holes or doubly covered cells.
    ExpectExactCover(a);
    ExpectExactCover(b);
    // Without links b's outer edge keeps full resolution.
    TerrainPatchRenderer lone(right->GetInstanceID(), Vector3f(128, 0, 0), -1);
    lone.SelectLevels(view, 0, 4000.0f, 1000.0f);
    lone.RestrictNeighbourLevels();
    std::vector<PatchNode*> drawn;
    lone.UpdateDrawState(&drawn);
    for (PatchNode* node : drawn)
    {
        // The patches along the left border, where bit 0 is the edge with no linked neighbour.
        if (node->x == 0)
        {
            EXPECT_NE(node->edgeMask & 1, 0);
        }
    }
}

TEST_F(PatchTest, RestrictionSplitsAPatchTwoLevelsCoarserThanItsNeighbour)
{
    // Level 0 patches at cells x = 2..3 beside the level 2 patch from x = 4: the drawn patch
    // over the coarse side is split until no two neighbours differ by more than one level.
    TerrainData* data = NewData(3, 12000.0f);
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    // The states are set by hand, without a selection. Starting from kCovered everywhere means
    // that a node counts as drawn or split only if it is named below.
    for (int level = 0; level <= 3; ++level)
        for (int y = 0; y < (1 << (3 - level)); ++y)
            for (int x = 0; x < (1 << (3 - level)); ++x)
                renderer.GetNode(x, y, level)->state = PatchNode::kCovered;
    renderer.GetNode(0, 0, 3)->state = PatchNode::kSplit;
    renderer.GetNode(0, 0, 2)->state = PatchNode::kSplit;
    for (const auto& [x, y] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
        renderer.GetNode(x, y, 2)->state = PatchNode::kDrawn;
    // The level 1 patch over cells x = 2..3, y = 0..1 gives way to its four level 0 children,
    // which are set to drawn below.
    renderer.GetNode(1, 0, 1)->state = PatchNode::kSplit;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 1}})
        renderer.GetNode(x, y, 1)->state = PatchNode::kDrawn;
    for (const auto& [x, y] : {std::pair{2, 0}, std::pair{3, 0}, std::pair{2, 1}, std::pair{3, 1}})
        renderer.GetNode(x, y, 0)->state = PatchNode::kDrawn;
    // Checks the hand-made layout itself first, so that a later failure points at the restriction.
    ExpectExactCover(renderer);
    // Cell 3 is drawn at level 0 and cell 4 at level 2, the gap of two levels that has to be
    // closed.
    ASSERT_EQ(LevelOfCell(renderer, 4, 0) - LevelOfCell(renderer, 3, 0), 2);
    renderer.RestrictNeighbourLevels();
    ExpectExactCover(renderer);
    // At the right and upper border a cell is compared with itself, which gives a difference of 0.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const int here = LevelOfCell(renderer, x, y);
            const int right = x + 1 < 8 ? LevelOfCell(renderer, x + 1, y) : here;
            const int above = y + 1 < 8 ? LevelOfCell(renderer, x, y + 1) : here;
            EXPECT_LE(std::abs(here - right), 1) << x << "," << y;
            EXPECT_LE(std::abs(here - above), 1) << x << "," << y;
        }
    // The level 2 patch over cells x = 4..7, y = 0..3 is the one that had to give way. Splitting
    // the coarse side, and not merging the fine side, keeps the detail that was selected.
    EXPECT_EQ(renderer.GetNode(1, 0, 2)->state, PatchNode::kSplit);
}

TEST_F(PatchTest, RestrictionAcrossALinkLooksAtTheNodeTheEdgeMaskSees)
{
    // a has 2 levels (4 level-0 patches a side), its left neighbour b has 3 (8 a side). Past a's
    // left edge both the edge mask and the restriction take b's column 3, the column a's own
    // count gives.
    TerrainData* small = NewData(2, 12000.0f);
    TerrainData* large = NewData(3, 12000.0f);
    TerrainPatchRenderer a(small->GetInstanceID(), Vector3f(0, 0, 0), -1);
    TerrainPatchRenderer b(large->GetInstanceID(), Vector3f(-256, 0, 0), -1);
    a.SetNeighbours(&b, nullptr, nullptr, nullptr);
    // Puts one state on all nodes of a renderer, whatever its number of levels.
    const auto setAll = [](TerrainPatchRenderer& r, int state) {
        for (int level = 0; level <= r.GetLevels(); ++level)
            for (int y = 0; y < (1 << (r.GetLevels() - level)); ++y)
                for (int x = 0; x < (1 << (r.GetLevels() - level)); ++x)
                    r.GetNode(x, y, level)->state = state;
    };
    // b: the root alone is drawn. a: split down to level 0 in its lower left quarter.
    setAll(b, PatchNode::kCovered);
    // The root covers all 8 x 8 cells of b, three levels coarser than the patches that a draws at
    // its left edge.
    b.GetNode(0, 0, 3)->state = PatchNode::kDrawn;
    setAll(a, PatchNode::kCovered);
    a.GetNode(0, 0, 2)->state = PatchNode::kSplit;
    // Of the four level 1 patches the one at (0, 0) is split and the other three are drawn. The
    // next loop draws its four level 0 children.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            a.GetNode(x, y, 1)->state = x == 0 && y == 0 ? PatchNode::kSplit : PatchNode::kDrawn;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            a.GetNode(x, y, 0)->state = PatchNode::kDrawn;
    // The column past the edge wraps with a's own count of patches: -1 + 4 = 3. With b's count it
    // would be 7.
    ASSERT_EQ(a.FindNode(-1, 0, 0), b.GetNode(3, 0, 0));
    a.RestrictNeighbourLevels();
    // The root of b has been split down to this column: the level 1 patch (1, 0) holds columns 2
    // and 3, so it is split and column 3 is drawn at level 0.
    EXPECT_EQ(b.GetNode(3, 0, 0)->state, PatchNode::kDrawn);
    EXPECT_EQ(b.GetNode(1, 0, 1)->state, PatchNode::kSplit);
    // b's own last column was not looked at, so it is not split down to level 0.
    EXPECT_EQ(b.GetNode(7, 0, 0)->state, PatchNode::kCovered);
}

TEST(BaseMap, NoSplatsIsWhite)
{
    // Starts at 0, so the 255s checked below must have been written by the blend. With no splats
    // there are no weights either, and a null pointer is passed for them.
    std::vector<uint8_t> out(4 * 4 * 4, 0);
    BlendBaseMap(4, {}, nullptr, 4, out.data());
    for (uint8_t b : out)
        EXPECT_EQ(b, 255);
}

TEST(BaseMap, WeightsBlendAndSaturatePerChannel)
{
    // Two 1 x 1 splats: red 200 and red 250 plus green 10; weights 255 and 255 overflow red.
    const uint8_t redA[4] = {200, 0, 0, 255};
    const uint8_t redB[4] = {250, 10, 0, 255};
    std::vector<BaseMapSampler> samplers(2);
    samplers[0].texels = redA;
    samplers[1].texels = redB;
    // Sample positions carry 16 fraction bits, and a mask of n * 65536 - 1 wraps them at n texels.
    // For one texel that is 65535, so every position falls on texel 0.
    for (BaseMapSampler& s : samplers)
        s.xMask = s.yMask = 65535;
    // All weights are equal, so the result does not depend on the order in which splats and
    // alphamap cells are stored.
    const std::vector<uint8_t> weights = {255, 255, 255, 255, 255, 255, 255, 255}; // 2 x 2 alphamap, 2 splats
    std::vector<uint8_t> out(2 * 2 * 4, 0);
    BlendBaseMap(2, samplers, weights.data(), 2, out.data());
    // (200 * 255) >> 8 = 199 and (250 * 255) >> 8 = 249: 448 saturates at 255 without
    // carrying into green, which stays (10 * 255) >> 8 = 9; alpha is 0.
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
}

TEST(BaseMap, TheBlendMatchesANumpyReferenceOnRandomSplats)
{
    // Three splats of odd shapes, tiled and offset, over an alphamap coarser than the base map.
    const int size = 16, alphamap = 6;
    // A fixed seed gives the same bytes on every run, so a mismatch can be repeated.
    std::mt19937 random(1234);
    struct Shape
    {
        int width, height;
        float tilesX, tilesZ, offsetX, offsetZ;
    };
    // Widths and heights are powers of two, which lets a bit mask wrap a position: 8 * 65536 - 1
    // has all its low bits set.
    const Shape shapes[] = {{4, 4, 3.0f, 3.0f, 0.0f, 0.0f}, {8, 2, 1.5f, 5.0f, 0.25f, 0.1f}, {2, 8, 7.0f, 0.5f, 0.6f, 0.9f}};
    std::vector<std::vector<uint8_t>> texels;
    std::vector<BaseMapSampler> samplers;
    for (const Shape& shape : shapes)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(shape.width * shape.height * 4));
        for (uint8_t& b : pixels)
            b = static_cast<uint8_t>(random() & 255);
        texels.push_back(pixels);
        BaseMapSampler sampler;
        sampler.width = shape.width;
        sampler.height = shape.height;
        sampler.xMask = static_cast<uint32_t>(shape.width) * 65536u - 1u;
        sampler.yMask = static_cast<uint32_t>(shape.height) * 65536u - 1u;
        // Texels to move for each base-map pixel, times 65536. The first shape repeats 3 times
        // over 4 texels, so it moves 3 * 4 / 16 = 0.75 texel, stored as 49152.
        sampler.xStep = static_cast<uint32_t>(shape.tilesX * static_cast<float>(shape.width) / size * 65536.0f);
        sampler.yStep = static_cast<uint32_t>(shape.tilesZ * static_cast<float>(shape.height) / size * 65536.0f);
        // The offset counts in tiles: for the second shape 1.5 * 0.25 * 8 = 3 texels, stored as
        // 196608.
        sampler.xStart = static_cast<uint32_t>(shape.tilesX * shape.offsetX * static_cast<float>(shape.width) * 65536.0f);
        // Unlike x, the y start is moved on by half a step and wrapped by the mask. For the second
        // shape the offset is 65536 and the step 40960, so the start is 65536 + 20480 = 86016,
        // below its mask of 131071.
        sampler.yStart = (static_cast<uint32_t>(shape.tilesZ * shape.offsetZ * static_cast<float>(shape.height) * 65536.0f) +
                          sampler.yStep / 2) &
                         sampler.yMask;
        samplers.push_back(sampler);
    }
    // Pointers are taken once `texels` has stopped growing. The samplers do not own the bytes, so
    // `texels` has to outlive the blend.
    for (size_t i = 0; i < samplers.size(); ++i)
        samplers[i].texels = texels[i].data();
    // One byte for each alphamap cell and splat: 6 * 6 * 3 = 108.
    std::vector<uint8_t> weights(static_cast<size_t>(alphamap * alphamap) * samplers.size());
    for (uint8_t& w : weights)
        w = static_cast<uint8_t>(random() & 255);
    std::vector<uint8_t> out(static_cast<size_t>(size * size * 4), 0);
    BlendBaseMap(size, samplers, weights.data(), alphamap, out.data());

    // The same inputs for the reference, as its header describes them.
    const std::string input = ::testing::TempDir() + "/base-map-input.bin";
    {
        // The inner block closes the file, which flushes it before the other process opens it.
        std::ofstream file(input, std::ios::binary);
        // Writes the four bytes in the machine's own byte order, which the reader has to share.
        auto word = [&file](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
        word(size);
        word(alphamap);
        word(static_cast<uint32_t>(samplers.size()));
        // For each splat eight words come before its texels, and the weights close the file. With
        // 16 texels in each shape that is 12 + 3 * (32 + 64) + 108 = 408 bytes, and a change to
        // this order has to be made in the script as well.
        for (size_t i = 0; i < samplers.size(); ++i)
        {
            const BaseMapSampler& s = samplers[i];
            for (uint32_t v : {static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height), s.xMask, s.yMask, s.xStep,
                               s.yStep, s.xStart, s.yStart})
                word(v);
            file.write(reinterpret_cast<const char*>(texels[i].data()), static_cast<std::streamsize>(texels[i].size()));
        }
        file.write(reinterpret_cast<const char*>(weights.data()), static_cast<std::streamsize>(weights.size()));
    }
    // The redirection brings the script's error text into the same pipe, so that a failure can
    // show it. On success the output must therefore be the hex digits and nothing else.
    const std::string command =
        "/usr/bin/python3 " MOVRA_SOURCE_DIR "/tests/Runtime/Terrain/fixtures/base_map_reference.py " + input + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string hex;
    char buffer[4096];
    // Reads until the pipe ends, because the output may arrive in pieces and can be longer than
    // the buffer would hold in other sizes.
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        hex.append(buffer, got);
    // pclose waits for the process and returns its exit status, so a missing interpreter or module
    // is reported here and not as a difference in pixels.
    ASSERT_EQ(pclose(pipe), 0) << "python3 with numpy (Debian's python3-numpy) is needed:\n" << hex;
    std::string mine;
    for (uint8_t b : out)
    {
        static const char digits[] = "0123456789abcdef";
        // High half first, so 199 becomes "c7". The 16 x 16 x 4 bytes give 2048 digits, without a
        // line end.
        mine += digits[b >> 4];
        mine += digits[b & 15];
    }
    EXPECT_EQ(mine, hex);
}

// The last argument is the number of mip levels. In the first case 1024 / 51 is about 20, whose
// base-2 logarithm is about 4.3, and the whole part 4 is the level chosen.
TEST(BaseMap, MipChoiceCases)
{
    // 1024 x 1024 tiled 10 times across a 512 base map: 51 x 51 pixels a tile.
    EXPECT_EQ(ChooseBaseMapMip(1024, 1024, 10.0f, 10.0f, 512, 11), 4);
    // A texture smaller than a tile's pixels: the ratio is at least 1, so level 0.
    EXPECT_EQ(ChooseBaseMapMip(4, 4, 1.0f, 1.0f, 512, 3), 0);
    // The same tiling as in the first case would want level 4, but with 2 levels the choice stops
    // at the last one, 1.
    EXPECT_EQ(ChooseBaseMapMip(1024, 1024, 10.0f, 10.0f, 512, 2), 1);
}

TEST_F(PatchTest, SplatDatabaseWithoutSplatsGivesAWhiteBaseMap)
{
    TerrainData* data = NewData(0, 0.0f);
    data->GetSplatDatabase().SetBaseMapResolution(8);
    data->GetSplatDatabase().RecalculateBaseMap(false);
    Texture2D* baseMap = data->GetSplatDatabase().GetBaseMap();
    // Without a texture the pixel read below would go through a null pointer, so the test ends
    // here.
    if (baseMap == nullptr)
        GTEST_FAIL() << "no base map texture could be made";
    // 8 x 8 pixels, from the resolution set above.
    std::vector<ColorRGBA32> pixels(64);
    ASSERT_TRUE(baseMap->GetPixels32(0, pixels.data()));
    for (const ColorRGBA32& p : pixels)
        EXPECT_EQ(p, ColorRGBA32(255, 255, 255, 255));
    // Recalculating must also clear the dirty mark, or the base map would still count as out of
    // date.
    EXPECT_FALSE(data->GetSplatDatabase().IsBaseMapDirty());
}

TEST_F(PatchTest, EveryDrawnPatchCarriesTheTerrainsLightmapIndex)
{
    TerrainData* data = NewData(2, 9000.0f);
    RendererScene& scene = GetRendererScene();
    // Built with one index, then moved (as an additive load or a script does), then none.
    const struct
    {
        int set;
        int drawn;
    } cases[] = {{3, 3}, {7, 7}, {-1, -1}};
    // Built with index 1, which none of the cases uses, so the values checked below can come from
    // SetLightmapIndex alone.
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), 1);
    for (const auto& c : cases)
    {
        renderer.SetLightmapIndex(c.set);
        const size_t before = scene.GetIntermediateNodes().size();
        std::vector<PatchNode*> drawn;
        renderer.SelectLevels(Camera(Vector3f(-60, 20, -60)), 0, 5.0f, 0.5f);
        renderer.Render(nullptr, 0, false, nullptr, drawn);
        ASSERT_FALSE(drawn.empty());
        ASSERT_EQ(scene.GetIntermediateNodes().size() - before, drawn.size());
        // Starts at `before` to look at this case's own renderers and not at nodes that were in
        // the scene already.
        for (size_t i = before; i < scene.GetIntermediateNodes().size(); ++i)
            EXPECT_EQ(scene.GetIntermediateNodes()[i].renderer->GetLightmapIndex(), c.drawn) << c.set;
        // Removes this case's renderers, so the next case is not checked against the index set
        // here.
        scene.ClearIntermediateRenderers(before);
    }
}

TEST_F(PatchTest, APatchRendererHandsItsOwnPropertiesToTheDeviceBeforeItDraws)
{
    TerrainData* data = NewData(2, 9000.0f);
    RecordingGfxDevice device;
    // The device is a local installed as the current one, so it has to be taken out again before
    // the test returns.
    SetGfxDevice(&device);
    RendererScene& scene = GetRendererScene();
    TerrainPatchRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    const size_t before = scene.GetIntermediateNodes().size();
    std::vector<PatchNode*> drawn;
    renderer.SelectLevels(Camera(Vector3f(-60, 20, -60)), 0, 5.0f, 0.5f);
    renderer.Render(nullptr, 0, false, nullptr, drawn);
    // Two renderers are needed below: one left without a block and one that is given its own.
    ASSERT_GE(scene.GetIntermediateNodes().size() - before, 2u);
    auto* plain = dynamic_cast<IntermediateRenderer*>(scene.GetIntermediateNodes()[before].renderer);
    auto* tinted = dynamic_cast<IntermediateRenderer*>(scene.GetIntermediateNodes()[before + 1].renderer);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(tinted, nullptr);
    PropertyBlock block;
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    block.AddVector(7, tint);
    tinted->SetCustomProperties(block);
    const ShaderChannelBindings bindings{};
    // The plain one draws first, while the device has not yet been handed a block, so an empty
    // list shows that it brought none.
    plain->Render(0, bindings);
    EXPECT_TRUE(device.GetPendingMaterialProperties().entries.empty()) << "a renderer without a block hands none";
    tinted->Render(0, bindings);
    ASSERT_EQ(device.GetPendingMaterialProperties().entries.size(), 1u);
    // Index 1 is the second component of the vector, 0.5, so the values must have arrived in
    // order.
    EXPECT_EQ(device.GetPendingMaterialProperties().values[1], 0.5f);
    // The renderers are cleared while the recording device is still current.
    scene.ClearIntermediateRenderers(before);
    SetGfxDevice(nullptr);
}
