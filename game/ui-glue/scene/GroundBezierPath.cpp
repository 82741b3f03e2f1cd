/*
 * Stores a path as one array of local-space control points, 3n + 1 for n curves, where every third
 * point is a joint and the points beside it are its handles. SetControlPoint edits one point: it
 * snaps it, carries a joint's handles along and lets EnforceMirror realign the opposite handle.
 * Curve reads evaluate BezierMath on four neighbouring points and pass the result through the
 * object's transform. The sampling methods share one recursive subdivision over a std::vector,
 * copied into a runtime list at the end. BezierPathSet maintains the list that Reset searches for
 * the largest id.
 */
#include "game/ui-glue/scene/GroundBezierPath.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
using MovraEngine::Vector3;

namespace
{
constexpr const char* kPathImage = "Game.dll";
// Every layer but "Ignore Raycast".
constexpr int32_t kSnapLayerMask = -5;

bool PathLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<BezierMath> s_BezierMath(kPathImage, "Game", "BezierMath", [](tressel::ClassBuilder<BezierMath>& c) {
    c.Method<&BezierMath::GetPoint>("GetPoint");
    c.Method<&BezierMath::GetFirstDerivative>("GetFirstDerivative");
});

// The points, loop and snapToGround fields are registered as private, although the C++ members are
// public. Writing them directly skips the loop closing and snapping that the setters do.
tressel::ClassDef<GroundBezierPath, MovraEngine::MovraBehaviour> s_GroundBezierPath(
    kPathImage, "Game", "GroundBezierPath", [](tressel::ClassBuilder<GroundBezierPath>& c) {
        c.Constructor<&GroundBezierPath::Ctor>();
        c.Field("pathId", &GroundBezierPath::pathId);
        c.Field("pathName", &GroundBezierPath::pathName);
        c.Field("points", &GroundBezierPath::points, tressel::kFieldPrivate);
        c.Field("loop", &GroundBezierPath::loop, tressel::kFieldPrivate);
        c.Field("snapToGround", &GroundBezierPath::snapToGround, tressel::kFieldPrivate);
        c.Method<&GroundBezierPath::get_Loop>("get_Loop");
        c.Method<&GroundBezierPath::set_Loop>("set_Loop");
        c.Method<&GroundBezierPath::get_SnapToGround>("get_SnapToGround");
        c.Method<&GroundBezierPath::set_SnapToGround>("set_SnapToGround");
        c.Method<&GroundBezierPath::get_ControlPointCount>("get_ControlPointCount");
        c.Method<&GroundBezierPath::get_CurveCount>("get_CurveCount");
        c.Method<&GroundBezierPath::GetControlPoint>("GetControlPoint");
        c.Method<&GroundBezierPath::SetControlPoint>("SetControlPoint");
        c.Method<&GroundBezierPath::GetWorldControlPoints>("GetWorldControlPoints");
        c.Method<&GroundBezierPath::GetPoint>("GetPoint");
        c.Method<&GroundBezierPath::GetVelocity>("GetVelocity");
        c.Method<&GroundBezierPath::SampleCurve>("SampleCurve");
        c.Method<&GroundBezierPath::SampleAll>("SampleAll");
        c.Method<&GroundBezierPath::GetCurveLength>("GetCurveLength");
        c.Method<&GroundBezierPath::AddCurve>("AddCurve");
        c.Method<&GroundBezierPath::RemoveCurve>("RemoveCurve");
        c.Method<&GroundBezierPath::SnapAllPoints>("SnapAllPoints");
        c.Method<&GroundBezierPath::SnapPoint>("SnapPoint");
        c.Method<&GroundBezierPath::EnforceMirror>("EnforceMirror");
        c.Method<&GroundBezierPath::Reset>("Reset", MovraEngine::kPrivateMethod);
        c.Method<&GroundBezierPath::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&GroundBezierPath::Start>("Start", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<BezierPathSet, MovraEngine::MovraBehaviour> s_BezierPathSet(
    kPathImage, "Game", "BezierPathSet", [](tressel::ClassBuilder<BezierPathSet>& c) {
        c.Field("paths", &BezierPathSet::paths);
        c.Method<&BezierPathSet::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&BezierPathSet::Update>("Update", MovraEngine::kPrivateMethod);
    });

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

tressel::ArrayOf<Vector3>* NewPoints(int32_t count)
{
    return tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), count);
}

// Whether a vertical ray from `origin` hits the ground layer; the hit distance when it does.
// `hitAnything` tells whether anything at all was hit.
bool CastToGround(Vector3 origin, Vector3 direction, float& distance, bool& hitAnything)
{
    MovraEngine::RaycastHit hit{};
    hitAnything = MovraEngine::Physics::Raycast(origin, direction, hit, INFINITY, kSnapLayerMask);
    // Just the one reported hit is examined. If it is off the ground layer the result is false
    // while hitAnything stays true, and SnapPoint relies on that difference. The distance is
    // written on success only.
    if (!hitAnything || hit.get_collider() == nullptr)
        return false;
    const int32_t ground = MovraEngine::LayerMask::NameToLayer(tressel::NewString(kGroundLayerName));
    if (ground < 0 || hit.get_collider()->get_gameObject()->get_layer() != ground)
        return false;
    distance = hit.get_distance();
    return true;
}
} // namespace

Vector3 BezierMath::GetPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    t = Clamp01(t);
    const float u = 1.0f - t;
    // The four weights sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. Since t is clamped,
    // 1.2 gives exactly p3.
    const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
    return Vector3(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
                   a * p0.z + b * p1.z + c * p2.z + d * p3.z);
}

Vector3 BezierMath::GetFirstDerivative(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    t = Clamp01(t);
    const float u = 1.0f - t;
    // The weights sum to 3, so points evenly spaced at x = 0, 1, 2, 3 give a derivative of 3 along
    // x at each t.
    const float a = 3.0f * u * u, b = 6.0f * u * t, c = 3.0f * t * t;
    return Vector3(a * (p1.x - p0.x) + b * (p2.x - p1.x) + c * (p3.x - p2.x),
                   a * (p1.y - p0.y) + b * (p2.y - p1.y) + c * (p3.y - p2.y),
                   a * (p1.z - p0.z) + b * (p2.z - p1.z) + c * (p3.z - p2.z));
}

int32_t GroundBezierPath::get_ControlPointCount() { return points != nullptr ? static_cast<int32_t>(points->length) : 0; }
// Seven points make 2 curves and four make 1. Without points this is -1 / 3, which C++ truncates
// to 0, so no curve index is valid then.
int32_t GroundBezierPath::get_CurveCount() { return (get_ControlPointCount() - 1) / 3; }

void GroundBezierPath::CheckPointIndex(int32_t index)
{
    // A null array counts as 0 points, so this check also keeps callers from reading through a
    // null pointer.
    if (index < 0 || index >= get_ControlPointCount())
        tressel::RaiseIndexOutOfRange("control point %d of %d", index, get_ControlPointCount());
}

void GroundBezierPath::CheckCurveIndex(int32_t curve)
{
    if (curve < 0 || curve >= get_CurveCount())
        tressel::RaiseIndexOutOfRange("curve %d of %d", curve, get_CurveCount());
}

Vector3 GroundBezierPath::GetControlPoint(int32_t index)
{
    CheckPointIndex(index);
    return points->Items()[index];
}

Vector3 GroundBezierPath::SnapPoint(Vector3 p)
{
    MovraEngine::Transform* own = get_transform();
    const Vector3 w = own->TransformPoint(p);
    float distance = 0.0f;
    bool hitBelow = false;
    // The hit distance is in world units: moved in world space and brought back, so a scaled
    // or turned path lands on the ground rather than off it by its scale.
    if (CastToGround(w, Vector3(0.0f, -1.0f, 0.0f), distance, hitBelow))
        return own->InverseTransformPoint(Vector3(w.x, w.y - distance, w.z));
    // Something other than ground lies below, so the point stays where it is. The upward ray is
    // kept for points with nothing at all under them.
    if (hitBelow)
        return p;
    bool hitAbove = false;
    if (CastToGround(w, Vector3(0.0f, 1.0f, 0.0f), distance, hitAbove))
        return own->InverseTransformPoint(Vector3(w.x, w.y + distance, w.z));
    return p;
}

void GroundBezierPath::SetControlPoint(int32_t index, Vector3 point)
{
    CheckPointIndex(index);
    // Snapping comes before the delta is taken, so the handles shift by the distance the joint
    // really travels. The handles themselves are not snapped here.
    if (snapToGround)
        point = SnapPoint(point);
    Vector3* p = points->Items();
    const int32_t count = get_ControlPointCount();
    if (index % 3 == 0)
    {
        // Needs the old p[index], so it must come before the store below. Moving a joint from x =
        // 3 to x = 5 gives a delta of 2, and its handle at x = 2 goes to x = 4.
        const Vector3 delta = Vector3::Subtract(point, p[index]);
        // In a loop the first and last points are one place, so moving either writes the other and
        // shifts the handles on both sides of the seam. With 7 points, moving point 0 also shifts
        // 1 and 5 and sets 6.
        if (loop && index == 0)
        {
            if (count > 1)
                p[1] = Vector3::Add(p[1], delta);
            if (count >= 2)
                p[count - 2] = Vector3::Add(p[count - 2], delta);
            p[count - 1] = point;
        }
        else if (loop && index == count - 1)
        {
            // The other end receives the position itself rather than the delta, so the two ends
            // coincide even if they differed before.
            p[0] = point;
            p[1] = Vector3::Add(p[1], delta);
            p[index - 1] = Vector3::Add(p[index - 1], delta);
        }
        else
        {
            if (index > 0)
                p[index - 1] = Vector3::Add(p[index - 1], delta);
            if (index + 1 < count)
                p[index + 1] = Vector3::Add(p[index + 1], delta);
        }
    }
    p[index] = point;
    // Runs after the store because the mirror is computed from the new position.
    EnforceMirror(index);
}

void GroundBezierPath::EnforceMirror(int32_t index)
{
    const int32_t count = get_ControlPointCount();
    // Finds the joint a point belongs to: indices 2, 3 and 4 all give joint 1, whose point is
    // index 3.
    const int32_t joint = (index + 1) / 3;
    // The first and last joints are left alone, loop or not. With 7 points that covers indices 0,
    // 1, 5 and 6.
    if (joint == 0 || joint == (count - 1) / 3)
        return;
    const int32_t middle = joint * 3;
    int32_t fixed = middle - 1, enforced = middle + 1;
    // The handle just edited stays and the opposite one follows: index 4 keeps 4 and rewrites 2,
    // while index 2 or the joint 3 keeps 2 and rewrites 4.
    if (index > middle)
        std::swap(fixed, enforced);
    if (enforced < 0 || enforced >= count)
        return;
    Vector3* p = points->Items();
    // Reflects the fixed handle through the joint: a joint at (3, 0, 0) and a handle at (2, 1, 0)
    // put the other at (4, -1, 0).
    p[enforced] = Vector3::Add(p[middle], Vector3::Subtract(p[middle], p[fixed]));
}

void GroundBezierPath::set_Loop(bool value)
{
    loop = value;
    // Setting point 0 to its own value closes the path, since SetControlPoint copies it to the
    // last point when loop is already true. Switching the loop off moves nothing.
    if (value && get_ControlPointCount() > 0)
        SetControlPoint(0, points->Items()[0]);
}

void GroundBezierPath::set_SnapToGround(bool value)
{
    // Switching snapping off leaves the points where the last snap put them.
    snapToGround = value;
    if (value)
        SnapAllPoints();
}

void GroundBezierPath::SnapAllPoints()
{
    const int32_t count = get_ControlPointCount();
    // Writes straight into the array, so each point is snapped on its own and no joint drags its
    // handles as SetControlPoint would.
    for (int32_t i = 0; i < count; ++i)
        points->Items()[i] = SnapPoint(points->Items()[i]);
}

void GroundBezierPath::Refresh()
{
    if (snapToGround)
        SnapAllPoints();
}

tressel::ArrayOf<Vector3>* GroundBezierPath::GetWorldControlPoints()
{
    const int32_t count = get_ControlPointCount();
    // A fresh array, empty for a path without points; changing it does not alter the path.
    tressel::ArrayOf<Vector3>* world = NewPoints(count);
    MovraEngine::Transform* own = get_transform();
    for (int32_t i = 0; i < count; ++i)
        world->Items()[i] = own->TransformPoint(points->Items()[i]);
    return world;
}

Vector3 GroundBezierPath::GetPoint(int32_t curve, float t)
{
    CheckCurveIndex(curve);
    // Neighbouring curves share a joint: curve 0 uses points 0 to 3 and curve 1 uses points 3 to
    // 6.
    const Vector3* p = points->Items() + curve * 3;
    return get_transform()->TransformPoint(BezierMath::GetPoint(p[0], p[1], p[2], p[3], t));
}

Vector3 GroundBezierPath::GetVelocity(int32_t curve, float t)
{
    CheckCurveIndex(curve);
    const Vector3* p = points->Items() + curve * 3;
    // Transformed as a point, the transform's position included.
    return get_transform()->TransformPoint(BezierMath::GetFirstDerivative(p[0], p[1], p[2], p[3], t));
}

Vector3 GroundBezierPath::SnappedSample(Vector3 world)
{
    MovraEngine::Transform* own = get_transform();
    // SnapPoint works in local space, hence the trip there and back. The 0.1 lift is added in
    // world space, and also when no ground was found.
    Vector3 snapped = own->TransformPoint(SnapPoint(own->InverseTransformPoint(world)));
    snapped.y += 0.1f;
    return snapped;
}

namespace
{
// Inserts the samples strictly between t0 and t1 into the list from index k on, in curve order,
// and returns how many it added. The caller needs that number to place whatever comes after them.
int32_t Subdivide(GroundBezierPath* path, int32_t curve, std::vector<Vector3>& list, int32_t k, float t0, float t1,
                  bool snap, Vector3 (*snapSample)(GroundBezierPath*, Vector3))
{
    const Vector3 a = path->GetPoint(curve, t0);
    const Vector3 b = path->GetPoint(curve, t1);
    // Squared, so pieces whose ends are less than 0.1 units apart are not split further; this also
    // bounds the recursion. The ends are taken from the curve without snapping.
    if (Vector3::SqrMagnitude(Vector3::Subtract(a, b)) < 0.01f)
        return 0;
    const float tm = (t0 + t1) * 0.5f;
    Vector3 m = path->GetPoint(curve, tm);
    if (snap)
        m = snapSample(path, m);
    const float c = Vector3::Dot(Vector3::Normalize(Vector3::Subtract(a, m)), Vector3::Normalize(Vector3::Subtract(b, m)));
    // Seen from the middle, the directions to both ends have a dot product of -1 on a straight
    // line, and -0.999 allows a bend of about 2.6 degrees. The first split, at 0.5, is exempt,
    // because the middle of an S-shaped curve can lie on the line between its ends. The negated
    // test also stops on NaN.
    if (!(c > -0.999f) && std::fabs(tm - 0.5f) >= 0.0001f)
        return 0;
    const int32_t first = Subdivide(path, curve, list, k, t0, tm, snap, snapSample);
    // The left half's points come first. With k = 1 and two points added on the left, m lands at
    // index 3 and the right half starts at 4.
    list.insert(list.begin() + k + first, m);
    const int32_t second = Subdivide(path, curve, list, k + first + 1, tm, t1, snap, snapSample);
    return first + 1 + second;
}

std::vector<Vector3> SampleCurvePoints(GroundBezierPath* path, int32_t curve,
                                       Vector3 (*snapSample)(GroundBezierPath*, Vector3))
{
    const bool snap = path->get_SnapToGround();
    Vector3 start = path->GetPoint(curve, 0.0f);
    Vector3 end = path->GetPoint(curve, 1.0f);
    if (snap)
    {
        start = snapSample(path, start);
        end = snapSample(path, end);
    }
    // Both ends are in place beforehand, so subdivision inserts from index 1 and the end point is
    // pushed back each time. The result has at least two points.
    std::vector<Vector3> list{start, end};
    Subdivide(path, curve, list, 1, 0.0f, 1.0f, snap, snapSample);
    return list;
}

tressel::List<Vector3>* ToList(const std::vector<Vector3>& points)
{
    tressel::List<Vector3>* list = tressel::NewList<Vector3>();
    for (const Vector3& p : points)
        tressel::ListAdd(list, p);
    return list;
}
} // namespace

tressel::List<Vector3>* GroundBezierPath::SampleCurve(int32_t curve)
{
    CheckCurveIndex(curve);
    // SnappedSample is private, so the file-local sampler cannot name it. A lambda written inside
    // a member function may, and without captures it converts to the plain function pointer
    // expected.
    return ToList(SampleCurvePoints(this, curve, [](GroundBezierPath* p, Vector3 w) { return p->SnappedSample(w); }));
}

tressel::List<Vector3>* GroundBezierPath::SampleAll()
{
    std::vector<Vector3> all;
    const int32_t curves = get_CurveCount();
    for (int32_t i = 0; i < curves; ++i)
    {
        std::vector<Vector3> part =
            SampleCurvePoints(this, i, [](GroundBezierPath* p, Vector3 w) { return p->SnappedSample(w); });
        // Each later curve starts at the joint where the previous one ended, so its first sample
        // is dropped: two curves of 5 samples each give 9 points, not 10.
        all.insert(all.end(), part.begin() + (i > 0 && !part.empty() ? 1 : 0), part.end());
    }
    return ToList(all);
}

float GroundBezierPath::GetCurveLength(int32_t curve)
{
    CheckCurveIndex(curve);
    const std::vector<Vector3> samples =
        SampleCurvePoints(this, curve, [](GroundBezierPath* p, Vector3 w) { return p->SnappedSample(w); });
    // Sums the straight pieces between samples, so with snapping on it measures the line along the
    // ground rather than the curve.
    float length = 0.0f;
    for (size_t i = 1; i < samples.size(); ++i)
        length += Vector3::Distance(samples[i - 1], samples[i]);
    return length;
}

void GroundBezierPath::AddCurve()
{
    const int32_t count = get_ControlPointCount();
    if (count == 0)
        tressel::RaiseIndexOutOfRange("a path without points has no last point");
    tressel::ArrayOf<Vector3>* grown = NewPoints(count + 3);
    std::copy(points->Items(), points->Items() + count, grown->Items());
    const Vector3 last = points->Items()[count - 1];
    // The new points run along local x: after a last point at x = 3 they are at 4, 5 and 6. They
    // are not snapped here.
    for (int32_t i = 1; i <= 3; ++i)
        grown->Items()[count - 1 + i] = Vector3(last.x + static_cast<float>(i), last.y, last.z);
    points = grown;
    // The index is count - 1, the old end, which is now an inner joint. Its new handle is
    // overwritten with the mirror of the old one, and points must already be the grown array for
    // that.
    EnforceMirror(count + 3 - 4);
    // The added end returns to the start to keep the loop closed.
    if (loop)
        points->Items()[count + 2] = points->Items()[0];
}

void GroundBezierPath::RemoveCurve()
{
    const int32_t count = get_ControlPointCount();
    // A single curve has 4 points and is kept, so removal cannot empty a path.
    if (count < 5)
        return;
    tressel::ArrayOf<Vector3>* shrunk = NewPoints(count - 3);
    std::copy(points->Items(), points->Items() + count - 3, shrunk->Items());
    points = shrunk;
    // Index count - 4 is the new last point: 7 points shrink to 4 and index 3 takes the start's
    // position.
    if (loop)
        points->Items()[count - 4] = points->Items()[0];
}

void GroundBezierPath::Reset()
{
    points = NewPoints(4);
    for (int32_t i = 0; i < 4; ++i)
        points->Items()[i] = Vector3(static_cast<float>(i), 0.0f, 0.0f);
    if (pathName == nullptr || tressel::StringToUtf8(pathName).empty())
        pathName = tressel::NewString(kDefaultPathName);
    int32_t id = 1;
    MovraEngine::GameObject* setObject = MovraEngine::GameObject::Find(tressel::NewString(kPathSetObjectName));
    if (PathLive(setObject))
    {
        // The new id is one above the largest found: ids 3 and 7 give 8. Starting at 1 means a set
        // without live paths gives 2, while a missing set object leaves the id at 1.
        int32_t largest = 1;
        BezierPathSet* set = setObject->GetComponent<BezierPathSet>();
        if (PathLive(set) && set->paths != nullptr)
            for (int32_t i = 0; i < tressel::ListCount(set->paths); ++i)
                if (GroundBezierPath* other = tressel::ListAt(set->paths, i); PathLive(other))
                    largest = std::max(largest, other->pathId);
        id = 1 + largest;
    }
    pathId = id;
    ApplyName();
}

void GroundBezierPath::ApplyName()
{
    const std::string name = pathName != nullptr ? tressel::StringToUtf8(pathName) : std::string();
    char text[256];
    // Id 3 with the name "Path" gives "3 Path". Longer text is cut at 255 bytes by snprintf, and a
    // null name counts as empty.
    std::snprintf(text, sizeof(text), kPathObjectNameFormat, pathId, name.c_str());
    get_gameObject()->set_name(tressel::NewString(text));
}

void BezierPathSet::Awake()
{
    if (paths == nullptr)
        paths = tressel::NewList<GroundBezierPath*>();
}

void BezierPathSet::Update()
{
    // Makes sure the list exists before it is counted.
    Awake();
    MovraEngine::Transform* own = get_transform();
    const int32_t children = own->get_childCount();
    // Only the counts are compared, so the component lookups are skipped while the number of
    // children is unchanged.
    if (tressel::ListCount(paths) == children)
        return;
    tressel::ListClear(paths);
    for (int32_t i = 0; i < children; ++i)
    {
        GroundBezierPath* path = own->GetChild(i)->get_gameObject()->GetComponent<GroundBezierPath>();
        // A child without a live path still takes a null entry. Otherwise the list would stay
        // shorter than the child count and be rebuilt on every update, and readers such as Reset
        // must therefore test each entry.
        tressel::ListAdd(paths, PathLive(path) ? path : nullptr);
    }
}

// Has no effect at run time. Calling it from another file makes the linker keep this object file
// when it sits in a static library, and with it the static class definitions above.
void LinkGroundBezierPath()
{
    (void)s_BezierMath;
    (void)s_GroundBezierPath;
    (void)s_BezierPathSet;
}
} // namespace Game
