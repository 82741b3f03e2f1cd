// SoundManager through its Lua bindings in real Lua 5.1: the cases are tables in
// scripts/sound_cases.lua. The fixture gives Lua a clock, a frame counter, a stand-in asset
// loader whose loads complete when a case says so, and views of the manager's objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "base/ThreadId.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Audio/AudioBindings.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "game/app/services/AppServices.h"
#include "game/app/sound/SoundManager.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace SoundManagerTests
{
using Game::SoundInstance;
using Game::SoundManager;

// Drives SoundManager and the engine's audio classes from Lua scripts, with time and asset loads
// under the script's control. The environment points the manager's time hooks and the asset loader
// at the globals here, once for the process. Each test then gets its own Lua VM, whose Test table
// holds the C functions that change those globals or look into the manager. A requested load waits
// in the queue until Deliver removes it and calls its callback. Cases of one table share a VM, so
// Fresh must run between them.
float g_Now = 0.0f;
int32_t g_Frame = 1;
float g_Delta = 0.0f;
// Name and callback of each load not yet delivered, in the order of the requests. The same name
// can be in it more than once.
std::vector<std::pair<std::string, Game::AssetLoader::LoadCallback>> g_Loads;

// Process-wide setup, run once before the tests. Classes and bindings are registered first, then
// the runtime starts, and the managers are produced from the registered classes last.
class SoundEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            AudioModule::Register();
        });
        // The maths value types register from a library nothing here references by symbol.
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        Game::RegisterSoundManager();
        Game::GameLibEngineMembers::AddEngineClassBindings();
        RegisterAudioBindings();
        RegisterEngineBindings();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        ::Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
        // The three hooks read the globals at each call, so a change made by SetTime, SetFrame or
        // Step is seen without installing them again.
        Game::g_SoundGameTime = [] { return g_Now; };
        Game::g_SoundFrameCount = [] { return g_Frame; };
        Game::g_SoundDeltaTime = [] { return g_Delta; };
        Game::AssetLoader::Operations operations;
        // The callback is stored and not called here, so a load never completes inside the request
        // for it. The two flags are ignored.
        operations.loadAsyncWithTarget = [](const std::string& name, bool, bool,
                                            const Game::AssetLoader::LoadCallback& callback) {
            g_Loads.emplace_back(name, callback);
        };
        operations.unloadAll = [] {};
        Game::AssetLoader::Install(operations);
    }
};
::testing::Environment* const g_SoundEnvironment = ::testing::AddGlobalTestEnvironment(new SoundEnvironment);

// Read anew at each use, because Fresh destroys the manager and clears the instance; a pointer
// kept from before would be stale.
SoundManager* Manager() { return SoundManager::instance; }

// Complete and Ends accept a null result. SourceVolume, SourcePlaying and Name use it directly, so
// their argument must be a sound.
SoundInstance* InstanceAt(lua_State* L, int index)
{
    auto* object = static_cast<tressel::Object*>(Game::LuaMarshal::ReadValue(L, index));
    return MovraEngine::AsInstance<SoundInstance>(object);
}

// Test.SetTime(t), Test.SetFrame(n): the clock and frame counter the manager reads.
int SetTime(lua_State* L)
{
    g_Now = static_cast<float>(lua_tonumber(L, 1));
    return 0;
}
int SetFrame(lua_State* L)
{
    g_Frame = static_cast<int32_t>(lua_tonumber(L, 1));
    return 0;
}
// Test.Step(dt): one frame of dt seconds for every sound in use (fades), time moving on.
int Step(lua_State* L)
{
    g_Delta = static_cast<float>(lua_tonumber(L, 1));
    // Clock and delta are both set before the first Update, so all sounds of the step see the same
    // time. After Fresh, Step(0.5) gives a clock of 100.5 and a delta of 0.5.
    g_Now += g_Delta;
    // Sounds in use are the children of the groups (collected first: a finished one moves).
    std::vector<SoundInstance*> sounds;
    for (int32_t g = 0; g < tressel::ListCount(Manager()->groups); ++g)
    {
        MovraEngine::Transform* group = tressel::ListAt(Manager()->groups, g)->get_transform();
        for (int32_t k = 0; k < group->get_childCount(); ++k)
            sounds.push_back(group->GetChild(k)->get_gameObject()->GetComponent<SoundInstance>());
    }
    // A group child without a SoundInstance left a null entry, which is skipped.
    for (SoundInstance* sound : sounds)
        if (sound != nullptr)
            sound->Update();
    return 0;
}
// Test.Complete(instance): the delayed call at the clip's end.
int Complete(lua_State* L)
{
    // Called directly, because Step updates the sounds but does not run the delayed calls.
    if (SoundInstance* sound = InstanceAt(L, 1))
        sound->OnCompleted();
    return 0;
}
// Test.Ends(instance): whether the end call at the clip's length is pending.
int Ends(lua_State* L)
{
    SoundInstance* sound = InstanceAt(L, 1);
    lua_pushboolean(L, sound != nullptr && sound->IsInvoking());
    return 1;
}
// Test.Deliver(name, seconds or nil): completes the oldest load of the name with a new clip
// of that length (nil: a failed load).
int Deliver(lua_State* L)
{
    const std::string name = lua_tostring(L, 1);
    // New loads are appended, so the first match from the front is the oldest.
    for (auto it = g_Loads.begin(); it != g_Loads.end(); ++it)
    {
        if (it->first != name)
            continue;
        // The callback is copied and its entry erased before the call. The callback may request
        // another load, which appends to the vector and would invalidate the iterator.
        Game::AssetLoader::LoadCallback callback = it->second;
        g_Loads.erase(it);
        void* asset = nullptr;
        // A number makes a mono clip at 8000 samples a second, so 0.5 seconds gives 4000 samples.
        // Any other type, a numeric string included, leaves the asset null and counts as a failed
        // load.
        if (lua_type(L, 2) == LUA_TNUMBER)
        {
            ::AudioClip* clip = ::AudioClip::Create(name, static_cast<int>(lua_tonumber(L, 2) * 8000), 1, 8000, false,
                                                    false);
            asset = GetScriptingWrapper(clip);
        }
        callback(asset);
        // True says that a load was waiting, even when it was completed as failed.
        lua_pushboolean(L, 1);
        return 1;
    }
    // No load of this name was waiting: nothing is called and the case gets false.
    lua_pushboolean(L, 0);
    return 1;
}
int Loads(lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(g_Loads.size()));
    return 1;
}
int Maintain(lua_State*)
{
    Manager()->Maintain();
    return 0;
}
int PoolCount(lua_State* L)
{
    // Counts the direct children of the pool root, so a manager with its pool root must exist by
    // now.
    lua_pushinteger(L, Manager()->poolRoot->get_childCount());
    return 1;
}
// Test.PendingCalls(): delayed calls waiting (a destroy of a game object is one).
int PendingCalls(lua_State* L)
{
    lua_pushinteger(L, GetDelayedCallManager().GetCallCount());
    return 1;
}
int ClipCount(lua_State* L)
{
    lua_pushinteger(L, tressel::ListCount(Manager()->clips));
    return 1;
}
// Test.SourceVolume(instance), Test.SourcePlaying(instance), Test.Name(instance).
int SourceVolume(lua_State* L)
{
    SoundInstance* sound = InstanceAt(L, 1);
    lua_pushnumber(L, sound->source->get_volume());
    return 1;
}
int SourcePlaying(lua_State* L)
{
    SoundInstance* sound = InstanceAt(L, 1);
    lua_pushboolean(L, sound->source->get_isPlaying());
    return 1;
}
int Name(lua_State* L)
{
    SoundInstance* sound = InstanceAt(L, 1);
    lua_pushstring(L, tressel::StringToUtf8(sound->get_gameObject()->get_name()).c_str());
    return 1;
}
// Test.Fresh(): a new manager with no groups, clips or pool, and no pending loads.
int Fresh(lua_State*)
{
    // The pointer can be non-null while its object is already destroyed, hence the second check.
    // DestroyImmediate acts at once, so the old manager is gone before the next case begins.
    if (Manager() != nullptr && MovraEngine::Object::op_Implicit(Manager()))
        MovraEngine::Object::DestroyImmediate(Manager()->get_gameObject());
    SoundManager::instance = nullptr;
    g_Loads.clear();
    // Each case counts its time from 100 and its frames from 1, whatever the case before left
    // behind.
    g_Now = 100.0f;
    g_Frame = 1;
    return 0;
}

// Gives each test its own audio output and Lua VM, and takes them down again after it. Tests of
// this fixture can therefore leave globals in Lua without affecting one another.
class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        AudioKit::SystemSettings settings;
        // The same rate as the clips that Deliver makes.
        settings.outputRate = 8000;
        settings.outputChannels = 2;
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
        // The VM must be in the holder before the first L(), which reads it from there.
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
        static const luaL_Reg kTest[] = {{"SetTime", &SetTime},         {"SetFrame", &SetFrame},
                                         {"Step", &Step},               {"Complete", &Complete},
                                         {"Ends", &Ends},               {"Deliver", &Deliver},
                                         {"Loads", &Loads},             {"Maintain", &Maintain},
                                         {"PoolCount", &PoolCount},     {"ClipCount", &ClipCount},
                                         {"SourceVolume", &SourceVolume}, {"SourcePlaying", &SourcePlaying},
                                         {"Name", &Name},               {"Fresh", &Fresh},
                                         {"PendingCalls", &PendingCalls},
                                         {nullptr, nullptr}};
        // Registering under a name leaves the new table on the stack. The pop below removes it, so
        // a test starts with an empty stack, which the case test checks at its end.
        luaL_register(L(), "Test", kTest);
        lua_pop(L(), 1);
    }
    void TearDown() override
    {
        // The manager is destroyed first, while the Lua VM and the audio manager still exist.
        // Fresh also needs L(), which is valid only until the holder is reset.
        Fresh(L());
        Game::LuaVmHolder::Reset();
        GetAudioManager().Shutdown();
        SetConsoleOutputHook(nullptr);
    }
    lua_State* L() { return Game::LuaVmHolder::Get()->L; }
};

// The script returns an array of cases, each with its name at index 1 and its function at index 2.
// A failing case is reported under its name and the others still run.
TEST_F(SoundManagerTest, CasesOfTheLuaTable)
{
    lua_State* state = L();
    const std::string file = std::string(MOVRA_SOURCE_DIR) + "/tests/game/app/sound/scripts/sound_cases.lua";
    // On failure Lua leaves the error message on top of the stack, which is what the assertion
    // prints.
    ASSERT_EQ(luaL_loadfile(state, file.c_str()), 0) << lua_tostring(state, -1);
    ASSERT_EQ(lua_pcall(state, 0, 1, 0), 0) << lua_tostring(state, -1);
    ASSERT_TRUE(lua_istable(state, -1));
    const int cases = static_cast<int>(lua_objlen(state, -1));
    // A lower bound, so that a script that returned an empty or shortened table would not pass
    // unnoticed.
    EXPECT_GE(cases, 8);
    for (int i = 1; i <= cases; ++i)
    {
        lua_rawgeti(state, -1, i);
        lua_rawgeti(state, -1, 1);
        // Copied into a std::string before the pop, since Lua may collect its own string once it
        // is off the stack.
        const std::string name = lua_tostring(state, -1);
        lua_pop(state, 1);
        Fresh(state);
        // With the name popped, the case table is on top again, so -1 refers to it.
        lua_rawgeti(state, -1, 2);
        // The call consumes the function and asks for no results. On success the case table is
        // back on top; on an error one message lies above it and is popped below. Either way the
        // pop after the branch removes the case table.
        if (lua_pcall(state, 0, 0, 0) != 0)
        {
            ADD_FAILURE() << name << ": " << lua_tostring(state, -1);
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    // Each push above has its pop; anything else left here means that the loop lost its balance.
    EXPECT_EQ(lua_gettop(state), 0);
}
// GameLib's sound members over this manager: the case table beside the game library's tests.
TEST_F(SoundManagerTest, GameLibSoundMembersFollowTheirCaseTable)
{
    Game::GameLibEngineMembers::InstallSoundMembers();
    lua_State* state = L();
    Game::LuaGameLib::Register(state);
    const std::string dir = std::string(MOVRA_SOURCE_DIR) + "/tests/game/lua/members";
    // Both scripts run in the same state, the harness first, so its globals are there when
    // sound.lua runs.
    for (const std::string& file : {dir + "/scripts/harness.lua", dir + "/engine/scripts/sound.lua"})
    {
        ASSERT_EQ(luaL_loadfile(state, file.c_str()), 0) << lua_tostring(state, -1);
        // No results are taken from the scripts; their outcome is read from the global Failures
        // afterwards.
        ASSERT_EQ(lua_pcall(state, 0, 0, 0), 0) << file << ": " << lua_tostring(state, -1);
    }
    lua_getglobal(state, "Failures");
    // Each entry becomes a test failure of its own, and an empty list passes. The length is read
    // again in each round from the top of the stack, so the body must pop what it pushed.
    for (int i = 1; i <= static_cast<int>(lua_objlen(state, -1)); ++i)
    {
        lua_rawgeti(state, -1, i);
        ADD_FAILURE() << lua_tostring(state, -1);
        lua_pop(state, 1);
    }
    lua_settop(state, 0);
}
// The engine's AudioClip and AudioSource as Lua sees them.
TEST_F(SoundManagerTest, ClipsAndSourcesFromLua)
{
    GameObject* speaker = CreateGameObject("Speaker", "Transform", "AudioSource", nullptr);
    ::Component* source = speaker->FindComponentDerived(::AudioSource::kClassId);
    lua_State* state = L();
    // Lua gets the managed wrapper, not the engine component itself, with the members of the type
    // named here. The script reaches it as the global speaker.
    Game::LuaMarshal::PushManaged(state, GetScriptingWrapper(source), "AudioSource");
    lua_setglobal(state, "speaker");
    // 800 samples at 8000 a second give the 0.1 seconds checked, so the count is per channel. The
    // four values written at offset 10 therefore fill two samples on each of the two channels. The
    // pcall cases expect an error from empty data and from a length of 0, and match part of its
    // message.
    const char* script = R"(
        local clip = AudioClip.Create("made", 800, 2, 8000, false, false)
        assert(clip:get_samples() == 800 and clip:get_channels() == 2, "counts")
        assert(math.abs(clip:get_length() - 0.1) < 1e-6, "length")
        clip:SetData({0.5, -0.5, 0.25, -0.25}, 10)
        local read = {0, 0, 0, 0}
        clip:GetData(read, 10)
        assert(read[1] == 0.5 and read[4] == -0.25, "samples round trip")
        local ok, err = pcall(function() clip:SetData({}, 0) end)
        assert(not ok and tostring(err):find("invalid data"), "empty data: " .. tostring(err))
        ok, err = pcall(function() AudioClip.Create("bad", 0, 1, 8000, false, false) end)
        assert(not ok and tostring(err):find("Length of created clip"), "a length of 0: " .. tostring(err))
        speaker:set_clip(clip)
        speaker:set_loop(true)
        speaker:set_volume(0.5)
        speaker:set_priority(3)
        speaker:set_minDistance(2)
        speaker:set_maxDistance(30)
        speaker:Play()
        assert(speaker:get_isPlaying(), "playing")
        assert(speaker:get_clip():get_samples() == 800, "its clip")
        assert(speaker:get_loop() and speaker:get_volume() == 0.5 and speaker:get_priority() == 3, "settings")
        assert(speaker:get_minDistance() == 2 and speaker:get_maxDistance() == 30, "distances")
        speaker:Stop()
        assert(not speaker:get_isPlaying(), "stopped")
        speaker:set_clip(nil)
        assert(speaker:get_clip() == nil, "cleared")
    )";
    // A script error is added as a failure instead of asserted, so the test goes on and the
    // speaker is still destroyed below.
    if (luaL_dostring(state, script) != 0)
    {
        ADD_FAILURE() << lua_tostring(state, -1);
        lua_pop(state, 1);
    }
    DestroyObjectImmediately(speaker);
}
} // namespace SoundManagerTests
