// The event trigger: entries by stored kind, in list order, over a snapshot of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/EventTrigger.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using EngineApiTests::AddScript;
using UI::EventDispatch;
using UITests::Calls;
using UITests::Label;
using Strings = std::vector<std::string>;

// Appends and removes entries of the trigger it points at from a trigger callback.
struct ListEditor : MovraEngine::MovraBehaviour
{
    // Set by the test after AddScript and before the event is sent, since Edit reads it unchecked.
    UI::EventTrigger* trigger;
    // Runs as a listener while the trigger is still walking its entries, so the edits below hit
    // the very list being walked. The event argument is unused but must stay, because ListenerFor
    // looks up methods that take one argument.
    void Edit(UI::BaseEventInfo*)
    {
        Calls().push_back("editor");
        tressel::List<UI::EventTriggerEntry*>* list = trigger->delegates;
        // Writing size directly shortens the list without touching the backing array. Starting
        // from three entries, size goes 3 to 1, and the add on the next line makes it 2.
        list->size = 1;                                       // drop everything after the editor's own entry
        tressel::ListAdd(list, UI::EventTriggerEntry::New()); // a click entry, not run this time
    }
};
tressel::ClassDef<ListEditor, MovraEngine::MovraBehaviour> s_ListEditor(
    EngineApiTests::kGameImage, "Game", "UIListEditor", [](tressel::ClassBuilder<ListEditor>& c) {
        c.Field("trigger", &ListEditor::trigger);
        // The registered name is what ListenerFor passes to FindMethod, so the two strings have to
        // match.
        c.Method<&ListEditor::Edit>("Edit");
    });

// A run-time listener of a trigger entry: the script's one-argument method.
MovraEngine::Events::ActionOf<tressel::Object*>* ListenerFor(tressel::Object* target, const char* method)
{
    using Action = MovraEngine::Events::ActionOf<tressel::Object*>;
    // The lookup goes by name and argument count on the object's run-time class. The result is
    // used unchecked, so the method must be registered with its ClassBuilder and take exactly one
    // argument.
    tressel::Method* found = tressel::FindMethod(target->klass, method, 1).method;
    return static_cast<Action*>(tressel::CreateDelegate(tressel::ClassOf<Action>(), target, found));
}

// Gives each test a trigger on an object of its own plus one labelled call target. Tests build
// entries with Entry, install them with SetEntries, send an event and compare the shared Calls
// log.
class UITriggerTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        UITests::ListUIImage();
        // The call log is shared between tests, so entries left by an earlier one would end up in
        // this test's comparison.
        Calls().clear();
        // The label becomes the prefix of the log line: TakeInfo on this target logs "t:info".
        m_Target = Label(AddScript<UITests::CallTarget>(Make("Target")), "t");
        m_Object = Make("Trigger");
        m_Trigger = AddScript<UI::EventTrigger>(m_Object);
    }
    // A stored call to the target's TakeInfo under a label of its own.
    UI::EventTriggerEntry* Entry(UI::EventTriggerKind kind, const char* label)
    {
        UI::EventTriggerEntry* entry = UI::EventTriggerEntry::New();
        entry->eventID = kind;
        UITests::CallTarget* target = Label(AddScript<UITests::CallTarget>(Make(label)), label);
        // AddAction attaches a run-time listener. The transfer test further down fills
        // m_StoredCalls instead, because it is about calls that are written out with the fields.
        entry->callback->AddAction(ListenerFor(target, "TakeInfo"));
        return entry;
    }
    // Replaces the whole list with a new one in the order given. Until this is called the trigger
    // has no list, which is the state the first test needs.
    void SetEntries(std::initializer_list<UI::EventTriggerEntry*> entries)
    {
        m_Trigger->delegates = tressel::NewList<UI::EventTriggerEntry*>();
        for (UI::EventTriggerEntry* entry : entries)
            tressel::ListAdd(m_Trigger->delegates, entry);
    }
    UITests::CallTarget* m_Target = nullptr;
    MovraEngine::GameObject* m_Object = nullptr;
    UI::EventTrigger* m_Trigger = nullptr;
};

TEST_F(UITriggerTest, ATriggerWithoutAListIgnoresEveryEvent)
{
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    // True means the trigger received the event as a handler, even though it had no entry to run.
    EXPECT_TRUE(EventDispatch::Execute<UI::PointerClickHandler>(m_Object, data,
                                                                EventDispatch::get_PointerClickHandler()));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UITriggerTest, EveryEntryOfTheKindRunsInListOrder)
{
    // This entry never joins the list. It only pins down the default kind, which later tests use
    // when they leave eventID unset.
    UI::EventTriggerEntry* byDefault = UI::EventTriggerEntry::New();
    EXPECT_EQ(byDefault->eventID, UI::EventTriggerKind::PointerClick);
    // The Select entry sits between the two click entries, so a walk that ignored the kind would
    // log three calls and one that stopped at the first match would log one.
    SetEntries({Entry(UI::EventTriggerKind::PointerClick, "first"), Entry(UI::EventTriggerKind::Select, "select"),
                Entry(UI::EventTriggerKind::PointerClick, "second")});
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    EventDispatch::Execute<UI::PointerClickHandler>(m_Object, data, EventDispatch::get_PointerClickHandler());
    EXPECT_EQ(Calls(), (Strings{"first:info", "second:info"}));
}

TEST_F(UITriggerTest, EachHandlerForwardsItsOwnStoredKind)
{
    // Stored kinds (0..16) against the dispatch table's interfaces.
    using K = UI::EventTriggerKind;
    // Each label is the entry's stored number, so the log line tells which kind ran. Drag is
    // stored as 5 but comes eighth in the dispatch table, hence "5:info" in the eighth place of
    // the expected list.
    SetEntries({Entry(K::PointerEnter, "0"), Entry(K::PointerExit, "1"), Entry(K::PointerDown, "2"),
                Entry(K::PointerUp, "3"), Entry(K::PointerClick, "4"), Entry(K::Drag, "5"), Entry(K::Drop, "6"),
                Entry(K::Scroll, "7"), Entry(K::UpdateSelected, "8"), Entry(K::Select, "9"),
                Entry(K::Deselect, "10"), Entry(K::Move, "11"), Entry(K::InitializePotentialDrag, "12"),
                Entry(K::BeginDrag, "13"), Entry(K::EndDrag, "14"), Entry(K::Submit, "15"), Entry(K::Cancel, "16")});
    UI::PointerEventInfo* pointer = UI::PointerEventInfo::New(nullptr);
    UI::MoveEventInfo* move = UI::MoveEventInfo::New(nullptr);
    std::vector<std::string> seen;
// Expanded for each row of the handler table. The row's data type name, turned into a string,
// picks the move event or the pointer event, and the cast gives both arms of the conditional a
// common type. When nothing was logged, "none" holds the place, so one missing forward shows as
// one wrong element and does not shift the rest.
#define MOVRA_UI_TEST_FORWARD(index, Interface, Method, Data)                                                          \
    Calls().clear();                                                                                                   \
    EventDispatch::Execute<UI::Interface>(                                                                             \
        m_Object, std::string(#Data) == "MoveEventInfo" ? static_cast<UI::BaseEventInfo*>(move) : pointer,             \
        EventDispatch::get_##Interface());                                                                             \
    seen.push_back(Calls().empty() ? std::string("none") : Calls().front());
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_TEST_FORWARD)
#undef MOVRA_UI_TEST_FORWARD
    // Table order: enter, exit, down, up, click, init-drag, begin, drag, end, drop, scroll,
    // update-selected, select, deselect, move, submit, cancel.
    EXPECT_EQ(seen, (Strings{"0:info", "1:info", "2:info", "3:info", "4:info", "12:info", "13:info", "5:info",
                             "14:info", "6:info", "7:info", "8:info", "9:info", "10:info", "11:info", "15:info",
                             "16:info"}));
}

TEST_F(UITriggerTest, ACallbackThatEditsTheListNeitherBreaksNorExtendsTheWalk)
{
    ListEditor* editor = AddScript<ListEditor>(Make("Editor"));
    editor->trigger = m_Trigger;
    // Keeps the default click kind and goes first in the list, so it is the one entry that
    // survives when Edit sets the size to 1.
    UI::EventTriggerEntry* editing = UI::EventTriggerEntry::New();
    editing->callback->AddAction(ListenerFor(editor, "Edit"));
    SetEntries({editing, Entry(UI::EventTriggerKind::PointerClick, "removed"),
                Entry(UI::EventTriggerKind::PointerClick, "alsoRemoved")});
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    m_Trigger->Execute(UI::EventTriggerKind::PointerClick, data);
    // The entries removed during the call still run from the snapshot; the appended one waits.
    EXPECT_EQ(Calls(), (Strings{"editor", "removed:info", "alsoRemoved:info"}));
    // Three entries cut to one, plus the one Edit appended.
    EXPECT_EQ(m_Trigger->delegates->size, 2);
}
} // namespace

namespace
{
// Writes the script's fields to memory, with the field layout taken from the instance's class.
// Finish comes before the copy so that the written data is complete in the stream.
std::vector<uint8_t> WriteScript(tressel::Object* instance)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    WriteScriptFields(transfer, instance, instance->klass, nullptr);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Counterpart of WriteScript. The layout again comes from the instance's class, so the instance
// must be of the class that was written, and both sides use the same transfer flags, 0.
void ReadScript(const std::vector<uint8_t>& data, tressel::Object* instance)
{
    MemoryCacheReader source(data.data(), data.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, data.size());
    ReadScriptFields(transfer, instance, instance->klass, nullptr);
    transfer.GetReader().End();
}

// Builds by hand the kind of call that is kept as data: a target and a method name in place of a
// delegate. The EventArguments mode hands the event's own argument to the method, which is how
// TakeInfo gets its info.
MovraEngine::Events::StoredCall* StoredCallTo(MovraEngine::Object* target, const char* method)
{
    using namespace MovraEngine::Events;
    auto* call = static_cast<StoredCall*>(tressel::NewObject(tressel::ClassOf<StoredCall>()));
    call->Construct();
    call->m_Target = target;
    call->m_MethodName = tressel::NewString(method);
    call->m_Mode = StoredCallMode::EventArguments;
    call->m_CallState = StoredCallState::On;
    return call;
}

TEST_F(UITriggerTest, StoredCallsOfATriggerSurviveTheFieldTransfer)
{
    UI::EventTriggerEntry* click = UI::EventTriggerEntry::New();
    tressel::ListAdd(click->callback->m_StoredCalls->m_Calls, StoredCallTo(m_Target, "TakeInfo"));
    UI::EventTriggerEntry* select = UI::EventTriggerEntry::New();
    select->eventID = UI::EventTriggerKind::Select;
    UITests::CallTarget* other = Label(AddScript<UITests::CallTarget>(Make("Other")), "other");
    tressel::ListAdd(select->callback->m_StoredCalls->m_Calls, StoredCallTo(other, "TakeInfo"));
    SetEntries({click, select});

    // The events below go to the copy's object, so the logged calls come from the entries that
    // were read back. The targets themselves are not copied: the references lead to the same "t"
    // and "other" components.
    const std::vector<uint8_t> data = WriteScript(m_Trigger);
    MovraEngine::GameObject* copyObject = Make("Copy");
    auto* copy = AddScript<UI::EventTrigger>(copyObject);
    ReadScript(data, copy);
    ASSERT_NE(copy->delegates, nullptr);
    ASSERT_EQ(copy->delegates->size, 2);
    // The second slot keeps its kind, so both the order and eventID came through. The click entry
    // in slot 0 is checked by the dispatch below.
    EXPECT_EQ(copy->delegates->items->Items()[1]->eventID, UI::EventTriggerKind::Select);

    UI::PointerEventInfo* pointer = UI::PointerEventInfo::New(nullptr);
    EventDispatch::Execute<UI::PointerClickHandler>(copyObject, pointer, EventDispatch::get_PointerClickHandler());
    EventDispatch::Execute<UI::SelectHandler>(copyObject, pointer, EventDispatch::get_SelectHandler());
    EXPECT_EQ(Calls(), (Strings{"t:info", "other:info"}));
}
} // namespace
