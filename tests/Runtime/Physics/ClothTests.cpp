// The cloth components: parameters with their error texts and substitutes, the buffers a mesh
// gives (shared or split for seams, normals missing), re-creation on density and tearability,
// attachments to colliders, sleeping while disabled or paused, the random acceleration, tearing
// that adds render vertices from their parents, a square pinned at two corners hanging inside its
// bounds, the skinned cloth's hand-over, blending and coefficients, the stored forms, the meshes
// refused, the cloth scenes per processor, and the renderer's vertex uploads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "Runtime/Core/SystemClock.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitCloth.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace ClothTests
{
using physicskit::KitCloth;

// Objects are remembered by instance id and looked up again at the end, so a test may destroy one
// itself without leaving a dangling pointer here. The console text and the cloth's random
// generator are shared by the whole program, so the fixture resets both before each test.
class ClothTest : public ::testing::Test
{
protected:
    // The text is cleared before the hook goes in, so a test that counts messages starts from
    // none. The random generator is reset so that its draws do not depend on which tests ran
    // earlier.
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        Cloth::ResetRandom();
    }
    void TearDown() override
    {
        // Goes from the newest object to the oldest. An id that no longer finds an object is
        // skipped. Game objects and bare objects such as meshes need different destroy calls,
        // hence the class check. The console hook is taken out last, so messages logged during
        // destruction are still captured.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                object->GetClassID() == GameObject::kClassId ? DestroyObjectImmediately(object)
                                                             : DestroyObjectNoChecks(object);
        SetConsoleOutputHook(nullptr);
    }
    // The object's id is recorded as soon as it exists, before the position is set, so TearDown
    // finds it whatever the test does next. The component names passed to CreateGameObject end
    // with a null pointer.
    GameObject* NewObject(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        TransformOf(*gameObject)->SetPosition(position);
        return gameObject;
    }
    static Transform* TransformOf(GameObject& gameObject)
    {
        return dynamic_cast<Transform*>(gameObject.GetTransform());
    }
    // The component is not recorded in m_Made, since it goes with its game object. EXPECT_EQ does
    // not stop the test, so after a failed add the caller can receive null.
    template <class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    // A grid of n × n vertices in the local XY plane, spacing s, corner at the origin, facing +Z;
    // seams duplicates the last column with other texture coordinates.
    Mesh* MakeGrid(int n, float s, bool normals = true, bool seams = false)
    {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions, up;
        std::vector<Vector2f> uvs;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                // Rows run downwards, so the grid hangs below the object's position with row 0 on
                // top. With n = 3 and s = 0.5, vertex 5 is column 2 of row 1 and lies at (1, -0.5,
                // 0).
                positions.emplace_back(x * s, -y * s, 0.0f);
                // Dividing by n - 1 brings the last column and row to exactly 1, which requires n
                // to be at least 2.
                uvs.emplace_back(float(x) / float(n - 1), float(y) / float(n - 1));
            }
        std::vector<uint16_t> indices;
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x)
            {
                // Indices are 16 bits wide, so n * n must stay within 65536. The largest grid made
                // here has 16 * 16 = 256 vertices.
                const auto i = static_cast<uint16_t>(y * n + x);
                // Two triangles per cell, wound to face +Z like the normals given below. In a 3 ×
                // 3 grid the first is 0, 3, 1: from vertex 0 the edges run down and then right,
                // and their cross product points along +Z. The total is 6 * (n - 1) * (n - 1)
                // indices, 54 for n = 4.
                indices.insert(indices.end(), {i, static_cast<uint16_t>(i + n), static_cast<uint16_t>(i + 1),
                                               static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + n),
                                               static_cast<uint16_t>(i + n + 1)});
            }
        if (seams)
        {
            // A copy of vertex 1 with its own texture coordinate, used by the first triangle.
            positions.push_back(positions[1]);
            uvs.emplace_back(0.5f, 0.5f);
            // The first triangle is (0, n, 1), so entry 2 is its use of vertex 1. It now names the
            // copy, vertex 9 in a 3 × 3 grid, while the other triangles keep vertex 1. The two
            // share a position and differ in texture coordinates, which is what makes a seam.
            indices[2] = static_cast<uint16_t>(positions.size() - 1);
        }
        // Sized after the seam copy was added, so that the copy gets a normal too.
        up.assign(positions.size(), Vector3f(0.0f, 0.0f, 1.0f));
        mesh->SetVertices(positions.data(), positions.size());
        if (normals)
            mesh->SetNormals(up.data(), up.size());
        mesh->SetUV(0, uvs.data(), uvs.size());
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot stand
        // in a function that returns a pointer.
        EXPECT_TRUE(mesh->SetIndices(indices.data(), indices.size(), 0));
        return mesh;
    }
    // Mesh and tear factor are set before CreateCloth, so the first kit cloth is already made
    // tearable or not. A null mesh becomes reference 0. The component is returned even when no kit
    // cloth came of it, so tests check GetKitCloth before using it.
    InteractiveCloth* MakeCloth(GameObject& holder, Mesh* mesh, float tearFactor = 0.0f)
    {
        auto* cloth = Add<InteractiveCloth>(holder);
        cloth->SetMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
        cloth->SetTearFactor(tearFactor);
        cloth->CreateCloth();
        return cloth;
    }
    // The search resumes one character after the last match and ends when find reports npos, so
    // repeated messages are counted one by one.
    static int Count(const std::string& what)
    {
        int found = 0;
        for (size_t at = TestConsoleText().find(what); at != std::string::npos;
             at = TestConsoleText().find(what, at + 1))
            ++found;
        return found;
    }
    // Instance ids of the game objects and bare objects a test made, in the order they were made.
    std::vector<int32_t> m_Made;
};

TEST_F(ClothTest, ParametersOutsideTheirRangesLogAndUseTheirSubstitutes)
{
    GameObject* holder = NewObject("Cloth", Vector3f(0, 5, 0));
    InteractiveCloth* cloth = MakeCloth(*holder, MakeGrid(3, 0.5f));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    struct Case
    {
        const char* name;
        // Plain function pointers are enough, as the lambdas in the table capture nothing. They
        // let one loop drive setters and getters of different names.
        void (*set)(InteractiveCloth&, float);
        float (*get)(const InteractiveCloth&);
        float value;
        const char* error;
        // What the getter returns after the refused value. It is not always a value the setter
        // accepts: thickness -1 is reported as having to be greater than 0, yet 0 is what gets
        // stored, and stretching 0 likewise stays 0.
        float used;
    };
    const Case cases[] = {
        {"bending", [](InteractiveCloth& c, float v) { c.SetBendingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetBendingStiffness(); }, 1.5f,
         "value must be smaller than or equal to 1", 1.0f},
        {"bending low", [](InteractiveCloth& c, float v) { c.SetBendingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetBendingStiffness(); }, -1.0f,
         "value must be greater than or equal to 0", 0.0f},
        {"thickness", [](InteractiveCloth& c, float v) { c.SetThickness(v); },
         [](const InteractiveCloth& c) { return c.GetThickness(); }, -1.0f, "value must be greater than 0", 0.0f},
        {"stretching", [](InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 0.0f, "value must be greater than 0",
         0.0f},
        {"stretching high", [](InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 2.0f,
         "value must be smaller than or equal to 1", 1.0f},
        {"damping", [](InteractiveCloth& c, float v) { c.SetDamping(v); },
         [](const InteractiveCloth& c) { return c.GetDamping(); }, 3.0f, "value must be smaller than or equal to 1",
         1.0f},
        {"friction", [](InteractiveCloth& c, float v) { c.SetFriction(v); },
         [](const InteractiveCloth& c) { return c.GetFriction(); }, -0.5f, "value must be greater than or equal to 0",
         0.0f},
        {"pressure", [](InteractiveCloth& c, float v) { c.SetPressure(v); },
         [](const InteractiveCloth& c) { return c.GetPressure(); }, -2.0f, "value must be greater than or equal to 0",
         0.0f},
        {"response", [](InteractiveCloth& c, float v) { c.SetCollisionResponse(v); },
         [](const InteractiveCloth& c) { return c.GetCollisionResponse(); }, -2.0f,
         "value must be greater than or equal to 0", 0.0f},
        {"attachment tear", [](InteractiveCloth& c, float v) { c.SetAttachmentTearFactor(v); },
         [](const InteractiveCloth& c) { return c.GetAttachmentTearFactor(); }, -2.0f,
         "value must be greater than or equal to 0", 0.0f},
        {"attachment response", [](InteractiveCloth& c, float v) { c.SetAttachmentResponse(v); },
         [](const InteractiveCloth& c) { return c.GetAttachmentResponse(); }, 1.2f,
         "value must be smaller than or equal to 1", 1.0f},
    };
    for (const Case& c : cases)
    {
        // Several rows expect the same text, so a message left from an earlier row would let a
        // later one pass without logging anything.
        TestConsoleText().clear();
        c.set(*cloth, c.value);
        EXPECT_NE(TestConsoleText().find(c.error), std::string::npos) << c.name << ": " << TestConsoleText();
        EXPECT_EQ(c.get(*cloth), c.used) << c.name;
    }
    // Values in range log nothing and reach the kit.
    TestConsoleText().clear();
    cloth->SetBendingStiffness(0.4f);
    cloth->SetDamping(0.3f);
    cloth->SetSelfCollision(true);
    cloth->SetUseGravity(false);
    EXPECT_EQ(TestConsoleText(), "");
    // This pointer is used across later parameter changes, which is possible because none of them
    // re-creates the kit cloth. A change of density or of tearability would need it fetched again.
    KitCloth* kit = cloth->GetKitCloth();
    EXPECT_FLOAT_EQ(kit->GetBendingStiffness(), 0.4f);
    EXPECT_FLOAT_EQ(kit->GetDampingCoefficient(), 0.3f);
    // Non-zero bending and damping appear both as coefficients and as flags. This is a copy of the
    // flags at this moment, so the check after bending goes to 0 asks the kit again.
    const uint32_t flags = kit->GetFlags();
    EXPECT_NE(flags & physicskit::kKitClothBending, 0u);
    EXPECT_NE(flags & physicskit::kKitClothDamping, 0u);
    EXPECT_NE(flags & physicskit::kKitClothSelfCollision, 0u);
    EXPECT_EQ(flags & physicskit::kKitClothGravity, 0u);
    cloth->SetBendingStiffness(0.0f);
    EXPECT_EQ(kit->GetFlags() & physicskit::kKitClothBending, 0u) << "0 turns bending off";
    // No fixed step has run since the setters, so the wake they asked for is still outstanding.
    // FixedUpdate is what clears it.
    EXPECT_TRUE(cloth->IsWakePending());
}

TEST_F(ClothTest, AMeshWithoutSeamsIsReadStraightFromTheSimulation)
{
    GameObject* holder = NewObject("Cloth", Vector3f(1, 5, 0));
    InteractiveCloth* cloth = MakeCloth(*holder, MakeGrid(4, 0.5f));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // Without seams the vertices and their order are the same for simulation and drawing, so no
    // remap and no second set of buffers is needed. A 4 × 4 grid gives 16 vertices and 3 * 3 * 6 =
    // 54 indices on both sides.
    EXPECT_TRUE(cloth->RendersFromSimulationBuffers());
    EXPECT_TRUE(cloth->GetVertexRemap().empty());
    EXPECT_EQ(cloth->GetSimulatedVertexCount(), 16u);
    EXPECT_EQ(cloth->GetRenderVertexCount(), 16u);
    EXPECT_EQ(cloth->GetRenderIndexCount(), 54u);
    EXPECT_TRUE(cloth->GetParentIndices().empty()) << "untearable: no parent buffer";
    // World space: the object's position is in the positions.
    EXPECT_FLOAT_EQ(cloth->GetSimulationPositions()[0].x, 1.0f);
    // Vertex 0 is the grid's local origin, so its world position equals the holder's, (1, 5, 0).
    EXPECT_FLOAT_EQ(cloth->GetSimulationPositions()[0].y, 5.0f);
    EXPECT_FLOAT_EQ(cloth->GetSimulationNormals()[0].z, 1.0f);
    // Compares the sizes of the buffers, not the number of vertices in use: one index must be
    // valid in both.
    EXPECT_EQ(cloth->GetUV0().size(), cloth->GetRenderPositions().size());
}

TEST_F(ClothTest, SeamsKeepSeparateRenderBuffersOfTheSourceVertexCount)
{
    GameObject* holder = NewObject("Cloth", Vector3f(0, 5, 0));
    // The grid has 9 vertices plus the seam copy of vertex 1. The tear factor of 0.5 makes the
    // cloth tearable, and that is what brings the extra room checked below.
    InteractiveCloth* cloth = MakeCloth(*holder, MakeGrid(3, 0.5f, true, true), 0.5f);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_FALSE(cloth->RendersFromSimulationBuffers());
    EXPECT_EQ(cloth->GetSimulatedVertexCount(), 9u) << "welded";
    EXPECT_EQ(cloth->GetRenderVertexCount(), 10u) << "the source's count";
    ASSERT_EQ(cloth->GetVertexRemap().size(), 10u);
    // The remap goes from render vertex to simulated vertex: render vertex 9, the copy, takes its
    // position from simulated vertex 1.
    EXPECT_EQ(cloth->GetVertexRemap()[9], 1u);
    // Tear memory: twice the welded vertices in the simulation, room for as many new render ones.
    EXPECT_EQ(cloth->GetSimulationPositions().size(), 18u);
    EXPECT_EQ(cloth->GetRenderPositions().size(), 10u + 9u);
    // With separate buffers, simulated positions reach the render side through this call, so it
    // has to come before the comparison.
    cloth->UpdateRenderData();
    EXPECT_FLOAT_EQ(cloth->GetRenderPositions()[9].x, cloth->GetSimulationPositions()[1].x);
}

TEST_F(ClothTest, AMeshWithoutNormalsWarnsAndSimulatesWithZeroNormals)
{
    GameObject* holder = NewObject("Cloth", Vector3f(0, 5, 0));
    // The third argument leaves the normals out. The warning is expected exactly once, and the
    // cloth is made all the same.
    InteractiveCloth* cloth = MakeCloth(*holder, MakeGrid(3, 0.5f, false));
    EXPECT_EQ(Count("Cloth simulation requires normals!"), 1);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    for (uint32_t i = 0; i < cloth->GetSimulatedVertexCount(); ++i)
        EXPECT_EQ(cloth->GetSimulationNormals()[i].z, 0.0f);
}

TEST_F(ClothTest, NoMeshMakesNoKitCloth)
{
    GameObject* holder = NewObject("Cloth", Vector3f(0, 5, 0));
    // A null mesh is stored as reference 0. Creation then leaves the kit cloth null and the vertex
    // count at 0 instead of failing.
    InteractiveCloth* cloth = MakeCloth(*holder, nullptr);
    EXPECT_EQ(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetSimulatedVertexCount(), 0u);
}

// Only a mesh whose vertices are gone from memory is refused; one merely not readable from
// scripts still makes a cloth.
TEST_F(ClothTest, AMeshIsRefusedOnlyWhenItsVertexDataIsGone)
{
    const char* refused = "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible";
    // The middle row tells the two conditions apart: the mesh is marked unreadable but its
    // vertices are still in memory, so the cloth is made and nothing is logged.
    const struct
    {
        bool readable;
        bool vertexDataKept;
        bool made;
    } cases[] = {{true, true, true}, {false, true, true}, {false, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "readable " << c.readable << " vertex data kept " << c.vertexDataKept);
        TestConsoleText().clear();
        Mesh* mesh = MakeGrid(3, 0.5f);
        // Flag and vertex data are changed before MakeCloth, because CreateCloth is where the mesh
        // is read and refused.
        mesh->m_IsReadable = c.readable;
        if (!c.vertexDataKept)
            mesh->GetVertexData().FreeData();
        GameObject* holder = NewObject("Cloth", Vector3f(0, 5, 0));
        InteractiveCloth* cloth = MakeCloth(*holder, mesh);
        EXPECT_EQ(cloth->GetKitCloth() != nullptr, c.made);
        EXPECT_EQ(Count(refused), c.made ? 0 : 1) << TestConsoleText();
    }
}

TEST_F(ClothTest, TearabilityAndDensityRecreateTheKitClothOtherChangesDoNot)
{
    GameObject* holder = NewObject("Cloth", Vector3f(0, 5, 0));
    InteractiveCloth* cloth = MakeCloth(*holder, MakeGrid(3, 0.5f));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // The tear factor starts at 0, which means untearable. Moving it away from 0 or back to 0
    // switches the tearable flag and makes a new kit cloth, whereas moving between two non-zero
    // values keeps the one there is.
    EXPECT_EQ(cloth->GetKitCloth()->GetFlags() & physicskit::kKitClothTearable, 0u);
    cloth->SetTearFactor(0.5f);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_NE(cloth->GetKitCloth()->GetFlags() & physicskit::kKitClothTearable, 0u) << "re-created tearable";
    // The kit's factor is 1 plus the component's, so 0.5 becomes 1.5 and, further down, 0.7
    // becomes 1.7. The attachment tear factor is shifted in the same way, from 0.25 to 1.25.
    EXPECT_FLOAT_EQ(cloth->GetKitCloth()->GetTearFactor(), 1.5f);
    // The parent buffer has room for twice the 9 simulated vertices, matching the space kept for
    // vertices that tearing adds.
    EXPECT_EQ(cloth->GetParentIndices().size(), 18u);
    // Kept for the pointer comparison below. The other checks fetch the kit cloth anew after every
    // change, as a re-creation leaves older pointers dangling.
    const KitCloth* tearable = cloth->GetKitCloth();
    cloth->SetTearFactor(0.7f);
    EXPECT_EQ(cloth->GetKitCloth(), tearable) << "only the factor changes";
    EXPECT_FLOAT_EQ(cloth->GetKitCloth()->GetTearFactor(), 1.7f);
    cloth->SetDensity(2.0f);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_FLOAT_EQ(cloth->GetKitCloth()->GetDensity(), 2.0f);
    cloth->SetPressure(3.0f);
    EXPECT_NE(cloth->GetKitCloth()->GetFlags() & physicskit::kKitClothPressure, 0u);
    cloth->SetCollisionResponse(0.5f);
    EXPECT_NE(cloth->GetKitCloth()->GetFlags() & physicskit::kKitClothTwoWay, 0u);
    cloth->SetAttachmentTearFactor(0.25f);
    EXPECT_FLOAT_EQ(cloth->GetKitCloth()->GetAttachmentTearFactor(), 1.25f);
    cloth->SetTearFactor(0.0f);
    EXPECT_EQ(cloth->GetKitCloth()->GetFlags() & physicskit::kKitClothTearable, 0u) << "re-created untearable";
}

TEST_F(ClothTest, AttachmentsSkipMissingCollidersAndPinTheOthers)
{
    GameObject* holder = NewObject("Flag", Vector3f(0, 5, 0));
    GameObject* pole = NewObject("Pole", Vector3f(0, 4.5f, 0));
    auto* box = Add<BoxCollider>(*pole);
    // The pole's box covers x from -0.05 to 0.05 and y from 3.9 to 5.1. The cloth's first column
    // lies at x = 0 with y = 5, 4.7, 4.4 and 4.1, all inside, while the next column at x = 0.3 is
    // outside. That gives four attached particles.
    box->SetSize(Vector3f(0.1f, 1.2f, 0.1f));
    auto* cloth = Add<InteractiveCloth>(*holder);
    cloth->SetMesh(MakeGrid(4, 0.3f)->GetInstanceID());
    // An attachment left without a collider. It stands first in the list, so the test also shows
    // that skipping it does not end the search for the ones after it.
    ClothAttachment missing;
    ClothAttachment toPole;
    toPole.m_Collider = PPtr<Collider>(box->GetInstanceID());
    // The list is filled before CreateCloth, which has attached the particles by the time it
    // returns.
    cloth->GetAttachedColliders() = {missing, toPole};
    cloth->CreateCloth();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetKitCloth()->GetAttachedParticleCount(), 4) << "the column at x = 0";
    // A wind along z blows the free end out.
    cloth->SetExternalAcceleration(Vector3f(0.0f, 0.0f, 5.0f));
    for (int i = 0; i < 30; ++i)
    {
        // The component steps first, handing its acceleration to the kit, and the physics step
        // then moves the particles with it.
        cloth->FixedUpdate();
        PhysicsStep::FixedUpdate();
    }
    cloth->UpdateRenderData();
    for (int row = 0; row < 4; ++row)
    {
        // Vertex row * 4 is the first one of its row. The pinned heights are 5, 4.7, 4.4 and 4.1,
        // the same as before the 30 steps.
        EXPECT_NEAR(cloth->GetSimulationPositions()[size_t(row * 4)].y, 5.0f - 0.3f * float(row), 1e-4f) << "pinned";
        EXPECT_NEAR(cloth->GetSimulationPositions()[size_t(row * 4)].z, 0.0f, 1e-4f) << "pinned";
    }
    // Vertex 3 is the end of the top row, 0.9 away from the pole, and started at z = 0.
    EXPECT_GT(cloth->GetSimulationPositions()[3].z, 0.1f) << "the free end blew out";
}

TEST_F(ClothTest, TheKitClothSleepsWhileDisabledOrPaused)
{
    GameObject* holder = NewObject("Cloth", Vector3f(0, 5, 0));
    InteractiveCloth* cloth = MakeCloth(*holder, MakeGrid(3, 0.5f));
    KitCloth* kit = cloth->GetKitCloth();
    ASSERT_NE(kit, nullptr);
    EXPECT_FALSE(kit->IsSleeping());
    // Disabling keeps the kit cloth and puts it to sleep, so the pointer stays good throughout the
    // test. The static and no-collision flags are set along with the sleep and taken off again on
    // waking.
    cloth->SetEnabled(false);
    EXPECT_TRUE(kit->IsSleeping());
    EXPECT_TRUE(cloth->IsAsleepOnRequest());
    EXPECT_NE(kit->GetFlags() & physicskit::kKitClothStatic, 0u);
    EXPECT_NE(kit->GetFlags() & physicskit::kKitClothDisableCollision, 0u);
    cloth->SetEnabled(true);
    EXPECT_FALSE(kit->IsSleeping());
    EXPECT_EQ(kit->GetFlags() & (physicskit::kKitClothStatic | physicskit::kKitClothDisableCollision), 0u);
    // Pause requests are counted, not stored as one yes or no. Two requests need two releases:
    // after the first release the count is 1 and the cloth must stay asleep.
    cloth->ChangePauseCount(true);
    cloth->ChangePauseCount(true);
    EXPECT_TRUE(kit->IsSleeping());
    cloth->ChangePauseCount(false);
    EXPECT_TRUE(kit->IsSleeping()) << "one request still outstanding";
    cloth->ChangePauseCount(false);
    EXPECT_FALSE(kit->IsSleeping());
    // A parameter change wakes a cloth the kit put to sleep at the next fixed step.
    kit->PutToSleep();
    cloth->SetFriction(0.9f);
    cloth->FixedUpdate();
    EXPECT_FALSE(kit->IsSleeping());
    EXPECT_FALSE(cloth->IsWakePending());
}

TEST_F(ClothTest, TheRandomAccelerationStaysWithinItsBoundsAroundTheExternalOne)
{
    // The shared generator's first words after a reset.
    Cloth::ResetRandom();
    const uint32_t first = Cloth::NextRandom();
    Cloth::ResetRandom();
    EXPECT_EQ(Cloth::NextRandom(), first);
    {
        // x = 1, y = 1812433254, z = 1900727103, w = 3690981084.
        const uint32_t x = 1u, w = 3690981084u;
        // One step of a 128-bit xorshift, whose first output depends on x and w alone. Here t = 1
        // ^ 2048 = 2049 and t ^ (t >> 8) = 2049 ^ 8 = 2057, while w >> 19 = 7039, so the first
        // word is 3690984874. Changing the seed or the shifts would change the sequence a reset
        // gives.
        const uint32_t t = x ^ (x << 11);
        EXPECT_EQ(first, w ^ (w >> 19) ^ t ^ (t >> 8));
    }
    GameObject* holder = NewObject("Cloth", Vector3f(0, 5, 0));
    InteractiveCloth* cloth = MakeCloth(*holder, MakeGrid(3, 0.5f));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    cloth->SetExternalAcceleration(Vector3f(1, 2, 3));
    // No random acceleration has been set yet, so the kit must get the external one exactly, with
    // no rounding allowed for.
    for (int i = 0; i < 5; ++i)
    {
        cloth->FixedUpdate();
        const physicskit::KitVec3 a = cloth->GetKitCloth()->GetExternalAcceleration();
        EXPECT_EQ(a.x, 1.0f);
        EXPECT_EQ(a.y, 2.0f);
        EXPECT_EQ(a.z, 3.0f);
    }
    // Each component is the bound for its own axis, on either side of the external value: x stays
    // within 0.5 to 1.5, z within -1 to 7, and y, with a bound of 0, stays exactly 2.
    cloth->SetRandomAcceleration(Vector3f(0.5f, 0.0f, 4.0f));
    bool differs = false;
    for (int i = 0; i < 50; ++i)
    {
        cloth->FixedUpdate();
        const physicskit::KitVec3 a = cloth->GetKitCloth()->GetExternalAcceleration();
        EXPECT_LE(std::fabs(a.x - 1.0f), 0.5f);
        EXPECT_EQ(a.y, 2.0f);
        EXPECT_LE(std::fabs(a.z - 3.0f), 4.0f);
        // A deviation above 0.5 shows that z really uses its own bound of 4 and not the smaller
        // one of x. One such draw among the 50 is enough, and the reset generator makes the
        // outcome repeatable.
        differs = differs || std::fabs(a.z - 3.0f) > 0.5f;
    }
    EXPECT_TRUE(differs);
}

TEST_F(ClothTest, TearingAddsRenderVerticesCopiedFromTheirParentsAndTurnsPressureOff)
{
    GameObject* holder = NewObject("Sheet", Vector3f(0, 5, 0));
    GameObject* bar = NewObject("Bar", Vector3f(0.75f, 5, 0));
    auto* box = Add<BoxCollider>(*bar);
    // The bar reaches from x = -0.25 to 1.75 but is only 0.05 high. It holds the six vertices of
    // the top row, x = 0 to 1.5 at y = 5, and misses the row at 4.7.
    box->SetSize(Vector3f(2.0f, 0.05f, 0.05f));
    auto* cloth = Add<InteractiveCloth>(*holder);
    cloth->SetMesh(MakeGrid(6, 0.3f)->GetInstanceID());
    cloth->SetTearFactor(0.2f);
    cloth->SetPressure(1.0f);
    cloth->SetStretchingStiffness(0.5f);
    ClothAttachment toBar;
    toBar.m_Collider = PPtr<Collider>(box->GetInstanceID());
    cloth->GetAttachedColliders() = {toBar};
    cloth->CreateCloth();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    ASSERT_EQ(cloth->GetKitCloth()->GetAttachedParticleCount(), 6);
    cloth->SetExternalAcceleration(Vector3f(0.0f, -300.0f, 0.0f));
    // Stops at the first tear. The component is updated again after the physics step, so that it
    // has seen the step's result before the loop asks IsTorn.
    for (int i = 0; i < 30 && !cloth->IsTorn(); ++i)
    {
        cloth->FixedUpdate();
        PhysicsStep::FixedUpdate();
        cloth->FixedUpdate();
    }
    ASSERT_TRUE(cloth->IsTorn());
    EXPECT_EQ(cloth->GetKitCloth()->GetFlags() & physicskit::kKitClothPressure, 0u);
    cloth->UpdateRenderData();
    const uint32_t count = cloth->GetSimulatedVertexCount();
    EXPECT_GT(count, 36u);
    EXPECT_EQ(cloth->GetRenderVertexCount(), count);
    // The 6 × 6 grid uses indices 0 to 35, so vertices added by tearing start at 36. A parent
    // always has a lower index than its child, which means its texture coordinates are already
    // there when the child copies them, even if the parent was itself added by a tear.
    for (uint32_t v = 36; v < count; ++v)
    {
        const uint16_t parent = cloth->GetParentIndices()[v];
        ASSERT_LT(parent, v);
        EXPECT_EQ(cloth->GetUV0()[v].x, cloth->GetUV0()[parent].x) << v;
        EXPECT_EQ(cloth->GetUV0()[v].y, cloth->GetUV0()[parent].y) << v;
    }
    // Torn is one-way: pressure set again stays off at the kit.
    cloth->SetPressure(2.0f);
    EXPECT_EQ(cloth->GetKitCloth()->GetFlags() & physicskit::kKitClothPressure, 0u);
}

TEST_F(ClothTest, ASquarePinnedAtTwoCornersHangsWithoutNaNInsideItsBounds)
{
    const int n = 16;
    const float s = 0.1f;
    const float side = s * (n - 1);
    GameObject* holder = NewObject("Square", Vector3f(0, 3, 0));
    auto* cloth = Add<InteractiveCloth>(*holder);
    cloth->SetMesh(MakeGrid(n, s)->GetInstanceID());
    cloth->SetBendingStiffness(0.5f);
    cloth->SetDamping(0.2f);
    cloth->SetThickness(0.02f);
    std::vector<ClothAttachment> pins;
    // The pins sit on the two top corners, x = 0 and x = 1.5. Each box reaches 0.025 from its
    // centre, less than the spacing of 0.1, so it catches one vertex and the total is two.
    for (float x : {0.0f, side})
    {
        GameObject* pin = NewObject("Pin", Vector3f(x, 3, 0));
        auto* box = Add<BoxCollider>(*pin);
        box->SetSize(Vector3f(0.05f, 0.05f, 0.05f));
        ClothAttachment a;
        a.m_Collider = PPtr<Collider>(box->GetInstanceID());
        pins.push_back(a);
    }
    cloth->GetAttachedColliders() = pins;
    cloth->CreateCloth();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetKitCloth()->GetAttachedParticleCount(), 2);
    for (int i = 0; i < 150; ++i)
    {
        cloth->FixedUpdate();
        PhysicsStep::FixedUpdate();
    }
    cloth->UpdateRenderData();
    // This buffer may be longer than the number of vertices in use, so the loop goes by
    // GetRenderVertexCount.
    const std::vector<Vector3f>& p = cloth->GetRenderPositions();
    float lowest = 3.0f;
    for (uint32_t i = 0; i < cloth->GetRenderVertexCount(); ++i)
    {
        // Checked before the bounds and fatal, so a broken simulation stops at its first bad
        // vertex. std::min below would otherwise pass over a NaN and keep the old lowest value.
        ASSERT_TRUE(std::isfinite(p[i].x) && std::isfinite(p[i].y) && std::isfinite(p[i].z)) << i;
        // With a side of 1.5, y may lie between 1.2 and 3.03, which allows the cloth to stretch by
        // a fifth, x between -0.05 and 1.55, and z within 1.5 either way.
        EXPECT_LE(p[i].y, 3.0f + 0.03f) << i;
        EXPECT_GE(p[i].y, 3.0f - side * 1.2f) << i;
        EXPECT_GE(p[i].x, -0.05f) << i;
        EXPECT_LE(p[i].x, side + 0.05f) << i;
        EXPECT_LE(std::fabs(p[i].z), side) << i;
        lowest = std::min(lowest, p[i].y);
    }
    // The bottom row starts at 1.5 and must still be below 2.1, so a cloth that bunched up under
    // its pins fails even though it stays inside the bounds.
    EXPECT_LT(lowest, 3.0f - side * 0.6f);
}

TEST_F(ClothTest, TheStoredFormsListTheirFieldsInOrder)
{
    struct Form
    {
        int classId;
        std::vector<std::string> fields;
    };
    // Both components store these ten fields first and then their own. Stored data is read by
    // position, so a field that is moved, renamed or retyped has to show up here.
    const std::vector<std::string> cloth = {"PPtr<GameObject> m_GameObject",
                                            "UInt8 m_Enabled",
                                            "float m_BendingStiffness",
                                            "float m_StretchingStiffness",
                                            "float m_Damping",
                                            "float m_Thickness",
                                            "bool m_UseGravity",
                                            "bool m_SelfCollision",
                                            "Vector3f m_ExternalAcceleration",
                                            "Vector3f m_RandomAcceleration"};
    std::vector<std::string> interactive = cloth;
    for (const char* f : {"PPtr<Mesh> m_Mesh", "float m_Friction", "float m_Density", "float m_Pressure",
                          "float m_CollisionResponse", "float m_AttachmentTearFactor", "float m_AttachmentResponse",
                          "float m_TearFactor", "vector m_AttachedColliders"})
        interactive.push_back(f);
    std::vector<std::string> skinned = cloth;
    for (const char* f : {"float m_WorldVelocityScale", "float m_WorldAccelerationScale", "vector m_Coefficients"})
        skinned.push_back(f);
    for (const Form& form : {Form{InteractiveCloth::kClassId, interactive}, Form{SkinnedCloth::kClassId, skinned}})
    {
        Object* object = ProduceObject(form.classId, 0, 40, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        m_Made.push_back(object->GetInstanceID());
        TypeTreeNode root;
        GenerateTypeTree(*object, root, 0);
        std::vector<std::string> names;
        // Takes the direct children only, so the elements inside the vectors are not compared.
        for (const TypeTreeNode& child : root.m_Children)
            names.push_back(child.m_Type + " " + child.m_Name);
        EXPECT_EQ(names, form.fields) << form.classId;
    }
}

// The skinned cloth without a skinning pass: the hand-over, write-back, blending and
// coefficients, driven directly.
TEST_F(ClothTest, SkinnedClothTakesTheSkinBlendsInAndWritesBack)
{
    GameObject* body = NewObject("Skirt", Vector3f(0, 1, 0));
    auto* renderer = Add<SkinnedMeshRenderer>(*body);
    Mesh* mesh = MakeGrid(3, 0.2f);
    // The renderer and its mesh come before the cloth, since the skinned cloth simulates the
    // renderer's mesh and registers itself there as the follower.
    renderer->SetSharedMesh(mesh->GetInstanceID());
    auto* cloth = Add<SkinnedCloth>(*body);
    cloth->CreateCloth();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(renderer->GetClothFollower(), cloth);
    // Padded with (0.05, 0, 0.5, 0).
    ASSERT_EQ(cloth->GetCoefficients().size(), 9u);
    EXPECT_FLOAT_EQ(cloth->GetCoefficients()[4].maxDistance, 0.05f);
    EXPECT_FLOAT_EQ(cloth->GetCoefficients()[4].collisionSphereRadius, 0.5f);
    // Makes the list three entries longer than the 9 vertices. ApplyCoefficients must bring it
    // back to one entry per vertex.
    cloth->GetCoefficients().resize(12);
    cloth->ApplyCoefficients();
    EXPECT_EQ(cloth->GetCoefficients().size(), 9u) << "cut to the vertex count";

    // Blending: from 0 to 1 over 0.1 s (no time manager: a blend time of 0 would jump).
    EXPECT_FLOAT_EQ(cloth->GetBlendScale(), 0.0f);
    EXPECT_TRUE(cloth->GetTeleport());

    // The hand-over: skinned vertices at a stride of 24 (position, normal).
    struct Skinned
    {
        Vector3f position;
        Vector3f normal;
    };
    std::vector<Skinned> skin(9);
    // i % 3 is the column and the integer division i / 3 the row, so vertex 5 lies at (0.4, 1.8,
    // 0.5). The z of 0.5 differs from the mesh's own 0, which shows below that the particles were
    // moved to the skinned positions.
    for (int i = 0; i < 9; ++i)
        skin[size_t(i)] = {Vector3f(float(i % 3) * 0.2f, 2.0f - float(i / 3) * 0.2f, 0.5f), Vector3f(0, 0, 1)};
    // The write-back later takes no arguments and uses the pointers given here, so the buffer must
    // stay alive and unmoved until then. Tangents may be null.
    cloth->SetSkinnedBuffers(&skin[0].position, &skin[0].normal, nullptr, sizeof(Skinned));
    EXPECT_FALSE(cloth->GetTeleport()) << "the first hand-over moves the particles there";
    std::vector<physicskit::KitVec3> particles;
    cloth->GetKitCloth()->GetPositions(particles);
    ASSERT_EQ(particles.size(), 9u);
    EXPECT_FLOAT_EQ(particles[4].z, 0.5f);
    // The kit steps with the blend scale 0: every particle stays on its skinned position.
    cloth->GetKitScene()->Simulate(0.1f);
    cloth->WriteBackSkinnedBuffers();
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(skin[size_t(i)].position.y, 2.0f - float(i / 3) * 0.2f, 1e-5f) << i;
        EXPECT_NEAR(skin[size_t(i)].position.z, 0.5f, 1e-5f) << i;
    }
}

TEST_F(ClothTest, ASkinnedClothFollowsAStillRootWithExactlyTheExternalAcceleration)
{
    GameObject* body = NewObject("Skirt", Vector3f(0, 1, 0));
    auto* renderer = Add<SkinnedMeshRenderer>(*body);
    renderer->SetSharedMesh(MakeGrid(3, 0.2f)->GetInstanceID());
    auto* cloth = Add<SkinnedCloth>(*body);
    cloth->CreateCloth();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    cloth->SetExternalAcceleration(Vector3f(0, 0, 2));
    // The object does not move between updates, so nothing may be added for motion. The comparison
    // is exact, also after several updates, so a small drift would be noticed.
    for (int i = 0; i < 3; ++i)
    {
        cloth->LateUpdate();
        EXPECT_EQ(cloth->GetLastAcceleration().x, 0.0f);
        EXPECT_EQ(cloth->GetLastAcceleration().y, 0.0f);
        EXPECT_EQ(cloth->GetLastAcceleration().z, 2.0f);
    }
    // Without the renderer's mesh the cloth is re-created at the next hand-over.
    Mesh* other = MakeGrid(4, 0.2f);
    renderer->SetSharedMesh(other->GetInstanceID());
    // Sized for the new 4 × 4 mesh, not for the 9 vertices of the cloth as it stands, because the
    // hand-over re-creates the cloth from the renderer's present mesh. Positions are packed
    // without normals, hence the stride of one vector.
    std::vector<Vector3f> skin(16, Vector3f(0, 1, 0));
    cloth->SetSkinnedBuffers(skin.data(), nullptr, nullptr, sizeof(Vector3f));
    EXPECT_EQ(cloth->GetMeshReference(), other->GetInstanceID());
    EXPECT_EQ(cloth->GetSimulatedVertexCount(), 16u);
    // Destroying the cloth also takes it off the renderer, which would otherwise go on handing
    // buffers to it.
    cloth->DestroyCloth();
    EXPECT_EQ(renderer->GetClothFollower(), nullptr);
}

TEST_F(ClothTest, SkinnedClothsGetOwnScenesUpToFourPerProcessorAtMostThirtyTwo)
{
    const struct
    {
        int processors;
        int slots;
    } cases[] = {{0, 1}, {1, 1}, {2, 8}, {7, 28}, {8, 32}, {13, 32}, {64, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(ClothSceneSlotCount(c.processors), c.slots) << c.processors;

    // Each skinned cloth with particles takes a new scene while slots are left.
    ReleaseClothScenes();
    const int made = 6;
    for (int i = 0; i < made; ++i)
    {
        GameObject* body = NewObject("Skirt", Vector3f(float(i), 1, 0));
        Add<SkinnedMeshRenderer>(*body)->SetSharedMesh(MakeGrid(3, 0.2f)->GetInstanceID());
        auto* cloth = Add<SkinnedCloth>(*body);
        cloth->CreateCloth();
        ASSERT_NE(cloth->GetKitCloth(), nullptr) << i;
    }
    // The expected number depends on the machine: with one processor the six cloths share a single
    // scene, and with two or more there are at least eight slots, so each gets its own.
    EXPECT_EQ(GetClothSceneCount(), std::min(made, ClothSceneSlotCount(GetProcessorCount())));
}

// Every upload sets stream 0 for writing and describes the vertices anew; nothing sets the
// stream back afterwards, nor when mapping fails.
TEST_F(ClothTest, EachRendererUploadDescribesTheVerticesWithStreamZeroForWriting)
{
    // Notes the vertex count together with the stream mode at the very moment of the upload, so a
    // mode set too late would be seen.
    struct DescribingVBO : RecordingVBO
    {
        void UpdateVertexData(const VertexBufferData& data) override
        {
            described.push_back({data.vertexCount, GetStreamMode(0)});
        }
        std::vector<std::pair<int, int>> described;
    };
    struct DescribingDevice : RecordingGfxDevice
    {
        // Keeps the buffer made most recently, so the test can inspect the one the renderer
        // created.
        VBO* CreateVBO() override
        {
            last = new DescribingVBO;
            LinkVBO(*this, last);
            return last;
        }
        DescribingVBO* last = nullptr;
    } device;
    // Must be in place before the ClothRenderer is added, since adding it creates the vertex
    // buffer.
    SetGfxDevice(&device);
    GameObject* holder = NewObject("Cloth", Vector3f(0, 5, 0));
    InteractiveCloth* cloth = MakeCloth(*holder, MakeGrid(3, 0.5f));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    auto* renderer = Add<ClothRenderer>(*holder);
    ASSERT_NE(device.last, nullptr);
    EXPECT_EQ(device.last->GetStreamMode(0), 2) << "dynamic when made";

    const uint32_t wanted = kVertexMaskVertex | kVertexMaskNormal;
    // The third upload refuses the mapping. It must still report the channels asked for and
    // describe the vertices, just like the two that succeed.
    const struct
    {
        bool refuseMap;
        uint32_t uploaded;
    } uploads[] = {{false, wanted}, {false, wanted}, {true, wanted}};
    for (size_t i = 0; i < std::size(uploads); ++i)
    {
        device.last->refuseMap = uploads[i].refuseMap;
        EXPECT_EQ(renderer->UploadVertices(wanted), uploads[i].uploaded) << i;
        ASSERT_EQ(device.last->described.size(), i + 1) << "described at every upload";
        // Nine vertices from the 3 × 3 grid, described while stream 0 was in mode 1. The size
        // check before this keeps the index valid.
        EXPECT_EQ(device.last->described[i], std::make_pair(9, 1)) << i;
        EXPECT_EQ(device.last->GetStreamMode(0), 1) << i;
    }
    // The holder goes here and not in TearDown because its renderer uses a buffer of the local
    // device, which ends with this test. The device is unset after that, and TearDown then finds
    // no object under the holder's id.
    DestroyObjectImmediately(holder);
    SetGfxDevice(nullptr);
}
} // namespace ClothTests
