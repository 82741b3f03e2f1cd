// Shared set-up of the mesh scene tests: the class registry with the scene, rendering, mesh,
// shader and physics classes, the persistent manager the built-in table allocates identifiers
// from, console capture, and cleanup of what each test made.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace MeshSceneTests
{
// Googletest runs this environment once, before the first test of the program, so the classes
// registered here are shared by all tests and are not registered again by a fixture.
class MeshSceneEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            CreatePersistentManager();
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterTextureClasses();
            RegisterFontClass();
            RegisterTextAssetClass();
            RegisterShaderAssetClasses();
            PhysicsModule::RegisterClasses();
            // The player settings say whether skinning may run on the GPU.
            RegisterPlayerSettingsClass();
        });
    }
};
// Being an inline variable, this has one definition however many test sources include the header,
// so the environment is added once per program. Googletest takes ownership of the pointer and
// deletes it.
inline ::testing::Environment* const g_MeshSceneEnvironment =
    ::testing::AddGlobalTestEnvironment(new MeshSceneEnvironment);

class MeshSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The captured text outlives a single test. Without clearing it, a test that expects an
        // empty console would see messages left by the one before.
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        GetBuiltinResourceTable().Clear();
    }
    void TearDown() override
    {
        // Instance ids are kept instead of pointers because a test may destroy an object itself.
        // Such an id looks up to null and is skipped, and so is an id recorded twice.
        for (int32_t id : m_Made)
        {
            Object* object = FindObjectByInstanceId(id);
            if (object == nullptr)
                continue;
            if (object->GetClassID() == GameObject::kClassId)
                DestroyObjectImmediately(object);
            else
                DestroyObjectNoChecks(object);
        }
        GetBuiltinResourceTable().Clear();
        SetConsoleOutputHook(nullptr);
    }
    GameObject* Track(GameObject* gameObject)
    {
        // Null is passed through unrecorded, so a test can wrap a create call that is expected to
        // fail and still assert on the result.
        if (gameObject != nullptr)
            m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    Object* MakeAt(int classId, int32_t instanceID)
    {
        Object* object = ProduceObject(classId, instanceID, 40, kCreateObjectDefault);
        // The id is read back from the object because callers may pass 0, which is not the id to
        // clean up by.
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // A mesh holding the corners of a box of the given centre and size.
    Mesh* MakeBoxMesh(int32_t instanceID, const Vector3f& center, const Vector3f& size)
    {
        Mesh* mesh = dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, instanceID));
        if (mesh == nullptr)
            return nullptr;
        std::vector<Vector3f> corners;
        // Bits 0, 1 and 2 of i choose the side on x, y and z. With centre (0, 1, 0) and size (2,
        // 4, 6), i = 5 gives the corner (1, -1, 3).
        for (int i = 0; i < 8; ++i)
            corners.push_back(Vector3f(center.x + ((i & 1) ? 0.5f : -0.5f) * size.x,
                                       center.y + ((i & 2) ? 0.5f : -0.5f) * size.y,
                                       center.z + ((i & 4) ? 0.5f : -0.5f) * size.z));
        mesh->SetVertices(corners.data(), corners.size());
        // The bounds have to follow the new vertices, since colliders fitted to this mesh are
        // checked against its box.
        mesh->RecalculateBounds();
        return mesh;
    }
    static std::vector<std::string> ComponentNames(GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(gameObject.GetComponentAtIndex(i)->GetClassName());
        return names;
    }

    std::vector<int32_t> m_Made;
};
} // namespace MeshSceneTests
