// The message box behaviour, its delayed call, the child binders and text functions, and the
// UI prefab spawner, on the widget suites' engine.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "game/app/services/SleepRequests.h"
#include "game/systems/widgets/MessageBox.h"
#include "game/systems/widgets/ResourceSpawner.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace MessageBoxTests
{
using Game::Ui::MessageBox;
using MovraEngine::GameObject;
using MovraEngine::Object;

// Builds message boxes, binders and a spawner out of plain objects and calls their handlers
// directly, with the engine's delayed-call pass run by hand wherever starting, waiting or
// destroying has to take effect. The sleep requests and the shared spawner are static state that
// outlives a test, so the fixture resets them around each one. MakeBox returns a box that has been
// through its start pass and so already holds its sleep request.
class MessageBoxTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A request left over from another test could otherwise be the winner that the box's own
        // request is compared with.
        Game::IdRegistry::ResetForTests();
    }
    void TearDown() override
    {
        Game::IdRegistry::ResetForTests();
        Game::Ui::UiSpawner::ResetForTests();
        WidgetTest::TearDown();
    }
    MessageBox* MakeBox()
    {
        GameObject* object = WidgetTests::MakeObject("MessageBox");
        auto* box = object->AddComponent<MessageBox>();
        // The loop runs over the addresses of the three fields, so that each gets its own row
        // object. The rows begin inactive, which makes the one that a Show call turns on stand
        // out.
        for (GameObject** row : {&box->singleButtonRow, &box->doubleButtonRow, &box->tripleButtonRow})
        {
            *row = WidgetTests::MakeObject("Row", object);
            (*row)->SetActive(false);
        }
        box->messageLabel = WidgetTests::MakeObject("Label", object)->AddComponent<XUI::UILabel>();
        // The engine's start pass.
        GetDelayedCallManager().Update(kRunDynamicFrameRate);
        return box;
    }
};

TEST_F(MessageBoxTest, ABoxHoldsItsSleepRequestAndClosesOnEveryButton)
{
    MessageBox* box = MakeBox();
    EXPECT_TRUE(Game::IdRegistry::Contains(box->registryId));
    // The registry was emptied in SetUp, so the winner can only be this box's request.
    EXPECT_EQ(Game::IdRegistry::Winner().priority, MessageBox::kSleepPriority);
    EXPECT_EQ(Game::IdRegistry::Winner().timeout, Game::ScreenSleep::kNeverSleep);
    box->ShowDouble();
    EXPECT_TRUE(box->doubleButtonRow->get_activeSelf());
    EXPECT_FALSE(box->singleButtonRow->get_activeSelf());
    box->SetText(tressel::NewString("Update now?"));
    EXPECT_EQ(tressel::StringToUtf8(box->messageLabel->get_text()), "Update now?");

    std::string calls;
    box->SetFirstCallback([&] { calls += "first;"; });
    box->SetSecondCallback([&] { calls += "second;"; });
    // The first callback is set as well, so the log also shows that a button runs its own callback
    // and not the other one.
    box->OnSecondButton();
    EXPECT_EQ(calls, "second;");
    box->OnDestroy();
    EXPECT_FALSE(Game::IdRegistry::Contains(box->registryId)) << "withdrawn with the box";
    EXPECT_FALSE(box->HasCallbacks());

    // No first callback: the box still closes.
    MessageBox* bare = MakeBox();
    bare->OnFirstButton();
    // The button has already closed this box, so this is a second close, which must be accepted
    // too.
    bare->Close();
    EXPECT_EQ(calls, "second;");
}

// The coroutines the box's native script component is running.
int Coroutines(MessageBox* box) { return static_cast<::MovraBehaviour*>(box->m_CachedPtr)->GetCoroutineCount(); }

TEST_F(MessageBoxTest, TheThirtySecondCallRunsOnTheBoxAndLeavesItOpen)
{
    // Each pass in a new frame at a later time.
    double now = GetTimeManager().GetCurTime();
    // The time is set after the time manager's Update, so that the delayed calls see the chosen
    // value and not the one Update worked out. `now` is captured by reference, so successive calls
    // add up.
    auto runDue = [&now](double seconds) {
        now += seconds;
        GetTimeManager().Update();
        GetTimeManager().SetTime(now);
        GetDelayedCallManager().Update(kRunDynamicFrameRate);
    };
    MessageBox* box = MakeBox();
    box->ShowSingle();
    EXPECT_EQ(Coroutines(box), 1) << "the call waits on the box";
    // 29 seconds is just short of the thirty, and the 2 seconds added next make 31, which is past
    // it.
    runDue(29.0);
    EXPECT_EQ(Coroutines(box), 1);
    runDue(2.0);
    EXPECT_EQ(Coroutines(box), 0) << "ran once and ended";
    // The call has run by now, yet the box object still exists and its sleep request still stands.
    EXPECT_TRUE(Object::op_Implicit(box->get_gameObject()));
    EXPECT_TRUE(Game::IdRegistry::Contains(box->registryId));
}

TEST_F(MessageBoxTest, DisablingTheBoxWithdrawsItsSleepRequest)
{
    MessageBox* box = MakeBox();
    ASSERT_TRUE(Game::IdRegistry::Contains(box->registryId));
    // Deactivating the object is enough to withdraw the request; the box is not destroyed here.
    box->get_gameObject()->SetActive(false);
    EXPECT_FALSE(Game::IdRegistry::Contains(box->registryId));
}

TEST_F(MessageBoxTest, TheDelayedCallWaitsThenRunsOnceAndCannotBeReset)
{
    MessageBox* box = MakeBox();
    // The call is an enumerator that the test advances itself. The first MoveNext yields the 30
    // second wait, and the second runs the action and ends, whatever time has really passed.
    auto* call = Game::Ui::DelayedCall::Create(30.0f, box, &MessageBox::Close);
    EXPECT_TRUE(call->MoveNext());
    auto* wait = static_cast<MovraEngine::WaitForSeconds*>(call->get_Current());
    ASSERT_NE(wait, nullptr);
    EXPECT_FLOAT_EQ(wait->m_Seconds, 30.0f);
    EXPECT_TRUE(Object::op_Implicit(box->get_gameObject())) << "nothing ran yet";
    EXPECT_FALSE(call->MoveNext());
    EXPECT_EQ(call->get_Current(), nullptr);
    GetDelayedCallManager().Update(kRunDynamicFrameRate);
    // The pointer itself is still not null; op_Implicit tells whether the engine object behind it
    // is alive. That is asked only after a delayed-call pass, so the destruction need not happen
    // inside MoveNext.
    EXPECT_FALSE(Object::op_Implicit(box)) << "the action ran";
    EXPECT_FALSE(call->MoveNext()) << "and runs only once";
    EXPECT_THROW(call->Reset(), tressel::ManagedException);
}

TEST_F(MessageBoxTest, BindersTakeTheirPartsOrNameWhatIsMissing)
{
    GameObject* holder = WidgetTests::MakeObject("Notice");
    GameObject* content = WidgetTests::MakeObject("Content", holder);
    auto* label = WidgetTests::MakeObject("Label", content)->AddComponent<XUI::UILabel>();
    auto* binder = holder->AddComponent<Game::Ui::SingleChildBinder>();
    binder->Awake();
    EXPECT_EQ(binder->label, label);
    binder->OnDestroy();
    EXPECT_EQ(binder->label, nullptr);

    GameObject* empty = WidgetTests::MakeObject("Empty");
    auto* lonely = empty->AddComponent<Game::Ui::SingleChildBinder>();
    try
    {
        // This object has no children, so Awake must throw, and the message has to say what was
        // sought and on which object.
        lonely->Awake();
        FAIL() << "no error";
    }
    catch (const tressel::ManagedException& e)
    {
        const std::string message = tressel::StringToUtf8(e.GetObject()->message);
        EXPECT_NE(message.find("UILabel"), std::string::npos) << message;
        EXPECT_NE(message.find("Label"), std::string::npos) << message;
        EXPECT_NE(message.find("Empty"), std::string::npos) << message;
    }

    // The tree is Dialog/Panel/Root with Background, Title, Footer and Groups/A and Groups/B, each
    // group holding a Title and a Value. "Title" occurs three times and "Value" twice, so a name
    // alone does not identify a part.
    GameObject* panel = WidgetTests::MakeObject("Dialog");
    GameObject* root = WidgetTests::MakeObject("Root", WidgetTests::MakeObject("Panel", panel));
    WidgetTests::MakeObject("Background", root)->AddComponent<XUI::UISprite>();
    for (const char* name : {"Title", "Footer"})
        WidgetTests::MakeObject(name, root)->AddComponent<XUI::UILabel>();
    GameObject* groups = WidgetTests::MakeObject("Groups", root);
    for (const char* group : {"A", "B"})
    {
        GameObject* g = WidgetTests::MakeObject(group, groups);
        for (const char* name : {"Title", "Value"})
            WidgetTests::MakeObject(name, g)->AddComponent<XUI::UILabel>();
    }
    auto* panelBinder = panel->AddComponent<Game::Ui::PanelBinder>();
    panelBinder->Awake();
    EXPECT_EQ(panelBinder->root, root);
    EXPECT_NE(panelBinder->groupBValue, nullptr);
    EXPECT_NE(panelBinder->background, nullptr);
    EXPECT_NE(panelBinder->footer, nullptr);
    // The binder drops its references on destruction, so it must not be read for parts afterwards.
    panelBinder->OnDestroy();
    EXPECT_EQ(panelBinder->groupBValue, nullptr);
    EXPECT_EQ(panelBinder->root, nullptr);
}

TEST(MessageBoxTexts, ReplaceAndParse)
{
    // The C++ literal holds a backslash followed by the letter n. Each such pair becomes one
    // newline, so six characters turn into four.
    EXPECT_EQ(Game::Ui::BoxTexts::ReplaceConfigured("a\\nb\\n"), "a\nb\n");
    EXPECT_EQ(Game::Ui::BoxTexts::ReplaceConfigured("plain"), "plain");
    // The limit applies to the value and not to the number of digits: "000004294967295" has 15
    // digits and still gives the largest uint32_t, while "4294967296" is one too many and gives 0.
    // A sign, a space or a trailing letter also gives 0, so a caller can't tell bad text from a
    // real "0".
    const struct
    {
        const char* text;
        uint32_t value;
    } rows[] = {{"", 0}, {"0", 0}, {"42", 42}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"-1", 0},
                {"12a", 0}, {" 7", 0}, {"00000000001", 1}, {"000004294967295", 4294967295u}, {"99999999999999999999", 0}};
    for (const auto& row : rows)
        EXPECT_EQ(Game::Ui::BoxTexts::ParseUnsigned(row.text), row.value) << row.text;
}

TEST_F(MessageBoxTest, TheSpawnerRefusesMissingPrefabsAndDestroysWhatItIsGiven)
{
    Game::Ui::ResourceSpawner* spawner = Game::Ui::UiSpawner::Instance();
    EXPECT_EQ(Game::Ui::UiSpawner::Instance(), spawner) << "one shared spawner";
    ASSERT_TRUE(Object::op_Implicit(spawner->parent)) << "under the UI camera object";
    EXPECT_EQ(spawner->Spawn(tressel::NewString("ui/NoSuchPrefab")), nullptr);
    EXPECT_EQ(spawner->Spawn<MessageBox>(tressel::NewString("ui/NoSuchPrefab")), nullptr);
    // A failed spawn must leave nothing behind, neither an entry in the list nor a child under the
    // parent.
    EXPECT_EQ(spawner->Count(), 0);
    EXPECT_EQ(spawner->parent->get_transform()->get_childCount(), 0);

    // Objects tracked by hand (as Spawn adds them) and one it never made.
    GameObject* a = WidgetTests::MakeObject("A", spawner->parent);
    GameObject* b = WidgetTests::MakeObject("B", spawner->parent);
    tressel::ListAdd(spawner->spawned, a);
    tressel::ListAdd(spawner->spawned, b);
    GameObject* stranger = WidgetTests::MakeObject("Stranger");
    spawner->Despawn(stranger);
    // The cast picks the GameObject overload, since a bare nullptr would fit the Transform one
    // just as well.
    spawner->Despawn(static_cast<GameObject*>(nullptr));
    spawner->Despawn(a->get_transform());
    // Of the three calls only the one given A's transform matches a tracked object, so the count
    // goes from 2 to 1.
    EXPECT_EQ(spawner->Count(), 1);
    spawner->DespawnAll();
    EXPECT_EQ(spawner->spawned, nullptr);
    EXPECT_EQ(spawner->parent, nullptr);
    EXPECT_EQ(spawner->Count(), 0);
    // The list and the parent are null by now, and a repeated call has to cope with that, just as
    // Count does.
    spawner->DespawnAll();
}
} // namespace MessageBoxTests
