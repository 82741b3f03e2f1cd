/*
 * Stores a grid of packed height and material samples, wraps it in a Bullet terrain shape, and
 * casts rays against it with its own double-precision test. Both views share one frame: sample (0,
 * 0) sits at the origin, rows run along x, columns along z, and each cell is split along the same
 * diagonal. MakeKitHeightFieldShape tags the compound it builds, and the ray test reads the field
 * and scales back from that compound, so it works only on shapes made here.
 */
#include "platform/physicskit/PhysicsKitHeightField.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace physicskit
{
namespace
{
// Marks a compound as one built here. The cast in RayAgainstKitHeightField relies on it, so no
// other compound shape may carry the same user index.
constexpr int kHeightFieldShapeTag = 0x48464c44;

// The heights as Bullet reads them (row-major along the field's columns), the terrain
// shape over them, and the offset that puts sample (0, 0) at the frame's origin.
struct KitHeightFieldCompound : btCompoundShape
{
    // The compound has a single child, so it is built without a bounding tree and with room for
    // one. Bullet does not own child shapes, and the terrain reads the heights in place, so this
    // struct holds both; heights comes first and therefore outlives the terrain.
    KitHeightFieldCompound() : btCompoundShape(false, 1) {}
    std::vector<int16_t> heights;
    std::unique_ptr<btHeightfieldTerrainShape> terrain;
    KitHeightFieldShape desc;
    std::shared_ptr<const KitHeightField> field;
};

// Two rows and two columns are the least that make one cell. The product is taken in size_t so
// that large grids do not overflow int.
bool ValidGrid(int rows, int columns, size_t count)
{
    return rows >= 2 && columns >= 2 && static_cast<size_t>(rows) * static_cast<size_t>(columns) == count;
}

// Solves for the hit as a + u * e1 + v * e2 and accepts either side of the triangle. With a = (0,
// 0, 0), b = (1, 0, 0), c = (1, 0, 1) and a ray from (0.75, 5, 0.25) along (0, -1, 0), det is -1,
// u is 0.5, v is 0.25 and t is 5. A negative t also returns true, so the caller must filter it.
bool RayTriangle(const double o[3], const double d[3], const double a[3], const double b[3], const double c[3],
                 double& t, double n[3])
{
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // Near zero the ray runs parallel to the triangle or the triangle has no area, and the
    // division below would be meaningless.
    if (std::fabs(det) < 1e-18)
        return false;
    const double inv = 1.0 / det;
    const double s[3] = {o[0] - a[0], o[1] - a[1], o[2] - a[2]};
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
    // The small tolerance lets a ray that strikes an edge shared by two triangles hit at least
    // one, where rounding could otherwise let it slip between them.
    if (u < -1e-9 || u > 1.0 + 1e-9)
        return false;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
    if (v < -1e-9 || u + v > 1.0 + 1e-9)
        return false;
    t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
    double nn[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // Turns the normal to face up whatever the winding. In the example above the cross product
    // gives (0, -1, 0), which becomes (0, 1, 0).
    if (nn[1] < 0.0)
        nn[0] = -nn[0], nn[1] = -nn[1], nn[2] = -nn[2];
    const double length = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
    for (int k = 0; k < 3; ++k)
        n[k] = length > 0.0 ? nn[k] / length : 0.0;
    return true;
}
} // namespace

std::shared_ptr<KitHeightField> KitHeightField::Create(int rows, int columns, const std::vector<uint32_t>& samples)
{
    auto field = std::make_shared<KitHeightField>();
    if (!field->Load(rows, columns, samples))
        return nullptr;
    return field;
}

// Replaces the grid only once the new one has passed, so a refused load leaves the field as it
// was.
bool KitHeightField::Load(int rows, int columns, const std::vector<uint32_t>& samples)
{
    if (!ValidGrid(rows, columns, samples.size()))
        return false;
    m_Rows = rows;
    m_Columns = columns;
    m_Samples = samples;
    return true;
}

// Positions outside the grid take the nearest edge sample. The low 16 bits are read as a signed
// number, so 0x0003ffff gives height -1, and GetMaterial reads 3 from the same sample.
int16_t KitHeightField::GetHeight(int row, int column) const
{
    row = std::clamp(row, 0, m_Rows - 1);
    column = std::clamp(column, 0, m_Columns - 1);
    return static_cast<int16_t>(m_Samples[static_cast<size_t>(row) * static_cast<size_t>(m_Columns) +
                                          static_cast<size_t>(column)] &
                                0xffffu);
}

int KitHeightField::GetMaterial(int row, int column) const
{
    row = std::clamp(row, 0, m_Rows - 1);
    column = std::clamp(column, 0, m_Columns - 1);
    // Keeps seven bits from bit 16 up; bit 23 and those above it are not part of the result.
    return static_cast<int>((m_Samples[static_cast<size_t>(row) * static_cast<size_t>(m_Columns) +
                                       static_cast<size_t>(column)] >>
                             16) &
                            0x7fu);
}

std::unique_ptr<btCollisionShape> MakeKitHeightFieldShape(const KitHeightFieldShape& desc)
{
    if (desc.field == nullptr || !std::isfinite(desc.heightScale) || !std::isfinite(desc.rowScale) ||
        !std::isfinite(desc.columnScale) || !(desc.rowScale > 0.0f) || !(desc.columnScale > 0.0f))
        return nullptr;
    const KitHeightField& field = *desc.field;
    const int rows = field.GetRows();
    const int columns = field.GetColumns();
    if (!ValidGrid(rows, columns, field.GetSamples().size()))
        return nullptr;
    auto shape = std::make_unique<KitHeightFieldCompound>();
    shape->desc = desc;
    shape->field = desc.field;
    shape->heights.resize(field.GetSamples().size());
    int lo = 32767;
    int hi = -32768;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const int16_t h = field.GetHeight(r, c);
            // Transposes the grid, since Bullet wants the index along x to run fastest and x
            // follows the rows here. With 3 rows and 2 columns, sample (1, 0) moves from slot 2 to
            // slot 1.
            shape->heights[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r)] = h;
            lo = std::min<int>(lo, h);
            hi = std::max<int>(hi, h);
        }
    // Gives a flat field a height range that is not empty. These are ints, so lo + 1 is fine even
    // at 32767.
    if (lo == hi)
        hi = lo + 1;
    // Bullet's x runs along the rows and its z along the columns; flipped edges split each cell
    // from (r, c) to (r + 1, c + 1).
    shape->terrain = std::make_unique<btHeightfieldTerrainShape>(rows, columns, shape->heights.data(), 1.0f,
                                                                 static_cast<btScalar>(lo), static_cast<btScalar>(hi),
                                                                 1, PHY_SHORT, true);
    // Bullet divides by the local scaling, so a zero height scale is replaced by a tiny one.
    const float heightScale = desc.heightScale != 0.0f ? desc.heightScale : 1e-6f;
    shape->terrain->setLocalScaling(btVector3(desc.rowScale, heightScale, desc.columnScale));
    // Bullet centres the terrain on the middle of its extents and of lo to hi, and this offset
    // undoes that. It must use the same lo and hi as the constructor: a flat field at 10 has the
    // range 10 to 11, is centred on 10.5 and is moved back up by 10.5, times the height scale.
    const btVector3 centre(0.5f * static_cast<float>(rows - 1) * desc.rowScale,
                           0.5f * static_cast<float>(lo + hi) * heightScale,
                           0.5f * static_cast<float>(columns - 1) * desc.columnScale);
    shape->addChildShape(btTransform(btQuaternion::getIdentity(), centre), shape->terrain.get());
    shape->setUserIndex(kHeightFieldShapeTag);
    return shape;
}

bool IsKitHeightFieldShape(const btCollisionShape* shape)
{
    return shape != nullptr && shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE &&
           shape->getUserIndex() == kHeightFieldShapeTag;
}

// Origin and direction are in the field's own frame, and length and t count multiples of d. It
// finds the nearest hit from 0 to length; on a miss, t and n are left untouched.
bool RayAgainstKitHeightField(const btCollisionShape* shape, const double o[3], const double d[3], double length,
                              double& t, double n[3])
{
    if (!IsKitHeightFieldShape(shape))
        return false;
    const auto* compound = static_cast<const KitHeightFieldCompound*>(shape);
    const KitHeightField& field = *compound->field;
    const KitHeightFieldShape& desc = compound->desc;
    const int rows = field.GetRows();
    const int columns = field.GetColumns();
    auto vertex = [&](int r, int c, double out[3]) {
        out[0] = static_cast<double>(r) * desc.rowScale;
        out[1] = static_cast<double>(field.GetHeight(r, c)) * desc.heightScale;
        out[2] = static_cast<double>(c) * desc.columnScale;
    };
    // Only the part of the ray above the field's footprint can meet it.
    double enter = 0.0;
    double leave = length;
    const double extent[2] = {static_cast<double>(rows - 1) * desc.rowScale,
                              static_cast<double>(columns - 1) * desc.columnScale};
    const int axes[2] = {0, 2};
    for (int k = 0; k < 2; ++k)
    {
        const int axis = axes[k];
        // A ray with almost no movement along this axis stays inside or outside the strip for
        // good, so it is decided here without dividing.
        if (std::fabs(d[axis]) < 1e-15)
        {
            if (o[axis] < 0.0 || o[axis] > extent[k])
                return false;
            continue;
        }
        // The distances at which the ray crosses the two borders of the footprint. With an extent
        // of 8, a ray starting at x = -2 with d.x = 1 is inside from 2 to 10, and enter and leave
        // shrink to the overlap of both axes.
        double a = (0.0 - o[axis]) / d[axis];
        double b = (extent[k] - o[axis]) / d[axis];
        if (a > b)
            std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    if (enter > leave)
        return false;
    const double start[3] = {o[0] + d[0] * enter, o[1] + d[1] * enter, o[2] + d[2] * enter};
    const double end[3] = {o[0] + d[0] * leave, o[1] + d[1] * leave, o[2] + d[2] * leave};
    auto cellOf = [](double value, double scale, int count) {
        return std::clamp(static_cast<int>(std::floor(value / scale)), -1, count - 1);
    };
    // The last argument is the number of cells, one less than the samples. Five rows make cells 0
    // to 3, so a point exactly on the far border, which divides to 4, is pulled back to 3.
    int r0 = cellOf(std::min(start[0], end[0]), desc.rowScale, rows - 1);
    int r1 = cellOf(std::max(start[0], end[0]), desc.rowScale, rows - 1);
    int c0 = cellOf(std::min(start[2], end[2]), desc.columnScale, columns - 1);
    int c1 = cellOf(std::max(start[2], end[2]), desc.columnScale, columns - 1);
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    // Long slanted rays across a large field would visit many cells: march them instead.
    const int64_t cells = static_cast<int64_t>(r1 - r0 + 1) * (c1 - c0 + 1);
    bool found = false;
    double best = length;
    double bestNormal[3] = {0, 1, 0};
    // Tests both triangles of a cell, split along the diagonal given to Bullet, and keeps the
    // nearest hit. Since best starts at length, hits beyond the ray's end are rejected too. Cells
    // outside the grid are ignored, so the march below may probe past the border.
    auto testCell = [&](int r, int c) {
        if (r < 0 || c < 0 || r >= rows - 1 || c >= columns - 1)
            return;
        double a[3], b[3], cc[3], dd[3];
        vertex(r, c, a);
        vertex(r + 1, c, b);
        vertex(r + 1, c + 1, cc);
        vertex(r, c + 1, dd);
        double hit = 0.0;
        double normal[3];
        if (RayTriangle(o, d, a, b, cc, hit, normal) && hit >= 0.0 && hit <= best)
        {
            best = hit;
            std::copy(normal, normal + 3, bestNormal);
            found = true;
        }
        if (RayTriangle(o, d, a, cc, dd, hit, normal) && hit >= 0.0 && hit <= best)
        {
            best = hit;
            std::copy(normal, normal + 3, bestNormal);
            found = true;
        }
    };
    if (cells <= 4096)
    {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                testCell(r, c);
    }
    else
    {
        // A quarter of the shorter cell side, measured along d, so it is that short on the ground
        // only if d is no longer than unit length.
        const double step = 0.25 * std::min(desc.rowScale, desc.columnScale);
        int lastR = -2;
        int lastC = -2;
        for (double s = enter; s <= leave + step; s += step)
        {
            const double x = o[0] + d[0] * std::min(s, leave);
            const double z = o[2] + d[2] * std::min(s, leave);
            const int r = static_cast<int>(std::floor(x / desc.rowScale));
            const int c = static_cast<int>(std::floor(z / desc.columnScale));
            if (r == lastR && c == lastC)
                continue;
            // Testing the neighbours as well catches cells whose corner the ray clips between two
            // steps.
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    testCell(r + dr, c + dc);
            lastR = r;
            lastC = c;
            // Does not stop at the first hit: the march first goes a step past it, so that a
            // nearer hit in a neighbouring cell can still replace it.
            if (found && s > best + step)
                break;
        }
    }
    if (!found)
        return false;
    t = best;
    std::copy(bestNormal, bestNormal + 3, n);
    return true;
}
} // namespace physicskit
