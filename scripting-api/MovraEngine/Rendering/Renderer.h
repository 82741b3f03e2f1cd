#pragma once
// MovraEngine.Renderer, the least of it: whether a renderer is shown. The flag is kept
// per native renderer (any component of a class derived from the engine's Renderer)
// until the renderer classes carry it themselves.
#include "Runtime/Objects/Component.h"

namespace MovraEngine
{
struct Renderer
{
    // The component's class derives from the engine's Renderer class.
    static bool IsRenderer(::Component* component);
    // True for a renderer never switched off; false for null or a non-renderer.
    static bool get_enabled(::Component* renderer);
    // Ignored for null and for components that are not renderers.
    static void set_enabled(::Component* renderer, bool enabled);
};
} // namespace MovraEngine
