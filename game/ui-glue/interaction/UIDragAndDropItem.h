#pragma once
// Drag and drop for list and grid items: the item detaches itself (or a clone) on a drag,
// follows the touch that started it and, on release, goes into the drop container under the
// touch or back where it came from, asking the surrounding layouts to lay out again. The
// container marks where items may land; the root holds items while they are dragged. The
// item's four overridable operations go through a table per concrete class.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIButton;
struct UIRoot;
struct UIGrid;
struct UIDragScrollView;
struct UIRepositionTarget;
struct UIDragAndDropItem;

struct DragAndDropItemVirtuals
{
    void (*Start)(UIDragAndDropItem* self);
    void (*OnDragDropStart)(UIDragAndDropItem* self);
    void (*OnDragDropMove)(UIDragAndDropItem* self, MovraEngine::Vector3 delta);
    void (*OnDragDropRelease)(UIDragAndDropItem* self, MovraEngine::GameObject* surface);
};

struct UIDragAndDropItem : MovraEngine::MovraBehaviour
{
    enum Restriction : int32_t
    {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        PressAndHold = 3,
    };
    static constexpr int32_t kNotDragged = INT32_MIN;

    int32_t restriction;
    bool cloneOnDrag;
    float pressAndHoldDelay;
    MovraEngine::Transform* cachedTransform;
    MovraEngine::Transform* startParent;
    MovraEngine::Collider* itemCollider;
    UIButton* button;
    UIRoot* uiRoot;
    UIGrid* grid;
    UIRepositionTarget* layoutTarget;
    int32_t touchID;
    float pressTime;
    UIDragScrollView* dragScrollView;
    const DragAndDropItemVirtuals* dvt;

    static const DragAndDropItemVirtuals kItemVirtuals;

    void Ctor();
    void Start() { dvt->Start(this); }
    void OnDragDropStart() { dvt->OnDragDropStart(this); }
    void OnDragDropMove(MovraEngine::Vector3 delta) { dvt->OnDragDropMove(this, delta); }
    void OnDragDropRelease(MovraEngine::GameObject* surface) { dvt->OnDragDropRelease(this, surface); }

    // Event camera messages.
    void OnPress(bool pressed);
    void OnDragStart();
    void OnDrag(MovraEngine::Vector2 delta);
    void OnDragEnd();

    static void BaseStart(UIDragAndDropItem* self);
    static void BaseOnDragDropStart(UIDragAndDropItem* self);
    static void BaseOnDragDropMove(UIDragAndDropItem* self, MovraEngine::Vector3 delta);
    static void BaseOnDragDropRelease(UIDragAndDropItem* self, MovraEngine::GameObject* surface);

private:
    void FindLayouts();
    void RequestLayouts();
};

struct UIDragAndDropContainer : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* reparentTarget;
};

struct UIDragAndDropRoot : MovraEngine::MovraBehaviour
{
    static MovraEngine::Transform* root;
    void OnEnable();
    void OnDisable();
};

// Tells every rect under the object that its parent changed (inactive ones included).
void NotifyParentChanged(MovraEngine::GameObject* gameObject);

namespace detail
{
void LinkUIDragAndDrop();
}
} // namespace XUI
