// The physics internal calls against the real scene: capsule casts, RaycastAll's arrays,
// a collider's own ray, materials, bounds and closest points, texture coordinates; and the
// memory stream that carries cooked data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Physics/MemoryStream.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace PhysicsCallsTests
{
using InternalCallTests::Call;

// Calls fill this record through a raw pointer, and RaycastAll's array holds such records in
// place, so both the field order and the total size must match the managed record.
struct HitRecord
{
    Vector3f point;
    Vector3f normal;
    int32_t faceID;
    float distance;
    Vector2f uv;
    ScriptingObjectPtr collider;
};

// Each test gets a real crate with a box collider, and the calls run against the scene with no
// recording module between. The distances the tests expect all follow from where this crate
// stands.
class PhysicsCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        holder = CreateGameObject("Crate", "Transform", nullptr);
        // The box is one unit wide and centred at z = 10, so a ray from the origin along +z meets
        // its front face at 9.5.
        dynamic_cast<Transform*>(holder->GetTransform())->SetPosition(Vector3f(0, 0, 10));
        box = dynamic_cast<BoxCollider*>(AddComponentByClassName(*holder, "BoxCollider", nullptr));
        ASSERT_NE(box, nullptr);
        self = GetScriptingWrapper(box);
        ASSERT_NE(self, nullptr);
    }
    // Destroying the game object takes the collider with it, so the next test's casts do not meet
    // this crate.
    void TearDown() override { DestroyObjectImmediately(holder); }
    GameObject* holder = nullptr;
    BoxCollider* box = nullptr;
    ScriptingObjectPtr self = nullptr;
};

TEST_F(PhysicsCallsTest, CapsuleCastsAndRaycastAllFollowTheDirectionRule)
{
    const char* capsuleCast = "MovraEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast";
    // Both capsule ends lie at the same point, which makes the capsule a sphere. The forward
    // direction has length 5 and is still accepted, while a length of 0.00001 counts as no
    // direction.
    Vector3f a(0, 0, 0), b(0, 0, 0), forward(0, 0, 5), none(0, 0, 0.00001f);
    HitRecord hit{};
    // The collider is filled in beforehand so that the null after the miss shows it was cleared.
    hit.collider = self;
    EXPECT_FALSE(Call<bool>(capsuleCast, &a, &b, 0.5f, &none, &hit, 100.0f, int32_t(-1)));
    EXPECT_EQ(hit.collider, nullptr);
    // An infinite distance is a valid limit and must not be turned into a miss.
    ASSERT_TRUE(Call<bool>(capsuleCast, &a, &b, 0.5f, &forward, &hit, std::numeric_limits<float>::infinity(),
                           int32_t(-1)));
    EXPECT_EQ(hit.collider, self);
    // The front face is at 9.5 and the radius is 0.5, so the sphere travels 9.0. The distance is
    // in world units, not in multiples of the length-5 direction. Sweeps get a wider tolerance
    // than rays.
    EXPECT_NEAR(hit.distance, 9.0f, 2e-3f);
    // The mask ~1 leaves out layer 0 alone, and that is the crate's layer, so the same cast now
    // misses.
    EXPECT_FALSE(Call<bool>(capsuleCast, &a, &b, 0.5f, &forward, &hit, 100.0f, int32_t(~1)));

    const char* raycastAll = "MovraEngine.Physics::INTERNAL_CALL_RaycastAll";
    // A direction that is too short gives an array of length 0, so callers can loop over the
    // result without a null check.
    ScriptingArrayPtr empty = Call<ScriptingArrayPtr>(raycastAll, &a, &none, 100.0f, int32_t(-1));
    ASSERT_NE(empty, nullptr) << "never null";
    EXPECT_EQ(ScriptApi::ArrayLength(empty), 0);
    ScriptingArrayPtr hits = Call<ScriptingArrayPtr>(raycastAll, &a, &forward, 100.0f, int32_t(-1));
    ASSERT_EQ(ScriptApi::ArrayLength(hits), 1);
    // The array stores the records themselves and not references to them, so the element size
    // passed here must be the full size of the record.
    auto* first = static_cast<HitRecord*>(ScriptApi::ArrayElementAddress(hits, 0, sizeof(HitRecord)));
    EXPECT_EQ(first->collider, self);
    EXPECT_NEAR(first->distance, 9.5f, 1e-5f);
}

TEST_F(PhysicsCallsTest, AColliderRayNamesTheObjectItWasCalledOn)
{
    float ray[6] = {0, 0, 0, 0, 0, 1};
    HitRecord hit{};
    // The ray is tested against this one collider. The face is 9.5 away, so a limit of 100 hits,
    // and the limit of 5 used further down falls short and clears the collider.
    ASSERT_TRUE(Call<bool>("MovraEngine.Collider::INTERNAL_CALL_Internal_Raycast", self, static_cast<void*>(ray),
                           &hit, 100.0f));
    EXPECT_EQ(hit.collider, self);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-5f);
    EXPECT_FALSE(Call<bool>("MovraEngine.Collider::INTERNAL_CALL_Internal_Raycast", self, static_cast<void*>(ray),
                            &hit, 5.0f));
    EXPECT_EQ(hit.collider, nullptr);
    // A null collider object raises a managed exception instead of reporting a miss. The text
    // begins with the exception's type name, and rfind from position 0 checks exactly that
    // beginning.
    const std::string raised = InternalCallTests::Raised([&] {
        Call<bool>("MovraEngine.Collider::INTERNAL_CALL_Internal_Raycast", ScriptingObjectPtr(nullptr),
                   static_cast<void*>(ray), &hit, 100.0f);
    });
    EXPECT_EQ(raised.rfind("NullReferenceException", 0), 0u) << raised;
}

TEST_F(PhysicsCallsTest, MaterialsBoundsAndClosestPoints)
{
    // This must be read before get_material, which gives the collider a material of its own.
    // Reading the shared material creates nothing.
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Collider::get_sharedMaterial", self), nullptr);
    ScriptingObjectPtr own = Call<ScriptingObjectPtr>("MovraEngine.Collider::get_material", self);
    ASSERT_NE(own, nullptr);
    auto* instance = ScriptApi::ObjectFromManaged<PhysicMaterial>(own);
    ASSERT_NE(instance, nullptr);
    // The collider had no material, so the instance is made from the default one and named after
    // it.
    EXPECT_STREQ(instance->GetName(), "Default (Instance)");
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Collider::get_material", self), own) << "made once";
    // The new instance has become the collider's material, so the shared getter now returns it as
    // well.
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Collider::get_sharedMaterial", self), own);
    Call<void>("MovraEngine.Collider::set_sharedMaterial", self, ScriptingObjectPtr(nullptr));
    // A null material is stored as reference 0.
    EXPECT_EQ(box->GetMaterialReference(), 0);
    // Clearing the reference does not destroy the instance, so the test has to do it.
    DestroyObjectNoChecks(instance);

    // The bounds are written as two vectors, the centre and then the half size, so a unit box
    // gives 0.5 on each axis.
    Vector3f bounds[2];
    Call<void>("MovraEngine.Collider::INTERNAL_get_bounds", self, static_cast<void*>(bounds));
    EXPECT_EQ(bounds[0], Vector3f(0, 0, 10));
    EXPECT_EQ(bounds[1], Vector3f(0.5f, 0.5f, 0.5f));
    Vector3f from(0, 3, 10);
    // Each coordinate is limited to the box: y = 3 comes down to the top face at 0.5, while x = 0
    // and z = 10 are already inside and stay.
    const Vector3f point = Call<Vector3f>("MovraEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds", self, &from);
    EXPECT_EQ(point, Vector3f(0, 0.5f, 10));

    // The uv starts at (7, 7) so that the zeros expected below must have been written.
    Vector2f uv(7, 7), barycentric(0.25f, 0.5f);
    Vector3f at(0, 0, 9.5f);
    const char* texCoord = "MovraEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord";
    Call<void>(texCoord, &uv, self, &barycentric, &at, int32_t(0), int32_t(0));
    EXPECT_EQ(uv, Vector2f(0, 0)) << "a box has no texture coordinates";
    uv = Vector2f(7, 7);
    // A null collider is accepted by this call and gives zeros, unlike the collider's own ray,
    // which raises.
    Call<void>(texCoord, &uv, ScriptingObjectPtr(nullptr), &barycentric, &at, int32_t(0), int32_t(0));
    EXPECT_EQ(uv, Vector2f(0, 0));
}

TEST(PhysicsMemoryStream, GrowsInStepsAndNeverReadsPastWhatWasWritten)
{
    // The stream's own buffer is charged to the physics label.
    EXPECT_STREQ(GetMemoryLabelName(27), "Physics");
    MemoryStream stream(nullptr, 0);
    const std::vector<uint8_t> ten(10, 0xAB);
    // The first store into an empty stream makes a block of 4096 bytes, although only 10 are
    // needed.
    stream.StoreBuffer(ten.data(), 10);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    const std::vector<uint8_t> many(5000, 0xCD);
    // The stream needs 5010 bytes and has 4096, so the block grows by 2 * 5000 to 14096.
    stream.StoreBuffer(many.data(), 5000);
    EXPECT_EQ(stream.GetCapacity(), 4096u + 10000u) << "a large store grows by twice its length";
    EXPECT_EQ(stream.GetWrittenLength(), 5010u);
    // Byte 9 is the last of the first store and byte 10 the first of the second, so growing has
    // kept the old contents and left no gap.
    EXPECT_EQ(stream.GetBlock()[9], 0xAB);
    EXPECT_EQ(stream.GetBlock()[10], 0xCD);

    // Any store that reaches the capacity grows the block, one of no bytes too.
    MemoryStream empty(nullptr, 0);
    empty.StoreBuffer(ten.data(), 0);
    EXPECT_EQ(empty.GetCapacity(), 4096u);
    EXPECT_EQ(empty.GetWrittenLength(), 0u);

    MemoryStream values(nullptr, 0);
    // Values are stored back to back with no padding and no type marks, so they must be read in
    // the order in which they were stored. The total is 19 bytes.
    values.StoreDword(0x01020304u);
    values.StoreFloat(2.5f);
    values.StoreWord(7);
    values.StoreByte(9);
    values.StoreDouble(-1.25);
    EXPECT_EQ(values.GetWrittenLength(), 4u + 4 + 2 + 1 + 8);
    EXPECT_EQ(values.ReadDword(), 0x01020304u);
    EXPECT_EQ(values.ReadFloat(), 2.5f);
    EXPECT_EQ(values.ReadWord(), 7u);
    EXPECT_EQ(values.ReadByte(), 9u);
    EXPECT_EQ(values.ReadDouble(), -1.25);
    // Past the end: nothing is read, typed reads give 0, the position stays.
    EXPECT_EQ(values.ReadDword(), 0u);
    uint8_t untouched[4] = {1, 2, 3, 4};
    // In 32 bits 19 + 0xFFFFFFFF wraps round to 18, which is below the 19 bytes written, so a
    // check that added the two would let this read through.
    EXPECT_FALSE(values.ReadBuffer(untouched, 0xFFFFFFFFu)) << "no wrap-around in the length check";
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(values.GetReadPosition(), 19u);

    // Written bytes only, not the spare capacity behind them.
    MemoryStream small(nullptr, 0);
    small.StoreWord(5);
    uint8_t four[4] = {0, 0, 0, 0};
    // Only 2 bytes are written, so a read of 4 fails as a whole. It consumes nothing, and the word
    // can still be read afterwards.
    EXPECT_FALSE(small.ReadBuffer(four, 4));
    EXPECT_EQ(small.ReadWord(), 5u);

    uint8_t given[3] = {1, 2, 3};
    // A stream over a given buffer reads its bytes from the start. After one byte the word comes
    // from the odd offset 1, with bytes 2 and 3 in little-endian order giving 0x0302.
    MemoryStream reader(given, 3);
    EXPECT_EQ(reader.ReadByte(), 1u);
    EXPECT_EQ(reader.ReadWord(), 0x0302u);
    // All three bytes are used up, so the read gives 0.
    EXPECT_EQ(reader.ReadByte(), 0u);
}
TEST_F(PhysicsCallsTest, ASceneRayOnAMeshColliderNamesItsTriangleAndWeights)
{
    // A floor of two triangles at y = 0 under the crate's row, stretched so its mesh is cooked
    // for it alone.
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    const Vector3f corners[] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    mesh->SetVertices(corners, 4);
    // Both triangles are wound so that their normals point up, towards the falling ray. They share
    // the diagonal from corner 0 to corner 2; face 0 has corner 1 and face 1 has corner 3.
    const uint16_t triangles[] = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0));
    GameObject* ground = CreateGameObject("Ground", "Transform", nullptr);
    auto* transform = dynamic_cast<Transform*>(ground->GetTransform());
    transform->SetPosition(Vector3f(0, -1, 0));
    transform->SetLocalScale(Vector3f(4, 1, 2));
    auto* collider = dynamic_cast<MeshCollider*>(AddComponentByClassName(*ground, "MeshCollider", nullptr));
    ASSERT_NE(collider, nullptr);
    collider->SetSharedMesh(mesh->GetInstanceID());
    // The shape is built by an outright call here, while the sweep test below gets one from
    // setting the mesh alone.
    collider->Create();
    ASSERT_TRUE(collider->HasShape());

    struct Case
    {
        Vector3f origin;
        int32_t face;
    };
    // Local (0.5, -0.5) lies in the second triangle, (0.5, 0.5)... in the first.
    for (const Case& c : {Case{Vector3f(2.0f, 3.0f, 1.0f), 0}, Case{Vector3f(-2.0f, 3.0f, 1.0f), 1}})
    {
        // The rays start at y = 3 and the floor lies at y = -1, so the distance is 4. Dividing by
        // the scale of 4 and 2 takes (-2, 1) to local (-0.5, 0.5), on corner 3's side, which is
        // face 1. (2, 1) becomes (0.5, 0.5), on the shared diagonal, and is expected to give face
        // 0.
        Vector3f down(0, -1, 0);
        HitRecord hit{};
        ASSERT_TRUE(Call<bool>("MovraEngine.Physics::INTERNAL_CALL_Internal_Raycast", &c.origin, &down, &hit, 100.0f,
                               int32_t(-1)));
        EXPECT_EQ(hit.collider, GetScriptingWrapper(collider));
        EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
        EXPECT_EQ(hit.faceID, c.face);
        RaycastHit own;
        Vector2f uv;
        // Starting at -1 makes sure that a face of 0 was really written.
        int32_t face = -1;
        Vector2f weights;
        // The same ray is put to the native collider directly. The scene hit's uv must equal the
        // weights within the triangle, not the texture coordinates that come back in the local uv.
        ASSERT_TRUE(collider->RaycastMesh(c.origin, down, 100.0f, own, uv, &face, &weights));
        EXPECT_EQ(face, c.face);
        EXPECT_NEAR(hit.uv.x, weights.x, 1e-6f);
        EXPECT_NEAR(hit.uv.y, weights.y, 1e-6f);
    }
    // The collider refers to the mesh, so the ground goes first and the mesh after it.
    DestroyObjectImmediately(ground);
    DestroyObjectNoChecks(mesh);
}
TEST_F(PhysicsCallsTest, SphereAndCapsuleCastsOnAMeshColliderNameTheTriangleHit)
{
    // A floor of two triangles after one without area, which the shape leaves out: the
    // numbering stays the mesh's.
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    const Vector3f corners[] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    mesh->SetVertices(corners, 4);
    // The first triangle uses corner 0 twice and so has no area. The two real ones are therefore
    // numbers 1 and 2, and a shape that renumbered them would answer 0 and 1.
    const uint16_t triangles[] = {0, 0, 1, 0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(mesh->SetIndices(triangles, 9, 0));
    const char* capsuleCast = "MovraEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast";
    struct Case
    {
        Vector3f scale;
        Vector3f local;
        // Half the distance between the capsule's ends in world units; 0 makes the sweep a sphere.
        float halfLength;
        int32_t face;
    };
    // Unscaled colliders share the mesh's kit mesh; scaled ones cook their own.
    const Case cases[] = {{{1, 1, 1}, {0.5f, 0, -0.5f}, 0.0f, 1}, {{1, 1, 1}, {-0.5f, 0, 0.5f}, 0.0f, 2},
                          {{4, 1, 2}, {0.5f, 0, -0.5f}, 0.2f, 1}, {{4, 1, 2}, {-0.5f, 0, 0.5f}, 0.2f, 2}};
    for (const Case& c : cases)
    {
        GameObject* ground = CreateGameObject("Ground", "Transform", nullptr);
        auto* transform = dynamic_cast<Transform*>(ground->GetTransform());
        // The floor is set at x = 30, well away from the crate at x = 0, so the sweeps meet the
        // floor alone.
        transform->SetPosition(Vector3f(30, -1, 0));
        transform->SetLocalScale(c.scale);
        auto* collider = dynamic_cast<MeshCollider*>(AddComponentByClassName(*ground, "MeshCollider", nullptr));
        ASSERT_NE(collider, nullptr);
        collider->SetSharedMesh(mesh->GetInstanceID());
        ASSERT_TRUE(collider->HasShape());
        // The local point goes through the collider's transform, so the scale applies. For scale
        // (4, 1, 2), (0.5, 0, -0.5) becomes (32, -1, -1), and the sweep starts 3 above it at (32,
        // 2, -1).
        const Vector3f above = transform->TransformPointFrom(c.local) + Vector3f(0, 3, 0);
        Vector3f a = above - Vector3f(c.halfLength, 0, 0);
        Vector3f b = above + Vector3f(c.halfLength, 0, 0);
        Vector3f down(0, -1, 0);
        HitRecord hit{};
        ASSERT_TRUE(Call<bool>(capsuleCast, &a, &b, 0.1f, &down, &hit, 100.0f, int32_t(-1))) << c.face;
        EXPECT_EQ(hit.collider, GetScriptingWrapper(collider));
        // The sweep starts 3 above the floor and the radius is 0.1, so it travels 2.9.
        EXPECT_NEAR(hit.distance, 2.9f, 1e-3f);
        EXPECT_EQ(hit.faceID, c.face) << c.scale.x;
        // Unlike a ray, a sweep reports no weights within the triangle and leaves both parts of
        // the uv at 0.
        EXPECT_EQ(hit.uv.x, 0.0f);
        EXPECT_EQ(hit.uv.y, 0.0f);
        // The next case puts its floor in the same place, so this one has to be gone first.
        DestroyObjectImmediately(ground);
    }
    // Any other shape answers triangle 0.
    Vector3f a(0, 0, 0), forward(0, 0, 1);
    HitRecord hit{};
    // The 7 must be overwritten, which shows that 0 is an answer and not a field left alone.
    hit.faceID = 7;
    ASSERT_TRUE(Call<bool>(capsuleCast, &a, &a, 0.2f, &forward, &hit, 100.0f, int32_t(-1)));
    EXPECT_EQ(hit.collider, self);
    EXPECT_EQ(hit.faceID, 0);
    // All the cases share this mesh, so it is destroyed only after the last floor is gone.
    DestroyObjectNoChecks(mesh);
}
} // namespace
