// Callback lists: duplicates, one-shot entries, lists changed while they run, destroyed
// targets and message entries sent to a script component.
#include <string>
#include <vector>

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using XUI::EventDelegate;

namespace
{
std::vector<std::string> g_Calls;
EventDelegate::List* g_RunningList = nullptr;
EventDelegate* g_Replacement = nullptr;

struct Callee : tressel::Object
{
    int32_t id;
    void Hit() { g_Calls.push_back("hit" + std::to_string(id)); }
    // Puts the replacement entry in its own place.
    void Replace()
    {
        g_Calls.push_back("replace" + std::to_string(id));
        g_RunningList->items->Items()[0] = g_Replacement;
    }
    // Removes the first entry (itself when it is first).
    void RemoveFirst()
    {
        g_Calls.push_back("remove" + std::to_string(id));
        for (int32_t i = 0; i + 1 < g_RunningList->size; ++i)
            g_RunningList->items->Items()[i] = g_RunningList->items->Items()[i + 1];
        --g_RunningList->size;
    }
    void Append()
    {
        g_Calls.push_back("append" + std::to_string(id));
        tressel::ListAdd(g_RunningList, g_Replacement);
    }
};

struct PingScript : MovraEngine::MovraBehaviour
{
    void Ping() { g_Calls.push_back("ping"); }
};

tressel::ClassDef<Callee> s_Callee(XUI::kToolkitImage, "ToolkitTests", "Callee",
                                   [](tressel::ClassBuilder<Callee>& c)
                                   {
                                       c.Method<&Callee::Hit>("Hit");
                                       c.Method<&Callee::Replace>("Replace");
                                       c.Method<&Callee::RemoveFirst>("RemoveFirst");
                                       c.Method<&Callee::Append>("Append");
                                   });
tressel::ClassDef<PingScript, MovraEngine::MovraBehaviour> s_Ping(XUI::kToolkitImage, "ToolkitTests", "PingScript",
                                                                  [](tressel::ClassBuilder<PingScript>& c)
                                                                  { c.Method<&PingScript::Ping>("Ping"); });

class EventDelegateTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        g_Calls.clear();
        m_List = tressel::NewList<EventDelegate*>();
        g_RunningList = m_List;
    }
    EventDelegate::Handler* Handler(int32_t id, const char* method = "Hit")
    {
        auto* callee = static_cast<Callee*>(tressel::NewObject(tressel::ClassOf<Callee>()));
        callee->id = id;
        return EventDelegate::MakeHandler(callee, tressel::FindMethod(tressel::ClassOf<Callee>(), method, 0).method);
    }
    EventDelegate::List* m_List = nullptr;
};
} // namespace

TEST_F(EventDelegateTest, AHandlerIsAddedOnceAndKeepsItsOneShotFlag)
{
    EventDelegate::Handler* one = Handler(1);
    EventDelegate* first = EventDelegate::Add(m_List, one);
    // An equal handler (same method on the same target) finds the first entry.
    EventDelegate::Handler* same = EventDelegate::MakeHandler(one->target, one->method);
    EXPECT_EQ(EventDelegate::Add(m_List, same, true), first);
    EXPECT_FALSE(first->oneShot);
    EXPECT_EQ(m_List->size, 1);
    EXPECT_EQ(EventDelegate::Add(nullptr, one), nullptr);
    EXPECT_EQ(ToolkitTests::ConsoleCount(XUI::kEventDelegateNullListWarning), 1);
}

TEST_F(EventDelegateTest, OneShotEntriesRunOnceAndEntriesRunInOrder)
{
    EventDelegate::Add(m_List, Handler(1), true);
    EventDelegate::Add(m_List, Handler(2));
    EventDelegate::Add(m_List, Handler(3), true);
    EventDelegate::RunList(m_List);
    EventDelegate::RunList(m_List);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"hit1", "hit2", "hit3", "hit2"}));
    EXPECT_EQ(m_List->size, 1);
}

TEST_F(EventDelegateTest, ListsChangedWhileRunning)
{
    // A one-shot entry that replaced itself is not removed; its replacement runs next.
    g_Replacement = EventDelegate::New(Handler(9));
    EventDelegate::Add(m_List, Handler(1, "Replace"), true);
    EventDelegate::Add(m_List, Handler(2));
    EventDelegate::RunList(m_List);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"replace1", "hit9", "hit2"}));
    EXPECT_EQ(m_List->size, 2);

    // An entry that removes itself does not make the next one skipped.
    g_Calls.clear();
    EventDelegate::Assign(m_List, Handler(1, "RemoveFirst"));
    EventDelegate::Add(m_List, Handler(2));
    EventDelegate::RunList(m_List);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"remove1", "hit2"}));

    // Entries appended while running run in the same pass.
    g_Calls.clear();
    g_Replacement = EventDelegate::New(Handler(5));
    EventDelegate::Assign(m_List, Handler(4, "Append"));
    EventDelegate::RunList(m_List);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"append4", "hit5"}));
}

TEST_F(EventDelegateTest, EqualityValidityAndRemoval)
{
    EventDelegate* empty = EventDelegate::New();
    EXPECT_TRUE(empty->Equals(nullptr));
    EXPECT_FALSE(EventDelegate::New(Handler(1))->Equals(nullptr));
    EXPECT_EQ(empty->ToString(), nullptr);
    EXPECT_EQ(tressel::StringToUtf8(EventDelegate::New(Handler(1))->ToString()), "[delegate]");

    // Removing an absent handler removes the first entry that is not valid.
    tressel::ListAdd(m_List, EventDelegate::New(Handler(1)));
    tressel::ListAdd(m_List, empty);
    EXPECT_TRUE(EventDelegate::Remove(m_List, static_cast<EventDelegate::Handler*>(nullptr)));
    EXPECT_EQ(m_List->size, 1);
    EXPECT_FALSE(EventDelegate::Remove(m_List, Handler(7)));
    EXPECT_FALSE(EventDelegate::Remove(nullptr, Handler(7)));
    EXPECT_EQ(empty->GetHashCode(), EventDelegate::New(Handler(3))->GetHashCode());
    // The shared hash is the run time's string hash of the class's fixed text.
    EXPECT_EQ(empty->GetHashCode(), tressel::StringHashCode(tressel::NewString(XUI::kEventDelegateHashText)));
    EXPECT_TRUE(EventDelegate::AnyValid(m_List));
    EXPECT_FALSE(EventDelegate::AnyValid(nullptr));
}

TEST_F(EventDelegateTest, MessageEntriesReachScriptsAndSkipDestroyedTargets)
{
    MovraEngine::GameObject* holder = ToolkitTests::MakeObject("Pinged");
    PingScript* script = holder->AddComponent<PingScript>();
    ASSERT_NE(script, nullptr);
    EventDelegate* entry = EventDelegate::New(script, tressel::NewString("Ping"));
    EXPECT_TRUE(entry->IsValid());
    EXPECT_TRUE(entry->IsEnabled());
    EXPECT_EQ(tressel::StringToUtf8(entry->ToString()), "PingScript/Ping");
    EventDelegate::Add(m_List, entry);
    // Same target and name: nothing added.
    EventDelegate::Add(m_List, EventDelegate::New(script, tressel::NewString("Ping")), true);
    EXPECT_EQ(m_List->size, 1);
    EXPECT_NE(m_List->items->Items()[0], entry);
    EventDelegate::RunList(m_List);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"ping"}));

    // A target and a name of a handler entry turn it into a message entry.
    EventDelegate* changed = EventDelegate::New(Handler(1));
    changed->set_target(script);
    changed->set_methodName(tressel::NewString(""));
    EXPECT_FALSE(changed->IsValid());
    EXPECT_EQ(tressel::StringToUtf8(changed->ToString()), "PingScript/[no method]");

    MovraEngine::Object::DestroyImmediate(script);
    EXPECT_FALSE(m_List->items->Items()[0]->IsValid());
    EXPECT_FALSE(EventDelegate::AnyValid(m_List));
    g_Calls.clear();
    EventDelegate::RunList(m_List);
    EXPECT_TRUE(g_Calls.empty());

    // A destroyed target counts as none: no text form, and adding the entry adds it as a
    // handler entry without a handler rather than as a copy of the message entry.
    EXPECT_EQ(entry->ToString(), nullptr);
    EventDelegate::List* other = tressel::NewList<EventDelegate*>();
    EventDelegate::Add(other, EventDelegate::New(script, tressel::NewString("Ping")), false);
    ASSERT_EQ(other->size, 1);
    EXPECT_EQ(other->items->Items()[0]->get_methodName(), nullptr);
    EXPECT_FALSE(other->items->Items()[0]->IsValid());
}
