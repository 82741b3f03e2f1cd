#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "Runtime/Camera/Outline/Tessellator.h"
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
constexpr float kWeldSquared = 0.0025f;
constexpr float kPieceWeldSquared = 0.000025f;
constexpr float kShortestEdgeSquared = 1.4210855e-14f;
constexpr float kSmallestArea = 1.1920929e-7f;
constexpr float kFarthestSquared = 1e12f;
constexpr int kMaxPieceVertices = 8;

float Cross(const Vector2f& o, const Vector2f& a, const Vector2f& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether the closed polygon turns left (or runs straight) at every vertex.
bool IsConvexLoop(const std::vector<int>& loop, const std::vector<Vector2f>& vertices)
{
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = vertices[static_cast<size_t>(loop[i])];
        const Vector2f& b = vertices[static_cast<size_t>(loop[(i + 1) % n])];
        const Vector2f& c = vertices[static_cast<size_t>(loop[(i + 2) % n])];
        if (Cross(a, b, c) < -1e-9f)
            return false;
    }
    return true;
}

// Joins two counter-clockwise loops along their shared edge (a, b) of the first, (b, a) of
// the second; empty when they share no edge.
std::vector<int> JoinAlongSharedEdge(const std::vector<int>& first, const std::vector<int>& second)
{
    const size_t n = first.size();
    const size_t m = second.size();
    for (size_t i = 0; i < n; ++i)
    {
        const int a = first[i];
        const int b = first[(i + 1) % n];
        for (size_t j = 0; j < m; ++j)
        {
            if (second[j] != b || second[(j + 1) % m] != a)
                continue;
            std::vector<int> joined;
            joined.reserve(n + m - 2);
            // The first loop from b round to a, then the second's vertices between a and b.
            for (size_t k = 0; k < n; ++k)
                joined.push_back(first[(i + 1 + k) % n]);
            for (size_t k = 2; k < m; ++k)
                joined.push_back(second[(j + k) % m]);
            return joined;
        }
    }
    return {};
}
} // namespace PolygonCollider2DUnit

using namespace PolygonCollider2DUnit;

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
            welded = dx * dx + dy * dy < kWeldSquared;
        }
        if (!welded)
            kept[n++] = Vector2f(points[i].x, points[i].y);
    }
    if (n < 3)
        return false;
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[kMaxPieceVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        if (hullCount == kMaxPieceVertices)
            return false;
        hull[hullCount++] = current;
        int candidate = 0;
        for (int j = 1; j < n; ++j)
        {
            if (candidate == current)
            {
                candidate = j;
                continue;
            }
            const Vector2f r(kept[candidate].x - kept[current].x, kept[candidate].y - kept[current].y);
            const Vector2f v(kept[j].x - kept[current].x, kept[j].y - kept[current].y);
            const float c = r.x * v.y - r.y * v.x;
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
        if (!(dx * dx + dy * dy > kShortestEdgeSquared))
            return false;
        twiceArea += a.x * b.y - a.y * b.x;
    }
    const float area = 0.5f * twiceArea;
    return std::isfinite(area) && area > kSmallestArea;
}

std::vector<std::vector<Vector2f>> CutIntoConvexPieces(const std::vector<std::vector<Vector2f>>& paths)
{
    Tessellator tessellator;
    bool added = false;
    for (const std::vector<Vector2f>& path : paths)
    {
        if (path.size() < 3)
            continue;
        tessellator.AddContour(path.data(), static_cast<int>(sizeof(Vector2f)), static_cast<int>(path.size()));
        added = true;
    }
    if (!added || !tessellator.Tessellate(kTessWindingOdd) || tessellator.GetElementCount() == 0)
        return {};

    // The tessellator may hand out one point under several indices: weld exact copies, so
    // that neighbouring triangles share their edges.
    const std::vector<float>& coordinates = tessellator.GetVertices();
    std::vector<Vector2f> vertices;
    std::vector<int> welded(coordinates.size() / 2);
    std::map<std::pair<uint32_t, uint32_t>, int> seen;
    for (size_t i = 0; i < welded.size(); ++i)
    {
        const float x = coordinates[2 * i] + 0.0f;
        const float y = coordinates[2 * i + 1] + 0.0f;
        uint32_t bx = 0;
        uint32_t by = 0;
        std::memcpy(&bx, &x, sizeof(bx));
        std::memcpy(&by, &y, sizeof(by));
        auto found = seen.emplace(std::make_pair(bx, by), static_cast<int>(vertices.size()));
        if (found.second)
            vertices.emplace_back(x, y);
        welded[i] = found.first->second;
    }

    std::vector<std::vector<int>> pieces;
    const std::vector<int>& elements = tessellator.GetElements();
    for (size_t t = 0; t + 2 < elements.size(); t += 3)
    {
        int a = welded[static_cast<size_t>(elements[t])];
        int b = welded[static_cast<size_t>(elements[t + 1])];
        int c = welded[static_cast<size_t>(elements[t + 2])];
        const float turn = Cross(vertices[static_cast<size_t>(a)], vertices[static_cast<size_t>(b)],
                                 vertices[static_cast<size_t>(c)]);
        if (turn == 0.0f || a == b || b == c || a == c)
            continue;
        if (turn < 0.0f)
            std::swap(b, c);
        pieces.push_back({a, b, c});
    }

    // Greedy merging of neighbours while the union stays convex and within 8 vertices.
    bool merged = true;
    while (merged)
    {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i)
        {
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j)
            {
                if (pieces[i].size() + pieces[j].size() - 2 > static_cast<size_t>(kMaxPieceVertices))
                    continue;
                std::vector<int> joined = JoinAlongSharedEdge(pieces[i], pieces[j]);
                if (joined.empty() || !IsConvexLoop(joined, vertices))
                    continue;
                pieces[i] = std::move(joined);
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
        }
    }

    std::vector<std::vector<Vector2f>> result;
    result.reserve(pieces.size());
    for (const std::vector<int>& piece : pieces)
    {
        std::vector<Vector2f> points;
        for (int index : piece)
            points.push_back(vertices[static_cast<size_t>(index)]);
        result.push_back(std::move(points));
    }
    return result;
}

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

bool PolygonColliderBase2D::BuildPolygonShapes(std::vector<b2PolygonShape>& shapes, const Matrix4x4f& matrix) const
{
    shapes.clear();
    std::vector<std::vector<Vector2f>> mapped;
    std::vector<Vector2f> buffer;
    for (const StoredPolygon2D::Path& path : GetPolygon().m_Paths)
    {
        if (path.size() < 3)
            continue;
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
    b2Body* body = GetBodyAndShapeMatrix(ignoredBody, matrix);
    std::vector<b2PolygonShape> shapes;
    if (!BuildPolygonShapes(shapes, matrix))
        return;
    std::vector<b2Shape*> list;
    list.reserve(shapes.size());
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
            if (!m_Poly.m_Paths.empty())
                return;
        }
        AABB bounds;
        if (GetObjectLocalBounds(*owner, bounds))
        {
            float r = std::max(bounds.m_Extent.x, bounds.m_Extent.y);
            if (!(r > 0.0f))
                r = 1.0f;
            MakeRegularPolygon(5, r, r, bounds.m_Center.x, bounds.m_Center.y);
            return;
        }
    }
    MakeRegularPolygon(5, 1.0f, 1.0f, 0.0f, 0.0f);
}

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

void PolygonCollider2D::MakeRegularPolygon(int count, float radiusX, float radiusY, float centerX, float centerY)
{
    StoredPolygon2D::Path path;
    float angle = 0.0f;
    const float step = 6.2831855f / static_cast<float>(count > 0 ? count : 1);
    for (int i = 0; i < count; ++i)
    {
        path.emplace_back(std::sin(angle) * radiusX + centerX, std::cos(angle) * radiusY + centerY);
        angle += step;
    }
    m_Poly.m_Paths.assign(1, std::move(path));
}
