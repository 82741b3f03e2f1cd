/*
 * Shows a requested number of items in a grid, using the first child both as item 0 and as the
 * template for clones. The first effective SetCount runs Init, which equips the template; later
 * calls switch existing children on or off and clone only what is lacking, so surplus items are
 * hidden and kept for reuse. Input travels from a UIFixedListItemEvents on a collider's object to
 * the owner's OnItem methods, which raise the list's own delegates.
 */
#include "game/ui-glue/lists/UIFixedList.h"

#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
using MovraEngine::GameObject;

tressel::ClassDef<UIFixedList::ItemClickDelegate, tressel::MulticastDelegate> s_FixedClick("Game.dll", "",
                                                                                           "UIFixedList/ItemClickDelegate");
tressel::ClassDef<UIFixedList::ItemPressDelegate, tressel::MulticastDelegate> s_FixedPress("Game.dll", "",
                                                                                           "UIFixedList/ItemPressDelegate");
tressel::ClassDef<UIFixedList::ItemDoubleClickDelegate, tressel::MulticastDelegate> s_FixedDouble(
    "Game.dll", "", "UIFixedList/ItemDoubleClickDelegate");

tressel::ClassDef<UIFixedList, MovraEngine::MovraBehaviour> s_UIFixedList(
    "Game.dll", "", "UIFixedList",
    [](tressel::ClassBuilder<UIFixedList>& c)
    {
        c.Constructor<&UIFixedList::Ctor>();
        c.Field("cellWidth", &UIFixedList::cellWidth);
        c.Field("cellHeight", &UIFixedList::cellHeight);
        c.Field("rows", &UIFixedList::rows);
        c.Field("columns", &UIFixedList::columns);
        c.Field("columnGap", &UIFixedList::columnGap);
        c.Field("rowGap", &UIFixedList::rowGap);
        // Run-time state stays out of the serialized data, so a loaded list sets itself up again
        // and takes its template anew.
        c.Field("initialised", &UIFixedList::initialised, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("count", &UIFixedList::count, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        // The registered name is a C++ keyword, hence the different member name.
        c.Field("template", &UIFixedList::itemTemplate, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("onItemClick", &UIFixedList::onItemClick, tressel::kFieldNotSerialized);
        c.Field("onItemPress", &UIFixedList::onItemPress, tressel::kFieldNotSerialized);
        c.Field("onItemDoubleClick", &UIFixedList::onItemDoubleClick, tressel::kFieldNotSerialized);
        c.Method<&UIFixedList::SetCount>("SetCount");
        c.Method<&UIFixedList::SetItemCount>("SetItemCount");
        c.Method<&UIFixedList::GetCount>("GetCount");
        c.Method<&UIFixedList::GetItem>("GetItem");
        c.Method<&UIFixedList::ShowFullGrid>("ShowFullGrid");
        // UIFixedListItemEvents::Start looks these three handlers up by name and argument count,
        // so a renamed registration or changed signature must be matched there.
        c.Method<&UIFixedList::OnItemClick>("OnItemClick");
        c.Method<&UIFixedList::OnItemPress>("OnItemPress");
        c.Method<&UIFixedList::OnItemDoubleClick>("OnItemDoubleClick");
    });

tressel::ClassDef<UIFixedListItem, MovraEngine::MovraBehaviour> s_UIFixedListItem(
    "Game.dll", "", "UIFixedListItem",
    [](tressel::ClassBuilder<UIFixedListItem>& c) { c.Field("dataIndex", &UIFixedListItem::dataIndex); });

tressel::ClassDef<UIFixedListItemEvents, UIEventListener> s_UIFixedListItemEvents(
    "Game.dll", "", "UIFixedListItemEvents",
    [](tressel::ClassBuilder<UIFixedListItemEvents>& c)
    {
        c.Field("owner", &UIFixedListItemEvents::owner);
        c.Method<&UIFixedListItemEvents::Start>("Start", MovraEngine::kPrivateMethod);
    });

bool FixedAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Appends the owner's method to whatever the field already holds, so handlers added earlier keep
// working. The method must be registered on UIFixedList under this name and arity.
template <class Handler> void CombineOwner(Handler*& field, UIFixedList* owner, const char* method, int arity)
{
    const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<UIFixedList>(), method, arity);
    field = static_cast<Handler*>(
        tressel::DelegateCombine(field, tressel::CreateDelegate(tressel::ClassOf<Handler>(), owner, found.method)));
}

template <class Handler> void RaiseItem(Handler* handler, void** arguments)
{
    if (handler != nullptr)
        tressel::InvokeDelegate(handler, arguments);
}
} // namespace

void UIFixedList::Ctor()
{
    cellWidth = 30;
    cellHeight = 20;
    rows = 4;
    columns = 3;
}

// Runs once, before any cloning, so that clones inherit the components added here. Without a child
// it leaves itemTemplate unset.
void UIFixedList::Init()
{
    MovraEngine::Transform* transform = get_transform();
    if (transform->get_childCount() == 0)
        return;
    itemTemplate = transform->GetChild(0)->get_gameObject();
    tressel::ArrayOf<MovraEngine::BoxCollider*>* colliders =
        itemTemplate->GetComponentsInChildren<MovraEngine::BoxCollider>(true);
    for (uint32_t i = 0; colliders != nullptr && i < colliders->length; ++i)
    {
        GameObject* object = colliders->Items()[i]->get_gameObject();
        // The template's own object gets no forwarder; only colliders on objects below it do.
        if (object == itemTemplate)
            continue;
        object->AddComponent<UIFixedListItemEvents>()->owner = this;
    }
    itemTemplate->AddComponent<UIFixedListItem>();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        transform->GetChild(i)->get_gameObject()->SetActive(false);
}

// With five children, SetCount(3) shows 0 to 2 and hides 3 and 4; SetCount(7) then shows all five
// and clones items 5 and 6. Zero or less hides everything and stores 0.
void UIFixedList::SetCount(int32_t value)
{
    if (value == count)
        return;
    if (!initialised)
    {
        initialised = true;
        Init();
    }
    MovraEngine::Transform* transform = get_transform();
    const int32_t children = transform->get_childCount();
    if (value <= 0)
    {
        for (int32_t i = 0; i < children; ++i)
            transform->GetChild(i)->get_gameObject()->SetActive(false);
        count = 0;
        return;
    }
    if (value <= children)
    {
        for (int32_t i = 0; i < children; ++i)
            transform->GetChild(i)->get_gameObject()->SetActive(i < value);
        count = value;
        return;
    }
    for (int32_t i = 0; i < children; ++i)
        transform->GetChild(i)->get_gameObject()->SetActive(true);
    // A list that had no child to take as its template has nothing to clone.
    if (!FixedAlive(itemTemplate))
    {
        // Records what is really shown, not what was asked for: SetCount(4) on a childless list
        // leaves 0, so the same request is not dropped as unchanged next time.
        count = children;
        return;
    }
    // Fewer than one column would divide by zero: such a grid is one column wide.
    const int32_t across = columns < 1 ? 1 : columns;
    const MovraEngine::Vector3 base = itemTemplate->get_transform()->get_localPosition();
    for (int32_t i = children; i < value; ++i)
    {
        auto* clone = static_cast<GameObject*>(MovraEngine::Object::Instantiate(itemTemplate));
        clone->set_name(itemTemplate->get_name());
        MovraEngine::Transform* at = clone->get_transform();
        // Parenting comes before the local position and scale are set, because both are relative
        // to the parent.
        at->set_parent(transform);
        tressel::ArrayOf<UIFixedListItemEvents*>* forwarders = clone->GetComponentsInChildren<UIFixedListItemEvents>(true);
        for (uint32_t k = 0; forwarders != nullptr && k < forwarders->length; ++k)
            forwarders->Items()[k]->owner = this;
        // The clone carries a copy of the template's index, so it needs its own.
        if (UIFixedListItem* item = clone->GetComponent<UIFixedListItem>())
            item->dataIndex = i;
        // Columns run right and rows run down from the template's place. With cells of 30 by 20,
        // three columns and no gaps, item 4 has 4 % 3 = 1 and 4 / 3 = 1, so it sits 30 right and
        // 20 below.
        at->set_localPosition(MovraEngine::Vector3(base.x + static_cast<float>((cellWidth + columnGap) * (i % across)),
                                                   base.y - static_cast<float>((cellHeight + rowGap) * (i / across)), 0.0f));
        at->set_localScale(MovraEngine::Vector3(1.0f, 1.0f, 1.0f));
        clone->SetActive(true);
    }
    count = value;
}

// The bound is the number of children, not the shown count, so an item hidden by a smaller
// SetCount is still returned. An index out of range gives null.
MovraEngine::Transform* UIFixedList::GetItem(int32_t index)
{
    MovraEngine::Transform* transform = get_transform();
    if (index < 0 || index >= transform->get_childCount())
        return nullptr;
    return transform->GetChild(index);
}

void UIFixedList::OnItemClick(GameObject* item)
{
    void* arguments[] = {item};
    RaiseItem(onItemClick, arguments);
}

void UIFixedList::OnItemPress(GameObject* item, bool pressed)
{
    // The object is passed as its own pointer but the bool by its address, which points at this
    // call's parameter and must not be kept after it.
    void* arguments[] = {item, &pressed};
    RaiseItem(onItemPress, arguments);
}

void UIFixedList::OnItemDoubleClick(GameObject* item)
{
    void* arguments[] = {item};
    RaiseItem(onItemDoubleClick, arguments);
}

// Hooks nothing without a live owner, which is why Init and SetCount assign it as soon as they
// have the component.
void UIFixedListItemEvents::Start()
{
    if (!FixedAlive(owner))
        return;
    CombineOwner(onClick, owner, "OnItemClick", 1);
    CombineOwner(onPress, owner, "OnItemPress", 2);
    CombineOwner(onDoubleClick, owner, "OnItemDoubleClick", 1);
}

// Names each static registration of the file, so that a call from elsewhere ties them into the
// program.
void detail::LinkUIFixedList()
{
    (void)s_UIFixedList;
    (void)s_UIFixedListItem;
    (void)s_UIFixedListItemEvents;
    (void)s_FixedClick;
    (void)s_FixedPress;
    (void)s_FixedDouble;
}
} // namespace XUI
