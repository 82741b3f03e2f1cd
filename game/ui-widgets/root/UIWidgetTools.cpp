#include "game/ui-widgets/root/UIWidgetTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIAnchor.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
using MovraEngine::Vector3;

bool ToolAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ArrayOf<Vector3>* s_ToolSides = nullptr;

// How far ahead the widget walks ask for the data of the widgets they reach next. A few thousand
// widgets' fields do not stay in the core's cache from one walk to the next, and each widget
// needs several lines: asked for together they arrive in parallel instead of one after another.
constexpr size_t kPrefetchAhead = 8;

inline void Prefetch(const void* address) { __builtin_prefetch(address); }

// The lines of a widget that its sort key and its renumbering read, its subclass's fields (its
// material among them) included.
inline void PrefetchWidget(const UIWidget* w)
{
    Prefetch(&w->changed);
    Prefetch(&w->depth);
    Prefetch(&w->panel);
    Prefetch(&w->drawCall);
    Prefetch(&w->wvt);
    const uintptr_t end = reinterpret_cast<uintptr_t>(w) + sizeof(UIWidget);
    Prefetch(reinterpret_cast<const void*>(end + 64));
    Prefetch(reinterpret_cast<const void*>(end + 128));
}

// Walks a draw-ordered list giving each run of equal depths the next number.
template <class T, class Set> void Renumber(std::vector<T*>& items, Set set)
{
    if (items.empty())
        return;
    int32_t counter = 0;
    int32_t current = items[0]->get_depth();
    for (T* item : items)
    {
        if (item->get_depth() != current)
        {
            current = item->get_depth();
            ++counter;
        }
        set(item, counter);
    }
}

// The enabled ones of the found objects of a type, active in the hierarchy (XUITools::GetActive).
// The search returns an array of T holding only components whose game object is active in the
// hierarchy, so each item is a T and its game object's activity was asked already: what is left
// to ask is the object's life and whether it is enabled.
template <class T> std::vector<T*> ActiveOfType()
{
    std::vector<T*> result;
    tressel::ArrayOf<T*>* found = FindObjectsOfTypeGeneric<T>();
    if (found == nullptr)
        return result;
    result.reserve(found->length);
    for (uint32_t i = 0; i < found->length; ++i)
    {
        if (i + kPrefetchAhead < found->length)
            Prefetch(found->Items()[i + kPrefetchAhead]);
        // A wrapper bound to its object is alive; only an unbound one needs the full question.
        if (T* item = found->Items()[i];
            item != nullptr && (item->m_CachedPtr != nullptr || ToolAlive(item)) && item->get_enabled())
            result.push_back(item);
    }
    return result;
}

tressel::ArrayOf<Vector3>* ViewPoints(MovraEngine::Camera* camera, float depth, MovraEngine::Transform* relativeTo,
                                      const float (*points)[2])
{
    if (s_ToolSides == nullptr)
        s_ToolSides = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), 4);
    const float w = static_cast<float>(MovraEngine::Screen::get_width());
    const float h = static_cast<float>(MovraEngine::Screen::get_height());
    const MovraEngine::Rect r = camera->get_rect();
    // A viewport of no height would put every point at infinity.
    const float aspect = r.get_height() != 0.0f ? r.get_width() / r.get_height() : 0.0f;
    const float ex = w * aspect * 0.5f;
    const float ey = h * 0.5f;
    MovraEngine::Transform* t = camera->get_transform();
    for (int i = 0; i < 4; ++i)
    {
        Vector3 p = t->TransformPoint(Vector3(points[i][0] * ex, points[i][1] * ey, depth));
        if (relativeTo != nullptr)
            p = relativeTo->InverseTransformPoint(p);
        s_ToolSides->Items()[i] = p;
    }
    return s_ToolSides;
}
// What CompareByPanelAndDepth compares of a widget, read once: its depth and the runs of
// neighbours sharing a panel and a material it belongs to. Only for widgets whose panels are all
// alive: a dead or missing panel compares equal to every panel, which no key can express.
struct WidgetSortKey
{
    int32_t depth;
    uint32_t panelRun;
    uint32_t materialRun;
    UIWidget* widget;
};

// A panel's (depth, instance ID) or a material's (dead, instance ID), ordered as the comparer
// orders them: a missing or destroyed material sorts after every live one.
using OrderPair = std::pair<int32_t, int32_t>;

// Each run's rank among the distinct pairs: equal pairs get equal ranks and the order is kept.
std::vector<uint32_t> RanksOfRuns(const std::vector<OrderPair>& runs, size_t& distinct)
{
    if (runs.size() == 1)
    {
        distinct = 1;
        return {0};
    }
    std::vector<OrderPair> sorted(runs);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    distinct = sorted.size();
    std::vector<uint32_t> ranks(runs.size());
    for (size_t r = 0; r < runs.size(); ++r)
        ranks[r] = static_cast<uint32_t>(std::lower_bound(sorted.begin(), sorted.end(), runs[r]) - sorted.begin());
    return ranks;
}

int BitsFor(uint64_t values)
{
    int bits = 0;
    while (bits < 64 && (uint64_t(1) << bits) < values)
        ++bits;
    return bits;
}

// The active widgets in draw order, with what the search read of each on its way: its depth
// and, when every panel was alive, its panel and its material's rank among the materials found.
// Nothing of a widget changes between the search and the renumbering, so these stand for the
// widgets' own fields until the new depths are set.
struct WidgetsInDrawOrder
{
    std::vector<UIWidget*> widgets;
    std::vector<int32_t> depths;
    bool keyed = false; // panels and materials below are filled
    std::vector<UIPanel*> panels;
    std::vector<uint32_t> materials; // ordered as CompareByDepthAndMaterial orders the materials
};

// Lists the enabled widgets (XUITools.GetActive over the found ones) and sorts them as std::sort
// with CompareByPanelAndDepth does, ties included: the keys answer every comparison as the
// comparer would, so the algorithm makes the same moves. Each widget's sort fields are read in
// the walk that asks whether it is enabled.
WidgetsInDrawOrder ActiveWidgetsInDrawOrder()
{
    WidgetsInDrawOrder out;
    // The search Object.FindObjectsOfType makes, without the array it would fill: the renumbering
    // only walks it once.
    std::vector<ScriptingObjectPtr> found;
    if (!FindAllObjectsOfType(MovraEngine::TypeOfClass<UIWidget>(), kFindObjectsInScenes, found))
        return out;
    const size_t count = found.size();
    // Each wrapper found is of the widget class or a subclass.
    auto items = [&found](size_t i) { return static_cast<UIWidget*>(found[i]); };
    std::vector<UIWidget*>& widgets = out.widgets;
    widgets.reserve(count);
    std::vector<WidgetSortKey> keys;
    keys.reserve(count);
    // Neighbours mostly share their panel and material: each is asked once per run of them.
    std::vector<OrderPair> panelRuns;
    std::vector<UIPanel*> runPanels;
    std::vector<OrderPair> materialRuns;
    UIPanel* panel = nullptr;
    MovraEngine::Material* material = nullptr;
    bool materialRead = false;
    bool keyed = true;
    int32_t lowest = std::numeric_limits<int32_t>::max();
    int32_t highest = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + 2 * kPrefetchAhead < count)
            Prefetch(found[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < count && found[i + kPrefetchAhead] != nullptr)
            PrefetchWidget(items(i + kPrefetchAhead));
        // The search returns only components whose game object is active in the hierarchy, each
        // a widget: what is left to ask is its life (a wrapper bound to its object is alive; only
        // an unbound one needs the full question) and whether it is enabled.
        UIWidget* w = items(i);
        if (w == nullptr || !(w->m_CachedPtr != nullptr || ToolAlive(w)) || !w->get_enabled())
            continue;
        widgets.push_back(w);
        if (!keyed)
            continue;
        if (w->panel != panel || panel == nullptr)
        {
            if (!RectAlive(w->panel))
            {
                keyed = false;
                continue;
            }
            panel = w->panel;
            panelRuns.emplace_back(panel->mDepth, panel->GetInstanceID());
            runPanels.push_back(panel);
        }
        MovraEngine::Material* m = w->get_material();
        if (m != material || !materialRead)
        {
            material = m;
            materialRead = true;
            const bool live = RectAlive(m);
            materialRuns.emplace_back(live ? 0 : 1, live ? m->GetInstanceID() : 0);
        }
        const int32_t depth = w->depth;
        lowest = std::min(lowest, depth);
        highest = std::max(highest, depth);
        keys.push_back(WidgetSortKey{depth, static_cast<uint32_t>(panelRuns.size() - 1),
                                     static_cast<uint32_t>(materialRuns.size() - 1), w});
    }
    if (!keyed || widgets.size() < 2)
    {
        if (widgets.size() >= 2)
            std::sort(widgets.begin(), widgets.end(),
                      [](UIWidget* a, UIWidget* b) { return UIWidget::CompareByPanelAndDepth(a, b) < 0; });
        out.depths.reserve(widgets.size());
        for (UIWidget* w : widgets)
            out.depths.push_back(w->depth);
        return out;
    }

    // The same order as one number per widget: the panels' and the materials' pairs replaced by
    // their ranks, the depth by its offset from the smallest, each in the bits its range needs.
    size_t panelCount = 0;
    size_t materialCount = 0;
    const std::vector<uint32_t> panelRanks = RanksOfRuns(panelRuns, panelCount);
    const std::vector<uint32_t> materialRanks = RanksOfRuns(materialRuns, materialCount);
    out.keyed = true;
    out.depths.resize(keys.size());
    out.panels.resize(keys.size());
    out.materials.resize(keys.size());
    // Puts the key at `place` at position i of the draw order.
    auto place = [&](size_t i, const WidgetSortKey& k) {
        widgets[i] = k.widget;
        out.depths[i] = k.depth;
        out.panels[i] = runPanels[k.panelRun];
        out.materials[i] = materialRanks[k.materialRun];
    };
    const int depthWidth = BitsFor(static_cast<uint64_t>(int64_t(highest) - int64_t(lowest)) + 1);
    const int materialWidth = BitsFor(materialCount);
    if (BitsFor(panelCount) + depthWidth + materialWidth <= 32)
    {
        // The order in 32 bits beside the widget's place: the sort moves 8 bytes a widget and
        // compares only the order.
        struct CompactKey
        {
            uint32_t order;
            uint32_t place;
        };
        std::vector<CompactKey> compact;
        compact.reserve(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const WidgetSortKey& k = keys[i];
            const uint64_t order = (uint64_t(panelRanks[k.panelRun]) << depthWidth |
                                    static_cast<uint64_t>(int64_t(k.depth) - int64_t(lowest)))
                                       << materialWidth |
                                   materialRanks[k.materialRun];
            compact.push_back(CompactKey{static_cast<uint32_t>(order), static_cast<uint32_t>(i)});
        }
        std::sort(compact.begin(), compact.end(),
                  [](const CompactKey& a, const CompactKey& b) { return a.order < b.order; });
        for (size_t i = 0; i < compact.size(); ++i)
            place(i, keys[compact[i].place]);
        return out;
    }
    constexpr size_t kRankLimit = size_t(1) << 16;
    if (panelCount > kRankLimit || materialCount > kRankLimit)
    {
        std::sort(keys.begin(), keys.end(), [&](const WidgetSortKey& a, const WidgetSortKey& b) {
            if (panelRuns[a.panelRun] != panelRuns[b.panelRun])
                return panelRuns[a.panelRun] < panelRuns[b.panelRun];
            if (a.depth != b.depth)
                return a.depth < b.depth;
            return materialRuns[a.materialRun] < materialRuns[b.materialRun];
        });
        for (size_t i = 0; i < keys.size(); ++i)
            place(i, keys[i]);
        return out;
    }
    // Wider depths: 64 bits of order beside the key's place.
    std::vector<std::pair<uint64_t, uint32_t>> packed;
    packed.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const WidgetSortKey& k = keys[i];
        const uint64_t depthBits = static_cast<uint64_t>(static_cast<uint32_t>(k.depth) ^ 0x80000000u);
        packed.emplace_back(uint64_t(panelRanks[k.panelRun]) << 48 | depthBits << 16 | materialRanks[k.materialRun],
                            static_cast<uint32_t>(i));
    }
    std::sort(packed.begin(), packed.end(),
              [](const std::pair<uint64_t, uint32_t>& a, const std::pair<uint64_t, uint32_t>& b) {
                  return a.first < b.first;
              });
    for (size_t i = 0; i < packed.size(); ++i)
        place(i, keys[packed[i].second]);
    return out;
}

// The widgets of one panel in the draw order, by address, for lookups while its list is walked:
// open addressing over a power-of-two table, so a lookup is one or two probes instead of a
// search. Each entry knows the widget's place in the draw order and whether it is renumbered.
class PanelWidgetIndex
{
public:
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    // The widgets at places [first, end) of `widgets`; those `changed` says are renumbered.
    void Fill(const std::vector<UIWidget*>& widgets, size_t first, size_t end, const std::vector<bool>& changed)
    {
        size_t capacity = 16;
        while (capacity < (end - first) * 2)
            capacity *= 2;
        m_Slots.assign(capacity, Slot{0, kNone, 0});
        m_Mask = capacity - 1;
        m_Members = 0;
        m_SeenOnce = 0;
        m_SeenAgain = false;
        for (size_t i = first; i < end; ++i)
        {
            const uintptr_t widget = reinterpret_cast<uintptr_t>(widgets[i]);
            size_t at = Home(widget);
            while (m_Slots[at].widget != 0 && m_Slots[at].widget != widget)
                at = (at + 1) & m_Mask;
            Slot& slot = m_Slots[at];
            if (slot.widget == 0 && changed[i])
                ++m_Members;
            slot.widget = widget;
            slot.place = static_cast<uint32_t>(i);
            slot.state = changed[i] ? kChanged : 0;
        }
    }
    // The widget's place in the draw order, kNone when it is not in this panel's part of it.
    // Counts the times a renumbered one was asked for with `mark`.
    uint32_t Find(UIWidget* widget, bool mark, bool& renumbered)
    {
        const uintptr_t wanted = reinterpret_cast<uintptr_t>(widget);
        for (size_t at = Home(wanted);; at = (at + 1) & m_Mask)
        {
            Slot& slot = m_Slots[at];
            if (slot.widget == 0)
            {
                renumbered = false;
                return kNone;
            }
            if (slot.widget == wanted)
            {
                renumbered = (slot.state & kChanged) != 0;
                if (mark && renumbered)
                {
                    if ((slot.state & kSeen) == 0)
                    {
                        slot.state |= kSeen;
                        ++m_SeenOnce;
                    }
                    else
                        m_SeenAgain = true;
                }
                return slot.place;
            }
        }
    }
    // Every renumbered member asked for exactly once (and none listed twice in the draw order).
    bool EachSeenOnce(size_t members) const { return !m_SeenAgain && m_SeenOnce == m_Members && m_Members == members; }

private:
    static constexpr uint32_t kChanged = 1;
    static constexpr uint32_t kSeen = 2;
    struct Slot
    {
        uintptr_t widget;
        uint32_t place;
        uint32_t state;
    };
    size_t Home(uintptr_t widget) const
    {
        return static_cast<size_t>((static_cast<uint64_t>(widget) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & m_Mask;
    }
    std::vector<Slot> m_Slots;
    size_t m_Mask = 0;
    size_t m_Members = 0;  // distinct renumbered widgets filled in
    size_t m_SeenOnce = 0; // renumbered members asked for at least once
    bool m_SeenAgain = false;
};

// Gives the sorted widgets their new depths with every effect of one set_depth each (the old draw
// call marked, geometry updated, a draw call assigned), but files them into their panels' lists
// in one merge per panel instead of one removal and insertion each. The result is the same list:
// insertion into a sorted list keeps it sorted, and each widget lands after the equal ones
// already there (out of play, the stable sort each set_depth adds keeps that order). Returns
// false, having changed nothing, where that does not hold (a panel list out of order, a widget
// missing from its panel's list or in it twice).
bool RefileRenumberedWidgets(const WidgetsInDrawOrder& sorted, const std::vector<int32_t>& depths, bool playing)
{
    const std::vector<UIWidget*>& widgets = sorted.widgets;
    struct PanelRun
    {
        UIPanel* panel;
        size_t first;             // its widgets' places in `changed`, in the order they are renumbered
        size_t count;
        PanelWidgetIndex members; // its panel's widgets in the draw order, for lookups; made once per run
    };
    std::vector<PanelRun> runs;
    std::vector<uint32_t> changed;
    changed.reserve(widgets.size());
    std::vector<bool> renumbered(widgets.size(), false);
    UIPanel* asked = nullptr;
    bool askedAlive = false;
    for (size_t i = 0; i < widgets.size(); ++i)
    {
        if (sorted.depths[i] == depths[i])
            continue;
        UIWidget* w = widgets[i];
        UIPanel* p = sorted.keyed ? sorted.panels[i] : w->panel;
        if (p != asked || asked == nullptr)
        {
            asked = p;
            askedAlive = RectAlive(asked);
        }
        if (!askedAlive)
            continue;
        if (runs.empty() || runs.back().panel != p)
            runs.push_back(PanelRun{p, changed.size(), 0, {}});
        changed.push_back(static_cast<uint32_t>(i));
        renumbered[i] = true;
        ++runs.back().count;
    }
    // Where the draw order has every panel, the depths and materials it read answer for the list
    // items it holds, so the lists' widgets are not read again.
    const bool keyed = sorted.keyed;
    for (size_t r = 0; r < runs.size(); ++r)
    {
        // Sorted by panel key, so each panel's widgets are one run.
        for (size_t k = 0; k < r; ++k)
            if (runs[k].panel == runs[r].panel)
                return false;
        GrowList<UIWidget*>* list = runs[r].panel->widgets;
        if (list == nullptr || list->items == nullptr)
            return false;
        // The panel's part of the draw order: one range around its renumbered widgets where the
        // order is keyed, else just those.
        size_t first = changed[runs[r].first];
        size_t end = changed[runs[r].first + runs[r].count - 1] + 1;
        if (keyed)
        {
            while (first > 0 && sorted.panels[first - 1] == runs[r].panel)
                --first;
            while (end < widgets.size() && sorted.panels[end] == runs[r].panel)
                ++end;
        }
        PanelWidgetIndex& members = runs[r].members;
        members.Fill(widgets, first, end, renumbered);
        UIWidget** items = list->items->Items();
        uint32_t previous = PanelWidgetIndex::kNone;
        for (int32_t i = 0; i < list->count; ++i)
        {
            bool isRenumbered = false;
            const uint32_t at = members.Find(items[i], true, isRenumbered);
            if (i > 0)
            {
                bool before;
                if (keyed && at != PanelWidgetIndex::kNone && previous != PanelWidgetIndex::kNone)
                    before = sorted.depths[at] < sorted.depths[previous] ||
                             (sorted.depths[at] == sorted.depths[previous] &&
                              sorted.materials[at] < sorted.materials[previous]);
                else
                {
                    if (i + static_cast<int32_t>(kPrefetchAhead) < list->count)
                        PrefetchWidget(items[i + kPrefetchAhead]);
                    // Only equal depths need the materials.
                    before = items[i]->depth < items[i - 1]->depth ||
                             (items[i]->depth == items[i - 1]->depth &&
                              UIWidget::CompareByDepthAndMaterial(items[i], items[i - 1]) == -1);
                }
                if (before)
                    return false;
            }
            previous = keyed ? at : PanelWidgetIndex::kNone;
        }
        if (!members.EachSeenOnce(runs[r].count))
            return false;
    }

    // Nothing below starts a frame, destroys a panel or changes a widget's activity, so the
    // frame, each panel's life and the widgets' activity (all active when listed) are asked once.
    const int32_t frame = FrameCount();
    asked = nullptr;
    askedAlive = false;
    for (size_t i = 0; i < widgets.size(); ++i)
    {
        UIWidget* w = widgets[i];
        // Each step of the chain widget, geometry, vertices is asked for one stride after the
        // line it reads its address from, so that no step waits for the line before it.
        if (i + 2 * kPrefetchAhead < widgets.size())
            PrefetchWidget(widgets[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < widgets.size())
            if (UIGeometry* g = widgets[i + kPrefetchAhead]->geometry; g != nullptr)
            {
                Prefetch(g);
                Prefetch(&g->verts);
            }
        if (i + kPrefetchAhead / 2 < widgets.size())
            if (UIGeometry* g = widgets[i + kPrefetchAhead / 2]->geometry; g != nullptr)
                Prefetch(g->verts);
        if (sorted.depths[i] == depths[i])
            continue;
        UIPanel* p = w->panel;
        if (p != asked || asked == nullptr)
        {
            asked = p;
            askedAlive = RectAlive(p);
        }
        const bool filed = askedAlive;
        if (filed && RectAlive(w->drawCall))
        {
            w->drawCall->isDirty = true;
            w->drawCall = nullptr;
        }
        w->depth = depths[i];
        if (filed)
        {
            w->UpdateGeometry(frame);
            p->mUpdateScroll = true;
            if (w->get_isVisibleWhileActive())
                p->AssignVisibleDrawCall(w);
            w->panel = p;
            // Out of play each set_depth also sorts the panel's list, which is in order already
            // (the sort is stable), and asks for a rebuild.
            if (!playing)
                p->RequestRebuild();
        }
    }

    // Each list's renumbered widgets leave their places and go back in draw order, each after
    // the list's other widgets it does not sort before. The depths compared are those now set;
    // only equal ones ask the widgets for their materials.
    std::vector<UIWidget*> merged;
    for (PanelRun& run : runs)
    {
        GrowList<UIWidget*>* list = run.panel->widgets;
        UIWidget** items = list->items->Items();
        const uint32_t* runChanged = changed.data() + run.first;
        merged.clear();
        merged.reserve(static_cast<size_t>(list->count));
        size_t next = 0;
        // Each renumbered widget was found in the list once: a list of no more than those holds
        // nothing else, and becomes them in draw order.
        const bool allRenumbered = static_cast<size_t>(list->count) == run.count;
        for (int32_t i = 0; !allRenumbered && i < list->count; ++i)
        {
            UIWidget* kept = items[i];
            bool isRenumbered = false;
            const uint32_t at = run.members.Find(kept, false, isRenumbered);
            if (isRenumbered)
                continue;
            if (!keyed && i + static_cast<int32_t>(kPrefetchAhead) < list->count)
                Prefetch(&items[i + kPrefetchAhead]->depth);
            const int32_t keptDepth = at != PanelWidgetIndex::kNone ? depths[at] : kept->depth;
            while (next < run.count)
            {
                const uint32_t c = runChanged[next];
                if (depths[c] > keptDepth ||
                    (depths[c] == keptDepth && UIWidget::CompareByDepthAndMaterial(widgets[c], kept) != -1))
                    break;
                merged.push_back(widgets[c]);
                ++next;
            }
            merged.push_back(kept);
        }
        while (next < run.count)
            merged.push_back(widgets[runChanged[next++]]);
        std::copy(merged.begin(), merged.end(), items);
    }
    return true;
}
} // namespace

int32_t UIWidgetTools::NextWidgetDepth(MovraEngine::GameObject* gameObject)
{
    tressel::ArrayOf<UIWidget*>* widgets = gameObject->GetComponentsInChildren<UIWidget>(false);
    if (widgets == nullptr || widgets->length == 0)
        return 0;
    int32_t deepest = -1;
    for (uint32_t i = 0; i < widgets->length; ++i)
        deepest = std::max(deepest, widgets->Items()[i]->get_depth());
    return deepest + 1;
}

int32_t UIWidgetTools::AdjustDepth(MovraEngine::GameObject* gameObject, int32_t adjustment)
{
    if (!ToolAlive(gameObject))
        return 0;
    if (ToolAlive(gameObject->GetComponent<UIPanel>()))
    {
        tressel::ArrayOf<UIPanel*>* panels = gameObject->GetComponentsInChildren<UIPanel>(true);
        for (uint32_t i = 0; panels != nullptr && i < panels->length; ++i)
            panels->Items()[i]->set_depth(panels->Items()[i]->get_depth() + adjustment);
        return 1;
    }
    tressel::ArrayOf<UIWidget*>* widgets = gameObject->GetComponentsInChildren<UIWidget>(true);
    for (uint32_t i = 0; widgets != nullptr && i < widgets->length; ++i)
        widgets->Items()[i]->set_depth(widgets->Items()[i]->get_depth() + adjustment);
    return 2;
}

void UIWidgetTools::BringForward(MovraEngine::GameObject* gameObject)
{
    const int32_t result = AdjustDepth(gameObject, 1000);
    if (result == 1)
        NormalizePanelDepths();
    else if (result == 2)
        NormalizeWidgetDepths();
}

void UIWidgetTools::PushBack(MovraEngine::GameObject* gameObject)
{
    const int32_t result = AdjustDepth(gameObject, -1000);
    if (result == 1)
        NormalizePanelDepths();
    else if (result == 2)
        NormalizeWidgetDepths();
}

void UIWidgetTools::NormalizeDepths()
{
    NormalizeWidgetDepths();
    NormalizePanelDepths();
}

void UIWidgetTools::NormalizeWidgetDepths()
{
    const WidgetsInDrawOrder sorted = ActiveWidgetsInDrawOrder();
    // The new numbers, each run of equal depths the next, before any is set.
    std::vector<int32_t> depths(sorted.depths.size());
    int32_t counter = 0;
    for (size_t i = 0; i < depths.size(); ++i)
    {
        if (i > 0 && sorted.depths[i] != sorted.depths[i - 1])
            ++counter;
        depths[i] = counter;
    }
    if (RefileRenumberedWidgets(sorted, depths, MovraEngine::Application::get_isPlaying()))
        return;
    for (size_t i = 0; i < sorted.widgets.size(); ++i)
        sorted.widgets[i]->set_depth(depths[i]);
}

void UIWidgetTools::NormalizePanelDepths()
{
    std::vector<UIPanel*> panels = ActiveOfType<UIPanel>();
    std::sort(panels.begin(), panels.end(),
              [](UIPanel* a, UIPanel* b) { return UIPanel::CompareByDepth(a, b) < 0; });
    Renumber(panels, [](UIPanel* p, int32_t depth) { p->set_depth(depth); });
}

MovraEngine::Vector3 UIWidgetTools::Round(Vector3 value)
{
    return Vector3(std::nearbyint(value.x), std::nearbyint(value.y), std::nearbyint(value.z));
}

tressel::ArrayOf<MovraEngine::Vector3>* UIWidgetTools::GetSides(MovraEngine::Camera* camera, float depth,
                                                                MovraEngine::Transform* relativeTo)
{
    static const float points[4][2] = {{-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}};
    return ViewPoints(camera, depth, relativeTo, points);
}

tressel::ArrayOf<MovraEngine::Vector3>* UIWidgetTools::GetWorldCorners(MovraEngine::Camera* camera, float depth,
                                                                       MovraEngine::Transform* relativeTo)
{
    static const float points[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    return ViewPoints(camera, depth, relativeTo, points);
}

UIPanel* UIWidgetTools::CreateUI(MovraEngine::Transform* transform, bool advanced3D)
{
    UIRoot* root = ToolAlive(transform) ? FindComponentUpward<UIRoot>(transform->get_gameObject()) : nullptr;
    if (!ToolAlive(root))
    {
        GrowList<UIRoot*>* roots = UIRoot::Roots();
        root = roots != nullptr && roots->count > 0 ? roots->items->Items()[0] : nullptr;
    }
    // A root whose event camera uses the other projection is not the one asked for.
    if (ToolAlive(root) && UIRoot::eventCameraType != nullptr)
    {
        MovraEngine::Component* eventCamera = root->GetComponentInChildren(UIRoot::eventCameraType());
        MovraEngine::Camera* camera =
            ToolAlive(eventCamera) ? eventCamera->GetComponent<MovraEngine::Camera>() : nullptr;
        if (ToolAlive(camera) && camera->get_orthographic() == advanced3D)
        {
            root = nullptr;
            transform = nullptr;
        }
    }
    UIPanel* panel = ToolAlive(root) ? root->GetComponentInChildren<UIPanel>() : nullptr;
    if (!ToolAlive(panel))
    {
        MovraEngine::Debug::LogWarning(tressel::NewString(kCreateUINoRootWarning));
        return nullptr;
    }
    if (ToolAlive(transform))
    {
        while (ToolAlive(transform->get_parent()))
            transform = transform->get_parent();
        MovraEngine::Transform* panelTransform = panel->get_transform();
        if (panelTransform == transform || XUITools::IsDescendant(transform, panelTransform))
            return transform->get_gameObject()->AddComponent<UIPanel>();
        transform->set_parent(panelTransform);
        transform->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        transform->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        XUITools::SetLayer(transform->get_gameObject(), panel->get_gameObject()->get_layer());
    }
    return panel;
}

UISprite* UIWidgetTools::AddSprite(MovraEngine::GameObject* gameObject, UIAtlas* atlas, tressel::String* spriteName)
{
    UISpriteEntry* entry = ToolAlive(atlas) ? atlas->FindSprite(spriteName) : nullptr;
    UISprite* sprite = CreateChildWidget<UISprite>(gameObject);
    sprite->set_type(entry != nullptr && entry->get_hasBorder() ? UISpriteBase::Sliced : UISpriteBase::Simple);
    sprite->set_atlas(atlas);
    sprite->set_atlasSpriteName(spriteName);
    return sprite;
}

void UIWidgetTools::MakePixelPerfect(MovraEngine::Transform* transform)
{
    if (!ToolAlive(transform))
        return;
    if (UIWidget* widget = transform->GetComponent<UIWidget>(); ToolAlive(widget))
        widget->MakePixelPerfect();
    if (!ToolAlive(transform->GetComponent<UIAnchor>()) && !ToolAlive(transform->GetComponent<UIStretch>()))
    {
        transform->set_localPosition(Round(transform->get_localPosition()));
        transform->set_localScale(Round(transform->get_localScale()));
    }
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        MakePixelPerfect(transform->GetChild(i));
}

void UIWidgetTools::MarkParentAsChanged(MovraEngine::GameObject* gameObject)
{
    if (!ToolAlive(gameObject))
        return;
    tressel::ArrayOf<UIAnchoredRect*>* rects = gameObject->GetComponentsInChildren<UIAnchoredRect>(false);
    for (uint32_t i = 0; rects != nullptr && i < rects->length; ++i)
        rects->Items()[i]->ParentHasChanged();
}

void UIWidgetTools::AttachWidgetsToPanels(MovraEngine::Transform* transform)
{
    if (!ToolAlive(transform))
        return;
    if (UIWidget* widget = transform->GetComponent<UIWidget>(); ToolAlive(widget))
        widget->AttachToPanel();
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        AttachWidgetsToPanels(transform->GetChild(i));
}

int32_t UIWidgetTools::RaycastDepth(MovraEngine::GameObject* gameObject)
{
    if (!ToolAlive(gameObject))
        return 0;
    if (UIWidget* own = gameObject->GetComponent<UIWidget>(); ToolAlive(own))
        return own->get_raycastDepth();
    tressel::ArrayOf<UIWidget*>* widgets = gameObject->GetComponentsInChildren<UIWidget>(false);
    if (widgets == nullptr || widgets->length == 0)
        return 0;
    int32_t smallest = std::numeric_limits<int32_t>::max();
    for (uint32_t i = 0; i < widgets->length; ++i)
        if (UIWidget* w = widgets->Items()[i]; ToolAlive(w) && w->get_enabled())
            smallest = std::min(smallest, w->get_raycastDepth());
    return smallest;
}

void UIWidgetTools::SendToTree(MovraEngine::GameObject* gameObject, tressel::TypeObject* type,
                               tressel::String* message)
{
    if (!ToolAlive(gameObject))
        return;
    tressel::ArrayOf<MovraEngine::Component*>* found = gameObject->GetComponents(type);
    for (uint32_t i = 0; found != nullptr && i < found->length; ++i)
        if (ToolAlive(found->Items()[i]))
            found->Items()[i]->SendMessage(message, nullptr, MovraEngine::SendMessageOptions::DontRequireReceiver);
    MovraEngine::Transform* t = gameObject->get_transform();
    const int32_t count = t->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        SendToTree(t->GetChild(i)->get_gameObject(), type, message);
}

void UIWidgetTools::RunTreeMessages(MovraEngine::GameObject* root)
{
    // The methods run on the widgets and panels themselves: a message would also reach every
    // other script of their objects, once per widget or panel there.
    XUITools::ExecuteAll<UIWidget>(root, tressel::NewString("Start"));
    XUITools::ExecuteAll<UIPanel>(root, tressel::NewString("Start"));
    XUITools::ExecuteAll<UIWidget>(root, tressel::NewString("Update"));
    XUITools::ExecuteAll<UIPanel>(root, tressel::NewString("Update"));
    XUITools::ExecuteAll<UIPanel>(root, tressel::NewString("LateUpdate"));
}

MovraEngine::Color UIWidgetTools::PremultiplyAlpha(MovraEngine::Color colour)
{
    if (colour.a == 1.0f)
        return colour;
    return MovraEngine::Color(colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a);
}
} // namespace XUI
