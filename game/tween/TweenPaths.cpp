// Paths through points: the control points with one guide added at each end (or the
// neighbours of the closing point for a loop), the Catmull-Rom point at a fraction of the
// way, lengths measured with 20 straight pieces per point, and placing objects on a path.
#include <algorithm>

#include "game/tween/ObjectTween.h"
#include "platform/tressel/Exception.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace Game
{
namespace
{
using MovraEngine::Vector3;

constexpr int32_t kPiecesPerPoint = 20;

// Raises on null, which is why the measuring methods can read points->length directly once
// ExtendPathPoints has run.
int32_t PointCount(Vector3Array* points)
{
    if (points == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return static_cast<int32_t>(points->length);
}

Vector3Array* NewPoints(int32_t count)
{
    return tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), count);
}

float PathFraction(int32_t piece, int32_t pieces) { return static_cast<float>(piece) / static_cast<float>(pieces); }
} // namespace

// Checks the whole array before it allocates or reads a position, so one null entry raises with no
// partial result. The positions are a snapshot: transforms that move later don't change the
// returned array.
Vector3Array* ObjectTween::PositionsOf(TransformArray* points)
{
    if (points == nullptr)
        tressel::RaiseNullReferenceEmpty();
    const int32_t count = static_cast<int32_t>(points->length);
    for (int32_t i = 0; i < count; ++i)
        if (points->Items()[i] == nullptr)
            tressel::RaiseNullReferenceEmpty();
    Vector3Array* positions = NewPoints(count);
    for (int32_t i = 0; i < count; ++i)
        positions->Items()[i] = points->Items()[i]->get_position();
    return positions;
}

// The result holds the n points at indices 1 to n and the guides at 0 and n + 1; the caller's
// array is left unchanged. On an open path each guide mirrors the neighbouring point through the
// end point: for x values 0, 1, 3 the guides are -1 and 5.
Vector3Array* ObjectTween::ExtendPathPoints(Vector3Array* points)
{
    const int32_t n = PointCount(points);
    Vector3Array* v = NewPoints(n + 2);
    std::copy(points->Items(), points->Items() + n, v->Items() + 1);
    Vector3Array& c = *v;
    c[0] = c[1] + (c[1] - c[2]);
    c[n + 1] = c[n] + (c[n] - c[n - 1]);
    // Equal first and last points mark a loop. For A, B, C, A the guides become C at index 0 and B
    // at index 5, so the curve passes through the closing point without a kink.
    if (!Vector3::Equal(c[1], c[n]))
        return v;
    // A closed loop: the guides are the neighbours of the closing point.
    Vector3Array* loop = NewPoints(n + 2);
    std::copy(v->Items(), v->Items() + n + 2, loop->Items());
    (*loop)[0] = c[n - 1];
    (*loop)[n + 1] = c[2];
    return loop;
}

// Expects an array already extended by ExtendPathPoints, where the count less 3 is the number of
// sections. With 6 controls there are 3 sections: t = 0.5 scales to 1.5, giving index 1 and u =
// 0.5, a blend of c[1] to c[4] halfway between c[2] and c[3].
Vector3 ObjectTween::CatmullRomPoint(Vector3Array* controls, float t)
{
    const int32_t sections = PointCount(controls) - 3;
    const float scaled = t * static_cast<float>(sections);
    // At t = 1 the floor equals the section count and would read past the last control. The cap
    // keeps the last section and lets u reach 1, which is the end point.
    const int32_t index = std::min(MovraEngine::Mathf::FloorToInt(scaled), sections - 1);
    const float u = scaled - static_cast<float>(index);
    Vector3Array& c = *controls;
    const Vector3 a = c[index];
    const Vector3 b = c[index + 1];
    const Vector3 d0 = c[index + 2];
    const Vector3 e = c[index + 3];
    return CatmullRomBlend(a, b, d0, e, u);
}

// Adds up straight chords between samples evenly spaced in t, not in distance, so the result is an
// approximation. Three points give 60 chords.
float ObjectTween::MeasurePath(Vector3Array* points)
{
    Vector3Array* controls = ExtendPathPoints(points);
    Vector3 previous = CatmullRomPoint(controls, 0.0f);
    const int32_t pieces = kPiecesPerPoint * static_cast<int32_t>(points->length);
    float length = 0.0f;
    for (int32_t i = 1; i <= pieces; ++i)
    {
        const Vector3 current = CatmullRomPoint(controls, PathFraction(i, pieces));
        length += Vector3::Distance(previous, current);
        previous = current;
    }
    return length;
}

float ObjectTween::MeasurePath(TransformArray* points) { return MeasurePath(PositionsOf(points)); }

// Returns the same sum as MeasurePath and also fills fractions, by point index, with the sampled
// fraction for that point. The array needs one entry per point.
float ObjectTween::MeasurePathWithFractions(Vector3Array* points, tressel::ArrayOf<float>* fractions)
{
    Vector3Array* controls = ExtendPathPoints(points);
    // One point fails here with the index error of every one-point evaluation, before the
    // step below could divide by zero.
    Vector3 previous = CatmullRomPoint(controls, 0.0f);
    const int32_t n = static_cast<int32_t>(points->length);
    const int32_t pieces = kPiecesPerPoint * n;
    // Whole division: 4 points give 80 pieces and a step of 26, so the inner points get 26/80 =
    // 0.325 and 52/80 = 0.65. Piece 78 writes 0.975 to the last entry, which piece 80 then
    // replaces with 1.
    const int32_t step = pieces / (n - 1);
    if (fractions == nullptr)
        tressel::RaiseNullReferenceEmpty();
    float length = 0.0f;
    for (int32_t i = 0; i < pieces; ++i)
    {
        const int32_t h = i + 1;
        const Vector3 current = CatmullRomPoint(controls, PathFraction(h, pieces));
        const float distance = Vector3::Distance(previous, current);
        // This branch hides no point from the step test below, because h is 1 here and the step is
        // at least 20.
        if (i == 0)
            (*fractions)[0] = 0.0f;
        else if (h == pieces)
            (*fractions)[n - 1] = 1.0f;
        else if (h % step == 0)
        {
            (*fractions)[h / step] = PathFraction(h, pieces);
        }
        length += distance;
        previous = current;
    }
    return length;
}

// The path is evaluated before the target is tested, so an unusable path raises first and the
// target isn't moved.
void ObjectTween::PlaceOnPath(MovraEngine::Transform* target, Vector3Array* points, float t)
{
    const Vector3 point = CatmullRomPoint(ExtendPathPoints(points), t);
    if (target == nullptr)
        tressel::RaiseNullReferenceEmpty();
    target->set_position(point);
}

void ObjectTween::PlaceOnPath(MovraEngine::Transform* target, TransformArray* points, float t)
{
    PlaceOnPath(target, PositionsOf(points), t);
}

void ObjectTween::PlaceOnPath(MovraEngine::GameObject* target, Vector3Array* points, float t)
{
    PlaceOnPath(MovraEngine::RequireGameObject(target)->get_transform(), points, t);
}

void ObjectTween::PlaceOnPath(MovraEngine::GameObject* target, TransformArray* points, float t)
{
    PlaceOnPath(MovraEngine::RequireGameObject(target)->get_transform(), PositionsOf(points), t);
}

// The controls are rebuilt on each call. Code that samples one path many times can extend it once
// and call CatmullRomPoint itself, as MeasurePath does.
Vector3 ObjectTween::SamplePath(Vector3Array* points, float t) { return CatmullRomPoint(ExtendPathPoints(points), t); }

Vector3 ObjectTween::SamplePath(TransformArray* points, float t) { return SamplePath(PositionsOf(points), t); }
} // namespace Game
