/*
 * Turns a polyline into pairs of vertices that face the camera. BuildLineStrip transforms each
 * point, derives a sideways direction from it and its segment, and writes the pair in camera
 * space, while the bounds grow from the untransformed points. LerpPackedColorTable supplies the
 * colour when a gradient is given; otherwise the two end colours are blended. The caller provides
 * room for 2 * count vertices.
 */
#include "Runtime/Fonts/LineStrip.h"

#include <cmath>

namespace
{
void TransformLinePoint(const float m[16], const float* p, float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

uint8_t LineChannel(float value)
{
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

void ExtendLineBounds(float* bounds, const float* p)
{
    // Only widens the box, so the caller must have set starting values.
    for (int a = 0; a < 3; ++a)
    {
        if (p[a] < bounds[a])
            bounds[a] = p[a];
        if (p[a] > bounds[3 + a])
            bounds[3 + a] = p[a];
    }
}
}

uint32_t LerpPackedColorTable(const uint32_t* table, uint32_t u)
{
    // The upper 16 bits pick the entry and the next 8 the blend: 0x00018000 gives index 1 and f
    // 128, halfway between entries 1 and 2.
    const uint32_t index = u >> 16;
    const uint32_t f = (u >> 8) & 255u;
    const uint32_t c0 = table[index];
    const uint32_t c1 = table[index + 1];
    // Blends two channels at once, each with 8 spare bits above it; the mask drops what spills
    // over.
    const uint32_t low =
        ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t high = ((c0 & 0xFF00FF00u) + (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * f) &
                          0xFF00FF00u;
    return low | high;
}

void BuildLineStrip(const LineParameters& parameters, const float* points, int count)
{
    if (count < 2 || points == nullptr || parameters.vertexOutput == nullptr)
        return;
    const float* m = parameters.cameraMatrix;
    float direction[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(count - 1);
        float p[3];
        TransformLinePoint(m, points + 3 * i, p);
        // The last point has no successor and keeps the direction of the segment before it.
        if (i < count - 1)
        {
            float next[3];
            TransformLinePoint(m, points + 3 * (i + 1), next);
            for (int a = 0; a < 3; ++a)
                direction[a] = p[a] - next[a];
        }
        // The cross product of view ray and segment is perpendicular to both. For p (0, 0, -5) and
        // next (1, 0, -5), direction is (-1, 0, 0) and the result (0, 5), normalized to (0, 1).
        float nx = p[1] * direction[2] - p[2] * direction[1];
        float ny = p[2] * direction[0] - p[0] * direction[2];
        const float lengthSquared = nx * nx + ny * ny;
        // A zero result, as from coinciding points, stays zero, and both vertices land on the
        // point.
        if (lengthSquared != 0.0f)
        {
            const float length = std::sqrt(lengthSquared);
            nx /= length;
            ny /= length;
        }
        const float half = ((1.0f - t) * parameters.startWidth + t * parameters.endWidth) * 0.5f;
        const float ox = half * nx, oy = half * ny;

        uint32_t color;
        if (parameters.gradientColors != nullptr)
        {
            // 262143 is 4 * 65536 - 1, so at t = 1 the index is 3 and the lookup ends at the fifth
            // colour.
            color = LerpPackedColorTable(parameters.gradientColors, static_cast<uint32_t>(t * 262143.0f));
        }
        else
        {
            const ColorRGBA32& s = parameters.m_StartColor;
            const ColorRGBA32& e = parameters.m_EndColor;
            const ColorRGBA32 mixed(LineChannel((1.0f - t) * s.r / 255.0f + t * e.r / 255.0f),
                                    LineChannel((1.0f - t) * s.g / 255.0f + t * e.g / 255.0f),
                                    LineChannel((1.0f - t) * s.b / 255.0f + t * e.b / 255.0f),
                                    LineChannel((1.0f - t) * s.a / 255.0f + t * e.a / 255.0f));
            color = mixed.GetUInt32();
        }
        LineStripVertex& left = parameters.vertexOutput[2 * i];
        LineStripVertex& right = parameters.vertexOutput[2 * i + 1];
        left = LineStripVertex{{p[0] - ox, p[1] - oy, p[2]}, color, {t, 1.0f}};
        right = LineStripVertex{{p[0] + ox, p[1] + oy, p[2]}, color, {t, 0.0f}};
        if (parameters.boundsOutput != nullptr)
            ExtendLineBounds(parameters.boundsOutput, points + 3 * i);
    }
    if (parameters.boundsOutput != nullptr)
        ExtendLineBounds(parameters.boundsOutput, points + 3 * (count - 1));
}
