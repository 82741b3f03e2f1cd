#pragma once
// The one place UI items ask to be rebuilt: changes queue an item here, and just before the
// canvases render the registry runs every queued item through three layout phases (parents
// before children) and two graphic phases, then empties both queues.
#include <cstdint>

#include "platform/tressel/Object.h"
#include "scripting-api/UI/Core/UniqueIndexedList.h"

namespace MovraEngine
{
struct Transform;
}

namespace MovraEngine::UI
{
enum class CanvasUpdatePhase : int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
};

// The managed interface of anything that can be queued: Rebuild(phase), GetTransform(),
// IsDestroyed(). Items are held as plain object references and called through it.
struct CanvasRebuildable : tressel::Object
{
    static void Rebuild(tressel::Object* item, CanvasUpdatePhase phase);
    static Transform* GetTransform(tressel::Object* item);
    static bool IsDestroyed(tressel::Object* item);
};

struct CanvasUpdateRegistry : tressel::Object
{
    using Queue = UniqueIndexedList<tressel::Object*>;

    bool performingLayoutUpdate;
    bool performingGraphicUpdate;
    // Native lists in collector-scanned memory; the registry lives as long as the process.
    Queue* layoutRebuildQueue;
    Queue* graphicRebuildQueue;

    static CanvasUpdateRegistry* s_Instance;

    void Construct();
    static CanvasUpdateRegistry* GetInstance();
    static void QueueLayoutRebuild(tressel::Object* item);
    static void QueueGraphicRebuild(tressel::Object* item);
    static void RemoveFromRebuildQueues(tressel::Object* item);
    static bool IsRunningLayoutPhases();
    static bool IsRunningGraphicPhases();
    // The canvas will-render handler.
    void RunRebuilds();

    static int32_t CountAncestors(Transform* transform);
    static int32_t CompareDepth(tressel::Object* a, tressel::Object* b);
    static bool IsValidForRebuild(tressel::Object* item);

    int32_t LayoutQueueCount() const { return layoutRebuildQueue->get_Count(); }
    int32_t GraphicQueueCount() const { return graphicRebuildQueue->get_Count(); }
};

namespace detail
{
void LinkCanvasUpdateRegistry();
}
} // namespace MovraEngine::UI
