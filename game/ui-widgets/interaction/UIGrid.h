#pragma once
// The layout containers. A grid lays its children out in rows or columns of fixed cells,
// optionally sorted, pivoted around its origin, glided into place by position springs and
// kept inside its panel. A table lays them out in rows and columns whose sizes follow the
// children's measured bounds and records the world bounds of what it placed. Both answer the
// containers' reposition request.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/UIWidgetContainer.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;

struct UIGrid : UIWidgetContainer
{
    enum Arrangement : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum Sorting : int32_t
    {
        None = 0,
        Alphabetic = 1,
        ByHorizontal = 2,
        ByVertical = 3,
        Custom = 4,
    };
    struct OnReposition : tressel::MulticastDelegate
    {
    };
    // (Transform, Transform) -> int.
    struct CustomSort : tressel::MulticastDelegate
    {
    };

    int32_t arrangement;
    int32_t sorting;
    int32_t pivot;
    int32_t maxPerLine;
    float cellWidth;
    float cellHeight;
    bool animateSmoothly;
    bool hideInactive;
    bool keepWithinPanel;
    OnReposition* onReposition;
    CustomSort* onCustomSort;
    bool sorted;
    bool mReposition;
    UIPanel* mPanel;
    bool mInitDone;

    static const ContainerVirtuals kGridContainerVirtuals;

    void Ctor();
    void set_repositionNow(bool value);
    GrowList<MovraEngine::Transform*>* GetChildList();
    int32_t GetVisibleChildCount() { return GetChildList()->count; }
    MovraEngine::Transform* GetChild(int32_t index);
    int32_t GetIndex(MovraEngine::Transform* transform) { return GetChildList()->IndexOf(transform); }
    void AddChild(MovraEngine::Transform* transform) { AddChild(transform, true); }
    void AddChild(MovraEngine::Transform* transform, bool sort);
    bool RemoveChild(MovraEngine::Transform* transform);
    void ScrollChildIntoView(int32_t index, float strength);
    void Init();
    void Sort(GrowList<MovraEngine::Transform*>*) {}
    void Reposition();
    void ConstrainWithinPanel();
    void ResetPosition(GrowList<MovraEngine::Transform*>* list);

    static int32_t CompareByName(MovraEngine::Transform* a, MovraEngine::Transform* b);
    static int32_t CompareByX(MovraEngine::Transform* a, MovraEngine::Transform* b);
    static int32_t CompareByY(MovraEngine::Transform* a, MovraEngine::Transform* b);

    // Engine messages.
    void Start();
    void Update();
};

struct UITable : UIWidgetContainer
{
    enum Direction : int32_t
    {
        Down = 0,
        Up = 1,
    };
    struct OnReposition : tressel::MulticastDelegate
    {
    };

    int32_t columns;
    int32_t direction;
    int32_t sorting;
    bool hideInactive;
    bool keepWithinPanel;
    MovraEngine::Vector2 cellPadding;
    bool alignCentres;
    OnReposition* onReposition;
    UIPanel* mPanel;
    bool mInitDone;
    bool mReposition;
    tressel::List<MovraEngine::Transform*>* mChildren;
    bool legacySorted;
    bool measureChildren;
    MovraEngine::Bounds contentBounds;
    bool hasContentBounds;

    static const ContainerVirtuals kTableContainerVirtuals;

    void Ctor();
    void set_repositionNow(bool value);
    tressel::List<MovraEngine::Transform*>* get_children();
    void Sort(tressel::List<MovraEngine::Transform*>* list);
    void Reposition();
    void Init();
    MovraEngine::Bounds get_contentBounds() { return contentBounds; }
    bool get_hasContentBounds() { return hasContentBounds; }

    // Engine messages.
    void Start();
    void LateUpdate();

private:
    void RepositionVariableSize(tressel::List<MovraEngine::Transform*>* children);
};

namespace detail
{
void LinkLayoutContainers();
}
} // namespace XUI
