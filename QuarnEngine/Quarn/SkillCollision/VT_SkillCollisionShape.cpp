/*
 * Decides whether a skill's area touches a circular target in the horizontal plane, and which way
 * the hit pushes that target. A shape comes from one of the two Create functions and is placed
 * with SetPosAndDir; IsCollided and GetCollideDir then read that state together with m_fProgress.
 * The sweep kind picks the part of the area that is active at that progress: 1 and 2 sweep
 * sideways or around, 4 takes the far part, and other values grow outwards from the origin.
 * Rectangles go through GetCenterAndExt and a local frame, while fans and circles share the static
 * disc tests.
 */
#include "QuarnEngine/Quarn/SkillCollision/VT_SkillCollisionShape.h"

#include <cmath>

#include "QuarnEngine/Quarn/AFile/AFI.h"

namespace
{
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
const double kThreshold = 1e-12;
// Wider limit for horizontal lengths: below it a vector counts as having no direction in the
// plane.
const double kThresholdWide = 1e-6;

SkillVector3 Vec(double x, double y, double z)
{
    return SkillVector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

SkillVector3 Add(const SkillVector3& a, const SkillVector3& b)
{
    return Vec(a.x + b.x, a.y + b.y, a.z + b.z);
}

SkillVector3 Scale(const SkillVector3& a, float s)
{
    return Vec(a.x * s, a.y * s, a.z * s);
}

SkillVector3 Normalize(const SkillVector3& v, double threshold = kThreshold)
{
    double len = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y + static_cast<double>(v.z) * v.z);
    // Negated so that a NaN length also ends in the zero vector instead of spreading through the
    // division.
    if (!(len >= threshold))
        return Vec(0, 0, 0);
    return Vec(v.x / len, v.y / len, v.z / len);
}

// up x d
SkillVector3 RightOf(const SkillVector3& d)
{
    // For d = (0, 0, 1) this gives (1, 0, 0). Its length is that of d's horizontal part, so
    // callers that need a unit vector normalise the result.
    return Vec(d.z, 0, -d.x);
}

// Rotation about up; a positive angle turns +z towards +x.
SkillVector3 RotateY(const SkillVector3& v, double angle)
{
    double c = std::cos(angle);
    double s = std::sin(angle);
    // Turning (0, 0, 1) by 90 degrees gives (1, 0, 0), the same side as RightOf, so negative
    // angles lie to the left of the facing direction.
    return Vec(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

// A direction with no horizontal extent gives no frame to test against: such shapes miss.
bool HasHorizontalDirection(const SkillVector3& d)
{
    return std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.z) * d.z) >= kThresholdWide;
}

const CVTSkillCollisionObjectCycle* AsCycle(const CVTSkillCollisionObject* pObj)
{
    // The static_cast trusts this tag alone, so an object whose m_iType is 0 must really be a
    // CVTSkillCollisionObjectCycle; 0 is also the default of the base class.
    if (!pObj || pObj->m_iType != 0)
        return nullptr;
    return static_cast<const CVTSkillCollisionObjectCycle*>(pObj);
}
}

// The result is allocated with new and belongs to the caller. The sweep kind is not checked here,
// because every switch on it has a default branch.
CVTSkillCollisionShape* CVTSkillCollisionShape::Create(int32_t type, const SkillShapeParam& param)
{
    CVTSkillCollisionShape* shape = nullptr;
    switch (type)
    {
    case SKILL_SHAPE_RECT:
        shape = new CVTSkillCollisionShapeRect();
        shape->m_fWidth = param.width;
        break;
    case SKILL_SHAPE_FAN:
        shape = new CVTSkillCollisionShapeFan();
        shape->m_fWidth = param.width;
        break;
    case SKILL_SHAPE_CYCLE:
        shape = new CVTSkillCollisionShapeCycle();
        break;
    default:
        return nullptr;
    }
    shape->m_iSweepKind = param.sweepKind;
    shape->m_fLength = param.length;
    return shape;
}

CVTSkillCollisionShape* CVTSkillCollisionShape::Create(const SkillShapeDesc& desc)
{
    // The random kind is drawn once, at creation, so a shape keeps the same sweep for its whole
    // life.
    SkillShapeParam param = {desc.sweepKind == 5 ? RandomRange(0, 4) : desc.sweepKind, 0.0f, 0.0f};
    switch (desc.type)
    {
    case SKILL_SHAPE_RECT:
        param.width = desc.value1;
        param.length = desc.value2;
        break;
    case SKILL_SHAPE_FAN:
        param.length = desc.value1;
        // For a fan the width is the half-angle in radians: value3 = 60 gives about 1.047, which
        // reaches 60 degrees to each side of the direction.
        param.width = desc.value3 * 3.1415927f / 180.0f;
        break;
    case SKILL_SHAPE_CYCLE:
        param.length = desc.value1;
        break;
    default:
        return nullptr;
    }
    return Create(desc.type, param);
}

bool CVTSkillCollisionShape::SetPosAndDir(const SkillVector3& pos, const SkillVector3& dir)
{
    m_vPos = pos;
    // Stored without normalising. The distance and angle tests multiply by this vector directly,
    // so they need a unit vector to give true lengths and cosines.
    m_vDir = dir;
    return true;
}

// Yields the active part of a rectangle as a centre in world space and half-sizes along its own
// axes: ext.x across, ext.z along the direction.
bool CVTSkillCollisionShape::GetCenterAndExt(SkillVector3& center, SkillVector3& ext) const
{
    const float P = m_fProgress;
    const float L = m_fLength;
    const float W = m_fWidth;
    const SkillVector3& d = m_vDir;
    SkillVector3 r = Normalize(RightOf(d), kThresholdWide);
    switch (m_iSweepKind)
    {
    case 1:
        // The strip starts at the left edge and widens to the right. With W = 4 and P = 0.5 the
        // centre moves 1 to the left and the half-width is 1, so it covers -2 to 0 across.
        center = Add(Add(m_vPos, Scale(d, L / 2)), Scale(r, -(W * (1 - P) / 2)));
        ext = Vec(P * W / 2, 0.01, L / 2);
        break;
    case 2:
        center = Add(Add(m_vPos, Scale(d, L / 2)), Scale(r, W * (1 - P) / 2));
        ext = Vec(P * W / 2, 0.01, L / 2);
        break;
    case 4:
        // The strip starts at the far end and grows back. With L = 10 and P = 0.5 the centre is at
        // 7.5 and the half-length 2.5, so it covers 5 to 10.
        center = Add(m_vPos, Scale(d, (1 - P / 2) * L));
        ext = Vec(W / 2, 0.01, P * L / 2);
        break;
    default:
        center = Add(m_vPos, Scale(d, P * L / 2));
        ext = Vec(W / 2, 0.01, P * L / 2);
        break;
    }
    center.y += m_fHeightOffset;
    return true;
}

bool CVTSkillCollisionShape::_IsFanCollidedWithObject(const SkillVector3& apex, const SkillVector3& dir,
                                                      const CVTSkillCollisionObject* pObj, float radius, float halfAngle)
{
    if (!pObj)
        return false;
    SkillVector3 v = Vec(pObj->m_vPos.x - apex.x, 0, pObj->m_vPos.z - apex.z);
    double D = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.z) * v.z);
    // When the target's centre sits on the apex, n stays zero and D becomes 0. The threshold below
    // is then NaN, and the distance test alone decides.
    SkillVector3 n = Vec(0, 0, 0);
    if (D >= kThresholdWide)
        n = Vec(v.x / D, 0, v.z / D);
    else
        D = 0;
    const CVTSkillCollisionObjectCycle* target = AsCycle(pObj);
    if (!target)
        return false;
    double rho = target->m_fRadius;
    double c = static_cast<double>(n.x) * dir.x + static_cast<double>(n.y) * dir.y + static_cast<double>(n.z) * dir.z;
    // Length of the tangent from the apex to the disc; it is NaN once the apex lies inside the
    // disc.
    double t = std::sqrt(D * D - rho * rho);
    double A = halfAngle;
    // Cosine of the half-angle widened by the angle the disc itself spans, whose sine is rho / D
    // and cosine t / D. With D = 5, rho = 3, t = 4 and A = 30 degrees it is (3.464 - 1.5) / 5 =
    // 0.393, the cosine of about 66.9 degrees.
    double threshold = (t * std::cos(A) - rho * std::sin(A)) / D;
    // The disc must come within the fan's angle; NaN (apex inside the disc) never misses here.
    if (c < threshold)
        return false;
    // Touching counts as a hit: with radius 10 and rho 1 a centre at distance 11 is still inside.
    return !(D > rho + radius);
}

bool CVTSkillCollisionShape::_IsCycleNearObject(const SkillVector3& center, const CVTSkillCollisionObject* pObj, float radius)
{
    const CVTSkillCollisionObjectCycle* target = AsCycle(pObj);
    if (!target)
        return false;
    double dx = static_cast<double>(target->m_vPos.x) - center.x;
    double dz = static_cast<double>(target->m_vPos.z) - center.z;
    return !(std::sqrt(dx * dx + dz * dz) > static_cast<double>(target->m_fRadius) + radius);
}

bool CVTSkillCollisionShapeRect::IsCollided(const CVTSkillCollisionObject* pObj) const
{
    const CVTSkillCollisionObjectCycle* target = AsCycle(pObj);
    if (!target)
        return false;
    // A zero or vertical direction makes the frame singular: its local coordinates are
    // not numbers, and only a "greater than" misses, so every test is a hit.
    if (!HasHorizontalDirection(m_vDir))
        return true;
    SkillVector3 center, ext;
    GetCenterAndExt(center, ext);
    // Frame rows: r, u, f and the centre; local = (p - centre) times the inverse of [r; u; f].
    SkillVector3 f = Normalize(m_vDir);
    // The up axis is exactly vertical, so any height difference goes into the local y coordinate,
    // which is never solved for. Neither target height nor m_fHeightOffset affects the result.
    SkillVector3 u = Vec(0, 1, 0);
    SkillVector3 r = Normalize(Vec(u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x));
    double m[3][3] = {{r.x, r.y, r.z}, {u.x, u.y, u.z}, {f.x, f.y, f.z}};
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // For these rows the determinant equals the horizontal length of f, so it is 1 for a level
    // direction and shrinks as the direction tilts.
    if (!(std::fabs(det) > 1e-9))
        return true;
    double q[3] = {static_cast<double>(target->m_vPos.x) - center.x, static_cast<double>(target->m_vPos.y) - center.y,
                   static_cast<double>(target->m_vPos.z) - center.z};
    // Row vector q = l * M, so l = q * M^-1; solved by Cramer's rule on M^T.
    auto solve = [&](int col) {
        double a[3][3];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                a[i][j] = (i == col) ? q[j] : m[i][j];
        return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0])) /
               det;
    };
    double lx = solve(0);
    double lz = solve(2);
    double rho = target->m_fRadius;
    // The radius widens each axis separately, so with ext.x = 2 and rho = 1 a local x of 3 still
    // hits.
    if (std::fabs(lx) - rho > static_cast<double>(ext.x))
        return false;
    if (std::fabs(lz) - rho > static_cast<double>(ext.z))
        return false;
    return true;
}

// The push depends on the sweep alone and is the same for all targets: along the movement of the
// strip, or along the facing direction by default.
SkillVector3 CVTSkillCollisionShapeRect::GetCollideDir(const SkillVector3&) const
{
    switch (m_iSweepKind)
    {
    case 1:
        return Normalize(RightOf(m_vDir));
    case 2:
        return Normalize(Scale(RightOf(m_vDir), -1));
    case 4:
        return Scale(m_vDir, -1);
    default:
        return m_vDir;
    }
}

bool CVTSkillCollisionShapeFan::IsCollided(const CVTSkillCollisionObject* pObj) const
{
    if (!AsCycle(pObj))
        return false;
    const float L = m_fLength;
    const float A = m_fWidth;
    const float P = m_fProgress;
    switch (m_iSweepKind)
    {
    // The active sector keeps its left edge at -A. With A = 60 degrees and P = 0.5 the axis turns
    // to -30 and the half-angle is 30, so it covers -60 to 0.
    case 1:
        return _IsFanCollidedWithObject(m_vPos, RotateY(m_vDir, -A * (1 - P)), pObj, L, A * P);
    case 2:
        return _IsFanCollidedWithObject(m_vPos, RotateY(m_vDir, A * (1 - P)), pObj, L, A * P);
    case 4:
        // A disc that reaches into the inner fan is excluded. With L = 10, P = 0.5 and rho = 1,
        // centres beyond 6 and up to 11 pass the distance part.
        return _IsFanCollidedWithObject(m_vPos, m_vDir, pObj, L, A) &&
               !_IsFanCollidedWithObject(m_vPos, m_vDir, pObj, L * P, A);
    default:
        return _IsFanCollidedWithObject(m_vPos, m_vDir, pObj, L * P, A);
    }
}

SkillVector3 CVTSkillCollisionShapeFan::GetCollideDir(const SkillVector3& t) const
{
    const float A = m_fWidth;
    const float P = m_fProgress;
    switch (m_iSweepKind)
    {
    case 1:
    {
        // e is the moving edge of the sector, at -A + 2AP from the facing direction; the push is
        // perpendicular to it, to the right.
        SkillVector3 e = RotateY(RotateY(m_vDir, -A * (1 - P)), A * P);
        return Normalize(Vec(e.z, 0, -e.x));
    }
    case 2:
    {
        SkillVector3 e = RotateY(RotateY(m_vDir, A * (1 - P)), -A * P);
        return Normalize(Vec(-e.z, 0, e.x));
    }
    case 4:
        return Normalize(Vec(m_vPos.x - t.x, m_vPos.y - t.y, m_vPos.z - t.z));
    default:
        return Normalize(Vec(t.x - m_vPos.x, t.y - m_vPos.y, t.z - m_vPos.z));
    }
}

bool CVTSkillCollisionShapeCycle::IsCollided(const CVTSkillCollisionObject* pObj) const
{
    if (!AsCycle(pObj))
        return false;
    const float L = m_fLength;
    const float P = m_fProgress;
    switch (m_iSweepKind)
    {
    case 1:
    case 2:
    {
        // The active sector has half-angle pi*P about theta = -/+ pi*P from world +z.
        double theta = (m_iSweepKind == 1 ? -1.0 : 1.0) * kPi * P;
        // The sector is measured from world +z, so m_vDir has no influence on which targets a
        // circle hits.
        SkillVector3 dir = Vec(std::sin(theta), 0, std::cos(theta));
        return _IsFanCollidedWithObject(m_vPos, dir, pObj, L, kPi * P);
    }
    case 4:
        // Leaves a ring: targets must touch the full circle but stay clear of the one with radius
        // L * P.
        return _IsCycleNearObject(m_vPos, pObj, L) && !_IsCycleNearObject(m_vPos, pObj, L * P);
    default:
        return _IsCycleNearObject(m_vPos, pObj, L * P);
    }
}

SkillVector3 CVTSkillCollisionShapeCycle::GetCollideDir(const SkillVector3& t) const
{
    const float L = m_fLength;
    const float P = m_fProgress;
    switch (m_iSweepKind)
    {
    case 1:
    {
        double theta = -static_cast<double>(kTwoPi * P);
        return Normalize(Vec(std::cos(theta) * L, 0, -std::sin(theta) * L));
    }
    case 2:
    {
        double theta = static_cast<double>(kTwoPi * P);
        return Normalize(Vec(-std::cos(theta) * L, 0, std::sin(theta) * L));
    }
    case 4:
        // Pulls the target towards the centre; a target exactly on the centre gets the zero
        // vector.
        return Normalize(Vec(m_vPos.x - t.x, m_vPos.y - t.y, m_vPos.z - t.z));
    default:
        return Normalize(Vec(t.x - m_vPos.x, t.y - m_vPos.y, t.z - m_vPos.z));
    }
}
