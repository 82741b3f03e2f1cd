#pragma once
// GroundProbe: the ground queries of the movement code: the height under a point (a
// physics ray cast against the ground layers) and whether straight and curved paths
// stay on the walkable-area map.
#include <cstdint>

#include "Runtime/Maths/Vector3.h"

namespace Game::GroundProbe
{
// The physics layer mask of every ground cast.
extern int32_t groundLayerMask;

// A ray cast straight down: (origin x, y, z, length, layer mask, out hit height) -> hit.
typedef bool (*RayCastDown)(float x, float y, float z, float length, int32_t layerMask, float& hitY);
// Until the physics module installs its cast nothing is hit.
void SetRayCaster(RayCastDown caster);

// The ground height below (x, y, z): 0 when y is negative or nothing is hit within y + 50.
float CastDown(float x, float y, float z, float radius);
// Steps of half a unit from `from` towards `to`; `last` is the last walkable step
// (`from` when the first fails); `to` itself is not tested.
bool WalkLine(float fromX, float fromZ, float toX, float toZ, Vector3f& last);
bool IsArcWalkable(float fromX, float fromZ, float toX, float toZ, float centreX, float centreZ);
} // namespace Game::GroundProbe
