#pragma once
// Lays the native views of the key window over the frame on its way to the screen: the views
// are drawn into one picture (NativeViewRaster) and that picture is blended over the bound
// framebuffer in the current GLES context. The engine's state cache is told afterwards.
#include <string>

class UIView;

// Folder of the images the views name (the data folder's "Raw/ui").
void SetNativeViewImageFolder(const std::string& folder);
// Whether the key window shows any native view now.
bool NativeViewsVisible();
// Draws the key window's native views over the bound framebuffer of width x height pixels.
// False when nothing was drawn.
bool CompositeNativeViews(int width, int height);
// The same for any root, at the given pixels per point (tests, benchmarks).
bool CompositeNativeViewsOf(const UIView& root, int width, int height, double scale);
// Draws the frame last seen under the views back into the bound framebuffer (a paused
// player renders none); false when no frame of that size was kept.
bool RestoreFrameUnderNativeViews(int width, int height);
// Once per display-link tick, paused or not: the views' timers and animations.
void AdvanceNativeViews();
// --view-trace: after each tick, the key window's native views when they changed, headed by
// the frame number the source gives.
void SetNativeViewTrace(bool enabled, unsigned (*frame)());
bool HasNativeViewTraceFrameSource();
void TraceNativeViews();
// Frees the GL objects (with the context current) and the cached images.
void ReleaseNativeViewCompositor();
