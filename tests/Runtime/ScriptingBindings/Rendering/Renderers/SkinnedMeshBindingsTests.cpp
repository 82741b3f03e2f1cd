// SkinnedMeshRenderer bodies reached by name, as managed code reaches them (the run time and
// the managed classes are started by the renderer binding tests' environment in this program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace
{
// The argument must be a string literal, because the name is built by joining adjacent literals:
// SKINNED_CALL("get_quality") becomes "MovraEngine.SkinnedMeshRenderer::get_quality".
#define SKINNED_CALL(name) "MovraEngine.SkinnedMeshRenderer::" name

// The caller names R and the compiler deduces A from the arguments, so together they form the
// function pointer type used for the call. Nothing here compares that type with the registered
// body, so argument types must be exact: 30.0f rather than 30 for a float, and a cast on every
// null.
template <class R, class... A>
R CallSkinned(const char* name, A... arguments)
{
    // A missing body is recorded with its name, but EXPECT does not stop the test, so the resolve
    // below still runs.
    EXPECT_TRUE(InternalCallHasBody(name)) << name;
    return tressel::InternalCaller<R (*)(A...)>::Resolve(name)(arguments...);
}

// Turns a managed exception into "Class: message" text that can be compared. An empty result means
// nothing was raised, and C++ exceptions of other types pass through.
template <class F>
std::string SkinnedRaised(F call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        // A null message becomes empty text, which leaves the separator at the end, as in
        // "NullReferenceException: ".
        return std::string(tressel::ClassName(object->klass)) + ": " +
               (object->message ? ScriptApi::StringToUtf8(object->message) : std::string());
    }
    return std::string();
}

class SkinnedMeshBindingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Looking objects up by id lets a test destroy one itself: an id that no longer resolves
        // is skipped, where a stored pointer would dangle.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
            {
                // Game objects and standalone objects such as meshes take different destroy calls.
                if (object->GetClassID() == GameObject::kClassId)
                    DestroyObjectImmediately(object);
                else
                    DestroyObjectNoChecks(object);
            }
    }
    GameObject* NewObject(const char* name, const char* component)
    {
        // A null component ends the list early, giving a holder with just a Transform.
        GameObject* holder = CreateGameObject(name, "Transform", component, nullptr);
        m_Made.push_back(holder->GetInstanceID());
        return holder;
    }
    SkinnedMeshRenderer* NewSkinned()
    {
        GameObject* holder = NewObject("Skinned", "SkinnedMeshRenderer");
        // Only the holder's id is recorded, so the renderer is cleaned up through its game object.
        return dynamic_cast<SkinnedMeshRenderer*>(holder->FindComponentExact(SkinnedMeshRenderer::kClassId));
    }
    Mesh* NewMesh()
    {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        // No game object owns the mesh, so it needs its own entry for teardown.
        m_Made.push_back(mesh->GetInstanceID());
        return mesh;
    }
    std::vector<int32_t> m_Made;
};
} // namespace

TEST_F(SkinnedMeshBindingsTest, BonesRoundTripWithNullsAndGoneTransforms)
{
    SkinnedMeshRenderer* renderer = NewSkinned();
    ASSERT_NE(renderer, nullptr);
    ScriptingObjectPtr self = GetScriptingWrapper(renderer);
    Transform* kept = dynamic_cast<Transform*>(NewObject("Kept", nullptr)->GetTransform());
    GameObject* goneObject = NewObject("Gone", nullptr);
    Transform* gone = dynamic_cast<Transform*>(goneObject->GetTransform());

    // Slot 1 is never written and stays null, which the renderer is expected to store as id 0.
    ScriptingArrayPtr bones = ScriptApi::NewArray(ScriptApi::FindClassInEngineAssembly("Transform"), 3);
    ScriptApi::SetArrayElementRef(bones, 0, GetScriptingWrapper(kept));
    ScriptApi::SetArrayElementRef(bones, 2, GetScriptingWrapper(gone));
    CallSkinned<void>(SKINNED_CALL("set_bones"), self, bones);
    EXPECT_EQ(renderer->GetBones(), (std::vector<int32_t>{kept->GetInstanceID(), 0, gone->GetInstanceID()}));

    // Destroyed after the set, so the id was valid when stored. The getter must then return null
    // in slot 2 and still keep the length at 3, so later bones would not shift.
    DestroyObjectImmediately(goneObject);
    ScriptingArrayPtr read = CallSkinned<ScriptingArrayPtr>(SKINNED_CALL("get_bones"), self);
    ASSERT_EQ(ScriptApi::ArrayLength(read), 3u);
    EXPECT_EQ(ScriptApi::ReadArrayElement(read, 0), GetScriptingWrapper(kept));
    EXPECT_EQ(ScriptApi::ReadArrayElement(read, 1), nullptr);
    EXPECT_EQ(ScriptApi::ReadArrayElement(read, 2), nullptr);

    // A null array clears the list.
    CallSkinned<void>(SKINNED_CALL("set_bones"), self, static_cast<ScriptingArrayPtr>(nullptr));
    EXPECT_TRUE(renderer->GetBones().empty());
}

TEST_F(SkinnedMeshBindingsTest, SettingsBoundsAndWeightsReachTheRenderer)
{
    SkinnedMeshRenderer* renderer = NewSkinned();
    ScriptingObjectPtr self = GetScriptingWrapper(renderer);
    CallSkinned<void>(SKINNED_CALL("set_quality"), self, 4);
    EXPECT_EQ(CallSkinned<int32_t>(SKINNED_CALL("get_quality"), self), 4);
    CallSkinned<void>(SKINNED_CALL("set_updateWhenOffscreen"), self, true);
    EXPECT_TRUE(CallSkinned<bool>(SKINNED_CALL("get_updateWhenOffscreen"), self));
    CallSkinned<void>(SKINNED_CALL("set_updateWhenOffscreen"), self, false);

    // Bounds cross the call by pointer, for reading and for writing.
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));
    CallSkinned<void>(SKINNED_CALL("INTERNAL_set_localBounds"), self, &box);
    AABB read;
    CallSkinned<void>(SKINNED_CALL("INTERNAL_get_localBounds"), self, &read);
    EXPECT_EQ(read, box);

    Mesh* mesh = NewMesh();
    MeshBlendShapeChannel channel;
    channel.name = "bulge";
    // With a single channel, index 0 is valid and index 1 is one past the end; reading the latter
    // is expected to give 0 rather than raise.
    mesh->GetBlendShapeData().channels.push_back(channel);
    CallSkinned<void>(SKINNED_CALL("set_sharedMesh"), self, GetScriptingWrapper(mesh));
    EXPECT_EQ(CallSkinned<ScriptingObjectPtr>(SKINNED_CALL("get_sharedMesh"), self), GetScriptingWrapper(mesh));
    CallSkinned<void>(SKINNED_CALL("SetBlendShapeWeight"), self, 0, 30.0f);
    EXPECT_EQ(CallSkinned<float>(SKINNED_CALL("GetBlendShapeWeight"), self, 0), 30.0f);
    EXPECT_EQ(CallSkinned<float>(SKINNED_CALL("GetBlendShapeWeight"), self, 1), 0.0f);
    // The cast keeps the deduced parameter type a ScriptingObjectPtr; a bare nullptr would deduce
    // std::nullptr_t and change the function signature.
    CallSkinned<void>(SKINNED_CALL("set_sharedMesh"), self, static_cast<ScriptingObjectPtr>(nullptr));
    EXPECT_EQ(renderer->GetSharedMeshID(), 0);
}

TEST_F(SkinnedMeshBindingsTest, NullThisAndNullBakeTargetRaise)
{
    SkinnedMeshRenderer* renderer = NewSkinned();
    ScriptingObjectPtr self = GetScriptingWrapper(renderer);
    // The renderer is valid here, so the exception can only come from the null target.
    EXPECT_EQ(SkinnedRaised([&] {
                  CallSkinned<void>(SKINNED_CALL("BakeMesh"), self, static_cast<ScriptingObjectPtr>(nullptr));
              }),
              "NullReferenceException: ");
    EXPECT_EQ(SkinnedRaised([&] {
                  CallSkinned<int32_t>(SKINNED_CALL("get_quality"), static_cast<ScriptingObjectPtr>(nullptr));
              }),
              "NullReferenceException: ");
    // Without a shared mesh a bake leaves the target as it was.
    Mesh* target = NewMesh();
    // Called outside SkinnedRaised, so a managed exception here would fail the test.
    CallSkinned<void>(SKINNED_CALL("BakeMesh"), self, GetScriptingWrapper(target));
    EXPECT_EQ(target->GetVertexCount(), 0);
}
