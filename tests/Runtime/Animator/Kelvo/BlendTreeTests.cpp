/*
 * Builds small blend trees by hand and checks the leaf weights, duration and flags that evaluation
 * gives for chosen parameter values. A fixture owns the builder, whose parameter values the
 * evaluation input refers to, so a test sets a parameter, evaluates, and reads the weights by clip
 * id. The cases cover one-dimensional, directional, polar and cartesian blends, including inputs
 * where no child or every child would get zero weight. Further tests cover leaf counts, the upper
 * bound on blended leaves, the release of scratch records, and a cached evaluation that must match
 * a fresh one at every step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "tests/Runtime/Animator/Kelvo/ControllerTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/PoseTestSupport.h"

using namespace Kelvo;
using namespace KelvoControllerTests;

namespace
{
// Parameter ids that nodes use to find their input; an id not registered in SetUp, such as 999
// below, finds no value.
constexpr uint32_t kSpeed = 101;
constexpr uint32_t kTurn = 102;

// GoogleTest creates a new fixture for each test, so clips, parameters and arena memory do not
// carry over between tests.
class BlendTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parameters has to run before the two assignments, because it sets up the value records
        // the input takes from the builder. Later SetFloat calls then reach the evaluation without
        // touching the input again.
        b.Parameters({{kSpeed, ValueTypeFloat}, {kTurn, ValueTypeFloat}});
        input.m_ValuesConstant = b.valuesConstant;
        input.m_Values = b.values;
    }
    // Evaluates with an output of `capacity` and returns the weights per clip id 0..n-1.
    std::vector<float> Weights(const BlendTreeConstant& tree, uint32_t clipCount, uint32_t capacity = 8)
    {
        // A new output per call, kept in the member so that tests can look at duration, flags and
        // the end marker afterwards.
        output = BlendTreeOutput::Create(capacity, b.arena);
        // Sized by the node count, as the workspace holds one weight per node.
        BlendTreeWorkspace* workspace = BlendTreeWorkspace::Create(tree.NodeCount(), b.arena);
        count = EvaluateBlendTree(tree, input, *output, *workspace, b.clips.data(),
                                  static_cast<uint32_t>(b.clips.size()), 0);
        // Clips missing from the leaf list stay at 0. The clip id is the index, so each id in the
        // tree must be below `clipCount`; if two leaves shared a clip, the later weight would
        // replace the earlier.
        std::vector<float> weights(clipCount, 0.0f);
        for (uint32_t i = 0; i < count; ++i)
            weights[output->m_Leaves[i].m_ClipID] = output->m_Leaves[i].m_Weight;
        return weights;
    }

    ControllerBuilder b;
    BlendTreeInput input;
    // Null until Weights has run, then owned by the builder's arena, so it is not freed here.
    BlendTreeOutput* output = nullptr;
    // Number of filled leaves from the latest Weights call; entries at or after it carry no
    // weight.
    uint32_t count = 0;
};

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    // A fatal assertion leaves only this helper, not the calling test. It keeps the loop from
    // indexing past a shorter vector.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << ", child " << i;
}
} // namespace

TEST_F(BlendTreeTest, ReversedLeafPlaysItsLengthBackwardsAndEndsTheList)
{
    b.Clips({2.0f});
    BlendTreeConstant* tree = b.Tree({b.Leaf(0, -1.0f)});
    // Capacity 2 for one leaf leaves a spare slot, where the kNoClip end marker is checked below.
    Weights(*tree, 1, 2);
    ASSERT_EQ(count, 1u);
    EXPECT_FLOAT_EQ(output->m_Leaves[0].m_Weight, 1.0f);
    EXPECT_TRUE(output->m_Leaves[0].m_Reverse);
    // The negative leaf speed shows up as the reverse flag, while the duration stays positive.
    EXPECT_FLOAT_EQ(output->m_Duration, 2.0f);
    EXPECT_EQ(output->m_Leaves[1].m_ClipID, kNoClip);
}

TEST_F(BlendTreeTest, OneDimensionalThresholds)
{
    b.Clips({1.0f, 1.0f, 1.0f, 1.0f});
    // The weight runs linearly between the two thresholds around x: 1.5 lies halfway from 1 to 2,
    // so each gets 0.5. Thresholds 1 and 1 would make a span of zero, so at x = 1 the lower child
    // takes everything, and above it the upper one blends with the next.
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> expected;
        const char* what;
    } cases[] = {
        {{0, 1, 2}, 1.5f, {0, 0.5f, 0.5f}, "between the upper two"},
        {{0, 1, 2}, -3.0f, {1, 0, 0}, "clamped to the first"},
        {{0, 1, 2}, 7.0f, {0, 0, 1}, "clamped to the last"},
        {{0, 1, 2}, 1.0f, {0, 1, 0}, "on a threshold"},
        {{0, 1, 1, 2}, 1.0f, {0, 1, 0, 0}, "equal thresholds weight the lower child"},
        {{0, 1, 1, 2}, 1.5f, {0, 0, 0.5f, 0.5f}, "above equal thresholds"},
    };
    for (const Case& c : cases)
    {
        const uint32_t n = static_cast<uint32_t>(c.thresholds.size());
        std::vector<uint32_t> children;
        // Children are node indices, not clip ids: the root is node 0, so clip i sits at node i +
        // 1.
        for (uint32_t i = 0; i < n; ++i)
            children.push_back(i + 1);
        std::vector<BlendTreeNodeConstant*> nodes{b.Node1D(kSpeed, c.thresholds, children)};
        for (uint32_t i = 0; i < n; ++i)
            nodes.push_back(b.Leaf(i));
        b.SetFloat(kSpeed, c.x);
        ExpectWeights(Weights(*b.Tree(nodes), n), c.expected, c.what);
    }
}

TEST_F(BlendTreeTest, LeafWeightsBlendTheDurationAndCountEveryLeaf)
{
    b.Clips({1.0f, 3.0f});
    BlendTreeConstant* tree = b.Tree({b.Node1D(kSpeed, {0, 1}, {1, 2}), b.Leaf(0), b.Leaf(1)});
    b.SetFloat(kSpeed, 0.25f);
    ExpectWeights(Weights(*tree, 2), {0.75f, 0.25f}, "1D at 0.25");
    // 0.75 * 1 + 0.25 * 3 gives 1.5: the duration is the weighted mean of the clip lengths.
    EXPECT_FLOAT_EQ(output->m_Duration, 0.75f * 1.0f + 0.25f * 3.0f);
    // At 0 the second leaf has no weight and is left out, the first keeps its clip record.
    b.SetFloat(kSpeed, 0.0f);
    Weights(*tree, 2);
    // Zero-weight leaves are dropped from the list instead of being written with weight 0, so the
    // count goes down to 1.
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(output->m_Leaves[0].m_ClipID, 0u);
    EXPECT_FLOAT_EQ(output->m_Duration, 1.0f);
}

TEST_F(BlendTreeTest, MissingParameterLeavesChildrenUnweighted)
{
    b.Clips({1.0f, 1.0f});
    // No parameter has the id 999, so neither child gets a weight; the node does not fall back to
    // its first threshold.
    BlendTreeConstant* tree = b.Tree({b.Node1D(999, {0, 1}, {1, 2}), b.Leaf(0), b.Leaf(1)});
    ExpectWeights(Weights(*tree, 2), {0, 0}, "unknown parameter");
    EXPECT_EQ(count, 0u);
    EXPECT_FLOAT_EQ(output->m_Duration, 1.0f) << "a tree without weighted leaves lasts 1";
}

TEST_F(BlendTreeTest, DirectionalBlend)
{
    b.Clips({1, 1, 1});
    // Two children span the triangle and the centre child takes the rest: at (0.2, 0.1) it gets 1
    // - 0.2 - 0.1 = 0.7. At (2, 2) the raw weights 2 and 2 are divided by their sum 4, which gives
    // 0.5 each and nothing for the centre.
    struct Case
    {
        float x, y;
        std::vector<float> expected;
        const char* what;
    } cases[] = {
        {0.5f, 0.5f, {0, 0.5f, 0.5f}, "inside the triangle"},
        {2.0f, 2.0f, {0, 0.5f, 0.5f}, "outside: divided by their sum"},
        {0.0f, 0.0f, {1, 0, 0}, "at the origin the centre child"},
        {0.2f, 0.1f, {0.7f, 0.2f, 0.1f}, "near the centre"},
    };
    // Built once for all cases, as only the parameter values change between them.
    BlendTreeConstant* tree = b.Tree({b.Node2D(Blend2DDirectional, kSpeed, kTurn, {{0, 0}, {1, 0}, {0, 1}}, {1, 2, 3}),
                                      b.Leaf(0), b.Leaf(1), b.Leaf(2)});
    for (const Case& c : cases)
    {
        b.SetFloat(kSpeed, c.x);
        b.SetFloat(kTurn, c.y);
        ExpectWeights(Weights(*tree, 3), c.expected, c.what);
    }
    BlendTreeConstant* twoCentres = b.Tree({b.Node2D(Blend2DDirectional, kSpeed, kTurn, {{0, 0}, {0, 0}, {0, 1}}, {1, 2, 3}),
                                            b.Leaf(0), b.Leaf(1), b.Leaf(2)});
    // Turn still holds 0.1 from the last case, so the input is off the origin; the doubled centre
    // alone is enough to leave every child without weight.
    b.SetFloat(kSpeed, 0.3f);
    ExpectWeights(Weights(*twoCentres, 3), {0, 0, 0}, "two children at the origin");
}

TEST_F(BlendTreeTest, PolarAtTheOriginStartsEveryChildFromOne)
{
    b.Clips({1, 1, 1});
    BlendTreeConstant* tree = b.Tree({b.Node2D(Blend2DPolar, kSpeed, kTurn, {{1, 0}, {0, 1}, {-1, 0}}, {1, 2, 3}),
                                      b.Leaf(0), b.Leaf(1), b.Leaf(2)});
    b.SetFloat(kSpeed, 0.0f);
    b.SetFloat(kTurn, 0.0f);
    // At the origin the input has no direction to prefer a child by, so each keeps its starting
    // weight of 1, and dividing by the sum 3 gives a third.
    ExpectWeights(Weights(*tree, 3), {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}, "no neighbours limit them");
    // Away from the origin the angle lowers the weight of children facing elsewhere.
    b.SetFloat(kSpeed, 1.0f);
    // The input (1, 0) sits on child 0, a quarter turn from child 1 and a half turn from child 2,
    // hence the strict order of the weights.
    const std::vector<float> weights = Weights(*tree, 3);
    EXPECT_GT(weights[0], weights[1]);
    EXPECT_GT(weights[1], weights[2]);
}

TEST_F(BlendTreeTest, CartesianBlendAndAllZeroShare)
{
    b.Clips({1, 1});
    // Two children on the x axis; pair e = i + j * n: (0 -> 1) at 2, (1 -> 0) at 1.
    auto tree = [&](Vector2fBlob backwards) {
        BlendTreeNodeConstant* root = b.Node2D(Blend2DCartesian, kSpeed, kTurn, {{0, 0}, {1, 0}}, {1, 2});
        Blend2dDataConstant& data = *root->m_Blend2dData;
        // With n = 2, slot 1 holds the vector from child 1 to child 0, which the caller picks, and
        // slot 2 the one from child 0 to child 1. Slots 0 and 3 pair a child with itself and stay
        // zero.
        b.Fill(data.m_ChildPairVectorArray, {{0, 0}, backwards, {1, 0}, {0, 0}});
        b.Fill(data.m_ChildPairAvgMagInvArray, {1.0f, 1.0f, 1.0f, 1.0f});
        MotionNeighborList* lists = b.Array<MotionNeighborList>(std::vector<MotionNeighborList>(2));
        // Child 0 lists itself as well as child 1. Its own pair vector is zero, so that entry
        // takes nothing from its weight.
        b.Fill(lists[0].m_NeighborArray, {0u, 1u});
        b.Fill(lists[1].m_NeighborArray, {0u});
        data.m_ChildNeighborListArray.m_Count = 2;
        data.m_ChildNeighborListArray.m_Data.Set(lists);
        return b.Tree({root, b.Leaf(0), b.Leaf(1)});
    };
    b.SetFloat(kTurn, 0.0f);
    b.SetFloat(kSpeed, 0.25f);
    // Child 0 loses the projection 0.25 * 1 and keeps 0.75; child 1 is at offset -0.75, which
    // projects on (-1, 0) as 0.75 and leaves 0.25.
    ExpectWeights(Weights(*tree({-1, 0}), 2), {0.75f, 0.25f}, "between the two");
    // Pair vectors that both point the same way cut both children to 0 far out: they share
    // evenly instead of dividing by 0.
    b.SetFloat(kSpeed, 5.0f);
    // At x = 5 the offsets 5 and 4 both project far beyond 1 on (1, 0), so both weights are cut to
    // 0 and the sum is 0 too.
    ExpectWeights(Weights(*tree({1, 0}), 2), {0.5f, 0.5f}, "all cut to zero");
}

TEST_F(BlendTreeTest, MaxBlendedLeaves)
{
    // A one-dimensional node weights at most two neighbouring children, however many it has, while
    // a two-dimensional node can weight all of them.
    EXPECT_EQ(BlendTreeMaxBlendedLeaves(*b.Tree({b.Node1D(kSpeed, {0, 1, 2}, {1, 2, 3}), b.Leaf(0), b.Leaf(1), b.Leaf(2)})), 2u);
    EXPECT_EQ(BlendTreeMaxBlendedLeaves(*b.Tree({b.Node2D(Blend2DCartesian, kSpeed, kTurn, {{0, 0}, {1, 0}, {0, 1}}, {1, 2, 3}),
                                                 b.Leaf(0), b.Leaf(1), b.Leaf(2)})),
              3u);
    // The bound adds up through nested nodes: one for the leaf at node 1 plus two for the
    // cartesian node at node 2.
    EXPECT_EQ(BlendTreeMaxBlendedLeaves(*b.Tree({b.Node1D(kSpeed, {0, 1}, {1, 2}), b.Leaf(0),
                                                 b.Node2D(Blend2DCartesian, kSpeed, kTurn, {{0, 0}, {1, 0}}, {3, 4}),
                                                 b.Leaf(1), b.Leaf(2)})),
              3u);
    EXPECT_EQ(BlendTreeMaxBlendedLeaves(*b.Tree({})), 0u);
    BlendTreeConstant* unknown = b.Tree({b.Node2D(Blend2DCartesian, kSpeed, kTurn, {{0, 0}, {1, 0}}, {1, 2}), b.Leaf(0), b.Leaf(1)});
    // Node hands out a const pointer, so the cast is needed to plant a type the builder does not
    // offer.
    const_cast<BlendTreeNodeConstant*>(unknown->Node(0))->m_BlendType = 7;
    EXPECT_EQ(BlendTreeMaxBlendedLeaves(*unknown), 0u) << "a type outside the four blends weights no child";
    // A child that points back at its parent stays finite.
    EXPECT_LE(BlendTreeMaxBlendedLeaves(*b.Tree({b.Node2D(Blend2DCartesian, kSpeed, kTurn, {{0, 0}}, {0})})), 1u);
}

TEST_F(BlendTreeTest, LeafCountsAndSingleClipTree)
{
    // Node 1 has no children but is still a blend node, so it does not count as a leaf. The ids
    // come out in node order, 7 before 9.
    BlendTreeConstant* tree = b.Tree({b.Leaf(7), b.Node1D(kSpeed, {}, {}), b.Leaf(9)});
    EXPECT_EQ(BlendTreeLeafCount(*tree), 2u);
    // The caller provides the room for the ids, one entry per leaf as counted above.
    uint32_t ids[2] = {};
    BlendTreeLeafClipIDs(*tree, ids);
    EXPECT_EQ(ids[0], 7u);
    EXPECT_EQ(ids[1], 9u);

    BlendTreeConstant* single = CreateSingleClipBlendTree(4, b.arena);
    ASSERT_EQ(single->NodeCount(), 1u);
    const BlendTreeNodeConstant& node = *single->Node(0);
    EXPECT_EQ(node.m_ClipID, 4u);
    EXPECT_FLOAT_EQ(node.m_Duration, 1.0f);
    EXPECT_TRUE(node.m_ChildIndices.empty());
    EXPECT_EQ(node.m_BlendEventID, kNoClip);

    // A fresh node has no clip and no blend data, so a builder can fill in just the parts its type
    // needs.
    BlendTreeNodeConstant* fresh = NewBlendTreeNodeConstant(b.arena, 8);
    EXPECT_EQ(fresh->m_ClipIndex, kNoClip);
    EXPECT_TRUE(fresh->m_Blend1dData.IsNull());
    EXPECT_FALSE(fresh->m_Mirror);
}

TEST(BlendTreeRecords, ScratchRecordsGiveEverythingBack)
{
    // Counts live allocations, which the arena used by the fixture would not show; each record
    // goes back to the allocator it came from.
    KelvoPoseTests::CountingAllocator allocator;
    BlendTreeInput::Destroy(BlendTreeInput::Create(allocator), allocator);
    BlendTreeOutput::Destroy(BlendTreeOutput::Create(4, allocator), allocator);
    // With zero nodes there is no weight array to allocate, and Destroy has to cope with the null
    // pointer this leaves in the record.
    BlendTreeWorkspace* workspace = BlendTreeWorkspace::Create(0, allocator);
    EXPECT_EQ(workspace->m_NodeWeights, nullptr);
    BlendTreeWorkspace::Destroy(workspace, allocator);
    BlendTreeWorkspace::Destroy(BlendTreeWorkspace::Create(5, allocator), allocator);
    BlendTreeInput::Destroy(nullptr, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
}

// The kept output of a one-leaf tree must be what evaluating it afresh gives, whatever was
// evaluated into the same output before; a tree that reads a parameter is evaluated each time.
TEST_F(BlendTreeTest, FixedTreeKeepsOnlyTheAnswerItWouldRecompute)
{
    b.Clips({2.0f, 3.0f, 5.0f});
    BlendTreeConstant* first = b.Tree({b.Leaf(0)});
    BlendTreeConstant* second = b.Tree({b.Leaf(1, -0.5f)});
    BlendTreeConstant* blended = b.Tree({b.Node1D(kSpeed, {0, 1}, {1, 2}), b.Leaf(0), b.Leaf(1)});
    // The order of the steps is part of the test, since each one finds the output the previous
    // step left. A kept answer may be reused only if tree, clip offset and clip count still match:
    // step four moves the first tree to clip record 1, and step five shrinks the clip count to 1
    // so that this record is out of range.
    struct Step
    {
        const BlendTreeConstant* tree;
        uint32_t clipCount, offset;
        float speed;
        const char* what;
    } steps[] = {
        {first, 3, 0, 0.0f, "a one-leaf tree"},
        {first, 3, 0, 0.0f, "the same tree again"},
        {second, 3, 0, 0.0f, "another one-leaf tree into the same output"},
        {first, 3, 1, 0.0f, "the first tree at another clip record"},
        {first, 1, 1, 0.0f, "its record past the end"},
        {blended, 3, 0, 0.25f, "a blend"},
        {blended, 3, 0, 0.75f, "the blend after its parameter changed"},
        {first, 3, 0, 0.0f, "the one-leaf tree after the blend"},
    };
    // Shared by all steps, unlike the fresh output made inside the loop. Three workspace nodes
    // suit the largest tree, and capacity 4 leaves room for an end marker after two leaves.
    BlendTreeOutput* kept = BlendTreeOutput::Create(4, b.arena);
    BlendTreeWorkspace* keptWorkspace = BlendTreeWorkspace::Create(3, b.arena);
    for (const Step& s : steps)
    {
        b.SetFloat(kSpeed, s.speed);
        const uint32_t n =
            EvaluateFixedBlendTree(*s.tree, input, *kept, *keptWorkspace, b.clips.data(), s.clipCount, s.offset);
        BlendTreeOutput* fresh = BlendTreeOutput::Create(4, b.arena);
        BlendTreeWorkspace* workspace = BlendTreeWorkspace::Create(3, b.arena);
        // Takes the same arguments as the kept evaluation, so any difference comes from what was
        // reused.
        const uint32_t expected = EvaluateBlendTree(*s.tree, input, *fresh, *workspace, b.clips.data(), s.clipCount, s.offset);
        ASSERT_EQ(n, expected) << s.what;
        EXPECT_EQ(kept->m_Duration, fresh->m_Duration) << s.what;
        for (uint32_t i = 0; i < kept->m_Capacity; ++i)
        {
            const BlendTreeLeafOutput &a = kept->m_Leaves[i], &e = fresh->m_Leaves[i];
            EXPECT_EQ(a.m_ClipID, e.m_ClipID) << s.what << ", leaf " << i;
            // Entries after the end marker are not part of the answer, so the comparison stops
            // there once the marker itself has matched.
            if (e.m_ClipID == kNoClip)
                break;
            // Compared exactly rather than within a tolerance, because a kept answer must equal
            // the recomputed one bit for bit in value.
            EXPECT_EQ(a.m_Weight, e.m_Weight) << s.what << ", leaf " << i;
            EXPECT_EQ(a.m_Reverse, e.m_Reverse) << s.what << ", leaf " << i;
            EXPECT_EQ(a.m_CycleOffset, e.m_CycleOffset) << s.what << ", leaf " << i;
        }
    }
}
