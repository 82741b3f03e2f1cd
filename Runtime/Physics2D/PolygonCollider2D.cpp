/*
 * Turns the stored paths of a polygon collider into convex Box2D shapes. CreateShapes obtains the
 * body and matrix, and BuildPolygonShapes maps the paths through TransformPath and hands them
 * together to CutIntoConvexPieces, which cuts the segments where they cross and sweeps upwards in
 * horizontal bands. The resulting pieces are welded and checked by IsValidBox2DPolygon before they
 * become shapes. The sweep runs in doubles and its tolerances grow with the largest coordinate,
 * while mapped points and finished pieces are floats. Paths come from SetPaths, which recreates
 * the collider, or from the defaults and Reset, which only fill them in here.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <vector>

#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Objects/SpriteOutline.h"

IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

namespace PolygonCollider2DUnit
{
// Squared distances: this one is 0.05 units, the next 0.005, which saves a square root in each
// test.
constexpr float kWeldSquared = 0.0025f;
constexpr float kPieceWeldSquared = 0.000025f;
constexpr float kShortestEdgeSquared = 1.4210855e-14f;
constexpr float kSmallestArea = 1.1920929e-7f;
// The square of one million units; a path with a point farther than that from the origin is
// rejected.
constexpr float kFarthestSquared = 1e12f;
// Sizes the fixed arrays below and must not exceed the vertex count b2PolygonShape::Set accepts.
constexpr int kMaxPieceVertices = 8;

// An edge of the paths running upwards (y0 < y1), after the paths were cut where they cross.
struct SweepEdge
{
    double x0, y0, x1, y1;
    // Gives the exact end coordinates at and beyond the ends, so bands meeting at a vertex see the
    // same x there. Between them it interpolates: an edge from (0,0) to (2,4) gives 0.5 at y = 1.
    double XAt(double y) const
    {
        if (y <= y0)
            return x0;
        if (y >= y1)
            return x1;
        return x0 + (x1 - x0) * ((y - y0) / (y1 - y0));
    }
};

struct Point2d
{
    double x, y;
};

// Twice the signed area of the triangle o, a, b: positive when the turn is to the left, zero when
// the points are collinear.
double Cross(const Point2d& o, const Point2d& a, const Point2d& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool Near(double a, double b, double scale) { return std::fabs(a - b) <= 1e-9 * scale; }

// The paths' segments cut at every point where two of them cross or touch, so that within a
// horizontal band between two consecutive end heights no two edges cross.
std::vector<SweepEdge> CutSegments(const std::vector<std::vector<Vector2f>>& paths, double& scale)
{
    struct Segment
    {
        Point2d a, b;
        // Positions along the segment as fractions from a (0) to b (1); unsorted, and possibly
        // repeated or outside that range until the edges are built.
        std::vector<double> cuts;
    };
    std::vector<Segment> segments;
    // Grows to the largest coordinate magnitude but never falls below 1, so tolerances for tiny
    // shapes do not shrink to nothing.
    scale = 1.0;
    for (const std::vector<Vector2f>& path : paths)
    {
        if (path.size() < 3)
            continue;
        for (size_t i = 0; i < path.size(); ++i)
        {
            const Vector2f& a = path[i];
            const Vector2f& b = path[(i + 1) % path.size()];
            scale = std::max({scale, std::fabs(static_cast<double>(a.x)), std::fabs(static_cast<double>(a.y))});
            // A segment without length would make rr or qq zero in the divisions below.
            if (a.x == b.x && a.y == b.y)
                continue;
            segments.push_back({{a.x, a.y}, {b.x, b.y}, {}});
        }
    }
    // Each pair is visited once and both segments receive their cuts, so the work grows with the
    // square of the segment count.
    for (size_t i = 0; i < segments.size(); ++i)
    {
        for (size_t j = i + 1; j < segments.size(); ++j)
        {
            Segment& s = segments[i];
            Segment& t = segments[j];
            const Point2d r{s.b.x - s.a.x, s.b.y - s.a.y};
            const Point2d q{t.b.x - t.a.x, t.b.y - t.a.y};
            const Point2d w{t.a.x - s.a.x, t.a.y - s.a.y};
            const double denominator = r.x * q.y - r.y * q.x;
            if (denominator != 0.0)
            {
                // u is the crossing's place on s and v its place on t. For s from (0,0) to (4,0)
                // and t from (1,-1) to (1,1), the denominator is 8, u is 0.25 and v is 0.5, which
                // is the point (1,0).
                const double u = (w.x * q.y - w.y * q.x) / denominator;
                const double v = (w.x * r.y - w.y * r.x) / denominator;
                // Ends are included, so segments that merely touch are cut too; neighbours in a
                // path add cuts at 0 or 1, which are skipped as duplicates later.
                if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0)
                    continue;
                s.cuts.push_back(u);
                t.cuts.push_back(v);
                continue;
            }
            // Parallel: when on one line, each is cut where the other ends.
            if (w.x * r.y - w.y * r.x != 0.0)
                continue;
            const double rr = r.x * r.x + r.y * r.y;
            const double qq = q.x * q.x + q.y * q.y;
            // Projects the other segment's ends onto this one. Against (0,0) to (4,0), ends at x =
            // 1 and x = 6 give 0.25 and 1.5; the second lies off the segment and is dropped when
            // the edges are built.
            for (const Point2d& p : {t.a, t.b})
                s.cuts.push_back(((p.x - s.a.x) * r.x + (p.y - s.a.y) * r.y) / rr);
            for (const Point2d& p : {s.a, s.b})
                t.cuts.push_back(((p.x - t.a.x) * q.x + (p.y - t.a.y) * q.y) / qq);
        }
    }
    std::vector<SweepEdge> edges;
    for (Segment& s : segments)
    {
        std::vector<double>& cuts = s.cuts;
        cuts.push_back(0.0);
        cuts.push_back(1.0);
        std::sort(cuts.begin(), cuts.end());
        Point2d from = s.a;
        for (size_t k = 1; k < cuts.size(); ++k)
        {
            // Skips repeated cuts and stretches outside the segment. The cuts at 0 and 1 added
            // above ensure that what remains covers the whole segment.
            if (cuts[k] <= cuts[k - 1] || cuts[k] <= 0.0 || cuts[k - 1] >= 1.0)
                continue;
            // The last stretch ends on the stored end point instead of an interpolated one, so
            // adjoining segments keep exactly equal heights.
            const Point2d to = cuts[k] >= 1.0 ? s.b
                                              : Point2d{s.a.x + (s.b.x - s.a.x) * cuts[k], s.a.y + (s.b.y - s.a.y) * cuts[k]};
            // Horizontal stretches are left out: they cross no band, and the heights of their ends
            // come from the edges that meet them.
            if (from.y != to.y)
                edges.push_back(from.y < to.y ? SweepEdge{from.x, from.y, to.x, to.y}
                                              : SweepEdge{to.x, to.y, from.x, from.y});
            from = to;
        }
    }
    return edges;
}

// A convex piece growing upwards band by band: its left and right sides from bottom to top,
// and the two edges that bound its top band.
struct GrowingPiece
{
    // Both sides gain one point per band, so they have equal length and their last points share a
    // height.
    std::vector<Point2d> left;
    std::vector<Point2d> right;
    // A closed piece takes no more bands but is still part of the result.
    bool open = true;
};

// The piece's outline counter-clockwise, without repeated or collinear points.
std::vector<Point2d> Outline(const std::vector<Point2d>& left, const std::vector<Point2d>& right, double scale)
{
    std::vector<Point2d> loop;
    // Up the right side and then down the left gives the counter-clockwise order that IsConvex
    // expects.
    for (const Point2d& p : right)
        loop.push_back(p);
    for (size_t k = left.size(); k-- > 0;)
        loop.push_back(left[k]);
    // Scaled twice because Cross yields an area, not a length.
    const double tolerance = 1e-12 * scale * scale;
    bool changed = true;
    while (changed && loop.size() >= 3)
    {
        changed = false;
        for (size_t i = 0; i < loop.size() && loop.size() >= 3; ++i)
        {
            const Point2d& a = loop[(i + loop.size() - 1) % loop.size()];
            const Point2d& b = loop[i];
            const Point2d& c = loop[(i + 1) % loop.size()];
            const bool repeated = Near(a.x, b.x, scale) && Near(a.y, b.y, scale);
            if (repeated || std::fabs(Cross(a, b, c)) <= tolerance)
            {
                // The erase invalidates a, b and c and changes the neighbours of nearby points, so
                // the scan stops and starts again. A degenerate loop can shrink to two points,
                // which the caller must discard.
                loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
        }
    }
    return loop;
}

// Expects a counter-clockwise loop; a right turn fails unless it is small enough to be rounding.
bool IsConvex(const std::vector<Point2d>& loop, double scale)
{
    const double tolerance = 1e-12 * scale * scale;
    for (size_t i = 0; i < loop.size(); ++i)
        if (Cross(loop[i], loop[(i + 1) % loop.size()], loop[(i + 2) % loop.size()]) < -tolerance)
            return false;
    return true;
}
} // namespace PolygonCollider2DUnit

using namespace PolygonCollider2DUnit;

// Welds the points and wraps their hull in advance, so that degenerate input is turned away before
// b2PolygonShape::Set, which asserts on it. Only the hull is judged: the order of the points and
// dents in the outline do not matter.
bool IsValidBox2DPolygon(const b2Vec2* points, int count)
{
    if (points == nullptr || count < 3 || count > kMaxPieceVertices)
        return false;
    Vector2f kept[kMaxPieceVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        bool welded = false;
        for (int k = 0; k < n && !welded; ++k)
        {
            const float dx = points[i].x - kept[k].x;
            const float dy = points[i].y - kept[k].y;
            // Compared with every kept point, not just the previous one. A gap of 0.04 squares to
            // 0.0016 and is merged; 0.06 squares to 0.0036 and is kept.
            welded = dx * dx + dy * dy < kWeldSquared;
        }
        if (!welded)
            kept[n++] = Vector2f(points[i].x, points[i].y);
    }
    if (n < 3)
        return false;
    // The rightmost point, the lowest of them on a tie, is certain to be a hull corner, so the
    // wrap can begin and end there.
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[kMaxPieceVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // Stops a wrap that rounding keeps from returning to its start, before it writes past the
        // array.
        if (hullCount == kMaxPieceVertices)
            return false;
        hull[hullCount++] = current;
        int candidate = 0;
        for (int j = 1; j < n; ++j)
        {
            // A candidate equal to the current point has no direction to compare against, so the
            // next point replaces it.
            if (candidate == current)
            {
                candidate = j;
                continue;
            }
            const Vector2f r(kept[candidate].x - kept[current].x, kept[candidate].y - kept[current].y);
            const Vector2f v(kept[j].x - kept[current].x, kept[j].y - kept[current].y);
            const float c = r.x * v.y - r.y * v.x;
            // A point to the right of the current direction takes over, which makes the hull
            // counter-clockwise. Among collinear points the farthest wins, so points in the middle
            // of an edge are left out.
            if (c < 0.0f || (c == 0.0f && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y))
                candidate = j;
        }
        current = candidate;
        if (candidate == start)
            break;
    }
    if (hullCount < 3)
        return false;
    float twiceArea = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        // Written as a negated comparison so that NaN lengths are rejected as well.
        if (!(dx * dx + dy * dy > kShortestEdgeSquared))
            return false;
        twiceArea += a.x * b.y - a.y * b.x;
    }
    const float area = 0.5f * twiceArea;
    return std::isfinite(area) && area > kSmallestArea;
}

// Paths are taken together under the odd-even rule, so a path inside another makes a hole. A
// square from 0 to 4 with a square hole from 1 to 3 has heights 0, 1, 3 and 4: one span below the
// hole, two beside it and one above, giving four pieces.
std::vector<std::vector<Vector2f>> CutIntoConvexPieces(const std::vector<std::vector<Vector2f>>& paths)
{
    double scale = 1.0;
    const std::vector<SweepEdge> edges = CutSegments(paths, scale);
    std::vector<double> heights;
    for (const SweepEdge& edge : edges)
    {
        heights.push_back(edge.y0);
        heights.push_back(edge.y1);
    }
    std::sort(heights.begin(), heights.end());
    // Only exactly equal heights merge; nearly equal ones leave a thin band between them.
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());

    // Band by band, the inside spans lie between the 1st and 2nd, 3rd and 4th... edges crossing
    // the band (odd winding); a span whose bottom is exactly the top of a piece below joins
    // that piece while it stays convex and within 8 vertices, else it starts a piece.
    std::vector<GrowingPiece> pieces;
    std::vector<size_t> below;
    std::vector<const SweepEdge*> crossing;
    for (size_t band = 0; band + 1 < heights.size(); ++band)
    {
        const double bottom = heights[band];
        const double top = heights[band + 1];
        const double middle = 0.5 * (bottom + top);
        crossing.clear();
        // Every edge end is itself a height, so an edge either spans the whole band or stays out
        // of it.
        for (const SweepEdge& edge : edges)
            if (edge.y0 <= bottom && edge.y1 >= top)
                crossing.push_back(&edge);
        // Ordered at mid-height because edges may meet at the band's top or bottom, where their x
        // values would tie.
        std::sort(crossing.begin(), crossing.end(),
                  [middle](const SweepEdge* a, const SweepEdge* b) { return a->XAt(middle) < b->XAt(middle); });
        std::vector<size_t> here;
        for (size_t k = 0; k + 1 < crossing.size(); k += 2)
        {
            const Point2d bottomLeft{crossing[k]->XAt(bottom), bottom};
            const Point2d bottomRight{crossing[k + 1]->XAt(bottom), bottom};
            const Point2d topLeft{crossing[k]->XAt(top), top};
            const Point2d topRight{crossing[k + 1]->XAt(top), top};
            // Two edges lying on each other enclose nothing, so a span without width at both ends
            // is skipped.
            if (Near(topLeft.x, topRight.x, scale) && Near(bottomLeft.x, bottomRight.x, scale))
                continue;
            bool joined = false;
            for (size_t index : below)
            {
                GrowingPiece& piece = pieces[index];
                // Both sides must match. Where a hole begins, a span shares only one side with the
                // piece below and has to start its own.
                if (!piece.open || !Near(piece.left.back().x, bottomLeft.x, scale) ||
                    !Near(piece.right.back().x, bottomRight.x, scale))
                    continue;
                // The join is tried on copies, so a failed one leaves the piece as it was.
                std::vector<Point2d> left = piece.left;
                std::vector<Point2d> right = piece.right;
                left.push_back(topLeft);
                right.push_back(topRight);
                const std::vector<Point2d> loop = Outline(left, right, scale);
                // Closed before the test and reopened only on success; a piece that cannot take
                // the span above it is finished, and the span starts a new piece.
                piece.open = false;
                if (loop.size() > static_cast<size_t>(kMaxPieceVertices) || !IsConvex(loop, scale))
                    break;
                piece.left = std::move(left);
                piece.right = std::move(right);
                piece.open = true;
                here.push_back(index);
                joined = true;
                break;
            }
            if (joined)
                continue;
            pieces.push_back({{bottomLeft, topLeft}, {bottomRight, topRight}, true});
            here.push_back(pieces.size() - 1);
        }
        for (size_t index : below)
            if (std::find(here.begin(), here.end(), index) == here.end())
                pieces[index].open = false;
        // Only pieces whose top lies at the next band's bottom are candidates there.
        below = std::move(here);
    }

    std::vector<std::vector<Vector2f>> result;
    for (const GrowingPiece& piece : pieces)
    {
        const std::vector<Point2d> loop = Outline(piece.left, piece.right, scale);
        if (loop.size() < 3)
            continue;
        std::vector<Vector2f> points;
        // Narrowing to float can bring distinct points together, which is why BuildPolygonShapes
        // welds once more.
        for (const Point2d& p : loop)
            points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        result.push_back(std::move(points));
    }
    return result;
}

// Returns the number of points kept. One point that is not finite or too far away empties the
// whole path, as leaving out just that point would change the outline. Points within 0.005 of the
// last kept one are dropped; the last point is not compared with the first.
int PolygonColliderBase2D::TransformPath(const Matrix4x4f& matrix, const StoredPolygon2D::Path& path,
                                         std::vector<Vector2f>& out)
{
    out.clear();
    for (const StoredVector2f& point : path)
    {
        const Vector3f p = MapShapePoint(matrix, point.x, point.y);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
            p.x * p.x + p.y * p.y + p.z * p.z > kFarthestSquared)
        {
            out.clear();
            return 0;
        }
        if (!out.empty())
        {
            const float dx = p.x - out.back().x;
            const float dy = p.y - out.back().y;
            if (!(dx * dx + dy * dy > kPieceWeldSquared))
                continue;
        }
        out.emplace_back(p.x, p.y);
    }
    return static_cast<int>(out.size());
}

// Fills the list with one shape per usable piece and returns false when none remains. Pieces that
// fail a check are dropped singly, without giving up the others.
bool PolygonColliderBase2D::BuildPolygonShapes(std::vector<b2PolygonShape>& shapes, const Matrix4x4f& matrix) const
{
    shapes.clear();
    std::vector<std::vector<Vector2f>> mapped;
    std::vector<Vector2f> buffer;
    for (const StoredPolygon2D::Path& path : GetPolygon().m_Paths)
    {
        if (path.size() < 3)
            continue;
        // A rejected path is still added, but empty; CutSegments passes over anything with fewer
        // than three points.
        TransformPath(matrix, path, buffer);
        mapped.push_back(buffer);
    }
    if (mapped.empty())
        return false;
    const float skin = Physics2DTuning::GetPolygonSkinRadius();
    for (const std::vector<Vector2f>& piece : CutIntoConvexPieces(mapped))
    {
        b2Vec2 points[kMaxPieceVertices];
        int count = 0;
        for (const Vector2f& p : piece)
        {
            if (count > 0)
            {
                const float dx = p.x - points[count - 1].x;
                const float dy = p.y - points[count - 1].y;
                if (!(dx * dx + dy * dy > kPieceWeldSquared))
                    continue;
            }
            if (count == kMaxPieceVertices)
            {
                // A piece with too many vertices is dropped whole: the zero count fails the test
                // after the loop.
                count = 0;
                break;
            }
            points[count++].Set(p.x, p.y);
        }
        if (count < 3 || !IsValidBox2DPolygon(points, count))
            continue;
        b2PolygonShape shape;
        shape.Set(points, count);
        shape.m_radius = skin;
        shapes.push_back(shape);
    }
    return !shapes.empty();
}

void PolygonColliderBase2D::CreateShapes(Rigidbody2D* ignoredBody)
{
    if (!HasActiveGameObject())
        return;
    const StoredPolygon2D& polygon = GetPolygon();
    if (polygon.m_Paths.empty() || polygon.m_Paths.front().size() <= 2)
        return;
    Matrix4x4f matrix;
    // Also fills in the matrix, so it must run before the shapes are built.
    b2Body* body = GetBodyAndShapeMatrix(ignoredBody, matrix);
    std::vector<b2PolygonShape> shapes;
    if (!BuildPolygonShapes(shapes, matrix))
        return;
    std::vector<b2Shape*> list;
    list.reserve(shapes.size());
    // The list points into the shapes vector, which must therefore not grow or go away before
    // CreateFixtures returns.
    for (b2PolygonShape& shape : shapes)
        list.push_back(&shape);
    b2FixtureDef definition;
    CreateFixtures(definition, body, &list);
}

void PolygonCollider2D::SetDefaultValues()
{
    PolygonColliderBase2D::SetDefaultValues();
    MakeRegularPolygon(5, 1.0f, 1.0f, 0.0f, 0.0f);
}

// Tries the sprite's outline first, then a pentagon fitted to the object's local bounds, then a
// unit pentagon at the origin.
void PolygonCollider2D::Reset()
{
    PolygonColliderBase2D::Reset();
    GameObject* owner = GetGameObject();
    if (owner != nullptr)
    {
        auto* renderer = dynamic_cast<SpriteRenderer*>(owner->FindComponentExact(SpriteRenderer::kClassId));
        if (Sprite* sprite = renderer != nullptr ? renderer->GetSprite() : nullptr)
        {
            Polygon2D outline;
            outline.GenerateFromSprite(*sprite, Vector2f(0.0f, 0.0f), 200, true, 0.25f);
            m_Poly.m_Paths.clear();
            for (int i = 0; i < outline.GetPathCount(); ++i)
            {
                StoredPolygon2D::Path path;
                for (const Vector2f& point : outline.GetPath(i))
                    path.emplace_back(point);
                m_Poly.m_Paths.push_back(std::move(path));
            }
            // An outline without paths falls through to the bounds.
            if (!m_Poly.m_Paths.empty())
                return;
        }
        AABB bounds;
        if (GetObjectLocalBounds(*owner, bounds))
        {
            // The larger half-size serves for both radii, which keeps the pentagon regular. The
            // negated test below also catches NaN.
            float r = std::max(bounds.m_Extent.x, bounds.m_Extent.y);
            if (!(r > 0.0f))
                r = 1.0f;
            MakeRegularPolygon(5, r, r, bounds.m_Center.x, bounds.m_Center.y);
            return;
        }
    }
    MakeRegularPolygon(5, 1.0f, 1.0f, 0.0f, 0.0f);
}

// Replaces all paths and recreates once at the end, so no shapes are built from a half-filled
// list. Short paths are stored as given and skipped when shapes are built.
void PolygonCollider2D::SetPaths(const std::vector<std::vector<Vector2f>>& paths)
{
    m_Poly.m_Paths.clear();
    for (const std::vector<Vector2f>& path : paths)
    {
        StoredPolygon2D::Path stored;
        for (const Vector2f& point : path)
            stored.emplace_back(point);
        m_Poly.m_Paths.push_back(std::move(stored));
    }
    Recreate(false, nullptr);
}

// Replaces all paths with a single one that starts at the top and runs clockwise; the sweep does
// not depend on direction. With five points and radius 1 the step is about 1.2566, so the first
// two are (0, 1) and about (0.951, 0.309).
void PolygonCollider2D::MakeRegularPolygon(int count, float radiusX, float radiusY, float centerX, float centerY)
{
    StoredPolygon2D::Path path;
    float angle = 0.0f;
    // Avoids dividing by zero; a count of 0 or less then stores one empty path.
    const float step = 6.2831855f / static_cast<float>(count > 0 ? count : 1);
    for (int i = 0; i < count; ++i)
    {
        path.emplace_back(std::sin(angle) * radiusX + centerX, std::cos(angle) * radiusY + centerY);
        angle += step;
    }
    m_Poly.m_Paths.assign(1, std::move(path));
}
