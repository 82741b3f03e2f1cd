// Dispatch to handler components: eligibility, component order, the hierarchy walk,
// failures that are logged while the others still run, and no allocation per dispatch.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using EngineApiTests::AddScript;
using EngineApiTests::Raised;
using UI::EventDispatch;
using UITests::Calls;
using UITests::Label;
using UITests::Recorder;
using Strings = std::vector<std::string>;

// The base for all dispatch tests. Handlers report to the list behind Calls() as "label:method",
// and tests compare that list to check who ran and in which order.
class UIDispatchTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The list is reached through a free function and not owned by the fixture, so entries of
        // an earlier test would still be in it without this.
        Calls().clear();
        m_Data = UI::PointerEventInfo::New(nullptr);
    }
    // Returns the new child, so calls can be nested or looped to build a chain from the root down;
    // the parent must exist first.
    MovraEngine::GameObject* Child(const char* name, MovraEngine::GameObject* parent)
    {
        MovraEngine::GameObject* child = Make(name);
        child->get_transform()->SetParent(parent->get_transform());
        return child;
    }
    // Sends a click to this one object and never to its parents. The result says whether a
    // receiver was found, not whether it succeeded: it is also true when the handler throws or
    // refuses its data.
    bool Click(MovraEngine::GameObject* target)
    {
        return EventDispatch::Execute<UI::PointerClickHandler>(target, m_Data,
                                                               EventDispatch::get_PointerClickHandler());
    }
    UI::PointerEventInfo* m_Data = nullptr;
};

TEST_F(UIDispatchTest, DeadOrInactiveTargetsReceiveNothing)
{
    MovraEngine::GameObject* destroyed = Make("Destroyed");
    // Each dead or inactive target gets an enabled recorder first; without one, it would receive
    // nothing for want of a handler and the test would prove little.
    Label(AddScript<Recorder>(destroyed), "d");
    DestroyNow(destroyed);
    MovraEngine::GameObject* inactive = Make("Inactive");
    Label(AddScript<Recorder>(inactive), "i");
    inactive->SetActive(false);
    // The cast is needed because the braced list must have one element type; a bare nullptr would
    // have its own type and the deduction would fail.
    for (MovraEngine::GameObject* target : {static_cast<MovraEngine::GameObject*>(nullptr), destroyed, inactive})
        EXPECT_FALSE(Click(target));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UIDispatchTest, HandlersRunInComponentOrderAndDisabledBehavioursAreSkipped)
{
    MovraEngine::GameObject* target = Make("Target");
    Label(AddScript<Recorder>(target), "first");
    // The disabled recorder sits between the two enabled ones, so stopping at it would lose
    // "second" and fail the comparison.
    Label(AddScript<Recorder>(target), "off")->set_enabled(false);
    Label(AddScript<Recorder>(target), "second");
    EXPECT_TRUE(Click(target));
    EXPECT_EQ(Calls(), (Strings{"first:click", "second:click"}));
}

TEST_F(UIDispatchTest, AComponentOfAnotherInterfaceIsNoReceiver)
{
    MovraEngine::GameObject* target = Make("Target");
    // The object does have a script, only not one for clicks, so a test for the mere presence of a
    // script would wrongly find a receiver here.
    AddScript<UITests::CallTarget>(target);
    EXPECT_FALSE(Click(target));
    EXPECT_FALSE(EventDispatch::HasHandler<UI::PointerClickHandler>(target));
    EXPECT_FALSE(EventDispatch::IsEligibleReceiver<UI::PointerClickHandler>(target->get_transform()));
}

TEST_F(UIDispatchTest, TheHierarchyWalkStopsAtTheFirstObjectWithHandlers)
{
    MovraEngine::GameObject* top = Make("Top");
    MovraEngine::GameObject* grandparent = Child("Grandparent", top);
    MovraEngine::GameObject* parent = Child("Parent", grandparent);
    MovraEngine::GameObject* child = Child("Child", parent);
    Label(AddScript<Recorder>(top), "top");
    Label(AddScript<Recorder>(grandparent), "grandparent");
    // The walk starts at an object without handlers, passes Parent, which has none either, and
    // ends at Grandparent. Top would also handle the click but must not be called.
    EXPECT_EQ(EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(child, m_Data,
                                                                       EventDispatch::get_PointerClickHandler()),
              grandparent);
    EXPECT_EQ(Calls(), (Strings{"grandparent:click"}));
    // Recorders sit on the path but do not take drops, so the walk runs past the root and the
    // answer is null.
    EXPECT_EQ(EventDispatch::ExecuteHierarchy<UI::DropHandler>(child, m_Data, EventDispatch::get_DropHandler()),
              nullptr);
}

// The walk up a four-level chain (level 0 the start, 3 the top): receivers, disabled ones,
// another interface's component and an inactive level. The traced walk goes level by level;
// both must find the same object and call the same handlers.
TEST_F(UIDispatchTest, TheHierarchyWalkFindsTheSameReceiversTracedOrNot)
{
    // What one object of the chain gets: its recorders in component order, perhaps a script of
    // another interface, and its own active flag.
    struct Level
    {
        std::vector<const char*> receivers; // a label starting with '-' is a disabled receiver
        bool otherInterface = false;
        bool active = true;
    };
    // One chain to build, with level 0 the start of the walk, and the outcome that the plain and
    // the traced walk must share.
    struct Case
    {
        const char* name;
        Level levels[4];
        int answer; // level index, -1 for none
        Strings calls;
    };
    // In the inactive row, level 1 is switched off, which makes level 0 below it inactive too
    // although its own flag stays on. The walk passes both "leaf" and "p", finds nothing at level
    // 2 and answers with level 3.
    const Case cases[] = {
        {"two receivers around a disabled one", {{}, {}, {{"a", "-off", "b"}}, {{"top"}}}, 2, {"a:click", "b:click"}},
        {"a disabled receiver is passed by", {{{"-leaf"}}, {{"p"}}, {}, {{"top"}}}, 1, {"p:click"}},
        {"inactive levels have no receivers", {{{"leaf"}}, {{"p"}, false, false}, {}, {{"top"}}}, 3, {"top:click"}},
        {"another interface is no receiver", {{{}, true}, {{"p"}}, {{"g"}}, {}}, 1, {"p:click"}},
        {"no receiver anywhere", {{{}, true}, {{"-p"}}, {}, {}}, -1, {}},
    };
    for (const Case& c : cases)
    {
        // The chain is built anew for each of the two modes, so the traced walk cannot profit from
        // anything the untraced one remembered about the same objects.
        for (bool traced : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (traced ? ", traced" : ""));
            MovraEngine::GameObject* objects[4];
            // Built from the top down, because Child() needs its parent: L3 comes first, then L2
            // under it, down to L0, where the walk starts.
            objects[3] = Make("L3");
            for (int i = 2; i >= 0; --i)
                objects[i] = Child(("L" + std::to_string(i)).c_str(), objects[i + 1]);
            for (int i = 0; i < 4; ++i)
            {
                const Level& level = c.levels[i];
                if (level.otherInterface)
                    AddScript<UITests::CallTarget>(objects[i]);
                // The '-' is only a mark and is cut off: "-off" makes a recorder labelled "off"
                // that is then disabled, so a wrong call would show up as "off:click".
                for (const char* label : level.receivers)
                    if (label[0] == '-')
                        Label(AddScript<Recorder>(objects[i]), label + 1)->set_enabled(false);
                    else
                        Label(AddScript<Recorder>(objects[i]), label);
            }
            // Objects are switched off only after all levels have their components, so every
            // script is added while its object is active.
            for (int i = 0; i < 4; ++i)
                if (!c.levels[i].active)
                    objects[i]->SetActive(false);
            Calls().clear();
            EventDispatch::SetTrace(traced);
            MovraEngine::GameObject* answer = EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(
                objects[0], m_Data, EventDispatch::get_PointerClickHandler());
            // Tracing is a static switch shared by all dispatches, so it is turned off again
            // before anything else runs.
            EventDispatch::SetTrace(false);
            // The -1 must be turned into null before indexing, since objects[-1] would read
            // outside the array.
            EXPECT_EQ(answer, c.answer < 0 ? nullptr : objects[c.answer]);
            EXPECT_EQ(Calls(), c.calls);
            // Destroying the top takes the whole chain with it, so the next run starts without
            // leftovers.
            DestroyNow(objects[3]);
        }
    }
}

// One hierarchy clicked again and again while it changes between the clicks: nothing the walk
// remembers from one click to the next (the answer of the last walk from a root, class answers,
// bound methods, its component list, the search key) may outlive a change. Each step's click,
// repeated, traced or not, finds what a fresh walk would; so does a press, which the thrower
// does not handle.
TEST_F(UIDispatchTest, RepeatedWalksFollowEveryChangeBetweenThem)
{
    MovraEngine::GameObject* top = Make("Top");
    MovraEngine::GameObject* mid = Child("Mid", top);
    MovraEngine::GameObject* low = Child("Low", mid);
    MovraEngine::GameObject* leaf = Child("Leaf", low);
    MovraEngine::GameObject* elsewhere = Make("Elsewhere");
    Label(AddScript<Recorder>(top), "top");
    Label(AddScript<Recorder>(elsewhere), "elsewhere");
    // The steps fill these pointers as they run and capture them by reference, so a step that uses
    // one depends on an earlier step having set it. The steps cannot be reordered or run alone.
    Recorder* midRecorder = nullptr;
    UITests::Thrower* lowThrower = nullptr;
    Recorder* lowRecorder = nullptr;
    // The script class of mid's behaviour replaced in place: the component stays, its instance changes.
    auto rebindMid = [&](tressel::Class* scriptClass) {
        // Goes from the managed object to its native behaviour, gives that a new script instance
        // and returns it. The step that binds a Recorder again stores the result in midRecorder,
        // because a later step destroys the handler through that pointer.
        auto* behaviour = ScriptApi::ObjectFromManaged<::MovraBehaviour>(midRecorder);
        behaviour->CreateScriptInstance(scriptClass, nullptr);
        return behaviour->GetInstance();
    };
    // A change and what must hold after it: the object answering a click, the handlers that the
    // click calls, and the object answering a press.
    struct Step
    {
        const char* what;
        // A std::function and not a plain function pointer, since the changes capture the objects
        // of this test.
        std::function<void()> change;
        MovraEngine::GameObject* answer;
        Strings calls;
        MovraEngine::GameObject* pressAnswer;
    };
    // The changes add up, each row starting from the hierarchy the previous one left. When the
    // thrower joins Low, a click stops there with "low:throw", but a press passes it and reaches
    // Mid. Once Low also has a recorder, both stop at Low, and the click calls the two in
    // component order.
    const Step steps[] = {
        {"the top handles it", [] {}, top, {"top:click"}, top},
        {"a handler added lower down", [&] { midRecorder = Label(AddScript<Recorder>(mid), "mid"); }, mid,
         {"mid:click"}, mid},
        {"that handler disabled", [&] { midRecorder->set_enabled(false); }, top, {"top:click"}, top},
        {"enabled again", [&] { midRecorder->set_enabled(true); }, mid, {"mid:click"}, mid},
        {"its object deactivated", [&] { mid->SetActive(false); }, top, {"top:click"}, top},
        {"active again", [&] { mid->SetActive(true); }, mid, {"mid:click"}, mid},
        {"the top deactivated, and everything below with it", [&] { top->SetActive(false); }, nullptr, {}, nullptr},
        {"the top active again", [&] { top->SetActive(true); }, mid, {"mid:click"}, mid},
        {"mid's behaviour given a class that handles nothing",
         [&] { rebindMid(tressel::ClassOf<UITests::CallTarget>()); }, top, {"top:click"}, top},
        {"a handler class bound to it again",
         [&] { midRecorder = Label(static_cast<Recorder*>(rebindMid(tressel::ClassOf<Recorder>())), "mid2"); }, mid,
         {"mid2:click"}, mid},
        {"a handler of another class below it", [&] { lowThrower = Label(AddScript<UITests::Thrower>(low), "low"); },
         low, {"low:throw"}, mid},
        {"a second class on that object", [&] { lowRecorder = Label(AddScript<Recorder>(low), "low2"); }, low,
         {"low:throw", "low2:click"}, low},
        {"both destroyed",
         [&] {
             // Only the two components go and Low itself stays, so the walk has to pass through it
             // again to reach Mid.
             DestroyNow(lowThrower);
             DestroyNow(lowRecorder);
         },
         mid, {"mid2:click"}, mid},
        {"the branch moved under another root", [&] { low->get_transform()->SetParent(elsewhere->get_transform()); },
         elsewhere, {"elsewhere:click"}, elsewhere},
        {"its parent cleared", [&] { low->get_transform()->SetParent(nullptr); }, nullptr, {}, nullptr},
        {"moved back", [&] { low->get_transform()->SetParent(mid->get_transform()); }, mid, {"mid2:click"}, mid},
        {"the handler that answered destroyed", [&] { DestroyNow(midRecorder); }, top, {"top:click"}, top},
        {"the top destroyed with all below it", [&] { DestroyNow(top); }, nullptr, {}, nullptr},
    };
    // Each change is made once and then walked three times: right after it, when an old answer may
    // still be remembered; again, when the new answer may be reused; and traced, level by level.
    for (const Step& step : steps)
    {
        step.change();
        // The literals become strings here, so that pass can be compared by content and joined to
        // the step's name.
        for (const std::string pass : {"", ", again", ", traced"})
        {
            SCOPED_TRACE(step.what + pass);
            Calls().clear();
            EventDispatch::SetTrace(pass == ", traced");
            MovraEngine::GameObject* answer = EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(
                leaf, m_Data, EventDispatch::get_PointerClickHandler());
            // The list is copied before the press, which would add its own ":down" entries to the
            // click's calls.
            const Strings calls = Calls();
            MovraEngine::GameObject* pressAnswer = EventDispatch::ExecuteHierarchy<UI::PointerDownHandler>(
                leaf, m_Data, EventDispatch::get_PointerDownHandler());
            EventDispatch::SetTrace(false);
            EXPECT_EQ(answer, step.answer);
            EXPECT_EQ(calls, step.calls);
            EXPECT_EQ(pressAnswer, step.pressAnswer);
        }
    }
}

// A click remembered on its way to a receiver, then the receiver's native half goes: the next
// click must not reach the old instance, whatever else it finds.
TEST_F(UIDispatchTest, AReceiverWithoutItsNativeHalfIsNeverCalledAgain)
{
    struct Case
    {
        const char* what;
        // The lambdas below capture nothing and so fit a plain function pointer; all they need is
        // the receiver passed in.
        void (*change)(Recorder* receiver);
    };
    const Case cases[] = {
        {"its component destroyed", [](Recorder* receiver) { DestroyNow(receiver); }},
        {"its script replaced",
         [](Recorder* receiver) {
             // The component stays on Mid, but its new script takes no clicks. The walk must
             // therefore pass Mid and end at Top, just as when the component is destroyed.
             ScriptApi::ObjectFromManaged<::MovraBehaviour>(receiver)->CreateScriptInstance(
                 tressel::ClassOf<UITests::CallTarget>(), nullptr);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MovraEngine::GameObject* top = Make("Top");
        MovraEngine::GameObject* mid = Child("Mid", top);
        MovraEngine::GameObject* leaf = Child("Leaf", mid);
        Label(AddScript<Recorder>(top), "top");
        Recorder* receiver = Label(AddScript<Recorder>(mid), "mid");
        auto click = [&] {
            return EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(leaf, m_Data,
                                                                            EventDispatch::get_PointerClickHandler());
        };
        Calls().clear();
        // Clicked twice before the change, so that the second click can already run on what the
        // first one left behind.
        EXPECT_EQ(click(), mid);
        EXPECT_EQ(click(), mid);
        c.change(receiver);
        // Twice again afterwards: the first click must drop the old receiver, and the second must
        // not bring it back.
        EXPECT_EQ(click(), top);
        EXPECT_EQ(click(), top);
        EXPECT_EQ(Calls(), (Strings{"mid:click", "mid:click", "top:click", "top:click"}));
        // Takes the whole chain away, so the next case builds its own under the same names.
        DestroyNow(top);
    }
}

// Walks from several roots, of two interfaces, in turn: each answer is its own root's and
// interface's, and a change under one root leaves the others' answers as they were.
TEST_F(UIDispatchTest, RememberedAnswersBelongToTheirRootAndInterface)
{
    MovraEngine::GameObject* tops[4];
    MovraEngine::GameObject* leaves[4];
    Recorder* recorders[4];
    for (int i = 0; i < 4; ++i)
    {
        // Each root gets a chain of three: the top with a recorder, an empty object between, and
        // the leaf where the walks start.
        tops[i] = Make(("Top" + std::to_string(i)).c_str());
        leaves[i] = Child("Leaf", Child("Between", tops[i]));
        recorders[i] = Label(AddScript<Recorder>(tops[i]), ("top" + std::to_string(i)).c_str());
    }
    // One of them also handles clicks lower down, with a thrower that takes no presses.
    Label(AddScript<UITests::Thrower>(leaves[2]), "leaf2");
    auto clickAnswer = [&](int i) {
        return EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(leaves[i], m_Data,
                                                                        EventDispatch::get_PointerClickHandler());
    };
    auto pressAnswer = [&](int i) {
        return EventDispatch::ExecuteHierarchy<UI::PointerDownHandler>(leaves[i], m_Data,
                                                                       EventDispatch::get_PointerDownHandler());
    };
    // The changes last from one round to the next. Round 0 walks the chains as built, round 1 has
    // disabled the recorder of root 1, and round 2 keeps that and moves leaf 3 as well.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round == 1)
            recorders[1]->set_enabled(false);
        // Only the leaf moves. The object between it and its old top stays behind, so the next
        // walk goes from the leaf straight to top 0.
        if (round == 2)
            leaves[3]->get_transform()->SetParent(tops[0]->get_transform());
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE("root " + std::to_string(i));
            Calls().clear();
            // This is the object expected to answer a press. A click has the same answer except
            // for root 2, where the thrower on the leaf takes it first.
            MovraEngine::GameObject* expected = tops[i];
            if (round >= 1 && i == 1)
                expected = nullptr; // its one handler disabled
            else if (round == 2 && i == 3)
                expected = tops[0]; // its leaf moved under another top
            EXPECT_EQ(clickAnswer(i), i == 2 ? leaves[2] : expected);
            EXPECT_EQ(pressAnswer(i), expected);
            // The click is repeated after a press from the same leaf. For root 2 the two answers
            // differ, so an answer remembered for the press and given to the click would show
            // here.
            EXPECT_EQ(clickAnswer(i), i == 2 ? leaves[2] : expected);
            // The label follows the object that answers, not the index: in round 2 leaf 3 is
            // answered by top 0, so "top0" is expected. The empty label of the null case is not
            // used below.
            const std::string top = expected == nullptr ? "" : expected == tops[0] ? "top0" : "top" + std::to_string(i);
            Strings calls;
            // For root 2 this gives "leaf2:throw", "top2:down", "leaf2:throw": both clicks end at
            // the leaf, while the press between them climbs to the top.
            if (i == 2)
                calls = {"leaf2:throw", top + ":down", "leaf2:throw"};
            else if (expected != nullptr)
                calls = {top + ":click", top + ":down", top + ":click"};
            EXPECT_EQ(Calls(), calls);
        }
    }
}

TEST_F(UIDispatchTest, TheTracedWalkListsEachLevelUpToTheAnswer)
{
    MovraEngine::GameObject* top = Make("Top");
    MovraEngine::GameObject* parent = Child("Parent", top);
    MovraEngine::GameObject* child = Child("Child", parent);
    Label(AddScript<Recorder>(parent), "parent");
    Label(AddScript<Recorder>(top), "top");
    EventDispatch::SetTrace(true);
    EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(child, m_Data, EventDispatch::get_PointerClickHandler());
    EventDispatch::SetTrace(false);
    // A level without receivers gets a line too. Top has none, although it would handle the click,
    // because the walk ends at Parent.
    const Strings expected = {"event-trace: PointerClickHandler on 'Child': 0 receivers\n",
                              "event-trace: PointerClickHandler on 'Parent': 1 receivers\n"};
    Strings traced;
    // The console can hold other output as well, so only lines starting with the trace's prefix
    // are kept. rfind with position 0 looks for the prefix at the start alone.
    for (const std::string& line : Console())
        if (line.rfind("event-trace:", 0) == 0)
            traced.push_back(line);
    EXPECT_EQ(traced, expected);
}

TEST_F(UIDispatchTest, GetEventHandlerFindsTheObjectWithoutCallingIt)
{
    MovraEngine::GameObject* parent = Make("Parent");
    MovraEngine::GameObject* child = Child("Child", parent);
    Label(AddScript<Recorder>(parent), "parent");
    // Finds the parent just as the hierarchy walk would, which the empty call list at the end
    // shows to happen without running the handler.
    EXPECT_EQ(EventDispatch::GetEventHandler<UI::PointerClickHandler>(child), parent);
    // The recorder takes no scrolls, so the search climbs past the root and ends with null, as it
    // also does for a null start below.
    EXPECT_EQ(EventDispatch::GetEventHandler<UI::ScrollHandler>(child), nullptr);
    EXPECT_EQ(EventDispatch::GetEventHandler<UI::PointerClickHandler>(nullptr), nullptr);
    EXPECT_TRUE(EventDispatch::HasHandler<UI::PointerClickHandler>(parent));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UIDispatchTest, AThrowingHandlerIsLoggedAndTheNextOneStillRuns)
{
    MovraEngine::GameObject* target = Make("Target");
    // The thrower is added first, so an exception that left the loop would keep "after" from
    // running.
    Label(AddScript<UITests::Thrower>(target), "thrower");
    Label(AddScript<Recorder>(target), "after");
    // A failed handler still counts as a receiver, so the result does not tell the caller that
    // something went wrong.
    EXPECT_TRUE(Click(target));
    EXPECT_EQ(Calls(), (Strings{"thrower:throw", "after:click"}));
    EXPECT_TRUE(ConsoleContains("handler failed on purpose"));
}

TEST_F(UIDispatchTest, PointerHandlersGivenPlainDataLogTheArgumentErrorAndAreSkipped)
{
    MovraEngine::GameObject* target = Make("Target");
    Label(AddScript<Recorder>(target), "r");
    UI::BaseEventInfo* plain = UI::BaseEventInfo::New(nullptr);
    // The receiver exists, so the result is true, although its method is never entered: the data
    // is refused before the call and only the log tells of it.
    EXPECT_TRUE(EventDispatch::Execute<UI::PointerClickHandler>(target, plain,
                                                                EventDispatch::get_PointerClickHandler()));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(ConsoleContains("ArgumentException"));
    // Select takes plain data.
    EXPECT_TRUE(EventDispatch::Execute<UI::SelectHandler>(target, plain, EventDispatch::get_SelectHandler()));
    // Select is the only entry, which also shows that the refused click left nothing in the list.
    EXPECT_EQ(Calls(), (Strings{"r:select"}));
}

TEST_F(UIDispatchTest, NullDataReachesThePlainDataHandlersAndTheTypedOnesRefuseIt)
{
    MovraEngine::GameObject* target = Make("Target");
    Label(AddScript<UITests::EveryHandler>(target), "h");
    // One interface's method name and a function that sends it null data; the label of the row is
    // also what the handler is expected to record.
    struct Row
    {
        const char* method;
        bool (*execute)(MovraEngine::GameObject*);
    };
    // The interface table is expanded into one row per entry, in its order, so a row's position
    // here is the position the set of indices below refers to. The lambdas capture nothing and so
    // convert to the row's function pointer.
    const Row rows[] = {
#define MOVRA_UI_TEST_NULL_ROW(index, Interface, Name, Data)                                                           \
    {#Name, [](MovraEngine::GameObject* t) {                                                                           \
         return EventDispatch::Execute<UI::Interface>(t, nullptr, EventDispatch::get_##Interface());                   \
     }},
        MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_TEST_NULL_ROW)
#undef MOVRA_UI_TEST_NULL_ROW
    };
    // Update-selected, select, deselect, submit and cancel take the data as given.
    const std::set<int> passedThrough = {11, 12, 13, 15, 16};
    // An assertion and not an expectation, because the loop below runs to a fixed 17 and would
    // read past the array if the table had fewer entries.
    ASSERT_EQ(std::size(rows), 17u);
    for (int i = 0; i < 17; ++i)
    {
        Calls().clear();
        // The console has to be emptied for each row too: an exception logged by an earlier row
        // would fail the rows that pass null through and hide a missing one in those that refuse
        // it.
        ClearConsole();
        // True in both groups, since a handler that refuses its data was still found.
        EXPECT_TRUE(rows[i].execute(target)) << rows[i].method;
        if (passedThrough.count(i) != 0)
        {
            EXPECT_EQ(Calls(), (Strings{std::string("h:") + rows[i].method + ":null"}));
            EXPECT_FALSE(ConsoleContains("NullReferenceException")) << rows[i].method;
        }
        else
        {
            // The typed handlers are not entered at all; the null is caught while their data is
            // converted and ends up in the log.
            EXPECT_TRUE(Calls().empty()) << rows[i].method;
            EXPECT_TRUE(ConsoleContains("NullReferenceException")) << rows[i].method;
        }
    }
}

TEST_F(UIDispatchTest, AnEntryOfTheWrongInterfaceIsLoggedAndTheOthersRun)
{
    MovraEngine::GameObject* target = Make("Target");
    Recorder* recorder = Label(AddScript<Recorder>(target), "r");
    // The list is filled by hand so that an object of the wrong kind gets into it. It goes in
    // first, so the recorder after it shows that delivery carries on.
    UI::HandlerList* handlers = tressel::NewList<UI::EventHandlerBase*>();
    tressel::ListAdd(handlers, static_cast<UI::EventHandlerBase*>(
                                   tressel::NewObject(tressel::ClassOf<UITests::NotAHandler>())));
    tressel::ListAdd(handlers, reinterpret_cast<UI::EventHandlerBase*>(recorder));
    UI::EventFunction<UI::PointerClickHandler> function = EventDispatch::get_PointerClickHandler();
    // The delivery itself is not typed: it gets the interface's class at run time, and a pair of a
    // typed invoker and the address of the callable. The local callable must therefore live until
    // the call returns.
    const int32_t failures = UI::detail::DeliverToHandlers(
        tressel::ClassOf<UI::PointerClickHandler>(), handlers, m_Data,
        {&UI::detail::InvokeTyped<UI::PointerClickHandler>, &function});
    // Counts the entries that failed, here one of two.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(Calls(), (Strings{"r:click"}));
    EXPECT_TRUE(ConsoleContains("UINotAHandler"));
}

TEST_F(UIDispatchTest, CollectingIntoNoListIsAnArgumentError)
{
    MovraEngine::GameObject* target = Make("Target");
    // Only the start of the text is compared, so the exception's class is fixed while its message
    // stays free to change.
    EXPECT_EQ(Raised([&] { EventDispatch::CollectHandlers<UI::PointerClickHandler>(target, nullptr); })
                  .rfind("ArgumentNullException: ", 0),
              0u);
}

TEST_F(UIDispatchTest, CheckEventDataAcceptsItsKindAndRefusesOthers)
{
    UI::BaseEventInfo* plain = UI::BaseEventInfo::New(nullptr);
    UI::MoveEventInfo* move = UI::MoveEventInfo::New(nullptr);
    // The check hands back the same object, so a caller can go on with the typed result.
    EXPECT_EQ(EventDispatch::CheckEventData<UI::PointerEventInfo>(m_Data), m_Data);
    // A more derived kind passes for its base. The other way round is refused below, where plain
    // data is asked to be move data.
    EXPECT_EQ(EventDispatch::CheckEventData<UI::BaseEventInfo>(move), move);
    EXPECT_EQ(Raised([&] { EventDispatch::CheckEventData<UI::MoveEventInfo>(plain); }).rfind("ArgumentException: ", 0),
              0u);
    // Null is told apart from a wrong kind: it raises a null reference and not an argument error.
    EXPECT_EQ(Raised([&] { EventDispatch::CheckEventData<UI::MoveEventInfo>(nullptr); })
                  .rfind("NullReferenceException", 0),
              0u);
}

TEST_F(UIDispatchTest, ANestedWalkFromAHandlerLeavesTheOuterWalkAlone)
{
    // Outer: Child -> Panel (forwarder). The forwarder sends a press up an unrelated,
    // deeper hierarchy whose root alone handles it.
    MovraEngine::GameObject* panel = Make("Panel");
    MovraEngine::GameObject* child = Child("Child", panel);
    MovraEngine::GameObject* otherRoot = Make("OtherRoot");
    MovraEngine::GameObject* other = otherRoot;
    // Each new object becomes the parent of the next, so other ends at O3, three levels below the
    // root, while the outer walk climbs only one. A list shared by both walks would be overwritten
    // and outgrown by the inner one.
    for (const char* name : {"O1", "O2", "O3"})
        other = Child(name, other);
    Label(AddScript<Recorder>(otherRoot), "otherRoot");
    UITests::Forwarder* forwarder = Label(AddScript<UITests::Forwarder>(panel), "panel");
    forwarder->forwardTo = other;
    // The outer walk must still answer with its own object after the inner one has ended
    // elsewhere, at the root of the other hierarchy.
    EXPECT_EQ(EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(child, m_Data,
                                                                       EventDispatch::get_PointerClickHandler()),
              panel);
    EXPECT_EQ(forwarder->nestedAnswer, otherRoot);
    // The panel records its click before it forwards, so the press of the inner walk comes second.
    EXPECT_EQ(Calls(), (Strings{"panel:click", "otherRoot:down"}));
}

TEST_F(UIDispatchTest, TheCallablesFollowTheTableOrder)
{
    // Written out by hand in the order of the interface table. The null-data test picks its rows
    // by position, so a reordered table has to fail here first.
    const char* names[] = {"PointerEnterHandler", "PointerExitHandler", "PointerDownHandler", "PointerUpHandler",
                           "PointerClickHandler", "InitializePotentialDragHandler", "BeginDragHandler",
                           "DragHandler", "EndDragHandler", "DropHandler", "ScrollHandler", "UpdateSelectedHandler",
                           "SelectHandler", "DeselectHandler", "MoveHandler", "SubmitHandler", "CancelHandler"};
// Each row is checked against the name at the index it states, so an index that does not fit its
// interface is caught even if the rows are in order.
#define MOVRA_UI_TEST_ORDER(index, Interface, Method, Data)                                                            \
    EXPECT_STREQ(tressel::ClassName(tressel::ClassOf<UI::Interface>()), names[index]);                                 \
    EXPECT_NE(EventDispatch::get_##Interface(), nullptr);
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_TEST_ORDER)
#undef MOVRA_UI_TEST_ORDER
    EXPECT_EQ(UI::kHandlerInterfaceCount, 17);
}

// Scripts have no generic methods: the dispatch's managed class hands out each interface's
// callable as a delegate of its EventFunction class, which Execute and ExecuteHierarchy read
// the interface from, and the other members name the interface by its type.
TEST_F(UIDispatchTest, ScriptsDispatchThroughTheManagedClass)
{
    tressel::Object* failure = nullptr;
    // Calls a static method of the managed class, found by name and number of arguments. A missing
    // one is reported and gives null, so the test goes on. The failure is reset for each call, so
    // raisedClass() speaks of the latest call alone.
    auto call = [&](const char* name, std::vector<void*> arguments) -> tressel::Object* {
        tressel::Method* method =
            tressel::FindMethod(tressel::ClassOf<EventDispatch>(), name, static_cast<int>(arguments.size())).method;
        EXPECT_NE(method, nullptr) << name;
        failure = nullptr;
        return method != nullptr ? tressel::InvokeMethod(method, nullptr, arguments.data(), &failure) : nullptr;
    };
    // A call that raised or was not found gives null, which counts as false here and is not
    // unboxed.
    auto truth = [](tressel::Object* boxed) { return boxed != nullptr && *static_cast<bool*>(tressel::Unbox(boxed)); };
    auto raisedClass = [&] { return failure != nullptr ? tressel::ClassName(tressel::ObjectClass(failure)) : "none"; };

    MovraEngine::GameObject* parent = Make("Parent");
    MovraEngine::GameObject* child = Child("Child", parent);
    UITests::Recorder* recorder = Label(AddScript<UITests::Recorder>(parent), "parent");

    tressel::Object* click = call("get_PointerClickHandler", {});
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(tressel::ObjectClass(click), tressel::ClassOf<UI::EventFunctionOf<UI::PointerClickHandler>>());
    // Compares the object itself, so two delegates that merely do the same would not pass.
    EXPECT_EQ(call("get_PointerClickHandler", {}), click) << "made once";
    tressel::Object* drop = call("get_DropHandler", {});
    // Execute does not climb: the child has no handler of its own, so its parent's recorder is not
    // called.
    EXPECT_FALSE(truth(call("Execute", {child, m_Data, click})));
    EXPECT_TRUE(truth(call("Execute", {parent, m_Data, click})));
    EXPECT_FALSE(truth(call("Execute", {parent, m_Data, drop}))) << "the interface is the callable's";
    EXPECT_EQ(call("ExecuteHierarchy", {child, m_Data, click}), parent);
    // Two clicks, one from Execute on the parent and one from the walk; the call on the child and
    // the drop added nothing.
    EXPECT_EQ(Calls(), (Strings{"parent:click", "parent:click"}));
    // Without a callable there is nothing to read the interface from, so a null one is an error
    // and not an empty dispatch.
    call("Execute", {parent, m_Data, nullptr});
    EXPECT_STREQ(raisedClass(), "ArgumentNullException");

    tressel::Object* clickType = tressel::TypeObjectForClass(tressel::ClassOf<UI::PointerClickHandler>());
    EXPECT_EQ(call("GetEventHandler", {clickType, child}), parent);
    EXPECT_TRUE(truth(call("HasHandler", {clickType, parent})));
    // Looks at the object alone, whereas GetEventHandler above climbs from the same child and
    // finds the parent.
    EXPECT_FALSE(truth(call("HasHandler", {clickType, child})));
    EXPECT_TRUE(truth(call("IsEligibleReceiver", {clickType, recorder})));
    UI::HandlerList* handlers = tressel::NewList<UI::EventHandlerBase*>();
    call("CollectHandlers", {clickType, parent, handlers});
    EXPECT_EQ(handlers->size, 1);
    UI::TransformList* chain = tressel::NewList<MovraEngine::Transform*>();
    call("GetEventChain", {child, chain});
    // The chain holds the start as well as its parent, hence two.
    EXPECT_EQ(chain->size, 2);
    EXPECT_EQ(Calls().size(), 2u) << "the queries call no handler";
    // The type given exists but is event data, so it is refused by an error instead of giving a
    // plain false.
    call("HasHandler", {tressel::TypeObjectForClass(tressel::ClassOf<UI::PointerEventInfo>()), parent});
    EXPECT_STREQ(raisedClass(), "ArgumentException") << "not a handler interface";

    tressel::Object* pointerType = tressel::TypeObjectForClass(tressel::ClassOf<UI::PointerEventInfo>());
    EXPECT_EQ(call("CheckEventData", {pointerType, m_Data}), m_Data);
    call("CheckEventData", {pointerType, UI::BaseEventInfo::New(nullptr)});
    EXPECT_STREQ(raisedClass(), "ArgumentException");
}

TEST_F(UIDispatchTest, SteadyStateDispatchAllocatesNothing)
{
    MovraEngine::GameObject* top = Make("Top");
    MovraEngine::GameObject* leaf = top;
    for (const char* name : {"L1", "L2", "L3", "L4"})
        leaf = Child(name, leaf);
    Label(AddScript<Recorder>(top), "top");
    auto dispatch = [&] {
        EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(leaf, m_Data,
                                                                 EventDispatch::get_PointerClickHandler());
    };
    // The first dispatches may allocate; from then on the memory they took has to be reused.
    for (int i = 0; i < 3; ++i)
        dispatch(); // fills the pools
    // Room for the entries of the measured stretch is made beforehand, so the recorders' own list
    // does not have to grow in it.
    Calls().reserve(Calls().size() + 200);
    // The collector counts all bytes ever allocated, not those in use, so a collection in between
    // cannot hide an allocation.
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 100; ++i)
        dispatch();
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    // Three warm-up dispatches and a hundred measured ones, which shows that the handler really
    // ran each time.
    EXPECT_EQ(Calls().size(), 103u);
}

TEST_F(UIDispatchTest, TheTraceListsEachDispatch)
{
    MovraEngine::GameObject* target = Make("Traced");
    Label(AddScript<Recorder>(target), "r");
    EventDispatch::SetTrace(true);
    Click(target);
    // Added between the two traced clicks, so the second one finds two receivers and one of them
    // fails. That gives it two lines, the failure count after the receivers, while a click without
    // failures has only one.
    Label(AddScript<UITests::Thrower>(target), "thrower");
    Click(target);
    EventDispatch::SetTrace(false);
    // Sent with tracing off; were it still traced, two more lines would follow and the comparison
    // would fail.
    Click(target);
    const Strings expected = {"event-trace: PointerClickHandler on 'Traced': 1 receivers\n",
                              "event-trace: PointerClickHandler on 'Traced': 2 receivers\n",
                              "event-trace: PointerClickHandler on 'Traced': 1 failed\n"};
    Strings traced;
    for (const std::string& line : Console())
        if (line.rfind("event-trace:", 0) == 0)
            traced.push_back(line);
    EXPECT_EQ(traced, expected);
}

TEST_F(UIDispatchTest, SelectionDeselectsTheOldObjectThenSelectsTheNew)
{
    MovraEngine::GameObject* a = Make("A");
    MovraEngine::GameObject* b = Make("B");
    Label(AddScript<Recorder>(a), "a");
    Label(AddScript<Recorder>(b), "b");
    auto* system = AddScript<UI::EventSystem>(Make("Events"));
    // The data is made with an event system here, unlike the null used elsewhere, because this
    // test sets and reads the selection through it.
    UI::BaseEventInfo* data = UI::BaseEventInfo::New(system);
    data->set_selectedObject(a);
    // Selecting the same object again sends nothing: the expected list has a single "a:select" and
    // no deselect between the two calls.
    data->set_selectedObject(a);
    data->set_selectedObject(b);
    EXPECT_EQ(data->get_selectedObject(), b);
    // The old object hears of its deselection before the new one is selected, so the order of the
    // last two entries matters.
    EXPECT_EQ(Calls(), (Strings{"a:select", "a:deselect", "b:select"}));
}
} // namespace
