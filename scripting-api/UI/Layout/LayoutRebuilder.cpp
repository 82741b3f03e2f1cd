/*
 * Turns requests to lay out a rect into one queued entry per layout root, then rebuilds that
 * root's subtree when the entry is run. A request climbs through the parents that have live layout
 * groups, and the topmost one is looked up in a shared table so that repeated requests reuse the
 * same entry. The Layout phase runs compute and drive passes, horizontal before vertical, and the
 * AfterLayout phase takes the entry out of the table. Requests arrive through the graphics hook,
 * through the engine's reapply event or by a direct call.
 */
#include "scripting-api/UI/Layout/LayoutRebuilder.h"

#include <gc/gc_allocator.h>

#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/tressel/Delegate.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/Layout/LayoutInterfaces.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<LayoutRebuildEntry> s_LayoutRebuildEntry(kUIImageName, kUINamespace, "LayoutRebuildEntry",
                                                  [](ClassBuilder<LayoutRebuildEntry>& c) {
    c.Implements<CanvasRebuildable>();
    c.Field("m_ToRebuild", &LayoutRebuildEntry::root, tressel::kFieldPrivate);
    c.Field("m_CachedHashFromTransform", &LayoutRebuildEntry::cachedHash, tressel::kFieldPrivate);
    c.Method<&LayoutRebuildEntry::Rebuild>("Rebuild");
    c.Method<&LayoutRebuildEntry::GetTransform>("GetTransform");
    c.Method<&LayoutRebuildEntry::IsDestroyed>("IsDestroyed");
    c.Virtual<&LayoutRebuildEntry::ToString>("ToString");
    c.Virtual<&LayoutRebuildEntry::GetHashCode>("GetHashCode");
}, tressel::kTypePublic | tressel::kTypeSealed);

// OnDrivenPropertiesReapplied must stay registered under this name with one parameter, because the
// first layout request looks it up that way to build its delegate.
ClassDef<LayoutRebuilder> s_LayoutRebuilder(kUIImageName, kUINamespace, "LayoutRebuilder",
                                            [](ClassBuilder<LayoutRebuilder>& c) {
    c.Method<&LayoutRebuilder::RequestLayoutRebuild>("RequestLayoutRebuild");
    c.Method<&LayoutRebuilder::RequestRootRebuild>("RequestRootRebuild");
    c.Method<&LayoutRebuilder::HasLayoutGroup>("HasLayoutGroup");
    c.Method<&LayoutRebuilder::HasLayoutDriver>("HasLayoutDriver");
    c.Method<&DropDisabledBehaviours>("DropDisabledBehaviours");
    c.Method<&LayoutRebuilder::OnDrivenPropertiesReapplied>("OnDrivenPropertiesReapplied");
}, tressel::kTypePublic | tressel::kTypeSealed);

// The entry waiting for each root. Entries equal by root must be one object for the
// registry's set; an entry leaves this table when its root's last layout phase has run.
using EntryTable = std::unordered_map<RectTransform*, LayoutRebuildEntry*, std::hash<RectTransform*>,
                                      std::equal_to<RectTransform*>,
                                      traceable_allocator<std::pair<RectTransform* const, LayoutRebuildEntry*>>>;
EntryTable& RebuildEntries()
{
    // The nodes are in memory the collector scans (the table holds managed references).
    static EntryTable* table = new EntryTable();
    return *table;
}

// Null passes through, so the parent of a topmost transform can be handed in unchecked.
RectTransform* AsRect(Transform* transform)
{
    return transform != nullptr ? AsInstance<RectTransform>(transform) : nullptr;
}

// Switched-off behaviours are dropped before counting, so a rect whose only group is disabled
// answers false and a climbing request stops below it. The missing test comes first because the
// game object is read from the rect.
bool HasLiveComponent(RectTransform* rect, tressel::Class* iface)
{
    if (IsMissing(rect))
        return false;
    PooledComponentList components;
    ComponentsImplementing(rect->get_gameObject(), iface, components.list);
    DropDisabledBehaviours(components.list);
    return components.Count() > 0;
}

// The child count is read once, so a pass must not add or remove children of this rect while the
// loop runs. Children that are not rect transforms are skipped together with their subtrees.
void ForEachChild(RectTransform* rect, void (*pass)(RectTransform*, bool), bool vertical)
{
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        RectTransform* child = AsRect(rect->GetChild(i));
        if (child != nullptr)
            pass(child, vertical);
    }
}

void RequestHook(RectTransform* rect) { LayoutRebuilder::RequestLayoutRebuild(rect); }
} // namespace

// --- Entry ---
void LayoutRebuildEntry::Rebuild(CanvasUpdatePhase phase)
{
    // Phases other than Layout and AfterLayout fall through without effect.
    if (phase == CanvasUpdatePhase::Layout)
        LayoutRebuilder::RebuildRoot(root);
    // After the last layout phase a request for this root needs a new entry (the registry
    // empties its queue once the layout phases end).
    if (phase == CanvasUpdatePhase::AfterLayout)
    {
        auto found = RebuildEntries().find(root);
        // The entry removes only its own record. If the table holds a newer entry for the same
        // root, that one stays and its pending request is not lost.
        if (found != RebuildEntries().end() && found->second == this)
            RebuildEntries().erase(found);
    }
}

Transform* LayoutRebuildEntry::GetTransform() { return root; }
bool LayoutRebuildEntry::IsDestroyed() { return IsMissing(root); }

tressel::String* LayoutRebuildEntry::ToString()
{
    const std::string text = "(Layout Rebuild for) " + tressel::StringToUtf8(ObjectToString(root));
    return tressel::NewString(text.c_str());
}

// --- Rebuilder ---
void LayoutRebuilder::Install() { SetLayoutRebuildRequest(&RequestHook); }

// Finds the topmost rect affected by a change. For a label in a row group, inside a column group,
// inside a plain panel, the climb goes label, row, column and stops there, since the panel has no
// live group. A group above the panel is not reached, as the chain of groups must be unbroken.
void LayoutRebuilder::RequestLayoutRebuild(RectTransform* rect)
{
    // The class's first use subscribes to the engine's reapply-driven event.
    static const bool subscribed = [] {
        static tressel::Method* const handler =
            tressel::FindMethod(tressel::ClassOf<LayoutRebuilder>(), "OnDrivenPropertiesReapplied", 1).method;
        // The target is null because the handler is static. The setup runs once, ahead of the
        // missing test, so even a request with no rect subscribes.
        auto* subscriber = static_cast<RectTransform::ReapplyDrivenProperties*>(tressel::CreateDelegate(
            tressel::ClassOf<RectTransform::ReapplyDrivenProperties>(), nullptr, handler));
        RectTransform::add_reapplyDrivenProperties(subscriber);
        return true;
    }();
    (void)subscribed;
    if (IsMissing(rect))
        return;
    RectTransform* root = rect;
    for (;;)
    {
        // At the top of the hierarchy this gives null, which HasLayoutGroup answers with false,
        // and that ends the loop.
        RectTransform* parent = AsRect(root->get_parent());
        if (!HasLayoutGroup(parent))
            break;
        root = parent;
    }
    // If the climb moved, the root is known to have a live group. If it did not, the rect needs a
    // driver of its own, a group or a fitter, or there is nothing to lay out.
    if (root == rect && !HasLayoutDriver(rect))
        return;
    RequestRootRebuild(root);
}

// Queues the root as given, without climbing or looking for a driver. The sweep for destroyed
// roots runs only when a new entry is needed and at least 64 are held: the 64th insertion skips
// it, the 65th sweeps first. Erasing returns the next iterator, so the loop stays valid.
void LayoutRebuilder::RequestRootRebuild(RectTransform* root)
{
    if (IsMissing(root))
        return;
    EntryTable& entries = RebuildEntries();
    auto found = entries.find(root);
    LayoutRebuildEntry* entry = nullptr;
    if (found != entries.end())
        entry = found->second;
    else
    {
        // Entries of roots destroyed while queued are never run; drop them now and then.
        if (entries.size() >= 64)
            for (auto it = entries.begin(); it != entries.end();)
                it = IsMissing(it->first) ? entries.erase(it) : std::next(it);
        entry = static_cast<LayoutRebuildEntry*>(tressel::NewObject(tressel::ClassOf<LayoutRebuildEntry>()));
        entry->root = root;
        // The hash is taken while the root is known to be alive, and the stored copy needs no
        // further call on the root.
        entry->cachedHash = root->GetHashCode();
        entries.emplace(root, entry);
    }
    // An entry already in the table is queued again as the same object, so a repeated request does
    // not give the registry a second entry for one root.
    CanvasUpdateRegistry::QueueLayoutRebuild(entry);
}

bool LayoutRebuilder::HasLayoutGroup(RectTransform* rect)
{
    return HasLiveComponent(rect, tressel::ClassOf<ChildLayoutDriver>());
}

// Wider than HasLayoutGroup: a lone fitter passes here, yet it does not make its rect a group that
// a child's request would climb to.
bool LayoutRebuilder::HasLayoutDriver(RectTransform* rect)
{
    return HasLiveComponent(rect, tressel::ClassOf<LayoutDriver>());
}

void LayoutRebuilder::OnDrivenPropertiesReapplied(RectTransform* rect) { RequestLayoutRebuild(rect); }

// The horizontal axis is finished before vertical input is computed, so a height that depends on
// width, as with wrapped text, is worked out from the width just set. Within an axis, sizes must
// be computed before they are used for placing.
void LayoutRebuilder::RebuildRoot(RectTransform* root)
{
    ComputePass(root, false);
    DrivePass(root, false);
    ComputePass(root, true);
    DrivePass(root, true);
}

// Works from the leaves up: children report first, so a group sums sizes that are already current.
// A rect with no live size provider ends the descent, and nothing below it is computed in this
// pass.
void LayoutRebuilder::ComputePass(RectTransform* rect, bool vertical)
{
    if (IsMissing(rect))
        return;
    PooledComponentList providers;
    ComponentsImplementing(rect->get_gameObject(), tressel::ClassOf<LayoutSizeProvider>(), providers.list);
    DropDisabledBehaviours(providers.list);
    if (providers.Count() == 0)
        return;
    ForEachChild(rect, &ComputePass, vertical);
    for (int32_t i = 0; i < providers.Count(); ++i)
    {
        if (vertical)
            LayoutSizeProvider::ComputeVerticalInput(providers.At(i));
        else
            LayoutSizeProvider::ComputeHorizontalInput(providers.At(i));
    }
}

// Works from the top down, the reverse of ComputePass, because a child group can share out its
// space only after its parent has sized it. The descent ends at a rect with no live driver; a
// group farther down is a root of its own, since climbing requests stop at that same gap.
void LayoutRebuilder::DrivePass(RectTransform* rect, bool vertical)
{
    if (IsMissing(rect))
        return;
    PooledComponentList drivers;
    ComponentsImplementing(rect->get_gameObject(), tressel::ClassOf<LayoutDriver>(), drivers.list);
    DropDisabledBehaviours(drivers.list);
    if (drivers.Count() == 0)
        return;
    // Self drivers first: a fitter sizes its rect before a group on it places the children.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < drivers.Count(); ++i)
        {
            Component* driver = drivers.At(i);
            const bool self = tressel::IsInstanceOf(driver, tressel::ClassOf<SelfLayoutDriver>());
            // Pass 0 runs the self drivers and pass 1 the others, so a list of group, fitter runs
            // as fitter, group. Each driver runs once, and the component order holds within either
            // kind.
            if (self != (pass == 0))
                continue;
            if (vertical)
                LayoutDriver::DriveVertical(driver);
            else
                LayoutDriver::DriveHorizontal(driver);
        }
    // Recursing after both passes means the children see the sizes that this rect's drivers have
    // just set.
    ForEachChild(rect, &DrivePass, vertical);
}

namespace detail
{
// Installs the same function as the load-time initialiser below, so the order in which the two run
// makes no difference.
void LinkLayoutRebuilder() { LayoutRebuilder::Install(); }
} // namespace detail

namespace
{
// The graphics ask through their hook; the rebuilder takes it as soon as the library loads.
const bool s_Installed = [] {
    // Hands over only a function pointer during static initialisation; looking up managed classes
    // and building the delegate wait until the first request.
    LayoutRebuilder::Install();
    return true;
}();
} // namespace
} // namespace MovraEngine::UI
