#pragma once
// Viewports and pixel-space projections for drawing in screen pixels: rounding a float
// rectangle, flipping it for the device, and the orthographic matrices over it with the
// device's half-texel shift where it needs one.
#include "Runtime/Camera/CameraTypes.h"
#include "Runtime/Maths/Matrix4x4.h"

class GfxDevice;

// x and y rounded as RectfToRectInt does, width and height each rounded on their own
// (trunc(w + 0.5)), flipped for the device, set as its viewport.
void SetViewportFromRectf(GfxDevice& device, const Rectf& rect);

// The render manager's window rectangle as the viewport, with a pixel matrix over it and the
// view matrix reset.
void SetupScreenViewport(GfxDevice& device);

// Orthographic projection over the rectangle's pixels (near -1, far 100) with the device's
// half-texel shift (its vertical sign turned when the caller flips), set as the projection;
// the view matrix becomes the identity when asked.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool resetView, bool flip);

// The same orthographic matrix without the shift.
Matrix4x4f RectToOrthoMatrix(const Rectf& rect);

