#pragma once
// The polygon 2D colliders: PolygonColliderBase2D cuts closed paths, mapped into the body's
// frame, into convex pieces of at most 8 vertices (odd winding: paths inside paths are holes)
// and adds one fixture per valid piece; PolygonCollider2D keeps its paths in m_Poly. The
// validity test says exactly which point sets Box2D's polygon shape accepts.
#include <cstdint>
#include <vector>

#include "Runtime/Physics2D/Collider2D.h"

struct b2Vec2;
class b2PolygonShape;

// True when the points make a polygon Box2D's polygon shape accepts: 3 to 8 points, at least
// 3 left after welding points within 0.05 of an earlier one, a hull of at most 8 points whose
// edges are not degenerate and whose area is above the float epsilon.
bool IsValidBox2DPolygon(const b2Vec2* points, int count);

// Cuts the paths (already in the body's frame) into convex pieces of at most 8 vertices with
// the odd winding rule; each piece's vertices counter-clockwise.
std::vector<std::vector<Vector2f>> CutIntoConvexPieces(const std::vector<std::vector<Vector2f>>& paths);

// The stored paths of a polygon collider.
struct StoredPolygon2D
{
    typedef std::vector<StoredVector2f> Path;
    std::vector<Path> m_Paths;

    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }
};

class PolygonColliderBase2D : public Collider2D
{
public:
    static constexpr int kClassId = 69;
    static const char* GetClassStringStatic() { return "PolygonColliderBase2D"; }
    PolygonColliderBase2D(MemoryLabel label, int mode) : Collider2D(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void CreateShapes(Rigidbody2D* ignoredBody) override;

    virtual const StoredPolygon2D& GetPolygon() const = 0;
    // Fills the shape list; false when no piece could be made.
    bool BuildPolygonShapes(std::vector<b2PolygonShape>& shapes, const Matrix4x4f& matrix) const;
    // Maps one path into the buffer; a point that is not finite or lies more than 1,000,000
    // from the body's origin empties the whole path.
    static int TransformPath(const Matrix4x4f& matrix, const StoredPolygon2D::Path& path, std::vector<Vector2f>& out);
};

class PolygonCollider2D : public PolygonColliderBase2D
{
public:
    static constexpr int kClassId = 60;
    static const char* GetClassStringStatic() { return "PolygonCollider2D"; }
    PolygonCollider2D(MemoryLabel label, int mode) : PolygonColliderBase2D(label, mode) {}
    void SetDefaultValues() override;
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider2D::Transfer(transfer);
        transfer.Transfer(m_Poly, "m_Poly");
    }

    const StoredPolygon2D& GetPolygon() const override { return m_Poly; }
    // Replaces the paths and re-creates the fixtures.
    void SetPaths(const std::vector<std::vector<Vector2f>>& paths);
    // One path of count points around the centre, the first straight above it, clockwise.
    void MakeRegularPolygon(int count, float radiusX, float radiusY, float centerX, float centerY);

private:
    StoredPolygon2D m_Poly;
};
