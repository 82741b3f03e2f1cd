#pragma once
// The interfaces through which components take part in layout: size providers report a
// minimum, preferred and flexible size per axis with a priority, drivers size and place rect
// transforms (children for layout groups, their own for fitters), and an exemption keeps a
// child out of its parent's layout. Components are called through these by interface, with
// the implementing method looked up once per class.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/UI/Core/ObjectPool.h"

namespace MovraEngine
{
struct Component;
struct GameObject;
struct Object;
struct RectTransform;
} // namespace MovraEngine

namespace MovraEngine::UI
{
struct LayoutSizeProvider : tressel::Object
{
    static void ComputeHorizontalInput(tressel::Object* provider);
    static void ComputeVerticalInput(tressel::Object* provider);
    static float MinWidth(tressel::Object* provider);
    static float PreferredWidth(tressel::Object* provider);
    static float FlexibleWidth(tressel::Object* provider);
    static float MinHeight(tressel::Object* provider);
    static float PreferredHeight(tressel::Object* provider);
    static float FlexibleHeight(tressel::Object* provider);
    static int32_t SizePriority(tressel::Object* provider);
};

struct LayoutDriver : tressel::Object
{
    static void DriveHorizontal(tressel::Object* driver);
    static void DriveVertical(tressel::Object* driver);
};

// Layout groups: they drive their children.
struct ChildLayoutDriver : tressel::Object
{
};

// Fitters: they drive their own rect transform.
struct SelfLayoutDriver : tressel::Object
{
};

struct LayoutExemption : tressel::Object
{
    static bool ExcludeFromLayout(tressel::Object* exemption);
};

// A component list from the list pool, given back when it goes out of scope.
struct PooledComponentList
{
    tressel::List<Component*>* list;
    PooledComponentList() : list(ListPool<Component*>::Get()) {}
    ~PooledComponentList() { ListPool<Component*>::Release(list); }
    PooledComponentList(const PooledComponentList&) = delete;
    PooledComponentList& operator=(const PooledComponentList&) = delete;
    int32_t Count() const { return list->size; }
    Component* At(int32_t i) const { return list->items->Items()[i]; }
};

// True for a behaviour that is not enabled, or not active and enabled; other components
// always take part.
bool IsSwitchedOffBehaviour(Component* component);
// Removes such behaviours from the list in place, keeping the order of the rest.
void DropDisabledBehaviours(tressel::List<Component*>* components);
// The components of the object implementing the interface, in component order.
void ComponentsImplementing(GameObject* owner, tressel::Class* iface, tressel::List<Component*>* results);
// An empty or destroyed rect transform counts as missing.
bool IsMissing(MovraEngine::Object* object);

namespace detail
{
void LinkLayoutInterfaces();
}
} // namespace MovraEngine::UI
