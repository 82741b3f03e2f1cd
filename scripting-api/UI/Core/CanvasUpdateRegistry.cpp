/*
 * Collects items whose layout or graphics must be rebuilt and works them off when the canvases are
 * about to render. The single registry is made on first use and hooks RunRebuilds to the canvas
 * event. That run drops dead items, sorts the layout queue from the root down and takes it through
 * three layout phases, then takes the graphic queue through two render phases. Two flags, each
 * raised while its queue is walked, make the queue methods refuse changes that would disturb the
 * walk. Items are managed objects reached through the CanvasRebuildable interface.
 */
#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"

#include <string>
#include <vector>

#include "platform/tressel/Delegate.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/UIComponentBase.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
CanvasUpdateRegistry* CanvasUpdateRegistry::s_Instance = nullptr;

namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
constexpr uint32_t kRebuildInterfaceFlags = tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract;

ClassDef<CanvasUpdatePhase> s_CanvasUpdatePhase(kUIImageName, kUINamespace, "CanvasUpdatePhase");

ClassDef<CanvasRebuildable> s_CanvasRebuildable(kUIImageName, kUINamespace, "CanvasRebuildable",
                                                [](ClassBuilder<CanvasRebuildable>& c) {
    c.Abstract<void(CanvasUpdatePhase)>("Rebuild");
    c.Abstract<Transform*()>("GetTransform");
    c.Abstract<bool()>("IsDestroyed");
}, kRebuildInterfaceFlags);

ClassDef<CanvasUpdateRegistry> s_CanvasUpdateRegistry(kUIImageName, kUINamespace, "CanvasUpdateRegistry",
                                                      [](ClassBuilder<CanvasUpdateRegistry>& c) {
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("performingLayoutUpdate", &CanvasUpdateRegistry::performingLayoutUpdate, kState);
    c.Field("performingGraphicUpdate", &CanvasUpdateRegistry::performingGraphicUpdate, kState);
    c.StaticField("s_Instance", &CanvasUpdateRegistry::s_Instance, tressel::kFieldPrivate);
    c.Method<&CanvasUpdateRegistry::GetInstance>("get_instance");
    c.Method<&CanvasUpdateRegistry::QueueLayoutRebuild>("QueueLayoutRebuild");
    c.Method<&CanvasUpdateRegistry::QueueGraphicRebuild>("QueueGraphicRebuild");
    c.Method<&CanvasUpdateRegistry::RemoveFromRebuildQueues>("RemoveFromRebuildQueues");
    c.Method<&CanvasUpdateRegistry::IsRunningLayoutPhases>("IsRunningLayoutPhases");
    c.Method<&CanvasUpdateRegistry::IsRunningGraphicPhases>("IsRunningGraphicPhases");
    c.Method<&CanvasUpdateRegistry::RunRebuilds>("RunRebuilds", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed);

// Finds an interface method by the name and argument count registered above, so a rename must be
// made in both places. The callers keep the result in a function-local static, which makes this a
// one-time search for each method.
tressel::Method* RebuildableMethod(const char* name, int arguments)
{
    return tressel::FindMethod(tressel::ClassOf<CanvasRebuildable>(), name, arguments).method;
}

void LogWithItem(const char* opening, tressel::Object* item, const char* closing)
{
    const std::string text = opening + tressel::StringToUtf8(ObjectToString(item)) + closing;
    Debug::LogError(tressel::NewString(text.c_str()));
}

// Walks one queue through one phase; the count is read afresh before every step, so items
// queued by a rebuild are visited in the same pass.
void RunPhase(CanvasUpdateRegistry::Queue& queue, CanvasUpdatePhase phase)
{
    for (int32_t i = 0; i < queue.get_Count(); ++i)
    {
        tressel::Object* item = queue.get_Item(i);
        if (!CanvasUpdateRegistry::IsValidForRebuild(item))
            continue;
        // Catching inside the loop keeps one failing item from stopping the others. The item stays
        // in the queue, so it is tried again in the next phase and may log once per phase.
        try
        {
            CanvasRebuildable::Rebuild(item, phase);
        }
        catch (const tressel::ManagedException& failure)
        {
            Transform* context = CanvasRebuildable::GetTransform(item);
            Debug::Internal_LogException(failure.GetObject(), context);
        }
    }
}

bool IsNullOrDestroyed(tressel::Object* item) { return item == nullptr || CanvasRebuildable::IsDestroyed(item); }
} // namespace

void CanvasRebuildable::Rebuild(tressel::Object* item, CanvasUpdatePhase phase)
{
    static tressel::Method* const method = RebuildableMethod("Rebuild", 1);
    Reflection::CallVirtual<void>(item, method, phase);
}

Transform* CanvasRebuildable::GetTransform(tressel::Object* item)
{
    static tressel::Method* const method = RebuildableMethod("GetTransform", 0);
    return Reflection::CallVirtual<Transform*>(item, method);
}

bool CanvasRebuildable::IsDestroyed(tressel::Object* item)
{
    static tressel::Method* const method = RebuildableMethod("IsDestroyed", 0);
    static tressel::Method* const componentForm =
        Reflection::BaseVirtual(tressel::ClassOf<UIComponentBase>(), "IsDestroyed", 0);
    // The component base's own answer needs no managed call (and no boxed result).
    if (tressel::VirtualMethodFor(item, tressel::MethodHandle{method, nullptr}).method == componentForm)
        return static_cast<UIComponentBase*>(item)->IsDestroyed();
    return Reflection::CallVirtual<bool>(item, method);
}

void CanvasUpdateRegistry::Construct()
{
    performingLayoutUpdate = false;
    performingGraphicUpdate = false;
    layoutRebuildQueue = new Queue();
    graphicRebuildQueue = new Queue();
    // The registry lives as long as the process; its queues are listed where the leak checker
    // sees them too (the registry itself is the collector's memory).
    static std::vector<Queue*> kept;
    kept.insert(kept.end(), {layoutRebuildQueue, graphicRebuildQueue});
}

CanvasUpdateRegistry* CanvasUpdateRegistry::GetInstance()
{
    if (s_Instance != nullptr)
        return s_Instance;
    auto* registry =
        static_cast<CanvasUpdateRegistry*>(tressel::NewObject(tressel::ClassOf<CanvasUpdateRegistry>()));
    registry->Construct();
    s_Instance = registry;
    static tressel::Method* const handler =
        tressel::FindMethod(tressel::ClassOf<CanvasUpdateRegistry>(), "RunRebuilds", 0).method;
    auto* subscriber = static_cast<Canvas::WillRenderCanvases*>(
        tressel::CreateDelegate(tressel::ClassOf<Canvas::WillRenderCanvases>(), registry, handler));
    // Reached only when the registry is first made, so the handler is subscribed once. Even a
    // query such as IsRunningLayoutPhases creates the registry if there is none yet.
    Canvas::add_willRenderCanvases(subscriber);
    return registry;
}

// Allowed even during the layout phases: the item joins the phase in progress and those after it,
// but misses the ones already finished. An item queued during the graphic phases waits for the
// next run, as the layout walk is over by then.
void CanvasUpdateRegistry::QueueLayoutRebuild(tressel::Object* item) { GetInstance()->layoutRebuildQueue->Add(item); }

void CanvasUpdateRegistry::QueueGraphicRebuild(tressel::Object* item)
{
    CanvasUpdateRegistry* self = GetInstance();
    if (self->performingGraphicUpdate)
    {
        // The walk in progress must not grow: the item is not queued, now or for the next frame.
        LogWithItem("Trying to add ", item, " for a graphic rebuild while the graphic rebuild phases run.");
        return;
    }
    self->graphicRebuildQueue->Add(item);
}

void CanvasUpdateRegistry::RemoveFromRebuildQueues(tressel::Object* item)
{
    CanvasUpdateRegistry* self = GetInstance();
    const char* const opening = "Trying to remove ";
    const char* const closing = " from the rebuild list while its rebuild phases run.";
    // Each queue is judged by its own flag, so during the layout walk an item can still leave the
    // graphic queue. Removing from the queue being walked could move items under the index
    // RunPhase counts with, so that one is skipped.
    if (self->performingLayoutUpdate)
        LogWithItem(opening, item, closing);
    else
        self->layoutRebuildQueue->Remove(item);
    if (self->performingGraphicUpdate)
        LogWithItem(opening, item, closing);
    else
        self->graphicRebuildQueue->Remove(item);
}

bool CanvasUpdateRegistry::IsRunningLayoutPhases() { return GetInstance()->performingLayoutUpdate; }
bool CanvasUpdateRegistry::IsRunningGraphicPhases() { return GetInstance()->performingGraphicUpdate; }

void CanvasUpdateRegistry::RunRebuilds()
{
    // Must come before the sort: CompareDepth asks each item for its transform and has no test for
    // null or destroyed items.
    layoutRebuildQueue->RemoveAll(&IsNullOrDestroyed);
    graphicRebuildQueue->RemoveAll(&IsNullOrDestroyed);

    performingLayoutUpdate = true;
    layoutRebuildQueue->Sort(&CompareDepth);
    for (CanvasUpdatePhase phase :
         {CanvasUpdatePhase::BeforeLayout, CanvasUpdatePhase::Layout, CanvasUpdatePhase::AfterLayout})
        RunPhase(*layoutRebuildQueue, phase);
    layoutRebuildQueue->Clear();
    performingLayoutUpdate = false;

    // Because graphics come second, an item that a layout rebuild queues for a graphic rebuild is
    // still handled in this same run.
    performingGraphicUpdate = true;
    for (CanvasUpdatePhase phase : {CanvasUpdatePhase::BeforeRender, CanvasUpdatePhase::LateBeforeRender})
        RunPhase(*graphicRebuildQueue, phase);
    graphicRebuildQueue->Clear();
    performingGraphicUpdate = false;
}

int32_t CanvasUpdateRegistry::CountAncestors(Transform* transform)
{
    // A null transform, or one the engine's own object test turns down, counts as 0, the same as a
    // root. A child of a root gives 1, a grandchild 2.
    if (!MovraEngine::Object::op_Implicit(transform))
        return 0;
    int32_t count = 0;
    Transform* parent = transform->get_parentInternal();
    while (MovraEngine::Object::op_Implicit(parent))
    {
        ++count;
        parent = parent->get_parentInternal();
    }
    return count;
}

int32_t CanvasUpdateRegistry::CompareDepth(tressel::Object* a, tressel::Object* b)
{
    // Negative when a is nearer to the root: a root against a grandchild gives 0 - 2 = -2, so
    // parents are laid out before their children.
    return CountAncestors(CanvasRebuildable::GetTransform(a)) - CountAncestors(CanvasRebuildable::GetTransform(b));
}

bool CanvasUpdateRegistry::IsValidForRebuild(tressel::Object* item)
{
    if (item == nullptr)
        return false;
    if (!tressel::IsInstanceOf(item, tressel::ClassOf<MovraEngine::Object>()))
        return true;
    // The pointer is known to be non-null here, so this asks the engine's comparison instead: an
    // object that it treats as equal to null is skipped by RunPhase. Items that are not engine
    // objects have already passed above without this check.
    return MovraEngine::Object::NotEqual(static_cast<MovraEngine::Object*>(item), nullptr);
}

namespace detail
{
void LinkCanvasUpdateRegistry() {}
} // namespace detail
} // namespace MovraEngine::UI
