/*
 * Creates each primitive type through GameObjectImpl::CreatePrimitive and checks the components,
 * mesh, collider size and default material it ends up with. The fixture tracks created objects for
 * cleanup and can put a box mesh at the identifier the built-in table gives a mesh name, so that
 * the create call finds it. The table starts empty in each test, and whether a test populates it,
 * and whether an object exists behind an entry, decides which path is taken. The physics interface
 * and the error shader are global state, so tests that change them depend on the order of their
 * steps.
 */
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Meshes/Scene/MeshSceneTestSupport.h"

namespace PrimitiveTests
{
class PrimitiveTest : public MeshSceneTests::MeshSceneTest
{
protected:
    GameObject* Create(int type) { return Track(GameObjectImpl::CreatePrimitive(type)); }
    static MeshFilter* FilterOf(GameObject& gameObject)
    {
        return dynamic_cast<MeshFilter*>(gameObject.FindComponentExact(MeshFilter::kClassId));
    }
    static Renderer* RendererOf(GameObject& gameObject)
    {
        // The search is by base class, so it finds the MeshRenderer without naming it, whereas
        // FilterOf asks for one exact class.
        return dynamic_cast<Renderer*>(gameObject.FindComponentDerived(Renderer::kClassId));
    }
    static int GameObjectCount()
    {
        std::vector<int32_t> ids;
        return FindAllObjectIdsOfClass(GameObject::kClassId, &ids, false);
    }
    // The built-in table with a mesh object in place of the named built-in mesh.
    Mesh* PlaceBuiltinMesh(const char* name, const Vector3f& center, const Vector3f& size)
    {
        BuiltinResourceTable& table = GetBuiltinResourceTable();
        // The table is filled only when empty, so a second call in the same test keeps the
        // identifiers under which the first mesh was placed.
        if (table.GetEntries().empty())
            table.Populate();
        // The mesh is made at the very identifier the table holds for the name. That is what lets
        // a later lookup of the built-in resource arrive at this object.
        return MakeBoxMesh(table.GetInstanceID(Mesh::kClassId, name), center, size);
    }
};

struct PrimitiveRowCase
{
    int type;
    const char* name;
    const char* collider;
};
// The collider does not always share the primitive's name: a cylinder gets a capsule collider, and
// the two flat shapes get mesh colliders.
const PrimitiveRowCase kPrimitiveRowCases[] = {
    {0, "Sphere", "SphereCollider"}, {1, "Capsule", "CapsuleCollider"}, {2, "Cylinder", "CapsuleCollider"},
    {3, "Cube", "BoxCollider"},      {4, "Plane", "MeshCollider"},       {5, "Quad", "MeshCollider"},
};
} // namespace PrimitiveTests

using PrimitiveTests::PrimitiveTest;

TEST_F(PrimitiveTest, EachTypeHasItsNameAndComponentsInOrder)
{
    for (const PrimitiveTests::PrimitiveRowCase& row : PrimitiveTests::kPrimitiveRowCases)
    {
        GameObject* gameObject = Create(row.type);
        ASSERT_NE(gameObject, nullptr) << row.name;
        EXPECT_STREQ(gameObject->GetName(), row.name);
        EXPECT_TRUE(gameObject->IsActive()) << row.name;
        // The comparison covers order as well as content: the collider comes after the filter and
        // before the renderer.
        const std::vector<std::string> expected = {"Transform", "MeshFilter", row.collider, "MeshRenderer"};
        EXPECT_EQ(ComponentNames(*gameObject), expected) << row.name;
    }
    // An empty table answers without a message.
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(PrimitiveTest, TypesOutsideTheTableCreateNothing)
{
    // Counting game objects before and after catches an object that was made and then abandoned,
    // which a null result alone would not show. The values 6 and -1 lie just outside the valid
    // range 0 to 5.
    const int before = GameObjectCount();
    EXPECT_EQ(GameObjectImpl::CreatePrimitive(6), nullptr);
    EXPECT_EQ(GameObjectImpl::CreatePrimitive(-1), nullptr);
    EXPECT_EQ(GameObjectCount(), before);
}

TEST_F(PrimitiveTest, MissingBuiltinMeshLeavesTheFilterEmpty)
{
    // Listed in the table but with nothing behind it: logged, and the object is still made.
    GetBuiltinResourceTable().Populate();
    GameObject* sphere = Create(0);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(PrimitiveTest::FilterOf(*sphere)->GetSharedMeshPPtr().GetInstanceID(), 0);
    EXPECT_NE(sphere->FindComponentExact(SphereCollider::kClassId), nullptr);
    Renderer* renderer = PrimitiveTest::RendererOf(*sphere);
    ASSERT_NE(renderer, nullptr);
    // The missing mesh affects only the filter. The collider is still added and the renderer still
    // has its one material slot.
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_NE(TestConsoleText().find("The resource New-Sphere.fbx could not be loaded from the resource file!"),
              std::string::npos)
        << TestConsoleText();
}

TEST_F(PrimitiveTest, BuiltinMeshIsAssignedAndTheColliderFitsIt)
{
    // The box is off centre and has three different sides, so swapped axes or an ignored centre
    // would show. Its corners run from -1 to 3 in y, which gives centre 1 and size 4.
    Mesh* cubeMesh = PlaceBuiltinMesh("Cube.fbx", Vector3f(0, 1, 0), Vector3f(2, 4, 6));
    Mesh* planeMesh = PlaceBuiltinMesh("New-Plane.fbx", Vector3f(0, 0, 0), Vector3f(10, 0, 10));
    ASSERT_NE(cubeMesh, nullptr);
    ASSERT_NE(planeMesh, nullptr);

    GameObject* cube = Create(3);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(PrimitiveTest::FilterOf(*cube)->GetSharedMesh(), cubeMesh);
    auto* renderer = dynamic_cast<MeshRenderer*>(cube->FindComponentExact(MeshRenderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    // The renderer reports the mesh as an instance id, while the filter above returns the object
    // itself.
    EXPECT_EQ(renderer->GetSharedMesh(), cubeMesh->GetInstanceID());
    auto* box = dynamic_cast<BoxCollider*>(cube->FindComponentExact(BoxCollider::kClassId));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSize(), Vector3f(2, 4, 6));
    EXPECT_EQ(box->GetCenter(), Vector3f(0, 1, 0));

    GameObject* plane = Create(4);
    ASSERT_NE(plane, nullptr);
    auto* meshCollider = dynamic_cast<MeshCollider*>(plane->FindComponentExact(MeshCollider::kClassId));
    ASSERT_NE(meshCollider, nullptr);
    EXPECT_EQ(meshCollider->GetSharedMeshReference(), planeMesh->GetInstanceID());
}

TEST_F(PrimitiveTest, CapsuleHeightGoesThroughThePhysicsInterface)
{
    ASSERT_NE(GetPhysicsInterface(), nullptr);
    // Both the capsule and the cylinder carry a CapsuleCollider, so both must get height 2 and
    // radius 0.5.
    for (int type : {1, 2})
    {
        GameObject* gameObject = Create(type);
        ASSERT_NE(gameObject, nullptr);
        auto* capsule = dynamic_cast<CapsuleCollider*>(gameObject->FindComponentExact(CapsuleCollider::kClassId));
        ASSERT_NE(capsule, nullptr);
        EXPECT_EQ(capsule->GetHeight(), 2.0f);
        EXPECT_EQ(capsule->GetRadius(), 0.5f);
    }

    // Without physics the collider keeps its own height.
    IPhysics* physics = GetPhysicsInterface();
    // The interface is taken away for one create call only. It is put back before the assertions
    // because a failing ASSERT leaves the test at once and would leave later tests without
    // physics.
    SetPhysicsInterface(nullptr);
    GameObject* gameObject = Create(1);
    SetPhysicsInterface(physics);
    ASSERT_NE(gameObject, nullptr);
    auto* capsule = dynamic_cast<CapsuleCollider*>(gameObject->FindComponentExact(CapsuleCollider::kClassId));
    ASSERT_NE(capsule, nullptr);
    // The value 1 against the 2 seen above shows that the height is set through the interface and
    // not by the collider itself.
    EXPECT_EQ(capsule->GetHeight(), 1.0f);
}

TEST_F(PrimitiveTest, RendererGetsTheDefaultMaterial)
{
    // No shader to make it from: the slot stays empty.
    GameObject* first = Create(3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PrimitiveTest::RendererOf(*first)->GetMaterialID(0), 0);

    BuiltinResourceTable& table = GetBuiltinResourceTable();
    table.Populate();
    // The shader is made at the identifier the table lists for it, in the same way as
    // PlaceBuiltinMesh does for meshes.
    Object* shader = MakeAt(ClassNameToId("Shader"), table.GetInstanceID(ClassNameToId("Shader"), "Internal-ErrorShader.shader"));
    ASSERT_NE(shader, nullptr);
    shader->SetName("Internal-ErrorShader.shader");
    // The first create's lookup found nothing and is not repeated: install the one made now.
    Shader::InstallErrorShader(dynamic_cast<Shader*>(shader));

    GameObject* second = Create(3);
    GameObject* third = Create(5);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    const int32_t materialID = PrimitiveTest::RendererOf(*second)->GetMaterialID(0);
    ASSERT_NE(materialID, 0);
    // A cube and a quad get the same id, so the default material is one shared object and not a
    // copy for each renderer.
    EXPECT_EQ(PrimitiveTest::RendererOf(*third)->GetMaterialID(0), materialID);
    auto* material = dynamic_cast<Material*>(FindObjectByInstanceId(materialID));
    ASSERT_NE(material, nullptr);
    // The material was made inside the create call, so Track and MakeAt never saw it and its id
    // has to be recorded by hand.
    m_Made.push_back(materialID);
    // Named after its shader (a shader's name is the one its text declares; this one has no text).
    EXPECT_STREQ(material->GetName(), shader->GetName());
    EXPECT_EQ(material->GetHideFlags(), 13);
    EXPECT_EQ(material->GetShaderID(), shader->GetInstanceID());

    // A destroyed default material is made again.
    DestroyObjectNoChecks(material);
    GameObject* fourth = Create(0);
    ASSERT_NE(fourth, nullptr);
    const int32_t remade = PrimitiveTest::RendererOf(*fourth)->GetMaterialID(0);
    EXPECT_NE(remade, 0);
    // The destroyed material's id must not be handed out again from a remembered value. The old id
    // stays in m_Made, where cleanup finds nothing behind it and moves on.
    EXPECT_NE(remade, materialID);
    m_Made.push_back(remade);
}
