#pragma once
// The curve a travel tween with waypoints moves along: a uniform Catmull-Rom spline
// through the inner control points, one equal parameter section per pair of neighbouring
// inner points; the first and last points only guide the ends. Class of "Game.dll".
#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace Game
{
struct SplinePath : tressel::Object
{
    // The path's own copy of the points it was built from (at least 4 are needed).
    tressel::ArrayOf<MovraEngine::Vector3>* controlPoints;

    // A null array raises NullReferenceException.
    void Construct(tressel::ArrayOf<MovraEngine::Vector3>* points);
    static SplinePath* New(tressel::ArrayOf<MovraEngine::Vector3>* points);
    // The point at the fraction t of the whole path; t above 1 extrapolates the last section,
    // a negative t (or fewer than 4 points) raises IndexOutOfRangeException.
    MovraEngine::Vector3 Interpolate(float t);
};

// The Catmull-Rom blend of the four guides at u (0 gives b, 1 gives c), component by component.
MovraEngine::Vector3 CatmullRomBlend(MovraEngine::Vector3 a, MovraEngine::Vector3 b, MovraEngine::Vector3 c,
                                     MovraEngine::Vector3 d, float u);
} // namespace Game
