#include "Classes/Movra/DisplayBindings.h"

#include <cstdint>

#include "Classes/Movra/DisplayQueries.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

namespace
{
// The managed RenderBuffer value: the render texture's instance identifier, then the native
// buffer pointer (the second field, which the native side fills).
struct ManagedRenderBuffer
{
    int32_t renderTextureInstanceID;
    void* bufferPtr;
};

// System and rendering sizes give the same values: the display's surface size, its surface
// made first when missing.
void Display_GetSystemExtImpl(void* screen, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    DisplaySurfaceSize(screen, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void Display_GetRenderingBuffersImpl(void* screen, ManagedRenderBuffer* color, ManagedRenderBuffer* depth)
{
    RenderSurfaceBase* colorSurface = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    DisplayImpl::GetRenderingBuffersImpl(screen, &colorSurface, &depthSurface);
    if (color)
        color->bufferPtr = colorSurface;
    if (depth)
        depth->bufferPtr = depthSurface;
}

void Display_SetRenderingResolutionImpl(void* screen, int32_t width, int32_t height)
{
    DisplayImpl::SetRenderingResolutionImpl(screen, width, height);
}

void Display_ActivateDisplayImpl(void*) {}
} // namespace

void RegisterDisplayBindings()
{
    static const InternalCallBody s_Bodies[] = {
        {"MovraEngine.Display::GetSystemExtImpl", reinterpret_cast<const void*>(&Display_GetSystemExtImpl)},
        {"MovraEngine.Display::GetRenderingExtImpl", reinterpret_cast<const void*>(&Display_GetSystemExtImpl)},
        {"MovraEngine.Display::GetRenderingBuffersImpl", reinterpret_cast<const void*>(&Display_GetRenderingBuffersImpl)},
        {"MovraEngine.Display::SetRenderingResolutionImpl",
         reinterpret_cast<const void*>(&Display_SetRenderingResolutionImpl)},
        {"MovraEngine.Display::ActivateDisplayImpl", reinterpret_cast<const void*>(&Display_ActivateDisplayImpl)},
    };
    (void)s_Bodies;
}
