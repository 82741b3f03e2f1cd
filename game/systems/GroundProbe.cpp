/*
 * Answers ground height queries through an installed ray caster and tests paths against the
 * walkable-area map by sampling points along them. The straight and the curved test share one step
 * check, which looks at the new point and at the corner passed since the previous one. Both
 * therefore carry the previous sample along and stop at the first step that fails.
 */
#include "game/systems/GroundProbe.h"

#include <algorithm>
#include <cmath>

#include "game/lua/native/LuaHostBridge.h"

namespace Game::GroundProbe
{
int32_t groundLayerMask = 0;

namespace
{
RayCastDown g_Caster = nullptr;

// The point, and when the step changed both cell coordinates, the two cells beside the
// corner it crossed.
bool StepWalkable(float px, float pz, float qx, float qz)
{
    if (!WalkMap::IsWalkable(qx, qz))
        return false;
    const float cellPX = std::floor(px), cellPZ = std::floor(pz);
    const float cellQX = std::floor(qx), cellQZ = std::floor(qz);
    // A step from (0.9, 0.9) to (1.1, 1.1) also needs (1.1, 0.9) and (0.9, 1.1) to be walkable,
    // otherwise a path could slip diagonally between two blocked cells.
    if (cellPX != cellQX && cellPZ != cellQZ)
        return WalkMap::IsWalkable(qx, pz) && WalkMap::IsWalkable(px, qz);
    return true;
}
} // namespace

void SetRayCaster(RayCastDown caster) { g_Caster = caster; }

float CastDown(float x, float y, float z, float radius)
{
    (void)radius;
    if (y < 0.0f)
        return 0.0f;
    float hit = 0.0f;
    // The length grows with the height, so the ray ends at -50 whatever y is: from y = 10 it is 60
    // long.
    if (g_Caster != nullptr && g_Caster(x, y, z, y + 50.0f, groundLayerMask, hit))
        return hit;
    return 0.0f;
}

bool WalkLine(float fromX, float fromZ, float toX, float toZ, Vector3f& last)
{
    last = Vector3f(fromX, 0.0f, fromZ);
    const float dx = toX - fromX, dz = toZ - fromZ;
    const float d = std::sqrt(dx * dx + dz * dz);
    // For a distance of 3 this gives 6, and the loop tests the points at 0.5 to 2.5. Below a
    // distance of 1 nothing is tested and the line counts as walkable, which also keeps a zero
    // distance out of the division.
    const int steps = static_cast<int>(std::floor(2.0f * d));
    float px = fromX, pz = fromZ;
    for (int i = 1; i < steps; ++i)
    {
        const float t = static_cast<float>(i) / (2.0f * d);
        const float qx = fromX + dx * t, qz = fromZ + dz * t;
        if (!StepWalkable(px, pz, qx, qz))
            return false;
        last = Vector3f(qx, 0.0f, qz);
        px = qx;
        pz = qz;
    }
    return true;
}

bool IsArcWalkable(float fromX, float fromZ, float toX, float toZ, float centreX, float centreZ)
{
    const Vector3f from(fromX, 0.0f, fromZ), to(toX, 0.0f, toZ), centre(centreX, 0.0f, centreZ);
    const float lengths = Magnitude(from) * Magnitude(to);
    float angle = 0.0f;
    // Rounding can push the cosine slightly past 1, where acos would return NaN; the clamp
    // prevents that.
    if (lengths > 1e-6f)
        angle = std::acos(std::clamp((from.x * to.x + from.z * to.z) / lengths, -1.0f, 1.0f));
    const int steps = static_cast<int>(angle * Magnitude(from - centre));
    const Vector3f a = from - centre, b = to - centre;
    float px = fromX, pz = fromZ;
    for (int i = 1; i < steps; ++i)
    {
        const Vector3f p = Vector3Impl::Slerp(a, b, static_cast<float>(i) / static_cast<float>(steps)) + centre;
        if (!StepWalkable(px, pz, p.x, p.z))
            return false;
        px = p.x;
        pz = p.z;
    }
    return true;
}
} // namespace Game::GroundProbe
