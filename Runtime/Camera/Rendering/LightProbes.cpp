/*
 * Blends the baked light at a position, as 27 spherical-harmonics numbers, from the probes of one
 * cell. GetInterpolatedSH clears the output, picks a starting cell and calls FindTetrahedron,
 * which weighs the current cell's probes and steps to a neighbour while a weight is negative.
 * Inner cells get their weights from a stored inverse edge matrix, outer ones from an extrusion
 * distance that solves a polynomial. Cells index the probe arrays directly, so OnAfterLoad empties
 * the cell list when Validate objects, and an empty list yields zero coefficients and a hint of
 * -1.
 */
#include "Runtime/Camera/Rendering/LightProbes.h"

#include <cmath>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

namespace LightProbesUnit
{
void RegisterLightProbesRecord()
{
    // RegisterClass below names NamedObject as the parent, so its record is made first when there
    // is none yet.
    if (FindClassRecord(NamedObject::kClassId) == nullptr)
        EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(LightProbes::kClassId, NamedObject::kClassId, LightProbes::GetClassStringStatic(),
                  sizeof(LightProbes), &ProduceObjectOf<LightProbes>, false);
}

// The point has an implied fourth coordinate of 1, so column 3 is a constant term and the result
// is linear in the position.
float RowDot(const LightProbeTetrahedron& cell, int row, const Vector3f& p)
{
    return cell.At(row, 0) * p.x + cell.At(row, 1) * p.y + cell.At(row, 2) * p.z + cell.At(row, 3);
}
} // namespace LightProbesUnit

LightProbes::LightProbes(MemoryLabel label, int mode) : NamedObject(label, mode) {}

LightProbes::~LightProbes() = default;

std::string LightProbes::Validate() const
{
    const size_t probes = m_BakedPositions.size();
    if (m_BakedCoefficients.size() != probes)
        return "has " + std::to_string(m_BakedCoefficients.size()) + " coefficient sets for " +
               std::to_string(probes) + " probes";
    if (m_HullRays.size() != probes)
        return "has " + std::to_string(m_HullRays.size()) + " hull rays for " + std::to_string(probes) + " probes";
    const int64_t cells = static_cast<int64_t>(m_Tetrahedra.size());
    for (size_t i = 0; i < m_Tetrahedra.size(); ++i)
    {
        const LightProbeTetrahedron& cell = m_Tetrahedra[i];
        // Any negative fourth index marks an outer cell, so just its first three indices have to
        // name probes.
        const int vertices = cell.indices[3] >= 0 ? 4 : 3;
        for (int k = 0; k < vertices; ++k)
            if (cell.indices[k] < 0 || static_cast<size_t>(cell.indices[k]) >= probes)
                return "tetrahedron " + std::to_string(i) + " names probe " + std::to_string(cell.indices[k]) +
                       " of " + std::to_string(probes);
        // All four neighbours are required, for outer cells too: the tessellation has no open
        // border, and -1 is refused.
        for (int k = 0; k < 4; ++k)
            if (cell.neighbors[k] < 0 || cell.neighbors[k] >= cells)
                return "tetrahedron " + std::to_string(i) + " names neighbour " + std::to_string(cell.neighbors[k]) +
                       " of " + std::to_string(cells);
    }
    return std::string();
}

void LightProbes::OnAfterLoad(int mode)
{
    NamedObject::OnAfterLoad(mode);
    const std::string problem = Validate();
    if (problem.empty())
        return;
    // A walk through a bad index would read past the arrays: without cells the objects fall
    // back to ambient light.
    ErrorString(std::string("Light probes \"") + GetName() + "\" refused: " + problem);
    m_Tetrahedra.clear();
}

void LightProbes::GetBarycentricCoordinates(const Vector3f& position, const LightProbeTetrahedron& cell,
                                            float weights[4], float& t) const
{
    // The offset from the fourth probe replaces a translation, so column 3 is not read. The last
    // weight is what the others leave of 1; a negative weight puts the position outside the face
    // opposite that probe.
    const Vector3f d = position - m_BakedPositions[static_cast<size_t>(cell.indices[3])];
    for (int r = 0; r < 3; ++r)
        weights[r] = cell.At(r, 0) * d.x + cell.At(r, 1) * d.y + cell.At(r, 2) * d.z;
    weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
    t = 0.0f;
}

// Finds a real root of t^3 + a t^2 + b t + c, the largest when there are three distinct ones.
// Substituting t = x - a/3 leaves x^3 + 3g x + 2i = 0, and the sign of d picks the branch.
double LightProbes::SolveCubic(double a, double b, double c)
{
    const double f = a / 3.0;
    const double g = b / 3.0 - f * f;
    const double i = f * f * f - f * b / 2.0 + c / 2.0;
    const double d = g * g * g + i * i;
    if (d >= 0.0)
    {
        const double s = std::sqrt(d) - i;
        // pow gives NaN for a negative base with a fractional exponent, so the root is taken of
        // the magnitude and the sign put back.
        const double r = s > 0.0 ? std::pow(s, 1.0 / 3.0) : -std::pow(-s, 1.0 / 3.0);
        // r is 0 only when g is too: the root is then -f.
        return r != 0.0 ? r - g / r - f : -f;
    }
    // A negative d implies a negative g, so m is above 0. For a = -6, b = 11, c = -6 (roots 1, 2,
    // 3), f is -2, g is -1/3 and i is 0; the angle is 90 degrees, 1.155 * cos(30 degrees) is 1,
    // and the result is 3.
    const double m = std::sqrt(-g * g * g);
    const double angle = std::acos(-i / m);
    const double r = std::pow(m, 1.0 / 3.0);
    return (r - g / r) * std::cos(angle / 3.0) - f;
}

// Takes the root of a t^2 + b t + c with the positive square root: 1, -3, 2 gives 0.5 * (1 + 3) =
// 2. A nearly zero a leaves a linear equation; without a usable equation or a real root the answer
// is 0, which means no extrusion.
double LightProbes::SolveQuadratic(double a, double b, double c)
{
    if (std::fabs(a) < 0.00001)
        return std::fabs(b) > 0.00001 ? -c / b : 0.0;
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
        return 0.0;
    return (0.5 / a) * (std::sqrt(disc) - b);
}

void LightProbes::GetBarycentricCoordinatesOuter(const Vector3f& p, const LightProbeTetrahedron& cell,
                                                 float weights[4], float& t) const
{
    const Vector3f& u0 = m_BakedPositions[static_cast<size_t>(cell.indices[0])];
    const Vector3f& u1 = m_BakedPositions[static_cast<size_t>(cell.indices[1])];
    const Vector3f& u2 = m_BakedPositions[static_cast<size_t>(cell.indices[2])];
    // Negative on the inner side of the hull face. The weights 0, 0, 0, -1 then make the fourth
    // the smallest, so FindTetrahedron goes back in through neighbors[3].
    const float side = Dot(p - u0, Cross(u2 - u0, u1 - u0));
    if (side < 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        t = side;
        return;
    }
    const double a = LightProbesUnit::RowDot(cell, 0, p);
    const double b = LightProbesUnit::RowDot(cell, 1, p);
    const double c = LightProbesUnit::RowDot(cell, 2, p);
    t = static_cast<float>(cell.indices[3] == -1 ? SolveCubic(a, b, c) : SolveQuadratic(a, b, c));
    // Sliding each hull vertex along its ray by t brings the triangle's plane out to the point,
    // which leaves a plain barycentric problem inside that triangle.
    const Vector3f points[3] = {u0 + m_HullRays[static_cast<size_t>(cell.indices[0])] * t,
                                u1 + m_HullRays[static_cast<size_t>(cell.indices[1])] * t,
                                u2 + m_HullRays[static_cast<size_t>(cell.indices[2])] * t};
    const Vector3f normal = Cross(points[1] - points[0], points[2] - points[0]);
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Project onto the plane that drops the normal's largest axis (ties to x, then y).
    int drop = 0;
    if (ay > ax && ay >= az)
        drop = 1;
    else if (az > ax && az > ay)
        drop = 2;
    // The pairs run cyclically (yz, zx, xy), so a signed area in the projection matches the
    // normal's dropped component. Swapping a pair would flip the sign of the first two weights.
    auto coords = [drop](const Vector3f& v, float& x, float& y) {
        if (drop == 0)
            x = v.y, y = v.z;
        else if (drop == 1)
            x = v.z, y = v.x;
        else
            x = v.x, y = v.y;
    };
    float px, py, x0, y0, x1, y1, x2, y2;
    coords(p, px, py);
    coords(points[0], x0, y0);
    coords(points[1], x1, y1);
    coords(points[2], x2, y2);
    // Projected corners (0, 0), (1, 0), (0, 1) and the point (0.25, 0.25) give a denominator of 1
    // and weights 0.5, 0.25, 0.25.
    const float denominator = drop == 0 ? normal.x : (drop == 1 ? normal.y : normal.z);
    // A triangle extruded to a line or a point would divide by zero: its probes share equally.
    if (denominator == 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 1.0f / 3.0f;
        weights[3] = 0.0f;
        return;
    }
    // Signed areas of the sub-triangles opposite each vertex over the whole one.
    weights[0] = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / denominator;
    weights[1] = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / denominator;
    weights[2] = 1.0f - weights[0] - weights[1];
    weights[3] = 0.0f;
}

void LightProbes::FindTetrahedron(const Vector3f& position, int& hint, float weights[4], float& t, int& steps) const
{
    const int n = GetTetrahedronCount();
    steps = 0;
    if (n == 0)
    {
        hint = -1;
        weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
        t = 0.0f;
        return;
    }
    if (hint < 0 || hint >= n)
        hint = 0;
    int previous = -1;
    int beforePrevious = -1;
    // The cell count bounds the walk, so neighbour links that form a loop cannot keep it running.
    for (int i = 0; i < n; ++i)
    {
        ++steps;
        const LightProbeTetrahedron& cell = m_Tetrahedra[static_cast<size_t>(hint)];
        if (cell.indices[3] >= 0)
            GetBarycentricCoordinates(position, cell, weights, t);
        else
            GetBarycentricCoordinatesOuter(position, cell, weights, t);
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            return;
        // A point near a shared face can bounce between two cells through rounding. The order A,
        // B, A stops at the third step with A's weights as they are.
        if (hint == beforePrevious)
            return;
        int next;
        // Crosses the face opposite the smallest weight. Ties go to the later index: -0.2, -0.2,
        // 1.4, 0 leads to neighbors[1].
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            next = cell.neighbors[0];
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            next = cell.neighbors[1];
        else if (weights[2] < weights[3])
            next = cell.neighbors[2];
        else
            next = cell.neighbors[3];
        // A neighbour outside the cells would be read past the array: the walk ends here.
        if (next < 0 || next >= n)
            return;
        beforePrevious = previous;
        previous = hint;
        hint = next;
    }
}

// Adds to the array rather than setting it, so the caller has to clear it first.
void LightProbes::BlendCoefficients(const LightProbeTetrahedron& cell, const float weights[4],
                                    float coefficients[27]) const
{
    const int vertices = cell.indices[3] >= 0 ? 4 : 3;
    for (int i = 0; i < vertices; ++i)
    {
        const float* sh = m_BakedCoefficients[static_cast<size_t>(cell.indices[i])].sh;
        for (int k = 0; k < 27; ++k)
            coefficients[k] += weights[i] * sh[k];
    }
}

void LightProbes::GetInterpolatedSH(const Vector3f& position, Renderer* renderer, int& hint, float coefficients[27],
                                    float weights[4], float& t) const
{
    for (int k = 0; k < 27; ++k)
        coefficients[k] = 0.0f;
    const int n = GetTetrahedronCount();
    if (n == 0)
    {
        hint = -1;
        weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
        t = 0.0f;
        return;
    }
    // The caller's hint wins when it is in range. The renderer's remembered cell is the fallback,
    // and FindTetrahedron starts at 0 if that is out of range as well.
    if ((hint < 0 || hint >= n) && renderer != nullptr)
        hint = renderer->GetLastLightProbeTetIndex();
    int steps = 0;
    FindTetrahedron(position, hint, weights, t, steps);
    if (hint < 0 || hint >= n)
        return;
    if (renderer != nullptr)
        renderer->SetLastLightProbeTetIndex(hint);
    BlendCoefficients(m_Tetrahedra[static_cast<size_t>(hint)], weights, coefficients);
}

// Needs an inner cell, since the fourth index is used unconditionally. With edges of length 2
// along the axes, det is 8 and row 0 is (4, 0, 0) / 8, so an offset of (1, 0, 0) gives probe 0 a
// weight of 0.5.
void LightProbes::ComputeInnerMatrix(LightProbeTetrahedron& cell) const
{
    const Vector3f& u3 = m_BakedPositions[static_cast<size_t>(cell.indices[3])];
    Vector3f e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = m_BakedPositions[static_cast<size_t>(cell.indices[i])] - u3;
    // The columns of E are the edges; its inverse maps an offset to the first three weights.
    const Vector3f c0 = Cross(e[1], e[2]), c1 = Cross(e[2], e[0]), c2 = Cross(e[0], e[1]);
    const float det = Dot(e[0], c0);
    // A flat tetrahedron gets a zero matrix instead of infinities; its weights are then 0, 0, 0,
    // 1.
    const float inv = det != 0.0f ? 1.0f / det : 0.0f;
    const Vector3f rows[3] = {c0 * inv, c1 * inv, c2 * inv};
    for (int r = 0; r < 3; ++r)
    {
        cell.At(r, 0) = rows[r].x;
        cell.At(r, 1) = rows[r].y;
        cell.At(r, 2) = rows[r].z;
        cell.At(r, 3) = 0.0f;
    }
}

LightProbes* GetLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettings();
    // The cast answers null for an object of another class too, so callers need a single null
    // test.
    return settings != nullptr ? dynamic_cast<LightProbes*>(settings->GetLightProbes()) : nullptr;
}

void RegisterLightProbesClass()
{
    AddClassRegistration(LightProbes::kClassId, &LightProbesUnit::RegisterLightProbesRecord, nullptr, nullptr,
                         nullptr);
}
