// The kit's cooking: streams in its own format, the descriptors it refuses, streams it will
// not read, and kit meshes that several shapes share.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/physicskit/PhysicsKitCooking.h"
#include "platform/physicskit/PhysicsKitScene.h"

namespace
{
using namespace physicskit;

// Cooks small point sets into byte streams, reads those streams back as meshes and puts the meshes
// into scenes. CookFloor supplies the stream that most triangle tests start from, and BoxCloud
// supplies the points for the hull tests. Refusals when cooking show up as a false return and a
// captured message, while refusals when reading show up as a null mesh and a problem code in the
// result. The message list is global and is filled only while a CookMessages object is alive.
std::vector<std::string> g_CookMessages;
void CookOutput(KitMessageLevel, const char* message) { g_CookMessages.emplace_back(message); }

// Captures the kit's messages for one scope. The output hook is a plain function pointer, so the
// messages land in the global list. The constructor empties the list before installing the hook,
// and the destructor removes the hook so that later tests don't write there.
struct CookMessages
{
    CookMessages()
    {
        g_CookMessages.clear();
        SetKitOutputStream(&CookOutput);
    }
    ~CookMessages() { SetKitOutputStream(nullptr); }
};

// A 4 x 4 floor of two triangles at y = 0, facing up.
const KitVec3 kFloor[] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
// The order decides the facing: for 0, 2, 1 the edges are (4, 0, 4) and (4, 0, 0), whose cross
// product has y = 16, so it points up.
const uint16_t kFloorTriangles[] = {0, 2, 1, 0, 3, 2};

// The descriptor only points at the arrays above. A failed cook is recorded but does not stop the
// caller, which then gets whatever the stream holds.
std::vector<uint8_t> CookFloor(uint32_t flags = kKitCook16BitIndices)
{
    KitTriangleMeshDesc desc;
    desc.points = kFloor;
    desc.pointCount = 4;
    desc.triangles = kFloorTriangles;
    desc.triangleCount = 2;
    desc.flags = flags;
    std::vector<uint8_t> stream;
    EXPECT_TRUE(CookKitTriangleMesh(desc, stream));
    return stream;
}

// The corners of a box of half sizes (1, 0.5, 2) and points inside it.
std::vector<KitVec3> BoxCloud()
{
    std::vector<KitVec3> points;
    // The bits of k pick the signs of x, y and z, so k = 5 gives (1, -0.5, 2). The eight corners
    // come before the inner points, which lets a test pass a count of 3 and get corners only.
    for (int k = 0; k < 8; ++k)
        points.push_back({(k & 1) ? 1.0f : -1.0f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 2.0f : -2.0f});
    points.push_back({0.1f, 0.2f, -0.3f});
    points.push_back({0, 0, 0});
    return points;
}

// Cross product of the two edges that leave the first corner. It is not normalised, since the
// callers look only at the sign of y, and it turns round when two corners of the triangle are
// swapped.
KitVec3 NormalOf(const KitMesh& mesh, size_t triangle)
{
    const std::vector<KitVec3>& v = mesh.GetVertices();
    const std::vector<uint16_t>& i = mesh.GetIndices();
    const KitVec3 a = v[i[triangle * 3]], b = v[i[triangle * 3 + 1]], c = v[i[triangle * 3 + 2]];
    const KitVec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
    return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}

TEST(PhysicsKitCooking, ATriangleStreamKeepsItsDataAndFlipsWindingWhenAsked)
{
    const std::vector<uint8_t> stream = CookFloor();
    // 12 header bytes, four points of three floats and six 16-bit indices make 72 bytes. The
    // offsets patched in the broken stream test rely on this layout.
    ASSERT_EQ(stream.size(), 12u + 4 * 12 + 6 * 2);
    KitStreamResult result;
    std::shared_ptr<const KitMesh> mesh = CreateKitMesh(KitMeshType::Triangle, stream.data(), stream.size(), result);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(result.problem, KitStreamProblem::None);
    EXPECT_EQ(mesh->GetType(), KitMeshType::Triangle);
    EXPECT_EQ(mesh->GetVertices().size(), 4u);
    // Corner order is compared as well as content, because reordering a triangle's corners could
    // turn its normal.
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint16_t>(kFloorTriangles, kFloorTriangles + 6)));
    EXPECT_GT(NormalOf(*mesh, 0).y, 0.0f);

    const std::vector<uint8_t> flipped = CookFloor(kKitCook16BitIndices | kKitCookFlipNormals);
    std::shared_ptr<const KitMesh> turned = CreateKitMesh(KitMeshType::Triangle, flipped.data(), flipped.size(), result);
    ASSERT_NE(turned, nullptr);
    EXPECT_LT(NormalOf(*turned, 0).y, 0.0f);
    EXPECT_LT(NormalOf(*turned, 1).y, 0.0f);
}

TEST(PhysicsKitCooking, DescriptorsTheKitRefusesLeaveTheStreamAlone)
{
    // Must be alive before the first cook, as the loop below expects exactly one captured message
    // per refusal.
    CookMessages messages;
    const KitVec3 bad[] = {{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<float>::quiet_NaN(), 1}};
    const KitVec3 line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const uint16_t one[] = {0, 1, 2};
    // Only three points are passed on, so index 3 is the first one out of range even though kFloor
    // itself has a fourth point.
    const uint16_t past[] = {0, 1, 3};
    struct Case
    {
        const char* name;
        const KitVec3* points;
        const uint16_t* triangles;
        uint32_t flags;
        const char* message;
    };
    for (const Case& c : {Case{"32-bit indices", kFloor, one, 0, "refused"},
                          Case{"index past the points", kFloor, past, kKitCook16BitIndices, "index out of range"},
                          Case{"not finite", bad, one, kKitCook16BitIndices, "not finite"},
                          Case{"no area", line, one, kKitCook16BitIndices, "no triangle with area"}})
    {
        SCOPED_TRACE(c.name);
        // The list is shared by all cases, so it is emptied here to tie the single message to this
        // descriptor.
        g_CookMessages.clear();
        KitTriangleMeshDesc desc;
        desc.points = c.points;
        desc.pointCount = 3;
        desc.triangles = c.triangles;
        desc.triangleCount = 1;
        desc.flags = c.flags;
        // Starts with a marker byte, so a refused cook that cleared the stream or wrote part of it
        // would be noticed.
        std::vector<uint8_t> stream{7};
        EXPECT_FALSE(CookKitTriangleMesh(desc, stream));
        EXPECT_EQ(stream, std::vector<uint8_t>{7});
        ASSERT_EQ(g_CookMessages.size(), 1u);
        EXPECT_NE(g_CookMessages[0].find(c.message), std::string::npos) << g_CookMessages[0];
    }

    // Hulls: four points in one plane span nothing, three are too few, and the kit only
    // computes hulls when asked to.
    const std::vector<KitVec3> cloud = BoxCloud();
    const KitVec3 flat[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    struct HullCase
    {
        const KitVec3* points;
        uint32_t count;
        uint32_t flags;
    };
    // The last case passes the full cloud, which cooks well in the next test, so only the missing
    // flag can be the reason for its refusal.
    for (const HullCase& c : {HullCase{flat, 4, kKitCookComputeConvex}, HullCase{cloud.data(), 3, kKitCookComputeConvex},
                              HullCase{cloud.data(), 10, 0}})
    {
        KitConvexMeshDesc desc;
        desc.points = c.points;
        desc.pointCount = c.count;
        desc.flags = c.flags;
        std::vector<uint8_t> stream;
        EXPECT_FALSE(CookKitConvexMesh(desc, stream)) << c.count << " " << c.flags;
        EXPECT_TRUE(stream.empty());
    }
}

TEST(PhysicsKitCooking, AConvexStreamHoldsTheHullsCornersOnly)
{
    const std::vector<KitVec3> cloud = BoxCloud();
    // The flags stay at their default here. Since a value of 0 is refused, this also shows that
    // the default asks for the hull to be computed.
    KitConvexMeshDesc desc;
    desc.points = cloud.data();
    desc.pointCount = static_cast<uint32_t>(cloud.size());
    std::vector<uint8_t> stream;
    ASSERT_TRUE(CookKitConvexMesh(desc, stream));
    KitStreamResult result;
    std::shared_ptr<const KitMesh> hull = CreateKitMesh(KitMeshType::Convex, stream.data(), stream.size(), result);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetVertices().size(), 8u) << "the inside points are gone";
    EXPECT_EQ(hull->GetIndices().size(), 12u * 3) << "six faces of two triangles";

    // A shape on the cooked hull answers rays like the box it spans.
    PhysicsKitScene scene;
    KitShapeDesc shape;
    shape.kind = KitShapeKind::ConvexHull;
    shape.cookedMesh = hull;
    ASSERT_NE(scene.CreateShape(shape, {0, 0, 0}, {}, 0, 5), kNoKitShape);
    KitRayHit hit;
    // The upper face is at y = 0.5, so a ray from y = 5 travels 4.5. The later ray from z = -9
    // meets the face at z = -2 after 7.
    ASSERT_TRUE(scene.RaycastClosest({0, 5, 0}, {0, -1, 0}, 10.0f, ~0u, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    ASSERT_TRUE(scene.RaycastClosest({0, 0, -9}, {0, 0, 1}, 10.0f, ~0u, hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-4f);
}

TEST(PhysicsKitCooking, StreamsThatAreCutOfTheOtherTypeOrOutOfRangeMakeNoMesh)
{
    const std::vector<uint8_t> stream = CookFloor();
    // Overwrites four bytes of a copy, so the good stream stays usable for the other cases. memcpy
    // avoids any alignment demand on the offset.
    auto patched = [&](size_t at, uint32_t value)
    {
        std::vector<uint8_t> copy = stream;
        std::memcpy(copy.data() + at, &value, 4);
        return copy;
    };
    std::vector<uint8_t> pastEnd = stream;
    // The low byte of the last 16-bit index, which turns its value from 2 into 9 while the size of
    // the stream stays right.
    pastEnd[pastEnd.size() - 2] = 9;
    std::vector<uint8_t> longer = stream;
    longer.push_back(0);
    // Counts chosen so that a 32-bit size would wrap round to the bytes there are.
    const std::vector<uint8_t> wrapping = patched(8, 0x80000000u + 6);
    struct Case
    {
        const char* name;
        KitMeshType type;
        std::vector<uint8_t> bytes;
        KitStreamProblem problem;
    };
    // Each row breaks one thing. Eleven bytes is one short of the header and counts as truncated,
    // while a whole header followed by one byte too few or too many counts as a wrong size.
    const Case cases[] = {
        {"header", KitMeshType::Triangle, std::vector<uint8_t>(stream.begin(), stream.begin() + 11),
         KitStreamProblem::Truncated},
        {"type", KitMeshType::Convex, stream, KitStreamProblem::WrongType},
        {"short", KitMeshType::Triangle, std::vector<uint8_t>(stream.begin(), stream.end() - 1),
         KitStreamProblem::WrongSize},
        {"longer", KitMeshType::Triangle, longer, KitStreamProblem::WrongSize},
        {"wrapping count", KitMeshType::Triangle, wrapping, KitStreamProblem::WrongSize},
        {"index", KitMeshType::Triangle, pastEnd, KitStreamProblem::IndexPastEnd},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitStreamResult result;
        EXPECT_EQ(CreateKitMesh(c.type, c.bytes.data(), c.bytes.size(), result), nullptr);
        EXPECT_EQ(result.problem, c.problem);
        if (c.problem == KitStreamProblem::IndexPastEnd)
        {
            // The result names the offending index and the number of points it was checked
            // against, which is enough to report the fault.
            EXPECT_EQ(result.badIndex, 9u);
            EXPECT_EQ(result.vertexCount, 4u);
        }
    }
    // A null pointer with size 0 is a legal call and gives the same answer as a header that is too
    // short.
    KitStreamResult none;
    EXPECT_EQ(CreateKitMesh(KitMeshType::Triangle, nullptr, 0, none), nullptr);
    EXPECT_EQ(none.problem, KitStreamProblem::Truncated);
}

TEST(PhysicsKitCooking, ShapesShareOneTriangleMeshThatOutlivesItsLastShape)
{
    const std::vector<uint8_t> stream = CookFloor();
    KitStreamResult result;
    std::shared_ptr<const KitMesh> floor = CreateKitMesh(KitMeshType::Triangle, stream.data(), stream.size(), result);
    ASSERT_NE(floor, nullptr);
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    KitShapeDesc shape;
    shape.kind = KitShapeKind::TriangleMesh;
    shape.cookedMesh = floor;
    const KitShapeHandle left = scene.CreateShape(shape, {-3, 0, 0}, {}, 0, 1);
    const KitShapeHandle right = scene.CreateShape(shape, {3, 0, 0}, {}, 0, 2);
    ASSERT_NE(left, kNoKitShape);
    ASSERT_NE(right, kNoKitShape);
    // The handles are floor, the copy inside the shape descriptor, and one in each of the two
    // shapes.
    EXPECT_EQ(floor.use_count(), 4) << "the test's two handles and one per shape";
    scene.ReleaseShape(left);
    // The count must drop at once, with no simulation step in between.
    EXPECT_EQ(floor.use_count(), 3);

    // The remaining floor still carries a falling sphere.
    KitShapeDesc ball;
    ball.kind = KitShapeKind::Sphere;
    ball.radius = 0.5f;
    // Relative to the right floor the ball starts at (0.5, 0.5) in x and z, on the diagonal shared
    // by both triangles, so it lands on their common edge.
    const KitActorHandle actor = scene.CreateActor(KitBodyDesc{}, {3.5f, 2.0f, 0.5f}, {}, 3);
    ASSERT_NE(scene.CreateShape(ball, {}, {}, 0, 3, 0, 0, actor), kNoKitShape);
    scene.UpdateActorMassFromShapes(actor, 1.0f);
    // Three seconds in all. The fall of 1.5 takes about 0.55, which leaves time to settle with the
    // centre one radius above the floor.
    for (int i = 0; i < 150; ++i)
        scene.Simulate(0.02f);
    KitVec3 p;
    KitQuat q;
    scene.GetActorGlobalPose(actor, p, q);
    EXPECT_NEAR(p.y, 0.5f, 0.01f);
    // The descriptor and the right shape still hold the mesh here, so the shape can be released
    // after the test's own handle is gone.
    floor.reset();
    scene.ReleaseShape(right);
}
} // namespace
