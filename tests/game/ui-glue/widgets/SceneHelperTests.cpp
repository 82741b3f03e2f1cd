// Activity links, delayed notifications and the global flag switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/widgets/ActiveStateLink.h"
#include "game/ui-glue/widgets/UIDelayNotify.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

// A named namespace: the unity build must not see these names in the files after this one.
namespace SceneHelperTests
{
using MovraEngine::GameObject;
using XUI::ActiveStateLink;

// The frame number that links see during these tests. A link evaluates at most once per frame, so
// a test raises this to allow the next evaluation.
int32_t g_Frame = 0;
int32_t TestFrame() { return g_Frame; }
// Counts callback runs. It is global because the probe has no fields, so tests that use it reset
// it first.
int g_Notified = 0;

// Callback target for the delayed notifications, one method that succeeds and one that throws.
struct NotifyProbe : tressel::Object
{
    void Ran() { ++g_Notified; }
    void Fail()
    {
        // Counted before the throw, so a failed run still shows in the total.
        ++g_Notified;
        tressel::RaiseException("System", "InvalidOperationException", "callback failed");
    }
};
// Registers the probe with the runtime. The tests look its methods up by the strings given here,
// so a renamed method must be changed in both places.
tressel::ClassDef<NotifyProbe> s_NotifyProbe("Game.dll", "SceneHelperTests", "NotifyProbe",
                                             [](tressel::ClassBuilder<NotifyProbe>& c)
                                             {
                                                 c.Method<&NotifyProbe::Ran>("Ran");
                                                 c.Method<&NotifyProbe::Fail>("Fail");
                                             });

// Builds a managed array in the given order. Null entries are kept, as the tests need them among
// the sources.
tressel::ArrayOf<GameObject*>* Objects(std::initializer_list<GameObject*> items)
{
    auto* array = tressel::NewArrayOf<GameObject*>(tressel::ClassOf<GameObject>(), static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (GameObject* item : items)
        array->Items()[i++] = item;
    return array;
}

// Puts the frame number under the tests' control and starts each test with the global flag off.
class SceneHelperTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::RegisterGlueInteractionClasses();
        // Links ask for the frame through this static function pointer. TearDown must restore the
        // engine's function, or links in later tests would see a frame number that stands still.
        ActiveStateLink::frameNumber = &TestFrame;
        g_Frame = 1;
        g_Notified = 0;
        XUI::GlobalFlagSwitch::set_globalFlag(false);
    }
    void TearDown() override
    {
        ActiveStateLink::frameNumber = &MovraEngine::Time::get_frameCount;
        XUI::GlobalFlagSwitch::set_globalFlag(false);
        WidgetTest::TearDown();
    }
    // Makes a link on an active object of its own with a single target. The defaults mean AND over
    // the sources without inversion; a null source array is allowed and has its own meaning.
    ActiveStateLink* MakeLink(const char* name, tressel::ArrayOf<GameObject*>* sources, GameObject* target, bool any = false,
                              bool invert = false)
    {
        auto* link = WidgetTests::MakeObject(name)->AddComponent<ActiveStateLink>();
        link->sources = sources;
        link->targets = Objects({target});
        link->anyActive = any;
        link->invertSources = invert;
        return link;
    }
};
TEST_F(SceneHelperTest, AndOrAndInversionOverTheSources)
{
    struct Case
    {
        bool any;
        bool invert;
        bool first;
        bool second;
        bool expected;
    };
    // Columns are any, invert, first, second, expected. Inversion applies to each source before
    // they are combined: in the sixth row true and false become false and true, and AND gives
    // false; in the last row the same pair under OR gives true.
    const Case cases[] = {
        {false, false, true, true, true},   {false, false, true, false, false}, {true, false, false, true, true},
        {true, false, false, false, false}, {false, true, false, false, true},  {false, true, true, false, false},
        {true, true, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.any) + std::to_string(c.invert) + std::to_string(c.first) + std::to_string(c.second));
        GameObject* a = WidgetTests::MakeObject("A");
        GameObject* b = WidgetTests::MakeObject("B");
        GameObject* target = WidgetTests::MakeObject("Target");
        a->SetActive(c.first);
        b->SetActive(c.second);
        // The target starts in the opposite state, so the check passes only if Evaluate really
        // switched it.
        target->SetActive(!c.expected);
        // The null between the two sources must be skipped, not given a value: read as inactive it
        // would break the first row's AND, and read as active it would break the fourth row's OR.
        ActiveStateLink* link = MakeLink("Link", Objects({a, nullptr, b}), target, c.any, c.invert);
        ++g_Frame;
        link->Evaluate();
        EXPECT_EQ(link->get_isActive(), c.expected);
        EXPECT_EQ(target->get_activeSelf(), c.expected);
    }
}

TEST_F(SceneHelperTest, OnlyNullSourcesGiveTrueForAndFalseForOrAndNoSourcesCopyTheOwnFlag)
{
    GameObject* target = WidgetTests::MakeObject("Target");
    // With each entry null nothing is combined, so the start value remains: true for AND here,
    // false for OR below.
    ActiveStateLink* all = MakeLink("All", Objects({nullptr, nullptr}), target);
    all->Evaluate();
    EXPECT_TRUE(all->get_isActive());
    ActiveStateLink* any = MakeLink("Any", Objects({nullptr}), target, true);
    any->Evaluate();
    EXPECT_FALSE(any->get_isActive());
    EXPECT_FALSE(target->get_activeSelf());
    // A null array differs from an array of nulls: the link takes its own object's active flag,
    // which is on. The three links share one target, so this one switches back on what the OR link
    // switched off.
    ActiveStateLink* own = MakeLink("Own", nullptr, target);
    own->Evaluate();
    EXPECT_TRUE(own->get_isActive());
    EXPECT_TRUE(target->get_activeSelf());
    // A destroyed source is skipped like a null one.
    GameObject* gone = WidgetTests::MakeObject("Gone");
    gone->SetActive(false);
    // The source was inactive before it was destroyed. Had it still counted, AND would give false,
    // so the true result shows it was skipped.
    ActiveStateLink* skipped = MakeLink("Skipped", Objects({gone}), target);
    MovraEngine::Object::DestroyImmediate(gone);
    ++g_Frame;
    skipped->Evaluate();
    EXPECT_TRUE(skipped->get_isActive());
}

TEST_F(SceneHelperTest, SourcesAddedAfterTheCacheCountWithTheirOwnFlag)
{
    GameObject* first = WidgetTests::MakeObject("First");
    GameObject* target = WidgetTests::MakeObject("Target");
    ActiveStateLink* link = MakeLink("Link", Objects({first}), target);
    // This first evaluation builds the link's cache from one source. The array set below is longer
    // than that, and the extra entry must be read by its own active flag: true AND false gives
    // false.
    link->Evaluate();
    EXPECT_TRUE(link->get_isActive());
    GameObject* added = WidgetTests::MakeObject("Added");
    added->SetActive(false);
    link->sources = Objects({first, added});
    ++g_Frame;
    link->Evaluate();
    EXPECT_FALSE(link->get_isActive());
    EXPECT_FALSE(target->get_activeSelf());
}

TEST_F(SceneHelperTest, ChainedLinksEvaluateOncePerFrameAndMutualLinksSeeThePreviousResult)
{
    GameObject* source = WidgetTests::MakeObject("Source");
    GameObject* innerTarget = WidgetTests::MakeObject("InnerTarget");
    GameObject* outerTarget = WidgetTests::MakeObject("OuterTarget");
    ActiveStateLink* inner = MakeLink("Inner", Objects({source}), innerTarget);
    // The source here is an object that carries a link. Its own active flag stays on throughout,
    // so the false result below can only come from that link's result.
    ActiveStateLink* outer = MakeLink("Outer", Objects({inner->get_gameObject()}), outerTarget);
    source->SetActive(false);
    // Evaluating the outer link also evaluates the inner one first, so the test never has to call
    // the inner one itself.
    outer->Evaluate();
    EXPECT_FALSE(inner->get_isActive());
    EXPECT_FALSE(outer->get_isActive());
    // Within the same frame nothing is evaluated again.
    source->SetActive(true);
    outer->Evaluate();
    EXPECT_FALSE(outer->get_isActive());
    // Only a new frame lets the change of the source through: the inner link becomes true, and the
    // outer one with it.
    ++g_Frame;
    outer->Evaluate();
    EXPECT_TRUE(outer->get_isActive());
    EXPECT_TRUE(innerTarget->get_activeSelf());

    // Two links naming each other (OR with a switch each): the inner one reads the outer one's
    // last result, and the cycle ends.
    GameObject* switchA = WidgetTests::MakeObject("SwitchA");
    GameObject* switchB = WidgetTests::MakeObject("SwitchB");
    switchA->SetActive(false);
    switchB->SetActive(false);
    GameObject* aObject = WidgetTests::MakeObject("LinkA");
    GameObject* bObject = WidgetTests::MakeObject("LinkB");
    auto* a = aObject->AddComponent<ActiveStateLink>();
    auto* b = bObject->AddComponent<ActiveStateLink>();
    // Under OR, either the switch or the other link is enough. Both link objects are active, so
    // reading their flags in place of their results would make the first check below fail.
    a->anyActive = b->anyActive = true;
    a->sources = Objects({switchA, bObject});
    b->sources = Objects({switchB, aObject});
    ++g_Frame;
    // Each link reaches the other while it is still being evaluated. The once-per-frame rule ends
    // the cycle, and with both switches off both results are false.
    a->Evaluate();
    EXPECT_FALSE(a->get_isActive());
    EXPECT_FALSE(b->get_isActive());
    switchA->SetActive(true);
    ++g_Frame;
    a->Evaluate();
    // A is true this frame; B, evaluated inside A's loop before A's result, saw A's old false...
    EXPECT_TRUE(a->get_isActive());
    EXPECT_FALSE(b->get_isActive());
    ++g_Frame;
    b->Evaluate();
    // ...and the next frame, evaluated first, it reads A's previous true.
    EXPECT_TRUE(b->get_isActive());
}

TEST_F(SceneHelperTest, DelayedNotificationsRunOnePerDelayPlusOneUpdates)
{
    struct Case
    {
        int32_t delayFrames;
        int notifies;
        std::vector<int> expectedAfterEachUpdate;
    };
    // One notification runs every delayFrames + 1 updates. With a delay of 2 and two
    // notifications, the runs come at updates 3 and 6. The further updates in some rows check that
    // nothing runs once the queue is empty.
    const Case cases[] = {
        {0, 1, {1, 1, 1}},
        {0, 2, {1, 2, 2}},
        {2, 1, {0, 0, 1, 1}},
        {2, 2, {0, 0, 1, 1, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("delay " + std::to_string(c.delayFrames) + " notifies " + std::to_string(c.notifies));
        // The cases share one counter, so it starts again from zero for each.
        g_Notified = 0;
        auto* notify = WidgetTests::MakeObject("Notify")->AddComponent<XUI::UIDelayNotify>();
        notify->delayFrames = c.delayFrames;
        auto* probe = static_cast<NotifyProbe*>(tressel::NewObject(tressel::ClassOf<NotifyProbe>()));
        // Looks the callback up by name with zero parameters and binds it to this probe.
        XUI::EventDelegate::Add(notify->onNotify, XUI::EventDelegate::MakeHandler(
                                                      probe, tressel::FindMethod(tressel::ClassOf<NotifyProbe>(), "Ran", 0).method));
        // Notify only adds to the pending count. The callback runs from Update, so with a delay of
        // 2 the first two updates still show 0.
        for (int i = 0; i < c.notifies; ++i)
            notify->Notify();
        std::vector<int> seen;
        for (size_t i = 0; i < c.expectedAfterEachUpdate.size(); ++i)
        {
            notify->Update();
            seen.push_back(g_Notified);
        }
        EXPECT_EQ(seen, c.expectedAfterEachUpdate);
        EXPECT_EQ(notify->pendingCount, 0);
    }
}

// A callback that throws must still use up its notification; otherwise it would fail again on
// later updates.
TEST_F(SceneHelperTest, AFailingDelayedNotificationIsNotRunAgain)
{
    g_Notified = 0;
    auto* notify = WidgetTests::MakeObject("Notify")->AddComponent<XUI::UIDelayNotify>();
    notify->delayFrames = 1;
    auto* probe = static_cast<NotifyProbe*>(tressel::NewObject(tressel::ClassOf<NotifyProbe>()));
    XUI::EventDelegate::Add(notify->onNotify, XUI::EventDelegate::MakeHandler(
                                                  probe, tressel::FindMethod(tressel::ClassOf<NotifyProbe>(), "Fail", 0).method));
    notify->Notify();
    // With a delay of 1 this update only counts. The next one runs the callback, and the exception
    // passes out of Update to the caller.
    notify->Update();
    EXPECT_THROW(notify->Update(), tressel::ManagedException);
    EXPECT_EQ(g_Notified, 1);
    // The pending count and the frame counter must both be settled although the callback threw, so
    // that the next notification starts with a full delay.
    EXPECT_EQ(notify->pendingCount, 0);
    EXPECT_EQ(notify->frameCounter, 0);
    // Three updates are more than the two a notification needs with this delay, so one left
    // pending would run again and raise the count.
    for (int i = 0; i < 3; ++i)
        notify->Update();
    EXPECT_EQ(g_Notified, 1);
}

TEST_F(SceneHelperTest, FlagSwitchActsOnlyWhileTheGlobalFlagIsOn)
{
    GameObject* own = WidgetTests::MakeObject("Switch");
    own->set_layer(0);
    auto* flagSwitch = own->AddComponent<XUI::GlobalFlagSwitch>();
    flagSwitch->showObjects = false;
    // While the global flag is off the call changes neither the active state nor the layer,
    // although showObjects is already false.
    flagSwitch->ApplyGlobalFlag();
    EXPECT_TRUE(own->get_activeSelf());
    EXPECT_EQ(own->get_layer(), 0);
    // The flag is static and would affect other switches too; TearDown turns it off again.
    XUI::GlobalFlagSwitch::set_globalFlag(true);
    // With no object list the switch acts on its own object: showObjects is false, so it is turned
    // off and moved to layer 31. In the list case below, shown objects go to layer 5.
    flagSwitch->ApplyGlobalFlag();
    EXPECT_FALSE(own->get_activeSelf());
    EXPECT_EQ(own->get_layer(), 31);
    // With objects, those are switched (destroyed ones skipped) and the own object is left alone.
    GameObject* shown = WidgetTests::MakeObject("Shown");
    GameObject* gone = WidgetTests::MakeObject("Gone");
    shown->SetActive(false);
    auto* other = WidgetTests::MakeObject("Other")->AddComponent<XUI::GlobalFlagSwitch>();
    other->showObjects = true;
    other->objects = Objects({shown, gone});
    // Destroyed after it was put in the list, so the list still holds its entry when the switch
    // goes through it.
    MovraEngine::Object::DestroyImmediate(gone);
    other->ApplyGlobalFlag();
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_EQ(shown->get_layer(), 5);
    EXPECT_TRUE(other->get_gameObject()->get_activeSelf());
}
} // namespace SceneHelperTests
