/*
 * Evaluates a smooth curve over a private copy of its control points. New allocates the object and
 * copies the points through Construct; Interpolate then splits a fraction of the path into a
 * section and a remainder, which CatmullRomBlend weighs over four neighbouring points.
 */
#include "game/tween/SplinePath.h"

#include <algorithm>

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"

namespace Game
{
namespace
{
using MovraEngine::Vector3;

tressel::ClassDef<SplinePath> s_SplinePath("Game.dll", "", "SplinePath", [](tressel::ClassBuilder<SplinePath>& c) {
    c.Field("controlPoints", &SplinePath::controlPoints);
    c.Constructor<&SplinePath::Construct>();
    c.Method<&SplinePath::Interpolate>("Interpolate");
});

float BlendComponent(float a, float b, float c, float d, float u)
{
    // At u = 0 only 2b is left, halved to b; at u = 1 the sums leave 2c, halved to c, so
    // neighbouring sections meet without a gap.
    return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * (u * u * u) + (2.0f * a - 5.0f * b + 4.0f * c - d) * (u * u) +
                   (-a + c) * u + 2.0f * b);
}
} // namespace

Vector3 CatmullRomBlend(Vector3 a, Vector3 b, Vector3 c, Vector3 d, float u)
{
    return Vector3(BlendComponent(a.x, b.x, c.x, d.x, u), BlendComponent(a.y, b.y, c.y, d.y, u),
                   BlendComponent(a.z, b.z, c.z, d.z, u));
}

void SplinePath::Construct(tressel::ArrayOf<Vector3>* points)
{
    if (points == nullptr)
        tressel::RaiseNullReferenceEmpty();
    const int32_t count = static_cast<int32_t>(points->length);
    controlPoints = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), count);
    std::copy(points->Items(), points->Items() + count, controlPoints->Items());
}

SplinePath* SplinePath::New(tressel::ArrayOf<Vector3>* points)
{
    auto* path = static_cast<SplinePath*>(tressel::NewObject(tressel::ClassOf<SplinePath>()));
    path->Construct(points);
    return path;
}

Vector3 SplinePath::Interpolate(float t)
{
    if (controlPoints == nullptr)
        tressel::RaiseNullReferenceEmpty();
    const int32_t count = static_cast<int32_t>(controlPoints->length);
    const int32_t sections = count - 3;
    const float scaled = t * static_cast<float>(sections);
    // With 5 points and t = 1, scaled is 2 and the cap gives section 1 with u = 1, the end of the
    // path. Uncapped, p[current + 3] would lie past the array.
    const int32_t current = std::min(MovraEngine::Mathf::FloorToInt(scaled), count - 4);
    const float u = scaled - static_cast<float>(current);
    tressel::ArrayOf<Vector3>& p = *controlPoints;
    return CatmullRomBlend(p[current], p[current + 1], p[current + 2], p[current + 3], u);
}
} // namespace Game
