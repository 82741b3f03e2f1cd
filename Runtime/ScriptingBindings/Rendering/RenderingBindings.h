#pragma once
// Native bodies of the internal calls of the rendering classes (the camera). Each unit
// registers its bodies beside them; RegisterRenderingBindings keeps every unit in the
// program and must run before the run time registers its internal calls.
#include "Runtime/Maths/Matrix4x4.h"

void RegisterRenderingBindings();

namespace RenderingBindings
{
void LinkCameraBindings();

// The oblique-near-plane projection of CalculateObliqueMatrix for a camera-space clip
// plane (a, b, c, d); a singular projection or a zero divisor answers the projection.
Matrix4x4f CalculateObliqueMatrix(const Matrix4x4f& projection, const float plane[4]);
} // namespace RenderingBindings
