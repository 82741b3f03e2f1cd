/*
 * Checks creation, copying, node lookup, index maps and local/global conversion for Skeleton and
 * SkeletonPose. The conversion tests take eight nodes from a numpy script that runs once per
 * suite, and build a new skeleton with a local and a global pose for every test. Destination poses
 * are often painted with Marker transforms first, so that a write to a node outside the requested
 * chain shows up as a byte difference. The counting allocator is shared by what a test creates,
 * and its live count must be back at zero once everything is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "tests/Runtime/Animator/Kelvo/KelvoTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/PoseTestSupport.h"

using namespace Kelvo;
using namespace KelvoPoseTests;

namespace
{
// A skeleton with the given parents, ids 100 + index unless given.
Skeleton* MakeSkeleton(memory::Allocator& allocator, const std::vector<int32_t>& parents,
                       const std::vector<uint32_t>& ids = {})
{
    // The skeleton is created with no axes entries. The caller owns it and must destroy it with
    // the same allocator.
    Skeleton* skeleton = Skeleton::Create(static_cast<uint32_t>(parents.size()), 0, allocator);
    for (size_t i = 0; i < parents.size(); ++i)
    {
        skeleton->m_Node.Get()[i].m_ParentId = parents[i];
        // A non-empty ids must be at least as long as parents, since it is indexed without a
        // check. By default node 2 gets id 102.
        skeleton->m_ID.Get()[i] = ids.empty() ? static_cast<uint32_t>(100 + i) : ids[i];
    }
    return skeleton;
}

// Fills translation and scale, w included, with k and keeps the rotation at identity, so that one
// number tells whether a slot was written.
xform Marker(float k) { return {{k, k, k, k}, {0, 0, 0, 1}, {k, k, k, k}}; }

// Compares bits, not values: 0 and -0 differ here. That suits slots that must be copied exactly or
// left untouched, while computed results are compared with a tolerance.
bool SameBytes(const xform& a, const xform& b) { return memcmp(&a, &b, sizeof(xform)) == 0; }

// The rotation matrix of q, row-major, from rotated basis vectors.
void RotationRows(const float4& q, float rows[9])
{
    // Each rotated basis vector is one column of the matrix. Since q and -q rotate vectors alike,
    // comparing matrices does not depend on the sign of the quaternion.
    const float4 columns[3] = {QuatRotate(q, {1, 0, 0, 0}), QuatRotate(q, {0, 1, 0, 0}), QuatRotate(q, {0, 0, 1, 0})};
    for (int c = 0; c < 3; ++c)
    {
        rows[0 * 3 + c] = columns[c].x;
        rows[1 * 3 + c] = columns[c].y;
        rows[2 * 3 + c] = columns[c].z;
    }
}

// Holds the numpy reference for the whole suite and a fresh skeleton and pose pair for each test.
// A test may overwrite local or global freely, because SetUp rebuilds both.
class PoseConversionReference : public ::testing::Test
{
protected:
    // One row of the reference: parent and local are the input, while position, rotation
    // (row-major) and scale are the expected global result. A single scale number is enough
    // because the local scales are uniform.
    struct NodeCase
    {
        int32_t parent;
        xform local;
        float position[3];
        float rotation[9];
        float scale;
    };

    static void SetUpTestSuite()
    {
        if (!KelvoTests::PythonHas("numpy"))
            return;
        const KelvoTests::PythonResult result = KelvoTests::RunPython(
            "exec(open(\"" + std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/Animator/Kelvo/fixtures/pose_chain.py\").read())");
        s_Ready = result.status == 0;
        for (const std::string& line : KelvoTests::Lines(result.output))
        {
            // The first five characters of a line are a prefix that is cut off before parsing, so
            // a line must have at least that many.
            const std::vector<double> n = KelvoTests::ParseNumbers(line.substr(5));
            // A node row has 23 numbers: the parent at 1, the local translation at 2, rotation at
            // 5 and scale at 9, then the expected position at 10, matrix at 13 and scale at 22.
            // Other lines are passed over, and the count check in SetUp notices when rows are
            // missing.
            if (n.size() != 2 + 8 + 3 + 9 + 1)
                continue;
            NodeCase c;
            c.parent = static_cast<int32_t>(n[1]);
            const float s = static_cast<float>(n[9]);
            c.local = {{float(n[2]), float(n[3]), float(n[4]), 0},
                       {float(n[5]), float(n[6]), float(n[7]), float(n[8])},
                       {s, s, s, 1}};
            for (int k = 0; k < 3; ++k)
                c.position[k] = static_cast<float>(n[10 + k]);
            for (int k = 0; k < 9; ++k)
                c.rotation[k] = static_cast<float>(n[13 + k]);
            c.scale = static_cast<float>(n[22]);
            // The position in this vector serves as the node index, so rows must arrive in node
            // order.
            s_Nodes.push_back(c);
        }
    }
    void SetUp() override
    {
        ASSERT_TRUE(KelvoTests::PythonHas("numpy"));
        // The tests name nodes up to 7 directly, so exactly eight must have been read before
        // anything is indexed.
        ASSERT_TRUE(s_Ready && s_Nodes.size() == 8) << "the numpy reference did not run";
        std::vector<int32_t> parents;
        for (const NodeCase& c : s_Nodes)
            parents.push_back(c.parent);
        skeleton = MakeSkeleton(allocator, parents);
        local = SkeletonPose::Create(*skeleton, allocator);
        global = SkeletonPose::Create(*skeleton, allocator);
        for (size_t i = 0; i < s_Nodes.size(); ++i)
            local->m_X.Get()[i] = s_Nodes[i].local;
    }
    // GoogleTest calls this even after a fatal failure in SetUp, when the three pointers are still
    // null, so Destroy has to accept null. Poses a test creates itself must be destroyed before
    // its body ends, or the live count will not reach zero.
    void TearDown() override
    {
        SkeletonPose::Destroy(local, allocator);
        SkeletonPose::Destroy(global, allocator);
        Skeleton::Destroy(skeleton, allocator);
        EXPECT_EQ(allocator.Live(), 0u);
    }
    void ExpectGlobalMatches(const SkeletonPose& pose, size_t node, const std::string& what)
    {
        const xform& g = pose.m_X.Get()[node];
        const NodeCase& c = s_Nodes[node];
        const std::string label = what + " node " + std::to_string(node);
        ExpectFloat4Near(g.t, {c.position[0], c.position[1], c.position[2], 0}, 2e-5f, label + " position");
        float rows[9];
        // The rotation is compared as a matrix, because that is the form the reference supplies.
        RotationRows(g.q, rows);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(rows[k], c.rotation[k], 2e-5f) << label << " rotation " << k;
        // Only x is compared; the local poses are built with the same scale in x, y and z.
        EXPECT_NEAR(g.s.x, c.scale, 2e-5f) << label << " scale";
    }

    static inline std::vector<NodeCase> s_Nodes;
    static inline bool s_Ready = false;
    CountingAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
};
} // namespace

TEST(SkeletonPoses, CreateCopyAndDestroy)
{
    CountingAllocator allocator;
    Skeleton* none = MakeSkeleton(allocator, {});
    SkeletonPose* empty = SkeletonPose::Create(*none, allocator);
    EXPECT_EQ(empty->m_Count, 0u);
    EXPECT_TRUE(empty->m_X.IsNull());
    // Taken while the empty pose is alive, so a drop of exactly one means the pose held a single
    // allocation and no transform array.
    const size_t before = allocator.Live();
    SkeletonPose::Destroy(empty, allocator);
    EXPECT_EQ(allocator.Live(), before - 1) << "a pose of no nodes releases only its record";
    SkeletonPose::Destroy(nullptr, allocator);

    Skeleton* three = MakeSkeleton(allocator, {-1, 0, 1});
    Skeleton* five = MakeSkeleton(allocator, {-1, 0, 1, 2, 3});
    SkeletonPose* small = SkeletonPose::Create(*three, allocator);
    SkeletonPose* large = SkeletonPose::Create(*five, allocator);
    ASSERT_EQ(large->m_Count, 5u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large->m_X.Get()) % 16, 0u);
    // A new pose starts as identity in every slot, so callers need not fill it before use.
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(SameBytes(large->m_X.Get()[i], xform::Identity())) << i;
    for (uint32_t i = 0; i < 5; ++i)
        large->m_X.Get()[i] = Marker(static_cast<float>(i + 1));
    // The two poses differ in size, and the copy covers the smaller count: five nodes into three
    // fills three, and below three into five leaves nodes 3 and 4 as they were.
    SkeletonPose::Copy(*large, *small);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameBytes(small->m_X.Get()[i], Marker(static_cast<float>(i + 1))));
    for (uint32_t i = 0; i < 3; ++i)
        small->m_X.Get()[i] = Marker(-1.0f);
    SkeletonPose::Copy(*small, *large);
    EXPECT_TRUE(SameBytes(large->m_X.Get()[2], Marker(-1.0f)));
    EXPECT_TRUE(SameBytes(large->m_X.Get()[3], Marker(4.0f))) << "the rest of the destination stays";

    // Into indices: the small pose written at nodes 4, 0, 2 of the large one.
    for (uint32_t i = 0; i < 3; ++i)
        small->m_X.Get()[i] = Marker(10.0f + static_cast<float>(i));
    const int32_t indices[] = {4, 0, 2};
    // Source slot i goes to destination slot indices[i]. The zero-count call comes first, while
    // node 4 still holds 5, so an unwanted write would be seen.
    SkeletonPose::CopyToIndices(*small, *large, 0, indices);
    EXPECT_TRUE(SameBytes(large->m_X.Get()[4], Marker(5.0f))) << "count 0 changes nothing";
    SkeletonPose::CopyToIndices(*small, *large, 3, indices);
    EXPECT_TRUE(SameBytes(large->m_X.Get()[4], Marker(10.0f)));
    EXPECT_TRUE(SameBytes(large->m_X.Get()[0], Marker(11.0f)));
    EXPECT_TRUE(SameBytes(large->m_X.Get()[2], Marker(12.0f)));
    // Node 1 is not in the index list and keeps the -1 from the earlier copy.
    EXPECT_TRUE(SameBytes(large->m_X.Get()[1], Marker(-1.0f)));

    SkeletonPose::Destroy(small, allocator);
    SkeletonPose::Destroy(large, allocator);
    for (Skeleton* s : {none, three, five})
        Skeleton::Destroy(s, allocator);
    Skeleton::Destroy(nullptr, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
    EXPECT_EQ(allocator.UnknownFrees(), 0u);
}

TEST(SkeletonPoses, OutOfMemoryGivesNullOrAnEmptyPose)
{
    CountingAllocator heap;
    Skeleton* skeleton = MakeSkeleton(heap, {-1, 0, 1, 2});
    // Four transforms of three float4 each take 192 bytes, which cannot fit in 64. Creation then
    // still returns a record, with count 0 and no array, so a caller must look at m_Count as well
    // as at the pointer.
    alignas(16) unsigned char room[64];
    memory::InPlaceAllocator tight(room, sizeof(room));
    SkeletonPose* pose = SkeletonPose::Create(*skeleton, tight);
    ASSERT_NE(pose, nullptr) << "the record fits, its four transforms do not";
    EXPECT_EQ(pose->m_Count, 0u);
    EXPECT_TRUE(pose->m_X.IsNull());
    // Eight bytes are too few even for the record, so this time the result is null. The buffer is
    // reused here, which is why pose is not read after this point.
    memory::InPlaceAllocator none(room, 8);
    EXPECT_EQ(SkeletonPose::Create(*skeleton, none), nullptr);
    Skeleton::Destroy(skeleton, heap);
}

TEST(Skeletons, NodeLookupAndIndexMaps)
{
    CountingAllocator allocator;
    Skeleton* empty = MakeSkeleton(allocator, {});
    EXPECT_EQ(Skeleton::FindNodeByID(*empty, 0), -1);
    // Id 8 is given to nodes 1 and 3 on purpose, to fix which one a lookup returns and how the
    // maps treat duplicates.
    Skeleton* source = MakeSkeleton(allocator, {-1, 0, 1, 1, 0}, {7, 8, 9, 8, 5});
    EXPECT_EQ(Skeleton::FindNodeByID(*source, 8), 1) << "the lower index of a duplicated id";
    EXPECT_EQ(Skeleton::FindNodeByID(*source, 5), 4);
    EXPECT_EQ(Skeleton::FindNodeByID(*source, 6), -1);

    Skeleton* target = MakeSkeleton(allocator, {-1, 0, 1, 2, 0, 4}, {1, 9, 7, 2, 8, 3});
    int32_t map[5];
    // The map has one entry per source node: its id is looked up in the target. Id 7 is found at
    // target 2, both 8s at target 4, id 9 at target 1, and id 5 is absent, which gives -1.
    Skeleton::BuildNodeIndexMap(map, *source, *target);
    const int32_t expected[] = {2, 4, 1, 4, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(map[i], expected[i]) << "source node " << i;
    int32_t inverse[6];
    // The inverse has one entry per target node, so it needs six slots and not five. Targets that
    // no source node maps to get -1, and the -1 entry of source node 4 is ignored.
    Skeleton::InvertNodeIndexMap(inverse, map, *source, *target);
    // Source nodes 1 and 3 both map onto target 4: the later one wins.
    const int32_t back[] = {-1, 2, 0, -1, 3, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(inverse[i], back[i]) << "target node " << i;
    for (Skeleton* s : {empty, source, target})
        Skeleton::Destroy(s, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
}

TEST_F(PoseConversionReference, WholePoseMatchesNumpyAndRunsInPlace)
{
    SkeletonPose::LocalToGlobal(*skeleton, *local, *global);
    for (size_t i = 0; i < s_Nodes.size(); ++i)
        ExpectGlobalMatches(*global, i, "LocalToGlobal");
    // Input and output are the same pose, so local holds global transforms afterwards and this
    // call must come last. It works only if a node's parent slot has already become global while
    // its own slot is still local, which calls for handling parents before children.
    SkeletonPose::LocalToGlobal(*skeleton, *local, *local);
    for (size_t i = 0; i < s_Nodes.size(); ++i)
        ExpectGlobalMatches(*local, i, "in place");
}

TEST_F(PoseConversionReference, ChainsConvertTheirAncestorsOnly)
{
    // Depth d converts d + 1 nodes: the node, its ancestors, the root by plain copy.
    const struct
    {
        // The lists follow from the tree: 1, 2, 3 and 4 form a line below root 0, node 5 hangs
        // under 2, node 6 under 0 and node 7 under 4.
        int32_t node;
        std::vector<int> converted;
    } chains[] = {{4, {0, 1, 2, 3, 4}}, {7, {0, 1, 2, 3, 4, 7}}, {5, {0, 1, 2, 5}}, {6, {0, 6}}, {0, {0}}};
    for (const auto& chain : chains)
    {
        // Repainted for every chain, since otherwise results of the previous chain could hide a
        // missing or an extra write.
        for (uint32_t i = 0; i < global->m_Count; ++i)
            global->m_X.Get()[i] = Marker(-7.0f);
        SkeletonPose::LocalToGlobalChain(*skeleton, *local, *global, chain.node, 0);
        for (uint32_t i = 0; i < global->m_Count; ++i)
        {
            const bool in = std::find(chain.converted.begin(), chain.converted.end(), static_cast<int>(i)) !=
                            chain.converted.end();
            if (in)
                ExpectGlobalMatches(*global, i, "chain of " + std::to_string(chain.node));
            else
                EXPECT_TRUE(SameBytes(global->m_X.Get()[i], Marker(-7.0f))) << "node " << i << " is outside the chain";
        }
        // The root has no parent to combine with, so its bytes must match exactly and not just
        // within a tolerance.
        EXPECT_TRUE(SameBytes(global->m_X.Get()[0], local->m_X.Get()[0])) << "the root is copied";
    }

    // (n, n): node n alone, from its parent's existing global transform.
    SkeletonPose::LocalToGlobal(*skeleton, *local, *global);
    const xform kept = global->m_X.Get()[2];
    // Node 3 is painted to prove that it is rewritten, and its child 4 to prove that the
    // conversion does not run on downwards. Node 2 must hold a valid global transform, because
    // node 3 is built from it.
    global->m_X.Get()[3] = Marker(-7.0f);
    global->m_X.Get()[4] = Marker(-7.0f);
    SkeletonPose::LocalToGlobalChain(*skeleton, *local, *global, 3, 3);
    ExpectGlobalMatches(*global, 3, "node alone");
    EXPECT_TRUE(SameBytes(global->m_X.Get()[2], kept));
    EXPECT_TRUE(SameBytes(global->m_X.Get()[4], Marker(-7.0f)));

    // Back to local form for node 3 alone, and for the chain from 7 up to 2.
    SkeletonPose* back = SkeletonPose::Create(*skeleton, allocator);
    for (uint32_t i = 0; i < back->m_Count; ++i)
        back->m_X.Get()[i] = Marker(-3.0f);
    // Node 4 still holds a marker from the step above, so the global pose is rebuilt before it
    // serves as input.
    SkeletonPose::LocalToGlobal(*skeleton, *local, *global);
    SkeletonPose::GlobalToLocalChain(*skeleton, *global, *back, 3, 3);
    ExpectFloat4Near(back->m_X.Get()[3].t, local->m_X.Get()[3].t, 2e-5f, "node 3 back");
    ExpectSameRotation(back->m_X.Get()[3].q, local->m_X.Get()[3].q, 2e-5f, "node 3 back");
    EXPECT_TRUE(SameBytes(back->m_X.Get()[2], Marker(-3.0f)));
    // The stop node is converted too: the walk covers 7, 4, 3 and 2. Node 2 needs the global
    // transform of node 1, which is read from the source pose, while slot 1 of back keeps its
    // marker.
    SkeletonPose::GlobalToLocalChain(*skeleton, *global, *back, 7, 2);
    for (int i : {7, 4, 3, 2})
    {
        ExpectFloat4Near(back->m_X.Get()[i].t, local->m_X.Get()[i].t, 5e-5f, "chain back t " + std::to_string(i));
        ExpectSameRotation(back->m_X.Get()[i].q, local->m_X.Get()[i].q, 2e-5f, "chain back q " + std::to_string(i));
        ExpectFloat4Near(back->m_X.Get()[i].s, local->m_X.Get()[i].s, 2e-5f, "chain back s " + std::to_string(i));
    }
    EXPECT_TRUE(SameBytes(back->m_X.Get()[1], Marker(-3.0f))) << "the walk stops at its stop node";
    // With stop node 0 the walk reaches the root, where local and global are the same thing.
    SkeletonPose::GlobalToLocalChain(*skeleton, *global, *back, 6, 0);
    EXPECT_TRUE(SameBytes(back->m_X.Get()[0], global->m_X.Get()[0])) << "the root is copied";
    SkeletonPose::Destroy(back, allocator);
}

TEST_F(PoseConversionReference, GlobalToLocalThenBackReturnsTheStartInPlace)
{
    SkeletonPose::LocalToGlobal(*skeleton, *local, *global);
    // A snapshot is needed because both conversions below overwrite global.
    SkeletonPose* start = SkeletonPose::Create(*skeleton, allocator);
    SkeletonPose::Copy(*global, *start);
    // In place, a node must become local while its parent's slot is still global, so this walk has
    // to go from node 7 up to the root. The way back needs the opposite order, from the root down.
    // Nodes 5 and 6 are off the chain and keep their global values throughout.
    SkeletonPose::GlobalToLocalChain(*skeleton, *global, *global, 7, 0);
    SkeletonPose::LocalToGlobalChain(*skeleton, *global, *global, 7, 0);
    for (uint32_t i = 0; i < start->m_Count; ++i)
    {
        ExpectFloat4Near(global->m_X.Get()[i].t, start->m_X.Get()[i].t, 2e-5f, "t " + std::to_string(i));
        ExpectSameRotation(global->m_X.Get()[i].q, start->m_X.Get()[i].q, 2e-5f, "q " + std::to_string(i));
        ExpectFloat4Near(global->m_X.Get()[i].s, start->m_X.Get()[i].s, 2e-5f, "s " + std::to_string(i));
    }
    SkeletonPose::Destroy(start, allocator);
}

TEST_F(PoseConversionReference, RotationChainsWriteRotationsAlone)
{
    SkeletonPose::LocalToGlobal(*skeleton, *local, *global);
    SkeletonPose* rotations = SkeletonPose::Create(*skeleton, allocator);
    // Translation and scale are painted with 3, so a rotation-only conversion that touched them
    // would be caught.
    for (uint32_t i = 0; i < rotations->m_Count; ++i)
        rotations->m_X.Get()[i] = Marker(3.0f);
    SkeletonPose::LocalToGlobalRotationChain(*skeleton, *local, *rotations, 7, 0);
    for (int i : {0, 1, 2, 3, 4, 7})
    {
        const xform& r = rotations->m_X.Get()[i];
        ExpectSameRotation(r.q, global->m_X.Get()[i].q, 2e-5f, "global rotation " + std::to_string(i));
        EXPECT_TRUE(Float4Equal(r.t, {3, 3, 3, 3}) && Float4Equal(r.s, {3, 3, 3, 3})) << "t and s stay, node " << i;
    }
    // Node 5 branches off at node 2 and is not an ancestor of 7, so its whole slot must stay as
    // painted.
    EXPECT_TRUE(SameBytes(rotations->m_X.Get()[5], Marker(3.0f)));

    SkeletonPose* locals = SkeletonPose::Create(*skeleton, allocator);
    for (uint32_t i = 0; i < locals->m_Count; ++i)
        locals->m_X.Get()[i] = Marker(2.0f);
    // Stop node 1 is itself converted, using the rotation of node 0 from the global pose. Slot 0
    // of the destination lies past the stop and keeps its marker.
    SkeletonPose::GlobalToLocalRotationChain(*skeleton, *global, *locals, 4, 1);
    for (int i : {1, 2, 3, 4})
    {
        const xform& r = locals->m_X.Get()[i];
        ExpectSameRotation(r.q, local->m_X.Get()[i].q, 2e-5f, "local rotation " + std::to_string(i));
        EXPECT_TRUE(Float4Equal(r.t, {2, 2, 2, 2}) && Float4Equal(r.s, {2, 2, 2, 2})) << "t and s stay, node " << i;
    }
    EXPECT_TRUE(SameBytes(locals->m_X.Get()[0], Marker(2.0f)));
    SkeletonPose::Destroy(rotations, allocator);
    SkeletonPose::Destroy(locals, allocator);
}

TEST(SkeletonConversions, SingleNodeAndEmptySkeletons)
{
    CountingAllocator allocator;
    Skeleton* one = MakeSkeleton(allocator, {-1});
    SkeletonPose* local = SkeletonPose::Create(*one, allocator);
    SkeletonPose* global = SkeletonPose::Create(*one, allocator);
    // The marker has 4 in the w of translation and scale as well, so the byte comparison below
    // shows that a lone root is copied whole, without arithmetic.
    local->m_X.Get()[0] = Marker(4.0f);
    SkeletonPose::LocalToGlobal(*one, *local, *global);
    EXPECT_TRUE(SameBytes(global->m_X.Get()[0], Marker(4.0f)));
    Skeleton* none = MakeSkeleton(allocator, {});
    SkeletonPose* empty = SkeletonPose::Create(*none, allocator);
    // A pose of no nodes has a null transform array, so the conversion must not touch even a root
    // slot here.
    SkeletonPose::LocalToGlobal(*none, *empty, *empty);
    for (SkeletonPose* p : {local, global, empty})
        SkeletonPose::Destroy(p, allocator);
    Skeleton::Destroy(one, allocator);
    Skeleton::Destroy(none, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
}
