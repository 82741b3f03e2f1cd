#pragma once
// The engine's display interface reaches the display manager through these: whether a
// screen has a connection, its surface size, the engine buffers to render into, a requested
// rendering resolution, the main OpenGL ES context and the start of a frame. Each query first
// makes sure the screen's surface exists. Screens are passed as opaque pointers (UIScreen*).
#include <cstdint>

class CAEAGLLayer;
class DisplayConnection;
class EAGLContext;
struct RenderSurfaceBase;

bool MovraDisplayAvailable(void* screen);
// False (sizes 0) for a screen without a connection.
bool DisplaySurfaceSize(void* screen, int32_t* width, int32_t* height);
// The surface's rendering (target) size, after EnsureDisplaySurface.
bool DisplayRenderingSize(void* screen, int32_t* width, int32_t* height);
// Makes sure the screen's view is shown and its surface exists.
void ActivateDisplay(void* screen);
// Builds the connection's view and surface when missing (the screen's size, settings' formats).
void EnsureDisplaySurface(DisplayConnection* connection);
EAGLContext* MovraMainDisplayGLESContext();
void MovraStartFrameRendering();
bool MovraBindRenderbufferToDrawable(EAGLContext* context, CAEAGLLayer* layer);
bool MovraReleaseRenderbufferStorage(EAGLContext* context);

namespace DisplayImpl
{
// Either output may be null.
void GetRenderingBuffersImpl(void* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth);
void SetRenderingResolutionImpl(void* screen, int width, int height);
}
