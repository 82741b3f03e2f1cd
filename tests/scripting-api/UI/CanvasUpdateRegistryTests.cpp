// The canvas update registry: three layout phases parent first, two graphic phases, queues
// emptied after every run, failures logged with the item's transform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using UI::CanvasUpdatePhase;
using UI::CanvasUpdateRegistry;
using UITests::Calls;
using Strings = std::vector<std::string>;

// Indexed by the numeric value of the phase, so the names must stand in the order of the enum,
// from BeforeLayout at 0 to LateBeforeRender at 4.
const char* PhaseName(CanvasUpdatePhase phase)
{
    static const char* const names[] = {"BeforeLayout", "Layout", "AfterLayout", "BeforeRender", "LateBeforeRender"};
    return names[static_cast<int>(phase)];
}

// Records every rebuild; can throw in one phase and queue another item in one phase.
struct RebuildRecorder : MovraEngine::MovraBehaviour
{
    tressel::String* label;
    // Holds a phase as its number, or -1 for no phase; queueIn follows the same rule.
    int32_t throwIn;
    int32_t queueIn;
    RebuildRecorder* queueLayout;
    RebuildRecorder* queueGraphic;

    // The call is recorded before anything else, so a rebuild that throws still appears in the
    // list. Queueing comes before throwing, which lets one recorder do both in the same phase.
    void Rebuild(CanvasUpdatePhase phase)
    {
        UITests::Record(label, PhaseName(phase));
        if (static_cast<int32_t>(phase) == queueIn)
        {
            if (queueLayout != nullptr)
                CanvasUpdateRegistry::QueueLayoutRebuild(queueLayout);
            if (queueGraphic != nullptr)
                CanvasUpdateRegistry::QueueGraphicRebuild(queueGraphic);
        }
        if (static_cast<int32_t>(phase) == throwIn)
            tressel::RaiseException("System", "InvalidOperationException", "rebuild failed on purpose");
    }
    MovraEngine::Transform* GetTransform() { return get_transform(); }
    // A destroyed engine object compares equal to null through op_Equality although the C++
    // pointer is still set, so a plain pointer test would not notice it.
    bool IsDestroyed() { return MovraEngine::Object::op_Equality(this, nullptr); }
};
// Registers the recorder as a script class that implements the rebuild interface. The method names
// are given as text and have to match those of the interface for the registry's calls to arrive
// here.
tressel::ClassDef<RebuildRecorder, MovraEngine::MovraBehaviour> s_RebuildRecorder(
    EngineApiTests::kGameImage, "Game", "UIRebuildRecorder", [](tressel::ClassBuilder<RebuildRecorder>& c) {
        c.Implements<UI::CanvasRebuildable>();
        c.Field("label", &RebuildRecorder::label);
        c.Field("throwIn", &RebuildRecorder::throwIn);
        c.Field("queueIn", &RebuildRecorder::queueIn);
        c.Field("queueLayout", &RebuildRecorder::queueLayout);
        c.Field("queueGraphic", &RebuildRecorder::queueGraphic);
        c.Method<&RebuildRecorder::Rebuild>("Rebuild");
        c.Method<&RebuildRecorder::GetTransform>("GetTransform");
        c.Method<&RebuildRecorder::IsDestroyed>("IsDestroyed");
    });

// Brings the shared registry to a known state before each test, since its queues outlive a single
// test.
class UIRegistryTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        UITests::ListUIImage();
        CanvasUpdateRegistry::GetInstance();
        // Runs the phases once to empty queues an earlier test may have filled. The call list is
        // cleared afterwards, because that run can itself record rebuilds.
        Run();
        Calls().clear();
    }
    // Puts a recorder on the given object, or on a new one named after the label. Both phase
    // numbers must be set to -1: zero would mean BeforeLayout, and the item would throw or queue
    // in the first phase.
    RebuildRecorder* Item(const char* label, MovraEngine::GameObject* go = nullptr)
    {
        auto* item = EngineApiTests::AddScript<RebuildRecorder>(go != nullptr ? go : Make(label));
        item->label = tressel::NewString(label);
        item->throwIn = -1;
        item->queueIn = -1;
        return item;
    }
    // Raises the canvas event instead of calling the registry, so the tests also cover the
    // registry's subscription to it.
    static void Run() { MovraEngine::Canvas::SendWillRenderCanvases(); }
    // Builds the expected records of one item, for example "a:Layout" from the label "a" and the
    // phase "Layout".
    static Strings Of(const char* label, std::initializer_list<const char*> phases)
    {
        Strings out;
        for (const char* phase : phases)
            out.push_back(std::string(label) + ":" + phase);
        return out;
    }
};

TEST_F(UIRegistryTest, TheWillRenderEventRunsLayoutThenGraphicPhasesAndEmptiesTheQueues)
{
    RebuildRecorder* a = Item("a");
    CanvasUpdateRegistry::QueueLayoutRebuild(a);
    CanvasUpdateRegistry::QueueLayoutRebuild(a); // twice: still once per phase
    CanvasUpdateRegistry::QueueGraphicRebuild(a);
    Run();
    EXPECT_EQ(Calls(), Of("a", {"BeforeLayout", "Layout", "AfterLayout", "BeforeRender", "LateBeforeRender"}));
    CanvasUpdateRegistry* registry = CanvasUpdateRegistry::GetInstance();
    EXPECT_EQ(registry->LayoutQueueCount(), 0);
    EXPECT_EQ(registry->GraphicQueueCount(), 0);
    Calls().clear();
    // A second event with empty queues must record nothing; an item left in a queue would be
    // rebuilt again here.
    Run();
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(CanvasUpdateRegistry::IsRunningLayoutPhases());
    EXPECT_FALSE(CanvasUpdateRegistry::IsRunningGraphicPhases());
}

TEST_F(UIRegistryTest, AParentQueuedAfterItsChildIsRebuiltFirstInEveryLayoutPhase)
{
    MovraEngine::GameObject* parent = Make("parent");
    MovraEngine::GameObject* child = Make("child");
    child->get_transform()->set_parent(parent->get_transform());
    // The child is queued first on purpose. In plain queue order it would lead each phase, so the
    // expected list holds only if items are sorted by their depth in the hierarchy.
    CanvasUpdateRegistry::QueueLayoutRebuild(Item("child", child));
    CanvasUpdateRegistry::QueueLayoutRebuild(Item("parent", parent));
    Run();
    EXPECT_EQ(Calls(), (Strings{"parent:BeforeLayout", "child:BeforeLayout", "parent:Layout", "child:Layout",
                                "parent:AfterLayout", "child:AfterLayout"}));
}

TEST_F(UIRegistryTest, ItemsQueuedDuringThePhasesJoinAtTheRightPoint)
{
    RebuildRecorder* first = Item("first");
    RebuildRecorder* late = Item("late");
    RebuildRecorder* drawn = Item("drawn");
    // The first item queues both others from inside its own Layout call, while the registry is
    // walking the layout queue.
    first->queueIn = static_cast<int32_t>(CanvasUpdatePhase::Layout);
    first->queueLayout = late;
    first->queueGraphic = drawn;
    CanvasUpdateRegistry::QueueLayoutRebuild(first);
    Run();
    // Queued in Layout: the rest of that pass and AfterLayout, not BeforeLayout; the graphic
    // queued during the layout phases is drawn in the same frame.
    EXPECT_EQ(Calls(), (Strings{"first:BeforeLayout", "first:Layout", "late:Layout", "first:AfterLayout",
                                "late:AfterLayout", "drawn:BeforeRender", "drawn:LateBeforeRender"}));
}

TEST_F(UIRegistryTest, AGraphicQueuedDuringTheGraphicPhasesIsRefusedWithAnErrorAndNotRebuiltNextFrame)
{
    RebuildRecorder* a = Item("a");
    RebuildRecorder* b = Item("b");
    a->queueIn = static_cast<int32_t>(CanvasUpdatePhase::BeforeRender);
    a->queueGraphic = b;
    CanvasUpdateRegistry::QueueGraphicRebuild(a);
    // In BeforeRender the item a asks for b to be queued. The request is refused with a logged
    // error, so b has no record and a still completes both graphic phases.
    Run();
    EXPECT_EQ(Calls(), (Strings{"a:BeforeRender", "a:LateBeforeRender"}));
    EXPECT_TRUE(ConsoleContains("for a graphic rebuild while the graphic rebuild phases run"));
    Calls().clear();
    // Switched off so that a later rebuild of a could not ask for b again.
    a->queueIn = -1;
    Run();
    EXPECT_TRUE(Calls().empty()) << "the refused item waits until it is queued again";
    // Queued outside the phases, the same item is accepted, so the refusal left no lasting mark on
    // it.
    CanvasUpdateRegistry::QueueGraphicRebuild(b);
    Run();
    EXPECT_EQ(Calls(), Of("b", {"BeforeRender", "LateBeforeRender"}));
}

TEST_F(UIRegistryTest, ARebuildThatThrowsIsLoggedAndTheOthersStillRun)
{
    RebuildRecorder* a = Item("a");
    RebuildRecorder* b = Item("b");
    a->throwIn = static_cast<int32_t>(CanvasUpdatePhase::Layout);
    CanvasUpdateRegistry::QueueLayoutRebuild(a);
    CanvasUpdateRegistry::QueueLayoutRebuild(b);
    Run();
    // Two items in three layout phases make six records. The throwing call is among them because
    // it was recorded first, and a still gets its AfterLayout call.
    EXPECT_EQ(Calls().size(), 6u);
    EXPECT_TRUE(ConsoleContains("rebuild failed on purpose"));
    // The exception must not skip the end of the run: a queue left full or a running flag left set
    // would disturb the next frame.
    EXPECT_EQ(CanvasUpdateRegistry::GetInstance()->LayoutQueueCount(), 0);
    EXPECT_FALSE(CanvasUpdateRegistry::IsRunningLayoutPhases());
}

TEST_F(UIRegistryTest, DestroyedItemsAreDroppedAndRemovalTakesAnItemOut)
{
    RebuildRecorder* gone = Item("gone");
    RebuildRecorder* removed = Item("removed");
    RebuildRecorder* kept = Item("kept");
    for (RebuildRecorder* item : {gone, removed, kept})
        CanvasUpdateRegistry::QueueGraphicRebuild(item);
    // Covers the two ways out of the queue: one item is taken out by request, the other is
    // destroyed while still queued and has to be skipped during the run. What remains is the two
    // graphic phases of the third.
    CanvasUpdateRegistry::RemoveFromRebuildQueues(removed);
    DestroyNow(gone);
    Run();
    EXPECT_EQ(Calls(), Of("kept", {"BeforeRender", "LateBeforeRender"}));
}
} // namespace
