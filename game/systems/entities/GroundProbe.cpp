/*
 * Finds ground heights with downward casts, checks sampled lines and arcs against walkable cells,
 * and packs directions, numbers and text into compact forms and back. Casts go through hooks that
 * start out null, and a missing hook gives the same height of 0 as a miss. The line and arc checks
 * flatten their points to x and z and pass each pair of neighbouring samples to one shared cell
 * test. That test asks the installed walkable query, or WalkMap when there is none. The hooks and
 * the ground mask are shared state without a lock.
 */
#include "game/systems/entities/GroundProbe.h"

#include <algorithm>
#include <cmath>

#include "game/lua/native/LuaHostBridge.h"

namespace Game::GroundProbe
{
int32_t groundMask = 0;

namespace
{
RayCast g_Ray = nullptr;
SphereCast g_Sphere = nullptr;
LayerMaskOf g_LayerMaskOf = nullptr;
WalkableQuery g_Walkable = nullptr;

constexpr float kNormaliseThreshold = 1e-5f;
// Compared with a squared length, so it matches a length of about 1e-5, the same limit as
// kNormaliseThreshold.
constexpr float kEqualityThreshold = 9.99999944e-11f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

int32_t ProbeCell(float v) { return static_cast<int32_t>(v); } // truncation toward zero

bool Walkable(float x, float z) { return g_Walkable ? g_Walkable(x, z) : WalkMap::IsWalkable(x, z); }

// One step from the previous accepted sample q to the new sample p: the probes every path
// step must pass, in order; a straight step across a row or column needs three cells of
// width, a diagonal one both corner cells.
bool CellStepWalkable(const Vector3f& p, const Vector3f& q)
{
    // Truncated coordinates choose the case. From q (3.4, 7.9) to p (3.6, 8.2) x stays in cell 3
    // while z goes from 7 to 8, so x 2.6, 3.6 and 4.6 are probed at z 8.2, then x 2.4, 3.4 and 4.4
    // at z 7.9.
    const bool sameX = ProbeCell(p.x) == ProbeCell(q.x), sameZ = ProbeCell(p.z) == ProbeCell(q.z);
    if (sameX && sameZ)
        return Walkable(p.x, p.z);
    if (sameX)
        return Walkable(p.x, p.z) && Walkable(p.x + 1, p.z) && Walkable(p.x - 1, p.z) && Walkable(q.x, q.z) &&
               Walkable(q.x + 1, q.z) && Walkable(q.x - 1, q.z);
    if (sameZ)
        return Walkable(p.x, p.z) && Walkable(p.x, p.z + 1) && Walkable(p.x, p.z - 1) && Walkable(q.x, q.z) &&
               Walkable(q.x, q.z + 1) && Walkable(q.x, q.z - 1);
    // Testing both corner cells keeps a path from slipping between two blocked cells that touch
    // only at a corner.
    return Walkable(p.x, p.z) && Walkable(p.x, q.z) && Walkable(q.x, p.z) && Walkable(q.x, q.z);
}

Vector3f Flat(const Vector3f& v) { return Vector3f(v.x, 0.0f, v.z); }

// The angle in degrees between two vectors; a vector too short to normalise counts as zero.
float AngleDegrees(const Vector3f& a, const Vector3f& b)
{
    const float la = Magnitude(a), lb = Magnitude(b);
    if (la <= kNormaliseThreshold || lb <= kNormaliseThreshold)
        return 90.0f;
    // Rounding can push the quotient just past 1, where acos would return NaN, hence the clamp.
    const float d = std::clamp(Dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(d) * kRadToDeg;
}

uint32_t AngleUnits(float x, float y, float unitsPerDegree)
{
    // The signed step matters: a negative float has no defined conversion to unsigned, while a
    // negative int wraps, so the caller's mask turns it into the equal positive angle. At 16 bits,
    // -45 degrees becomes -8192 and masks to 57344.
    const float degrees = std::atan2(y, x) * kRadToDeg;
    return static_cast<uint32_t>(static_cast<int32_t>(degrees * unitsPerDegree));
}
} // namespace

int32_t GetGroundMask() { return groundMask; }
void SetGroundMask(int32_t mask) { groundMask = mask; }

void SetCasters(RayCast ray, SphereCast sphere)
{
    g_Ray = ray;
    g_Sphere = sphere;
}

void SetLayerMaskOf(LayerMaskOf resolver) { g_LayerMaskOf = resolver; }
bool HasCasters() { return g_Ray != nullptr && g_Sphere != nullptr; }
bool HasLayerMaskOf() { return g_LayerMaskOf != nullptr; }
void SetWalkableQuery(WalkableQuery query) { g_Walkable = query; }
bool IsWalkable(float x, float z) { return Walkable(x, z); }

int32_t GroundLayerMask() { return g_LayerMaskOf ? g_LayerMaskOf(kGroundLayerName) : (1 << 8); }

namespace
{
float CastFrom(const Vector3f& origin, float distance, float radius, int32_t mask)
{
    const Vector3f down(0.0f, -1.0f, 0.0f);
    float hit = 0.0f;
    // Only a radius of exactly 0 takes the ray; other values go to the sphere sweep.
    const bool found = radius == 0.0f ? (g_Ray && g_Ray(origin, down, distance, mask, hit))
                                      : (g_Sphere && g_Sphere(origin, radius, down, distance, mask, hit));
    return found ? hit : 0.0f;
}
} // namespace

float CastDown(float x, float y, float z, float radius)
{
    if (y < 0.0f)
        return 0.0f;
    // The extra 50 puts the lowest point reached at height -50 whatever the start: from y 20 the
    // cast covers 70 units.
    return CastFrom(Vector3f(x, y, z), y + 50.0f, radius, groundMask);
}

float HeightAt(float x, float y, float z, float radius)
{
    (void)y;
    return CastFrom(Vector3f(x, 500.0f, z), 550.0f, radius, GroundLayerMask());
}

bool LineWalkable(const Vector3f& from, const Vector3f& to, Vector3f& last)
{
    const Vector3f a = Flat(from), b = Flat(to);
    const float f = 2.0f * Magnitude(b - a);
    // Dividing by the untruncated f keeps the samples exactly half a unit apart. A length of 3.3
    // gives f 6.6 and samples at 0.5 to 2.5, then one last step to the end. Below one unit the
    // loop does not run, so `last` keeps the caller's value and a zero length is never divided by.
    const int32_t samples = static_cast<int32_t>(f);
    Vector3f q = a;
    for (int32_t i = 1; i < samples; ++i)
    {
        const float t = static_cast<float>(i) / f;
        const Vector3f p = a + (b - a) * t;
        if (!CellStepWalkable(p, q))
            return false;
        last = p;
        q = p;
    }
    // The end point is tested too: otherwise a walk onto a blocked cell would report a clear path.
    // `last` stays on the last sample.
    return CellStepWalkable(b, q);
}

bool ArcWalkable(const Vector3f& from, const Vector3f& to, const Vector3f& centre)
{
    const Vector3f a = Flat(from) - Flat(centre), b = Flat(to) - Flat(centre);
    const float radius = Magnitude(a);
    // The angle is taken around the centre: from the world origin it would size the arc wrongly
    // and leave part of it unchecked.
    const float length = AngleDegrees(a, b) * kDegToRad * radius;
    const int32_t n = static_cast<int32_t>(length);
    if (n < 2)
        return true;
    Vector3f q = Flat(from);
    for (int32_t i = 1; i < n; ++i)
    {
        // Slerp turns the offset from the centre, so the centre is added back. With radius 4 and a
        // quarter turn the length is about 6.28, and the samples lie at 1 to 5 units of arc.
        const Vector3f p = Flat(centre) + Vector3Impl::Slerp(a, b, static_cast<float>(i) / length);
        if (!CellStepWalkable(p, q))
            return false;
        q = p;
    }
    return true;
}

Vector3f AnglesToDirection16(uint16_t yaw, uint16_t pitch)
{
    // The factor is 360 / 65536, so a yaw of 16384 is 90 degrees and, with pitch 0, points along
    // +z.
    const float y = static_cast<float>(yaw) * kDegToRad * 0.0054931640625f;
    const float p = static_cast<float>(pitch) * kDegToRad * 0.0054931640625f;
    return Vector3f(std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y));
}

Vector3f Angle16ToDirection(uint16_t angle)
{
    const float a = static_cast<float>(angle) * kDegToRad * 0.0054931640625f;
    return Vector3f(std::cos(a), 0.0f, std::sin(a));
}

Vector3f Angle8ToDirection(uint8_t angle)
{
    const float a = static_cast<float>(angle) * 1.40625f * kDegToRad;
    return Vector3f(std::cos(a), 0.0f, std::sin(a));
}

uint16_t DirectionToAngle16(float x, float y)
{
    // With x near 0 the exact quarter turn is returned without going through atan2 and truncation.
    // A zero vector also lands here and yields 0xC000.
    if (std::fabs(x) < 0.00001f)
        return y > 0.0f ? 0x4000 : 0xC000;
    return static_cast<uint16_t>(AngleUnits(x, y, 182.04445f) & 0xFFFFu);
}

uint8_t DirectionToAngle8(float x, float y)
{
    if (std::fabs(x) < 0.00001f)
        return y > 0.0f ? 64 : 192;
    return static_cast<uint8_t>(AngleUnits(x, y, 0.7111111f) & 0xFFu);
}

// Adding a half before truncating rounds values from 0 up to the nearest step: 1.5 gives 384.5 and
// so 384.
int32_t ToFixedPoint8(float value) { return static_cast<int32_t>(value * 256.0f + 0.5f); }

float FromFixedPoint8(int32_t value) { return static_cast<float>(value) * 0.00390625f; }

Vector3f FlatDelta(const Vector3f& from, const Vector3f& to) { return Vector3f(to.x - from.x, 0.0f, to.z - from.z); }

Vector3f FlatDirection(const Vector3f& from, const Vector3f& to)
{
    const Vector3f d = FlatDelta(from, to);
    const float length = Magnitude(d);
    return length > kNormaliseThreshold ? d / length : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f FlatDirectionOr(const Vector3f& from, const Vector3f& to, const Vector3f& fallback)
{
    const Vector3f d = FlatDirection(from, to);
    // FlatDirection returns either a vector of length about 1 or exactly zero, so this test picks
    // the fallback just when the two points coincide on the ground plane.
    return SqrMagnitude(d) < kEqualityThreshold ? fallback : d;
}

std::vector<uint8_t> Utf8Bytes(const std::u16string& text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        // A valid pair is joined and its second half consumed by ++i: D83D DE00 becomes 0x1F600.
        // The bound on i + 1 keeps a high surrogate at the end of the text from reading past it.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate
        if (c < 0x80)
            out.push_back(uint8_t(c));
        else if (c < 0x800)
        {
            out.push_back(uint8_t(0xC0 | (c >> 6)));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            out.push_back(uint8_t(0xE0 | (c >> 12)));
            out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(uint8_t(0xF0 | (c >> 18)));
            out.push_back(uint8_t(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string Utf8String(const std::vector<uint8_t>& bytes)
{
    std::u16string out;
    size_t i = 0;
    while (i < bytes.size())
    {
        const uint8_t lead = bytes[i];
        // `minimum` is the smallest code point that needs this many bytes; it rejects overlong
        // forms such as C0 80, which would decode to 0.
        uint32_t c = 0, minimum = 0;
        size_t extra = 0;
        if (lead < 0x80)
            c = lead;
        else if ((lead & 0xE0) == 0xC0)
            c = lead & 0x1F, extra = 1, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            c = lead & 0x0F, extra = 2, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            c = lead & 0x07, extra = 3, minimum = 0x10000;
        else
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // k counts the bytes used, lead included, and stops before a byte that does not continue
        // the sequence. E2 82 41 thus gives one U+FFFD for two bytes, and 41 is then read as its
        // own character.
        size_t k = 1;
        for (; k <= extra && i + k < bytes.size() && (bytes[i + k] & 0xC0) == 0x80; ++k)
            c = (c << 6) | (bytes[i + k] & 0x3F);
        if (k <= extra || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        {
            out.push_back(u'\uFFFD');
            i += k;
            continue;
        }
        i += k;
        if (c >= 0x10000)
        {
            // The 20 bits left after the subtraction split into two halves of 10: 0x1F600 becomes
            // D83D and DE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(char16_t(c));
    }
    return out;
}
} // namespace Game::GroundProbe
