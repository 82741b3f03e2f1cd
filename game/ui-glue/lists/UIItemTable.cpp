/*
 * Keeps a set number of clones of a template as children and places them in columns and rows sized
 * by their contents. Reposition drives a layout: Rebuild brings the clones in line with count and
 * refills items, LayOut places what items holds, then the panel is adjusted and the callback
 * raised. set_repositionNow only marks a layout as due and enables the component; LateUpdate then
 * runs it and disables the component again. baseChildCount, fixed by the first Rebuild, separates
 * the children that were there before from the clones behind them.
 */
#include "game/ui-glue/lists/UIItemTable.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/ui-glue/lua-events/UILuaEventNames.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-widgets/interaction/InteractionSupport.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
using MovraEngine::Bounds;
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::Vector3;

bool TableAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// A caller that holds only the base pointer reaches these two through rvt. The downcasts hold
// because Ctor installs this pair on a UIItemTable.
void TableReposition(UIRepositionTarget* self) { static_cast<UIItemTable*>(self)->Reposition(); }
void TableRequest(UIRepositionTarget* self, bool value) { static_cast<UIItemTable*>(self)->set_repositionNow(value); }

tressel::ClassDef<UIBoundsIgnore, UIBoundsExclusion> s_UIBoundsIgnore("Game.dll", "", "UIBoundsIgnore");
tressel::ClassDef<UIItemTable::RepositionDelegate, tressel::MulticastDelegate>
    s_ItemTableReposition("Game.dll", "", "UIItemTable/RepositionDelegate");

tressel::ClassDef<UIItemTable, UIRepositionTarget> s_UIItemTable(
    "Game.dll", "", "UIItemTable",
    [](tressel::ClassBuilder<UIItemTable>& c)
    {
        // Run-time state stays out of the serialized data, so a loaded table starts from the
        // values Ctor gave it and counts its own children afresh.
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        GrowList<GameObject*>::ListClass();
        c.Constructor<&UIItemTable::Ctor>();
        c.Field("columns", &UIItemTable::columns);
        c.Field("direction", &UIItemTable::direction);
        c.Field("template", &UIItemTable::itemTemplate);
        c.Field("count", &UIItemTable::count);
        c.Field("numberedNames", &UIItemTable::numberedNames);
        c.Field("keepWithinPanel", &UIItemTable::keepWithinPanel);
        c.Field("margin", &UIItemTable::margin);
        c.Field("onReposition", &UIItemTable::onReposition, tressel::kFieldNotSerialized);
        c.Field("panel", &UIItemTable::panel, kRunTime);
        c.Field("initialised", &UIItemTable::initialised, kRunTime);
        c.Field("repositionPending", &UIItemTable::repositionPending, kRunTime);
        c.Field("items", &UIItemTable::items, kRunTime);
        c.Field("baseChildCount", &UIItemTable::baseChildCount, kRunTime);
        c.Method<&UIItemTable::set_repositionNow>("set_repositionNow");
        c.Method<&UIItemTable::GetItem>("GetItem");
        c.Method<&UIItemTable::Refresh>("Refresh");
        c.Method<&UIItemTable::Reposition>("Reposition");
        c.Method<&UIItemTable::RevealItem>("RevealItem");
        c.Method<&UIItemTable::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIItemTable::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
    });

// The playing game holds back a layout of a table that has not started yet (Start lays it out).
bool WaitsForStart(UIItemTable* table)
{
    // In the editor, or with the component disabled, there is no waiting and the layout is done at
    // once. Init sets initialised, so the Reposition that Start makes right after Init is not held
    // back.
    return MovraEngine::Application::get_isPlaying() && !table->initialised && table->get_isActiveAndEnabled();
}

// Appends the suffix to the name of every descendant but not to the root, which Rebuild has
// already numbered. With the suffix " 2" a child "Icon" becomes "Icon 2", and its own children get
// the same ending.
void RenameTree(Transform* transform, const std::string& suffix)
{
    const int32_t n = transform->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* child = transform->GetChild(i);
        child->get_gameObject()->set_name(
            tressel::NewString((tressel::StringToUtf8(child->get_gameObject()->get_name()) + suffix).c_str()));
        RenameTree(child, suffix);
    }
}

UIItemTable* CheckedTable(lua_State* L)
{
    auto* table = MovraEngine::AsInstance<UIItemTable>(Game::LuaMarshal::ReadValue(L, 1));
    // Callers use the result without a test, so a dead or foreign argument has to end in the
    // raised Lua error.
    if (!TableAlive(table))
        Game::LuaMarshal::RaiseWithTraceback(L, Game::LuaMarshal::kInvalidObjectText);
    return table;
}

// table:get_items(): the active clones as a Lua array from index 1.
int LuaItems(lua_State* L)
{
    UIItemTable* table = CheckedTable(L);
    ::lua_createtable(L, table->items->count, 0);
    for (int32_t i = 0; i < table->items->count; ++i)
    {
        // The pushed object sits on top and the array below it at -2; lua_rawseti pops the object,
        // which leaves the array on top as the single result.
        Game::LuaMarshal::PushManaged(L, table->items->items->Items()[i], LuaEventNames::kGameObjectClass);
        ::lua_rawseti(L, -2, i + 1);
    }
    return 1;
}
} // namespace

const RepositionVirtuals UIItemTable::kItemTableVirtuals = {&TableReposition, &TableRequest};

void UIItemTable::Ctor()
{
    RepositionTargetCtor();
    // Set after the base constructor call, so that this pair is the one in place when construction
    // ends.
    rvt = &kItemTableVirtuals;
    count = 1;
    items = GrowList<GameObject*>::New();
    // Negative means the children have not been counted yet; the first Rebuild tests for it.
    baseChildCount = -1;
}

void UIItemTable::set_repositionNow(bool value)
{
    // False does not cancel a request that is already pending.
    if (!value)
        return;
    // Several requests before the same LateUpdate collapse into one layout, as they share one
    // flag. Without the enabling, LateUpdate would not run on an idle table.
    repositionPending = true;
    set_enabled(true);
}

GameObject* UIItemTable::GetItem(int32_t index)
{
    // An index at or past the end is logged and gives null: with three items, index 5 reports that
    // the last index is 2.
    if (index < items->count)
        return items->get_Item(index);
    const std::string text = "UIItemTable: no item " + std::to_string(index) + " (the last index is " +
                             std::to_string(items->count - 1) + ")";
    MovraEngine::Debug::LogError(tressel::NewString(text.c_str()));
    return nullptr;
}

void UIItemTable::Refresh()
{
    // Before Start the items are only created, so that GetItem already works; their placing
    // follows when Start calls Reposition.
    if (WaitsForStart(this))
        Rebuild();
    else
        Reposition();
}

void UIItemTable::Init()
{
    initialised = true;
    panel = FindComponentUpward<UIPanel>(get_gameObject());
}

void UIItemTable::Rebuild()
{
    items->Clear();
    Transform* own = get_transform();
    // Done once. The children found here, the template among them if it is one, stay in front of
    // the clones and are hidden; later rebuilds take every child from baseChildCount on for a
    // clone.
    if (baseChildCount < 0)
    {
        const int32_t n = own->get_childCount();
        for (int32_t i = 0; i < n; ++i)
        {
            GameObject* child = own->GetChild(i)->get_gameObject();
            // The template keeps its name because numberedNames builds the clones' names from it.
            if (child != itemTemplate)
                child->set_name(tressel::NewString(kUnusedChildName));
            child->SetActive(false);
        }
        baseChildCount = n;
    }
    if (!TableAlive(itemTemplate))
        return;
    itemTemplate->SetActive(false);
    Transform* templateTransform = itemTemplate->get_transform();
    // Clones of earlier rebuilds are reused. With count 5 and two clones present, only numbers 3,
    // 4 and 5 are created.
    int32_t existing = own->get_childCount() - baseChildCount;
    while (existing < count)
    {
        auto* clone = static_cast<GameObject*>(MovraEngine::Object::Instantiate(
            itemTemplate, templateTransform->get_position(), templateTransform->get_rotation()));
        const std::string number = std::to_string(existing + 1);
        const std::string name = numberedNames
                                     ? tressel::StringToUtf8(itemTemplate->get_name()) + kNumberSeparator + number
                                     : std::string(kClonePrefix) + number;
        clone->set_name(tressel::NewString(name.c_str()));
        Transform* at = clone->get_transform();
        // The parent comes first: local position and scale are relative to it, so copying them
        // before the move would not match the template.
        at->set_parent(templateTransform->get_parent());
        at->set_localPosition(templateTransform->get_localPosition());
        at->set_localScale(templateTransform->get_localScale());
        ++existing;
        if (numberedNames)
            RenameTree(at, kNumberSeparator + number);
    }
    for (int32_t j = 0; j < count; ++j)
    {
        // A template parented elsewhere leaves its clones outside the table: nothing to show.
        if (baseChildCount + j >= own->get_childCount())
            break;
        // Clones are found by child order, so reordering the table's children changes which object
        // is item j.
        GameObject* item = own->GetChild(baseChildCount + j)->get_gameObject();
        item->SetActive(true);
        items->Add(item);
    }
    // A negative count must not reach the children the table had before its first rebuild.
    for (int32_t i = own->get_childCount() - 1; i >= baseChildCount + std::max(count, 0); --i)
    {
        // The walk goes backwards because detaching a child shifts the later ones down. The
        // detaching itself matters as destruction is deferred: a child still attached would be
        // counted as an existing clone by the next Rebuild.
        GameObject* extra = own->GetChild(i)->get_gameObject();
        extra->SetActive(false);
        extra->get_transform()->set_parent(nullptr);
        MovraEngine::Object::Destroy(extra);
    }
}

void UIItemTable::Reposition()
{
    if (WaitsForStart(this))
    {
        repositionPending = true;
        return;
    }
    // A table laid out before its Start, in the editor for example, still needs its panel looked
    // up.
    if (!initialised)
        Init();
    Rebuild();
    repositionPending = false;
    // An empty table skips the activation and the placing, but the panel step and the callback
    // below still run.
    if (items->count > 0)
    {
        get_gameObject()->SetActive(true);
        LayOut();
    }
    if (keepWithinPanel && TableAlive(panel))
    {
        panel->ConstrainTarget(get_transform(), true);
        if (UIScrollView* view = panel->GetComponent<UIScrollView>(); TableAlive(view))
            view->UpdateScrollbars(true);
    }
    if (onReposition != nullptr)
        tressel::InvokeDelegate(onReposition, nullptr);
}

// Works in two passes: the first measures the items and grows the bounds of each column and row,
// the second places them. The passes cannot be merged, since the last item may still widen the
// first column.
void UIItemTable::LayOut()
{
    const int32_t n = items->count;
    // With columns below 1 all items go in a single row with a column each. Otherwise the extra
    // row takes the remainder: 7 items in 3 columns give 7 / 3 + 1 = 3 rows.
    const int32_t cols = columns >= 1 ? columns : n;
    const int32_t rows = columns >= 1 ? n / columns + 1 : 1;
    std::vector<Bounds> cells(static_cast<size_t>(n));
    std::vector<Bounds> columnBounds(static_cast<size_t>(cols));
    std::vector<Bounds> rowBounds(static_cast<size_t>(rows));
    std::vector<bool> columnSet(static_cast<size_t>(cols)), rowSet(static_cast<size_t>(rows));
    int32_t x = 0, y = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* t = items->items->Items()[i]->get_transform();
        Bounds b = UIWidgetMath::RelativeWidgetBounds(t, t, static_cast<int32_t>(BoundsWalk::ActiveSelf), true);
        const Vector3 scale = t->get_localScale();
        const Vector3 lo = b.get_min(), hi = b.get_max();
        // The bounds were measured in the item's own space, so its local scale is applied to bring
        // them into the parent's units.
        b.SetMinMax(Vector3(lo.x * scale.x, lo.y * scale.y, lo.z * scale.z),
                    Vector3(hi.x * scale.x, hi.y * scale.y, hi.z * scale.z));
        cells[static_cast<size_t>(i)] = b;
        // The first item replaces the default bounds instead of joining them; otherwise the origin
        // would be counted in for items whose bounds do not contain it.
        auto grow = [&b](Bounds& into, std::vector<bool>::reference set)
        {
            if (set)
                into.Encapsulate(b);
            else
                into = b;
            set = true;
        };
        grow(columnBounds[static_cast<size_t>(x)], columnSet[static_cast<size_t>(x)]);
        grow(rowBounds[static_cast<size_t>(y)], rowSet[static_cast<size_t>(y)]);
        ++x;
        if (columns >= 1 && x >= columns)
        {
            x = 0;
            ++y;
        }
    }
    x = 0;
    y = 0;
    float ox = 0.0f, oy = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* t = items->items->Items()[i]->get_transform();
        const Bounds& b = cells[static_cast<size_t>(i)];
        const Bounds& c = columnBounds[static_cast<size_t>(x)];
        const Bounds& r = rowBounds[static_cast<size_t>(y)];
        const Vector3 bMin = b.get_min(), bMax = b.get_max(), bExt = b.get_extents(), bCen = b.get_center();
        Vector3 p = t->get_localPosition();
        // Aligns the item's left edge with the left edge of its column, in terms of their bounds.
        // An item from -50 to 50 in a column from -60 to 60 with margin 5 lands at 0 + 50 - 0 + 10
        // + 5 = 65.
        p.x = ox + bExt.x - bCen.x + (bMin.x - c.get_min().x) + margin.x;
        // Centres the item in its row. Height 40 in a row of 60 with margin 5 gives h = -10 - 5 =
        // -15, so with direction 0 the first row's y is -20 - 15 = -35; any other direction
        // mirrors this to 35 and the rows grow upwards. The z of the position is kept.
        const float h = (bMax.y - bMin.y - r.get_max().y + r.get_min().y) * 0.5f - margin.y;
        p.y = direction != 0 ? oy + bExt.y - bCen.y - h : -oy - bExt.y - bCen.y + h;
        t->set_localPosition(p);
        // The margin counts on both sides of a cell, so neighbours are two margins apart.
        ox += (c.get_max().x - c.get_min().x) + 2.0f * margin.x;
        ++x;
        if (columns >= 1 && x >= columns)
        {
            x = 0;
            ++y;
            oy += r.get_size().y + 2.0f * margin.y;
            ox = 0.0f;
        }
    }
}

void UIItemTable::RevealItem(int32_t index, float strength)
{
    // The panel is known only after Init, so a call before that does nothing, as does an index out
    // of range.
    if (!TableAlive(panel) || index < 0 || index >= items->count)
        return;
    UIScrollView* view = panel->GetComponent<UIScrollView>();
    if (TableAlive(view))
        view->ScrollIntoView(items->items->Items()[index]->get_transform(), strength);
}

void UIItemTable::Start()
{
    // Init must come first: it sets initialised, without which Reposition would only mark the
    // layout as pending.
    Init();
    Reposition();
    set_enabled(false);
}

void UIItemTable::LateUpdate()
{
    if (repositionPending)
        Reposition();
    // Disabling stops further LateUpdate calls until set_repositionNow enables the table again.
    set_enabled(false);
}

void detail::AddUIItemTableLua()
{
    // The fields are bound as plain members, so a script that changes count or columns still has
    // to call Refresh, Reposition or set_repositionNow to see the effect.
    Game::LuaClass<UIItemTable>("UIItemTable")
        .Base("Component")
        .Method<&UIItemTable::set_repositionNow>("set_repositionNow")
        .Function("get_items", &LuaItems)
        .Method<&UIItemTable::GetItem>("GetItem")
        .Method<&UIItemTable::Refresh>("Refresh")
        .Method<&UIItemTable::Reposition>("Reposition")
        .Method<&UIItemTable::RevealItem>("RevealItem")
        .Field<&UIItemTable::columns>("columns")
        .Field<&UIItemTable::direction>("direction")
        .Field<&UIItemTable::itemTemplate>("template")
        .Field<&UIItemTable::count>("count")
        .Field<&UIItemTable::numberedNames>("numberedNames")
        .Field<&UIItemTable::keepWithinPanel>("keepWithinPanel")
        .Field<&UIItemTable::margin>("margin")
        .Commit();
}

void detail::LinkUIItemTable()
{
    // The base class of the table is linked along with it. A call to this function also ties in
    // this translation unit, whose static objects declare the classes.
    detail::LinkUIRepositionTarget();
    (void)s_UIBoundsIgnore;
    (void)s_ItemTableReposition;
    (void)s_UIItemTable;
}
} // namespace XUI
