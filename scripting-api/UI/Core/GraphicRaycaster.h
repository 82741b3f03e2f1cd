#pragma once
// The raycaster of a canvas: the graphics of its canvas under a pointer, topmost first, with
// optional blocking by 2D or 3D physics objects in front and a test for graphics turned away.
#include <cstdint>

#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"

namespace MovraEngine::UI
{
enum class BlockingObjects : int32_t
{
    None = 0,
    Objects2D = 1,
    Objects3D = 2,
    All = 3,
};

struct GraphicRaycaster : RaycasterBase
{
    bool ignoreReversedGraphics;
    BlockingObjects blockingObjects;
    int32_t blockingMask;
    Canvas* cachedCanvas;
    tressel::List<Graphic*>* graphicHits;

    void Construct();
    Canvas* get_canvas();
    bool get_ignoreReversedGraphics() { return ignoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { ignoreReversedGraphics = value; }
    BlockingObjects get_blockingObjects() { return blockingObjects; }
    void set_blockingObjects(BlockingObjects value) { blockingObjects = value; }
    Camera* get_eventCamera();
    int32_t get_sortOrderPriority();
    int32_t get_renderOrderPriority();
    void Raycast(PointerEventInfo* data, tressel::List<RaycastEntry>* results);
    // The graphics of the canvas under the point, greatest depth first.
    static void RaycastGraphics(Canvas* canvas, Camera* eventCamera, Vector2 screenPoint,
                                tressel::List<Graphic*>* results);
};

namespace detail
{
void LinkGraphicRaycaster();
}
} // namespace MovraEngine::UI
