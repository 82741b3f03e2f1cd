/*
 * Exercises the collider components, from their values when added to their stored bytes, and the
 * physics and raycast interfaces the module installs. A global environment registers the classes
 * once, and a fixture then makes objects, captures the console and destroys what was made. The
 * helpers write a collider to bytes and read it back, which lets tests check the layout or alter
 * single bytes as a loaded file would. Reading only fills in fields, so a test that wants the live
 * shape to follow calls OnAfterLoad afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsHeightField.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "platform/physicskit/PhysicsKitCooking.h"
#include "platform/physicskit/PhysicsKitHeightField.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace ColliderTests
{
// Its SetUp runs once, before the first test, and registers the classes that ProduceObject and
// AddComponentToGameObject look up by id. The instance is handed to googletest at static
// initialisation, and googletest then owns and deletes it.
class PhysicsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            PhysicsModule::RegisterClasses();
        });
    }
};
::testing::Environment* const g_PhysicsEnvironment = ::testing::AddGlobalTestEnvironment(new PhysicsEnvironment);

class ColliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        // Goes in the order of creation and looks every id up anew, so an object that is already
        // gone is skipped.
        for (int32_t id : m_Made)
        {
            if (Object* object = FindObjectByInstanceId(id))
                object->GetClassID() == GameObject::kClassId ? DestroyObjectImmediately(object)
                                                             : DestroyObjectNoChecks(object);
        }
        SetConsoleOutputHook(nullptr);
    }
    GameObject* NewGameObject(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    // A game object whose mesh filter shows a mesh with the given bounds.
    GameObject* NewMeshObject(const char* name, const Vector3f& center, const Vector3f& extent, Mesh** outMesh = nullptr)
    {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(mesh->GetInstanceID());
        // Two opposite corners are enough, as bounds depend only on the smallest and largest
        // coordinates. Centre (1, 2, 3) with extent (0.5, 2, 1.5) gives (0.5, 0, 1.5) and (1.5, 4,
        // 4.5).
        const Vector3f corners[] = {center - extent, center + extent};
        mesh->SetVertices(corners, 2);
        // Must follow SetVertices, so that the bounds are taken from the two corners. The
        // colliders fit themselves to these bounds when they are added.
        mesh->RecalculateBounds();
        GameObject* gameObject = CreateGameObject(name, "MeshFilter", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        dynamic_cast<MeshFilter*>(gameObject->FindComponentExact(MeshFilter::kClassId))->SetMesh(mesh);
        if (outMesh != nullptr)
            *outMesh = mesh;
        return gameObject;
    }
    template <class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    // Ids of what the test made. Components added through Add are not listed, since they go with
    // their game object.
    std::vector<int32_t> m_Made;
};

// Returns the collider's stored form as plain bytes. The writer works through a cache, so Finish
// has to run before the bytes are copied out.
template <class T>
std::vector<uint8_t> WriteCollider(T& collider)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    collider.VirtualWrite(write);
    write.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads the fields from a copy of the data and does nothing further: a live shape is not rebuilt
// until the caller runs OnAfterLoad.
template <class T>
void ReadCollider(T& collider, const std::vector<uint8_t>& data)
{
    MemoryStreamBytes bytes(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    collider.VirtualRead(read);
}

// Lists the direct children of the type tree as "type name" in stored order and, if asked, gives
// the version of the root.
std::vector<std::string> FieldsOf(Object& object, int* version = nullptr)
{
    TypeTreeNode root;
    GenerateTypeTree(object, root, 0);
    if (version != nullptr)
        *version = root.m_Version;
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Type + " " + child.m_Name);
    return names;
}
} // namespace ColliderTests

using ColliderTests::ColliderTest;

TEST_F(ColliderTest, DefaultsWithoutBounds)
{
    // The holder has no mesh filter and so no bounds to fit. The colliders then fall back to unit
    // size: an edge of 1, a radius of 0.5 and a height of 1.
    GameObject* holder = NewGameObject("Holder");
    BoxCollider* box = Add<BoxCollider>(*holder);
    SphereCollider* sphere = Add<SphereCollider>(*holder);
    CapsuleCollider* capsule = Add<CapsuleCollider>(*holder);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(box->GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(box->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(sphere->GetRadius(), 0.5f);
    EXPECT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_EQ(capsule->GetHeight(), 1.0f);
    EXPECT_EQ(capsule->GetDirection(), 1);
    EXPECT_TRUE(box->GetEnabled());
    EXPECT_FALSE(box->GetIsTrigger());
    EXPECT_EQ(box->GetMaterialReference(), 0);
}

TEST_F(ColliderTest, ResetFitsTheObjectBounds)
{
    // The extent is half the size, so the box becomes (1, 4, 3). The sphere takes the largest
    // extent, 2. The capsule stands along y: its radius is the larger of the x and z extents, 1.5,
    // and its height the full y size, 4.
    GameObject* holder = NewMeshObject("Holder", Vector3f(1, 2, 3), Vector3f(0.5f, 2.0f, 1.5f));
    BoxCollider* box = Add<BoxCollider>(*holder);
    SphereCollider* sphere = Add<SphereCollider>(*holder);
    CapsuleCollider* capsule = Add<CapsuleCollider>(*holder);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(box->GetSize(), Vector3f(1, 4, 3));
    EXPECT_EQ(box->GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(sphere->GetRadius(), 2.0f);
    EXPECT_EQ(sphere->GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(capsule->GetRadius(), 1.5f);
    EXPECT_EQ(capsule->GetHeight(), 4.0f);
    EXPECT_EQ(capsule->GetCenter(), Vector3f(1, 2, 3));
}

TEST_F(ColliderTest, MeshColliderTakesTheFiltersMeshUnlessItHasOne)
{
    Mesh* mesh = nullptr;
    GameObject* holder = NewMeshObject("Holder", Vector3f(0, 0, 0), Vector3f(1, 1, 1), &mesh);
    MeshCollider* collider = Add<MeshCollider>(*holder);
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetSharedMeshReference(), mesh->GetInstanceID());
    EXPECT_FALSE(collider->GetConvex());
    EXPECT_FALSE(collider->GetSmoothSphereCollisions());

    // An explicit mesh is kept through a later reset of defaults.
    collider->SetSharedMesh(4242);
    collider->SetDefaultValues();
    EXPECT_EQ(collider->GetSharedMeshReference(), 4242);

    GameObject* bare = NewGameObject("Bare");
    MeshCollider* empty = Add<MeshCollider>(*bare);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetSharedMeshReference(), 0);
}

TEST_F(ColliderTest, LoadedMeshColliderFlagsRebuildItsLiveShape)
{
    // A cube, so that its hull is solid.
    Mesh* cube = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(cube->GetInstanceID());
    std::vector<Vector3f> corners;
    // The three low bits of i choose the signs of x, y and z, so corner 5, binary 101, is (1, -1,
    // 1). The face list below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
    cube->SetVertices(corners.data(), corners.size());
    const uint16_t faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    ASSERT_TRUE(cube->SetIndices(faces, 36, 0));
    struct Case
    {
        bool smooth;
        bool convex;
    };
    // Component 8, material 8, trigger and enabled aligned to 4: then the two flags.
    constexpr size_t kSmoothAt = 20;
    constexpr size_t kConvexAt = 21;
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}})
    {
        GameObject* holder = NewGameObject("Holder");
        MeshCollider* collider = Add<MeshCollider>(*holder);
        collider->SetSharedMesh(cube->GetInstanceID());
        ASSERT_TRUE(collider->HasShape());
        physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
        EXPECT_EQ(scene->GetShapeMeshFlags(collider->GetShapeHandle()), 0u);
        std::vector<uint8_t> data = ColliderTests::WriteCollider(*collider);
        ASSERT_GT(data.size(), kConvexAt);
        // A fresh collider has both flags off, so zeros here are a check on the offsets before the
        // bytes are overwritten.
        ASSERT_EQ(data[kSmoothAt], 0u);
        ASSERT_EQ(data[kConvexAt], 0u);
        data[kSmoothAt] = c.smooth ? 1 : 0;
        data[kConvexAt] = c.convex ? 1 : 0;
        ColliderTests::ReadCollider(*collider, data);
        // ReadCollider has changed the fields, and this call brings the live shape in line with
        // them. The shape handle and the kit mesh are asked for again afterwards, as the rebuild
        // may replace them.
        collider->OnAfterLoad(0);
        ASSERT_TRUE(collider->HasShape()) << c.smooth << c.convex;
        EXPECT_EQ(collider->GetSmoothSphereCollisions(), c.smooth);
        EXPECT_EQ(scene->GetShapeMeshFlags(collider->GetShapeHandle()),
                  c.smooth ? uint32_t(physicskit::kKitMeshSmoothSphereCollisions) : 0u)
            << c.smooth << c.convex;
        ASSERT_NE(collider->GetKitMesh(), nullptr);
        EXPECT_EQ(collider->GetKitMesh()->GetType() == physicskit::KitMeshType::Convex, c.convex);
    }
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(ColliderTest, ModuleInterfaceSetsOnlyCapsuleHeights)
{
    IPhysics* physics = GetPhysicsInterface();
    ASSERT_NE(physics, nullptr);
    GameObject* holder = NewGameObject("Holder");
    CapsuleCollider* capsule = Add<CapsuleCollider>(*holder);
    BoxCollider* box = Add<BoxCollider>(*holder);
    ASSERT_NE(capsule, nullptr);
    ASSERT_NE(box, nullptr);
    physics->SetCapsuleHeight(*capsule, 2.0f);
    EXPECT_EQ(capsule->GetHeight(), 2.0f);
    // A collider that is not a capsule is left as it was, and without a message, as the empty
    // console text confirms.
    physics->SetCapsuleHeight(*box, 2.0f);
    EXPECT_EQ(box->GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(ColliderTest, ModuleInterfaceCooksIntoTheCallersStreamWithItsScaleKind)
{
    IPhysics* physics = GetPhysicsInterface();
    ASSERT_NE(physics, nullptr);
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(mesh->GetInstanceID());
    // The edges run along x and z, and their cross product (1, 0, 0) × (0, 0, 1) is (0, -1, 0), so
    // the triangle faces down. Scaling x by -1 turns that round.
    const Vector3f corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh->SetVertices(corners, 3);
    const uint16_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0));
    struct Case
    {
        Vector3f scale;
        int scaleKind;
        float farX;
        float normalY;
    };
    // Kind 0 leaves the positions alone whatever the matrix. The triangle faces down (-y); a
    // mirror turns it up unless bit 4 turns it over again.
    const Case cases[] = {{{2, 1, 1}, kNoScaleTransform, 1.0f, -1.0f},
                          {{2, 1, 1}, kNonUniformScaleTransform, 2.0f, -1.0f},
                          {{-1, 1, 1}, kNonUniformScaleTransform, -1.0f, 1.0f},
                          {{-1, 1, 1}, kNonUniformScaleTransform | kOddNegativeScaleTransform, -1.0f, -1.0f}};
    for (const Case& c : cases)
    {
        Matrix4x4f matrix;
        matrix.SetScale(c.scale);
        PhysicsCookedStream stream;
        // One byte is already in the stream to show that cooking appends and does not overwrite.
        // It is removed again below, because the mesh is created from the start of the stream.
        stream.bytes = {0xAB};
        ASSERT_TRUE(physics->CookMesh(*mesh, 0, matrix, c.scaleKind, stream)) << c.scaleKind;
        ASSERT_GT(stream.bytes.size(), 1u);
        EXPECT_EQ(stream.bytes[0], 0xAB) << "appended to what the stream held";
        stream.bytes.erase(stream.bytes.begin());
        PhysicsMesh* made = physics->CreateMeshFromStream(0, stream);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->indices.size(), 6u) << "one triangle cooks as two";
        float farX = 0.0f;
        for (const Vector3f& v : made->vertices)
            farX = std::fabs(v.x) > std::fabs(farX) ? v.x : farX;
        EXPECT_EQ(farX, c.farX) << c.scaleKind;
        const Vector3f a = made->vertices[made->indices[0]];
        const Vector3f b = made->vertices[made->indices[1]];
        const Vector3f d = made->vertices[made->indices[2]];
        // The y part of the cross product of the first triangle's edges. Unscaled it is 0 * 0 - 1
        // * 1 = -1, facing down. Only the sign is compared, as the length changes with the scale.
        const float ny = (b.z - a.z) * (d.x - a.x) - (b.x - a.x) * (d.z - a.z);
        EXPECT_EQ(ny > 0.0f, c.normalY > 0.0f) << c.scale.x << " " << c.scaleKind;
        physics->ReleaseTriangleMesh(made);
        PhysicsMesh* direct = physics->CreateNxMesh(*mesh, 0, matrix, c.scaleKind);
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(direct->vertices[direct->indices[1]].x, b.x) << "the same cooking, made at once";
        physics->ReleaseTriangleMesh(direct);
    }
    PhysicsCookedStream untouched;
    Mesh* empty = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(empty->GetInstanceID());
    // A mesh without vertices is refused, and the stream must come back as empty as it was given.
    EXPECT_FALSE(physics->CookMesh(*empty, 0, Matrix4x4f(), kNoScaleTransform, untouched));
    EXPECT_TRUE(untouched.bytes.empty());
}

namespace ColliderTests
{
// Records what the skinned cloth pass hands its follower.
class RecordingFollower : public SkinnedMeshFollower
{
public:
    void SetSkinnedBuffers(void* p, void* n, void* t, int s) override
    {
        positions = p;
        normals = n;
        tangents = t;
        stride = s;
    }
    void* positions = nullptr;
    void* normals = nullptr;
    void* tangents = nullptr;
    int stride = 0;
};
} // namespace ColliderTests

TEST_F(ColliderTest, ModuleInterfaceMakesHeightFieldsAndFeedsSkinnedCloth)
{
    IPhysics* physics = GetPhysicsInterface();
    ASSERT_NE(physics, nullptr);
    const uint32_t samples[6] = {1, 2, 3, 4, 5, 6};
    PhysicsHeightFieldDesc desc;
    desc.rows = 2;
    desc.columns = 3;
    desc.samples = samples;
    desc.sampleCount = 6;
    PhysicsHeightField* field = physics->CreateHeightField(desc);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->kit, nullptr);
    EXPECT_EQ(field->kit->GetRows(), 2);
    // Samples lie row after row: row 1, column 2 is entry 1 * 3 + 2 = 5, which holds 6.
    EXPECT_EQ(field->kit->GetHeight(1, 2), 6);
    physics->ReleaseHeightField(field);
    physics->ReleaseHeightField(nullptr);
    // 2 rows of 3 columns need 6 samples, so a count of 5 is refused with null and no field is
    // made.
    desc.sampleCount = 5;
    EXPECT_EQ(physics->CreateHeightField(desc), nullptr) << "the count does not match the grid";
    desc.samples = nullptr;
    EXPECT_EQ(physics->CreateHeightField(desc), nullptr);

    ColliderTests::RecordingFollower follower;
    float buffer[16] = {};
    // Normals start three floats after the positions, and the stride of 24 bytes covers both
    // vectors. The null tangents must arrive as null.
    physics->SetSkinnedClothData(follower, buffer, buffer + 3, nullptr, 24);
    EXPECT_EQ(follower.positions, buffer);
    EXPECT_EQ(follower.normals, buffer + 3);
    EXPECT_EQ(follower.tangents, nullptr);
    EXPECT_EQ(follower.stride, 24);
}

TEST_F(ColliderTest, RaycastsAreInstalledWithTheModuleAndAMissLeavesNoStaleHit)
{
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    GameObject* holder = NewGameObject("Wall");
    ASSERT_NE(Add<BoxCollider>(*holder), nullptr);
    // Filled with values that look like a real hit, so the checks fail if a miss leaves the
    // structure untouched. The ray runs along z at x = 3, well past the box, which ends at x =
    // 0.5.
    RaycastHit hit;
    hit.distance = 5.0f;
    hit.colliderInstanceID = 7;
    EXPECT_FALSE(raycast->Raycast(Vector3f(3, 0, -5), Vector3f(0, 0, 1), 100.0f, ~0u, hit));
    EXPECT_EQ(hit.colliderInstanceID, 0) << "a miss leaves no stale hit behind";
    EXPECT_EQ(hit.distance, 0.0f);
}

TEST_F(ColliderTest, StoredFormsKeepTheirFieldOrder)
{
    struct StoredForm
    {
        int classId;
        int version;
        std::vector<std::string> fields;
    };
    // The four fields of the collider base come first in every form. The order is the layout of
    // stored data, and the version is checked with it, so a changed layout cannot pass unnoticed.
    const StoredForm forms[] = {
        {BoxCollider::kClassId,
         2,
         {"PPtr<GameObject> m_GameObject", "PPtr<PhysicMaterial> m_Material", "bool m_IsTrigger", "bool m_Enabled",
          "Vector3f m_Size", "Vector3f m_Center"}},
        {SphereCollider::kClassId,
         2,
         {"PPtr<GameObject> m_GameObject", "PPtr<PhysicMaterial> m_Material", "bool m_IsTrigger", "bool m_Enabled",
          "float m_Radius", "Vector3f m_Center"}},
        {CapsuleCollider::kClassId,
         1,
         {"PPtr<GameObject> m_GameObject", "PPtr<PhysicMaterial> m_Material", "bool m_IsTrigger", "bool m_Enabled",
          "float m_Radius", "float m_Height", "int m_Direction", "Vector3f m_Center"}},
        {MeshCollider::kClassId,
         2,
         {"PPtr<GameObject> m_GameObject", "PPtr<PhysicMaterial> m_Material", "bool m_IsTrigger", "bool m_Enabled",
          "bool m_SmoothSphereCollisions", "bool m_Convex", "PPtr<Mesh> m_Mesh"}},
    };
    for (const StoredForm& form : forms)
    {
        Object* collider = ProduceObject(form.classId, 0, 40, kCreateObjectDefault);
        ASSERT_NE(collider, nullptr);
        m_Made.push_back(collider->GetInstanceID());
        int version = 0;
        EXPECT_EQ(ColliderTests::FieldsOf(*collider, &version), form.fields) << form.classId;
        EXPECT_EQ(version, form.version) << form.classId;
    }
}

TEST_F(ColliderTest, BoxRoundTripsThroughItsStoredForm)
{
    auto* box = dynamic_cast<BoxCollider*>(ProduceObject(BoxCollider::kClassId, 0, 40, kCreateObjectDefault));
    auto* copy = dynamic_cast<BoxCollider*>(ProduceObject(BoxCollider::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(copy, nullptr);
    m_Made.push_back(box->GetInstanceID());
    m_Made.push_back(copy->GetInstanceID());
    // Called by hand because ProduceObject makes the bare component, without the step of adding it
    // to a game object. The copy is not given defaults, so what it shows after reading is compared
    // with the stored values.
    box->SetDefaultValues();
    box->SetSize(Vector3f(2, 3, 4));
    box->SetCenter(Vector3f(-1, 0, 1));
    box->SetIsTrigger(true);
    const std::vector<uint8_t> data = ColliderTests::WriteCollider(*box);
    // Component 8, material 8, two bytes aligned to 4, size 12, centre 12.
    EXPECT_EQ(data.size(), 8u + 8 + 4 + 12 + 12);
    ColliderTests::ReadCollider(*copy, data);
    EXPECT_EQ(copy->GetSize(), Vector3f(2, 3, 4));
    EXPECT_EQ(copy->GetCenter(), Vector3f(-1, 0, 1));
    EXPECT_TRUE(copy->GetIsTrigger());
    EXPECT_TRUE(copy->GetEnabled());
}
