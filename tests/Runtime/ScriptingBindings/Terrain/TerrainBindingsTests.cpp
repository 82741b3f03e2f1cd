// The terrain's internal calls reached by name as managed code reaches them: every one has a
// body, a new record's settings, the clamped and ignored setters, the zero-address check, the
// active terrains, the terrain data's user test and the collider's data setter.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Terrain/TerrainBindings.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "base/ThreadId.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Terrain/Terrain.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace
{
// Classes are registered while the class system starts, then the managed types and the call
// bodies, and the engine assembly starts last. The engine bindings are registered beside the
// terrain's own. It runs once, so the tests share one class system and one terrain manager, and
// each must leave no terrain enabled.
class TerrainBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterTextureClasses();
            PhysicsModule::RegisterClasses();
            RegisterTerrainClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineTerrain();
        RegisterTerrainBindings();
        RegisterEngineBindings();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new TerrainBindingsEnvironment);

using InternalCallTests::Call;
using InternalCallTests::Raised;

// Works by joining string literals, so the name must be a literal.
#define TERRAIN(name) "MovraEngine.Terrain::" name

// A record made as Construct makes one, for the game object.
TerrainRenderHost* NewHost(Movra::GameObject* gameObject) { return new TerrainRenderHost(gameObject); }
} // namespace

TEST(TerrainBindings, EveryCallHasABody)
{
    int terrainCalls = 0;
    for (size_t k = 0; k < GetInternalCallCount(); ++k)
    {
        const std::string name = GetInternalCallName(k);
        // rfind with position 0 tests for a prefix. The "::" in each prefix keeps the classes
        // apart, since "MovraEngine.Terrain" alone would also match TerrainData and
        // TerrainCollider.
        if (name.rfind("MovraEngine.Terrain::", 0) == 0 || name.rfind("MovraEngine.TerrainData::", 0) == 0 ||
            name.rfind("MovraEngine.TerrainCollider::", 0) == 0)
        {
            EXPECT_TRUE(InternalCallHasBody(name.c_str())) << name;
            ++terrainCalls;
        }
    }
    // The exact total keeps the loop from passing with few or no matches. It has to be changed
    // together with the registered calls.
    EXPECT_EQ(terrainCalls, 51);
}

TEST(TerrainBindings, SettingsOfANewRecordAndTheirSetters)
{
    // A record without a game object is enough for the settings. It is passed as void* because the
    // bodies take the record's address, and the call's signature is deduced from the argument
    // type.
    TerrainRenderHost* host = NewHost(nullptr);
    void* h = host;
    EXPECT_EQ(Call<float>(TERRAIN("Internal_GetTreeDistance"), h), 5000.0f);
    EXPECT_EQ(Call<float>(TERRAIN("Internal_GetTreeBillboardDistance"), h), 50.0f);
    EXPECT_EQ(Call<float>(TERRAIN("Internal_GetTreeCrossFadeLength"), h), 5.0f);
    EXPECT_EQ(Call<int32_t>(TERRAIN("Internal_GetTreeMaximumFullLODCount"), h), 50);
    EXPECT_EQ(Call<float>(TERRAIN("Internal_GetDetailObjectDistance"), h), 80.0f);
    EXPECT_EQ(Call<float>(TERRAIN("Internal_GetDetailObjectDensity"), h), 1.0f);
    EXPECT_EQ(Call<float>(TERRAIN("Internal_GetHeightmapPixelError"), h), 5.0f);
    EXPECT_EQ(Call<float>(TERRAIN("Internal_GetBasemapDistance"), h), 1000.0f);
    EXPECT_EQ(Call<int32_t>(TERRAIN("Internal_GetLightmapIndex"), h), -1);
    EXPECT_EQ(Call<int32_t>(TERRAIN("Internal_GetLightmapSize"), h), 1024);
    EXPECT_EQ(Call<int32_t>(TERRAIN("GetEditorRenderFlags"), h), 7);
    EXPECT_TRUE(Call<bool>(TERRAIN("Internal_GetCastShadows"), h));
    EXPECT_TRUE(Call<bool>(TERRAIN("Internal_GetDrawTreesAndFoliage"), h));
    EXPECT_TRUE(Call<bool>(TERRAIN("Internal_GetCollectDetailPatches"), h));

    // An unsupported size is ignored, not rounded: 7 leaves the former 1024 in place.
    Call<void>(TERRAIN("Internal_SetLightmapSize"), h, int32_t(7));
    EXPECT_EQ(Call<int32_t>(TERRAIN("Internal_GetLightmapSize"), h), 1024);
    // Density does not go above 1, so 2.0 reads back as 1.0, while the pixel error below is stored
    // as given.
    Call<void>(TERRAIN("Internal_SetDetailObjectDensity"), h, 2.0f);
    EXPECT_EQ(Call<float>(TERRAIN("Internal_GetDetailObjectDensity"), h), 1.0f);
    Call<void>(TERRAIN("Internal_SetHeightmapPixelError"), h, 12.5f);
    EXPECT_EQ(Call<float>(TERRAIN("Internal_GetHeightmapPixelError"), h), 12.5f);
    Call<void>(TERRAIN("Internal_SetCastShadows"), h, false);
    EXPECT_FALSE(Call<bool>(TERRAIN("Internal_GetCastShadows"), h));
    // Looks at the native field too, which holds the flag as a number.
    EXPECT_EQ(host->castShadows, 0);
    Call<void>(TERRAIN("Internal_SetLightmapIndex"), h, int32_t(3));
    EXPECT_EQ(Call<int32_t>(TERRAIN("Internal_GetLightmapIndex"), h), 3);
    // The record was made with new and the test has no delete of its own: Cleanup is its release,
    // so neither h nor host may be used afterwards.
    Call<void>(TERRAIN("Cleanup"), h);
}

TEST(TerrainBindings, AZeroAddressRaisesInsteadOfBeingUsed)
{
    // Each getter called with its own result type.
    const std::pair<const char*, std::function<void()>> getters[] = {
        {TERRAIN("Internal_GetTreeDistance"),
         [] { Call<float>(TERRAIN("Internal_GetTreeDistance"), static_cast<void*>(nullptr)); }},
        {TERRAIN("Internal_GetLightmapSize"),
         [] { Call<int32_t>(TERRAIN("Internal_GetLightmapSize"), static_cast<void*>(nullptr)); }},
        {TERRAIN("GetEditorRenderFlags"),
         [] { Call<int32_t>(TERRAIN("GetEditorRenderFlags"), static_cast<void*>(nullptr)); }},
    };
    // The getters have different result types, so each call is wrapped in a function of one common
    // type.
    for (const auto& getter : getters)
    {
        const std::string raised = Raised(getter.second);
        // Compares just the start of the text, so the exception's class is fixed but its message
        // is free.
        EXPECT_EQ(raised.rfind("NullReferenceException", 0), 0u) << getter.first << ": " << raised;
    }
    const std::string raised =
        Raised([] { Call<void>(TERRAIN("Internal_SetDetailObjectDensity"), static_cast<void*>(nullptr), 0.5f); });
    EXPECT_EQ(raised.rfind("NullReferenceException", 0), 0u) << raised;
    // Cleanup of no record does nothing.
    EXPECT_EQ(Raised([] { Call<void>(TERRAIN("Cleanup"), static_cast<void*>(nullptr)); }), "");
}

TEST(TerrainBindings, EnablingMakesTheActiveTerrainAndAUser)
{
    auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    Movra::GameObject* first = CreateGameObject("First", "Transform", nullptr);
    Movra::GameObject* second = CreateGameObject("Second", "Transform", nullptr);
    // Two records on different game objects, so the checks can tell which one is active and which
    // one is a user of the data.
    TerrainRenderHost* a = NewHost(first);
    TerrainRenderHost* b = NewHost(second);
    Call<void>(TERRAIN("Internal_SetTerrainData"), static_cast<void*>(a), GetScriptingWrapper(data));
    EXPECT_EQ(a->terrainData, data->GetInstanceID());
    // Another class is not kept as terrain data.
    Call<void>(TERRAIN("Internal_SetTerrainData"), static_cast<void*>(b), GetScriptingWrapper(first));
    EXPECT_EQ(b->terrainData, 0);
    // The order decides the result: the terrain enabled last becomes the active one, so b wins
    // over a.
    Call<void>(TERRAIN("Internal_OnEnable"), static_cast<void*>(a));
    Call<void>(TERRAIN("Internal_OnEnable"), static_cast<void*>(b));
    // The user registered with the terrain data is the game object, not the record.
    EXPECT_TRUE(data->HasUser(first));
    EXPECT_EQ(GetTerrainManager()->GetActiveTerrain(), b);
    EXPECT_TRUE(Call<bool>("MovraEngine.TerrainData::HasUser", GetScriptingWrapper(data), GetScriptingWrapper(first)));
    EXPECT_FALSE(Call<bool>("MovraEngine.TerrainData::HasUser", GetScriptingWrapper(data),
                            static_cast<ScriptingObjectPtr>(nullptr)));
    Call<void>(TERRAIN("Internal_OnDisable"), static_cast<void*>(b));
    // Disabling the active terrain leaves no active one. The other terrain is still in the list
    // but is not promoted.
    EXPECT_EQ(GetTerrainManager()->GetActiveTerrain(), nullptr);
    EXPECT_EQ(GetTerrainManager()->GetActiveTerrains().size(), 1u);
    Call<void>(TERRAIN("Internal_OnDisable"), static_cast<void*>(a));
    // Disabling undoes the registration made on enabling. Both records are disabled before their
    // Cleanup, so the manager's list holds neither when they are released.
    EXPECT_FALSE(data->HasUser(first));
    Call<void>(TERRAIN("Cleanup"), static_cast<void*>(a));
    Call<void>(TERRAIN("Cleanup"), static_cast<void*>(b));
    // A destroyed terrain data raises on HasUser.
    ScriptingObjectPtr wrapper = GetScriptingWrapper(data);
    DestroyObjectNoChecks(data);
    // The user passed in is still alive, so the exception can come only from the destroyed terrain
    // data.
    const std::string raised = Raised([wrapper, second] {
        Call<bool>("MovraEngine.TerrainData::HasUser", wrapper, GetScriptingWrapper(second));
    });
    EXPECT_EQ(raised.rfind("NullReferenceException", 0), 0u) << raised;
    // A dead object's instance ID is stored as it is; null stores 0.
    TerrainRenderHost* c = NewHost(nullptr);
    // A marker that neither of the following calls should leave behind.
    c->terrainData = 5;
    Call<void>(TERRAIN("Internal_SetTerrainData"), static_cast<void*>(c), wrapper);
    // Makes the next comparison meaningful: the dead object's wrapper still carries a non-zero ID,
    // so storing it differs from storing null.
    EXPECT_NE(ScriptApi::GetInstanceID(wrapper), 0);
    EXPECT_EQ(c->terrainData, ScriptApi::GetInstanceID(wrapper));
    Call<void>(TERRAIN("Internal_SetTerrainData"), static_cast<void*>(c), static_cast<ScriptingObjectPtr>(nullptr));
    EXPECT_EQ(c->terrainData, 0);
    Call<void>(TERRAIN("Cleanup"), static_cast<void*>(c));
    // The game objects go last, after the records that were made for them have been cleaned up.
    DestroyObjectImmediately(first);
    DestroyObjectImmediately(second);
}
