/*
 * Looks up the connection of a screen, builds its surface if it is missing, and then reads or
 * changes that surface for the engine. Most entry points follow one path: ConnectionFor finds the
 * connection, EnsureDisplaySurface fills in the view and surface, and the caller reads the surface
 * again and copies out a size or a buffer. A null connection passes through this path and comes
 * out as zeros, null buffers or no action. The remaining functions forward to the display manager
 * or to an EAGLContext.
 */
#include "Classes/Movra/DisplayQueries.h"

#include <GLES2/gl2.h>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/GlesHelper.h"
#include "Classes/MovraAppController+Rendering.h"
#include "Runtime/Platform/ShellGlue.h"
#include "platform/uikit/EAGLContext.h"
#include "platform/uikit/UIScreen.h"

namespace
{
DisplayConnection* ConnectionFor(void* screen)
{
    return DisplayManager::Instance().display(static_cast<UIScreen*>(screen));
}
}

bool MovraDisplayAvailable(void* screen)
{
    return DisplayManager::Instance().displayAvailable(static_cast<UIScreen*>(screen));
}

void EnsureDisplaySurface(DisplayConnection* connection)
{
    if (connection == nullptr)
        return;
    if (connection->view() == nullptr)
        connection->createView(true, true);
    MovraDisplaySurfaceBase* surface = connection->surface();
    if (surface != nullptr)
    {
        // A Metal surface counts as ready as soon as it exists. This return must come before the
        // cast below, which holds only for an OpenGL ES surface.
        if (surface->api == apiMetal)
            return;
        // An OpenGL ES surface can exist without its framebuffer; systemFB is 0 then and the
        // surface is built again.
        if (static_cast<MovraDisplaySurfaceGLES*>(surface)->systemFB != 0)
            return;
    }
    RenderingSurfaceParams params;
    params.msaaSampleCount = 0;
    params.renderW = -1;
    params.renderH = -1;
    params.use32bitColor = MovraUse32BitColor();
    params.use24bitDepth = MovraUse24BitDepth();
    params.useCVTextureCache = false;
    connection->recreateSurface(params);
    // Whichever connection was just built, the main display's context is the current one
    // afterwards, provided it has an OpenGL ES surface.
    if (DisplayConnection* main = DisplayManager::Instance().mainDisplay())
        if (main->surface() && main->surface()->api != apiMetal)
            EAGLContext::setCurrentContext(main->surfaceGLES()->context);
    // No next drawable is taken for the main display here: a query in the middle of a frame
    // would drop the drawable that frame is drawing into.
    if (connection->surface() && connection->surface()->api != apiMetal)
        StartFrameRenderingGLES(connection->surfaceGLES());
}

bool DisplaySurfaceSize(void* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* connection = ConnectionFor(screen);
    EnsureDisplaySurface(connection);
    // Read only after EnsureDisplaySurface, which may have created the surface; a pointer taken
    // earlier could be null or stale.
    MovraDisplaySurfaceBase* surface = connection ? connection->surface() : nullptr;
    if (width)
        *width = surface ? static_cast<int32_t>(surface->systemW) : 0;
    if (height)
        *height = surface ? static_cast<int32_t>(surface->systemH) : 0;
    return surface != nullptr;
}

// Differs from DisplaySurfaceSize only in the fields it reads: with a 960x640 target on a
// 1920x1280 screen this gives 960x640 and the other 1920x1280.
bool DisplayRenderingSize(void* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* connection = ConnectionFor(screen);
    EnsureDisplaySurface(connection);
    MovraDisplaySurfaceBase* surface = connection ? connection->surface() : nullptr;
    if (width)
        *width = surface ? static_cast<int32_t>(surface->targetW) : 0;
    if (height)
        *height = surface ? static_cast<int32_t>(surface->targetH) : 0;
    return surface != nullptr;
}

void ActivateDisplay(void* screen)
{
    DisplayConnection* connection = ConnectionFor(screen);
    EnsureDisplaySurface(connection);
    if (connection)
        connection->shouldShowWindow(true);
}

void DisplayImpl::GetRenderingBuffersImpl(void* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    DisplayConnection* connection = ConnectionFor(screen);
    EnsureDisplaySurface(connection);
    MovraDisplaySurfaceBase* surface = connection ? connection->surface() : nullptr;
    if (color)
        *color = surface ? surface->movraColorBuffer : nullptr;
    if (depth)
        *depth = surface ? surface->movraDepthBuffer : nullptr;
}

void DisplayImpl::SetRenderingResolutionImpl(void* screen, int width, int height)
{
    DisplayConnection* connection = ConnectionFor(screen);
    EnsureDisplaySurface(connection);
    if (connection == nullptr)
        return;
    // The main display's request goes through the application-wide call, while another display
    // takes it on its own connection.
    if (connection == DisplayManager::Instance().mainDisplay())
        MovraRequestResolution(width, height);
    else
        connection->requestRenderingResolution(CGSize{static_cast<double>(width), static_cast<double>(height)});
}

// Builds nothing, unlike the queries above: null means there is no main display, no surface yet,
// or a Metal surface.
EAGLContext* MovraMainDisplayGLESContext()
{
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || main->surface() == nullptr || main->surface()->api == apiMetal)
        return nullptr;
    return main->surfaceGLES()->context;
}

void MovraStartFrameRendering()
{
    DisplayManager::Instance().startFrameRendering();
}

bool MovraBindRenderbufferToDrawable(EAGLContext* context, CAEAGLLayer* layer)
{
    return context != nullptr && context->renderbufferStorage(GL_RENDERBUFFER, layer);
}

bool MovraReleaseRenderbufferStorage(EAGLContext* context)
{
    // A null drawable detaches the bound renderbuffer from its layer. The renderbuffer must be
    // bound before this call and the one above.
    return context != nullptr && context->renderbufferStorage(GL_RENDERBUFFER, nullptr);
}
