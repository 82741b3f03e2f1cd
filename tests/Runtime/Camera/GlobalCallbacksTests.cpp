/*
 * Checks the global callback lists, the table of module initializers and the hooks through which
 * the player reaches them. The callbacks append their names to one shared trace, and a test
 * compares that trace with the names and order it expects. Lists, table and registration functions
 * are process-wide, so the fixture empties them around each test. The later tests install the
 * rendering hooks first and then go through the hook table or the device instead of calling the
 * lists directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/GlobalCallbacks.h"

namespace
{
// Comparing the whole trace shows which callbacks ran, how often and in what order.
std::vector<std::string> g_Order;
void A() { g_Order.push_back("A"); }
void B() { g_Order.push_back("B"); }
void C() { g_Order.push_back("C"); }

class GlobalCallbacksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Order.clear();
        for (int i = 0; i < kGlobalCallbackListCount; ++i)
            GetGlobalCallbackLists()[i].Clear();
        // Entries and registration functions are separate state: with only the entries reset, a
        // function left in a slot could add its module again in a later test.
        ResetModuleInitializers();
        for (int slot = 0; slot < kModuleSlotCount; ++slot)
            SetModuleRegistrationFunction(static_cast<ModuleSlot>(slot), nullptr);
    }
    // The same clearing runs afterwards, so no pointer to a callback of these tests stays
    // registered for other tests in the program.
    void TearDown() override { SetUp(); }
};
}

TEST_F(GlobalCallbacksTest, FullListIgnoresFurtherCallbacksUntilOneIsRemoved)
{
    GlobalCallbackList& list = GetGlobalCallbackLists()[kAfterLevelLoadedCallbacks];
    for (int i = 0; i < GlobalCallbackList::kMaxCallbacks; ++i)
        list.Register(&A);
    // Every entry holds A by now, so B has nowhere to go and must not replace one.
    list.Register(&B);
    RunGlobalCallbackList(kAfterLevelLoadedCallbacks);
    // The literal 6 pins the capacity: the loop above follows kMaxCallbacks, but this line fails
    // if the constant changes.
    EXPECT_EQ(g_Order, std::vector<std::string>(6, "A"));

    // Unregistering a callback stored several times clears every entry.
    list.Unregister(&A);
    g_Order.clear();
    RunGlobalCallbackList(kAfterLevelLoadedCallbacks);
    EXPECT_TRUE(g_Order.empty());

    // A duplicate is stored as an entry of its own: entries 0, 1 and 2 become B, C, B.
    list.Register(&B);
    list.Register(&C);
    list.Register(&B);
    EXPECT_EQ(list.Get(0), &B);
    EXPECT_EQ(list.Get(1), &C);
    list.Unregister(&C);
    list.Register(&A); // takes the freed entry 1
    EXPECT_EQ(list.Get(1), &A);
    // Callbacks run by entry, not by time of registration: A came last but sits in entry 1, so it
    // runs second.
    RunGlobalCallbackList(kAfterLevelLoadedCallbacks);
    EXPECT_EQ(g_Order, (std::vector<std::string>{"B", "A", "B"}));
}

TEST_F(GlobalCallbacksTest, ListsAreSeparateAndOutOfRangeListsAreIgnored)
{
    GetGlobalCallbackLists()[kWorldUnloadedCallbacks].Register(&A);
    GetGlobalCallbackLists()[kAfterGraphicsInitCallbacks].Register(&B);
    // The lists run in the reverse of the order they were filled, so B before A shows that each
    // run touches just its own list.
    RunGlobalCallbackList(kAfterGraphicsInitCallbacks);
    RunGlobalCallbackList(kWorldUnloadedCallbacks);
    // The indices just below and just past the valid range add nothing to the trace.
    RunGlobalCallbackList(-1);
    RunGlobalCallbackList(kGlobalCallbackListCount);
    EXPECT_EQ(g_Order, (std::vector<std::string>{"B", "A"}));
}

namespace
{
void Classes(const char* name) { g_Order.push_back(std::string("classes ") + name); }
void Calls(const char* name) { g_Order.push_back(std::string("calls ") + name); }
// MODULE(Audio) defines AudioClasses, AudioCalls and AudioRegister. The first two trace "classes
// Audio" and "calls Audio", and AudioRegister adds one table entry that points to both.
#define MODULE(Name)                                                                   \
    void Name##Classes() { Classes(#Name); }                                          \
    void Name##Calls() { Calls(#Name); }                                              \
    void Name##Register()                                                             \
    {                                                                                 \
        ModuleInitializers entry;                                                     \
        entry.registerClasses = &Name##Classes;                                       \
        entry.registerInternalCalls = &Name##Calls;                                   \
        RegisterModuleInitializers(entry);                                            \
    }
MODULE(Navigation)
MODULE(Animation)
MODULE(Physics)
MODULE(Terrain)
MODULE(Physics2D)
MODULE(Audio)
MODULE(UICanvas)
#undef MODULE
}

TEST_F(GlobalCallbacksTest, ModulesRegisterInTheirOrderOnce)
{
    // Installed out of order: the table is filled in the module order all the same.
    SetModuleRegistrationFunction(kModuleUICanvas, &UICanvasRegister);
    SetModuleRegistrationFunction(kModuleAudio, &AudioRegister);
    SetModuleRegistrationFunction(kModulePhysics2D, &Physics2DRegister);
    SetModuleRegistrationFunction(kModuleTerrain, &TerrainRegister);
    SetModuleRegistrationFunction(kModulePhysics, &PhysicsRegister);
    SetModuleRegistrationFunction(kModuleAnimation, &AnimationRegister);
    SetModuleRegistrationFunction(kModuleNavigation, &NavigationRegister);
    // Nothing has filled the table yet: this pass calls the installed functions and then runs the
    // class callbacks of the entries they added.
    RunModuleClassRegistration();
    RunModuleInternalCallRegistration();
    // Still 7 after both passes, so the second one used the existing entries and did not register
    // the modules again.
    EXPECT_EQ(GetModuleInitializerCount(), 7);
    const std::vector<std::string> expected = {
        "classes Navigation", "classes Animation", "classes Physics", "classes Terrain",  "classes Physics2D",
        "classes Audio",      "classes UICanvas",  "calls Navigation", "calls Animation",  "calls Physics",
        "calls Terrain",      "calls Physics2D",   "calls Audio",      "calls UICanvas"};
    // All class callbacks come before the first internal-call callback; the two kinds are not
    // interleaved per module.
    EXPECT_EQ(g_Order, expected);
}

TEST_F(GlobalCallbacksTest, EleventhModuleIsRefused)
{
    ModuleInitializers entry;
    // Only the class callback is set. The other stays null for the last check of this test.
    entry.registerClasses = &A;
    for (int i = 0; i < kMaxModuleInitializers; ++i)
        EXPECT_TRUE(RegisterModuleInitializers(entry));
    ModuleInitializers extra;
    extra.registerClasses = &B;
    EXPECT_FALSE(RegisterModuleInitializers(extra));
    EXPECT_EQ(GetModuleInitializerCount(), kMaxModuleInitializers);
    RunModuleClassRegistration();
    // Entries added directly survive the class pass, which does not empty the table first, and the
    // refused B is absent.
    EXPECT_EQ(g_Order, std::vector<std::string>(10, "A"));
    // Null callbacks are skipped.
    RunModuleInternalCallRegistration();
    EXPECT_EQ(g_Order.size(), 10u);
}

#include "Runtime/Camera/RenderingPlayerHooks.h"
#include "Runtime/Player/PlayerModuleHooks.h"

TEST_F(GlobalCallbacksTest, ThePlayerRunsTheListsThroughItsHook)
{
    InstallRenderingPlayerHooks();
    GetGlobalCallbackLists()[kAfterLevelLoadedCallbacks].Register(&A);
    GetGlobalCallbackLists()[kWorldUnloadedCallbacks].Register(&B);
    GetGlobalCallbackLists()[kAfterGraphicsInitCallbacks].Register(&C);
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    ASSERT_NE(hooks.runGlobalCallbackList, nullptr);
    // The hook takes plain numbers, so 0, 2 and 5 must stay the values of the three lists filled
    // above, in that order. Renumbering the enumeration breaks this.
    for (int list : {0, 2, 5})
        hooks.runGlobalCallbackList(list);
    EXPECT_EQ(g_Order, (std::vector<std::string>{"A", "B", "C"}));
    SetModuleRegistrationFunction(kModuleAudio, &AudioRegister);
    CallHook(hooks.runModuleClassRegistration);
    EXPECT_EQ(g_Order.back(), "classes Audio");
}

#include "Runtime/Camera/LODGroup.h"

// The quality level's bias and maximum level reach the level-of-detail groups.
TEST_F(GlobalCallbacksTest, TheQualityLevelReachesTheLODGroups)
{
    InstallRenderingPlayerHooks();
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    ASSERT_NE(hooks.setLODGroupSettings, nullptr);
    // The manager is shared and the fixture does not reset it, so the old values are read here and
    // put back at the end.
    LODGroupManager& lods = GetLODGroupManager();
    const float bias = lods.GetLODBias();
    const int maximum = lods.GetMaximumLODLevel();
    hooks.setLODGroupSettings(1.5f, 3);
    EXPECT_EQ(lods.GetLODBias(), 1.5f);
    EXPECT_EQ(lods.GetMaximumLODLevel(), 3);
    lods.SetLODBias(bias);
    lods.SetMaximumLODLevel(maximum);
}

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

// A plugin event issued on the device reaches the render plugins: the device is prepared for
// them and recovered afterwards (without the rendering hooks the event does nothing).
TEST_F(GlobalCallbacksTest, APluginEventOnTheDeviceReachesTheRenderPlugins)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    // An earlier test may have installed the rendering hooks, so the callback is cleared to get
    // the state without them.
    SetPluginRenderCallback(nullptr);
    device.calls.clear();
    device.IssuePluginEvent(7);
    EXPECT_EQ(device.CountCalls("InvalidateState"), 0);

    InstallRenderingPlayerHooks();
    device.IssuePluginEvent(7);
    // The record is not cleared between the two events, so 2 is the total for both, and all of it
    // comes from the second.
    EXPECT_EQ(device.CountCalls("InvalidateState"), 2);
    SetPluginRenderCallback(nullptr);
    // The device is a local object, so the global pointer to it must be dropped before the test
    // returns.
    SetGfxDevice(nullptr);
}
