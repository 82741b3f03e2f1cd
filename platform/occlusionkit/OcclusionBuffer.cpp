#include "platform/occlusionkit/OcclusionBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace occlusionkit
{
namespace
{
const float kFar = std::numeric_limits<float>::infinity();

// A screen coordinate kept within a pixel of the buffer before it becomes a whole number:
// a huge box projects far outside, where the conversion would overflow.
float ClampToScreen(float v)
{
    return std::clamp(v, -1.0f, static_cast<float>(OcclusionBuffer::kSize) + 1.0f);
}

// Corner i of a box takes the maximum on x for bit 0, on y for bit 1, on z for
// bit 2; each face lists its corners in order around it.
const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};

} // namespace

void OcclusionBuffer::Clear()
{
    m_Depth.fill(kFar);
    m_TileMaximum.fill(kFar);
}

void OcclusionBuffer::SetCamera(const float worldToClip[16])
{
    std::memcpy(m_WorldToClip, worldToClip, sizeof(m_WorldToClip));
}

bool OcclusionBuffer::ProjectCorners(const Box& box, ScreenPoint out[8]) const
{
    const float* m = m_WorldToClip;
    for (int i = 0; i < 8; ++i)
    {
        const float p[3] = {(i & 1) ? box.maximum[0] : box.minimum[0], (i & 2) ? box.maximum[1] : box.minimum[1],
                            (i & 4) ? box.maximum[2] : box.minimum[2]};
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = m[row] * p[0] + m[row + 4] * p[1] + m[row + 8] * p[2] + m[row + 12];
        // NaN fails these comparisons too and counts as behind.
        if (!(clip[3] > 1e-6f) || !(clip[2] >= -clip[3]))
            return false;
        out[i].x = (clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(kSize);
        out[i].y = (clip[1] / clip[3] + 1.0f) * 0.5f * static_cast<float>(kSize);
        out[i].depth = clip[2] / clip[3];
        if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y) || !std::isfinite(out[i].depth))
            return false;
    }
    return true;
}

void OcclusionBuffer::FillConvex(const ScreenPoint* points, int count, float depth, int rect[4])
{
    double area = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const ScreenPoint& a = points[i];
        const ScreenPoint& b = points[(i + 1) % count];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    if (std::fabs(area) < 1e-6)
        return;
    const double sign = area > 0.0 ? 1.0 : -1.0;
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i)
    {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Only pixels whose four corners lie inside: a pixel the polygon covers in
    // part stays as it is.
    const int x0 = std::max(0, static_cast<int>(std::ceil(ClampToScreen(minX))));
    const int x1 = std::min(kSize, static_cast<int>(std::floor(ClampToScreen(maxX)))) - 1;
    const int y0 = std::max(0, static_cast<int>(std::ceil(ClampToScreen(minY))));
    const int y1 = std::min(kSize, static_cast<int>(std::floor(ClampToScreen(maxY)))) - 1;
    struct Corner
    {
        float x, y;
    };
    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            const Corner corners[4] = {
                {float(x), float(y)}, {float(x + 1), float(y)}, {float(x), float(y + 1)}, {float(x + 1), float(y + 1)}};
            bool inside = true;
            for (int e = 0; e < count && inside; ++e)
            {
                const ScreenPoint& a = points[e];
                const ScreenPoint& b = points[(e + 1) % count];
                for (const Corner& c : corners)
                    if (sign * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) <
                        0.0)
                    {
                        inside = false;
                        break;
                    }
            }
            if (!inside)
                continue;
            float& stored = m_Depth[static_cast<size_t>(y * kSize + x)];
            stored = std::min(stored, depth);
            rect[0] = std::min(rect[0], x);
            rect[1] = std::min(rect[1], y);
            rect[2] = std::max(rect[2], x);
            rect[3] = std::max(rect[3], y);
        }
    }
}

void OcclusionBuffer::UpdateTileMaxima(const int rect[4])
{
    if (rect[0] > rect[2] || rect[1] > rect[3])
        return;
    for (int tileY = rect[1] / kTileHeight; tileY <= rect[3] / kTileHeight; ++tileY)
        for (int tileX = rect[0] / kTileWidth; tileX <= rect[2] / kTileWidth; ++tileX)
        {
            float maximum = -kFar;
            for (int y = tileY * kTileHeight; y < (tileY + 1) * kTileHeight; ++y)
                for (int x = tileX * kTileWidth; x < (tileX + 1) * kTileWidth; ++x)
                    maximum = std::max(maximum, GetDepth(x, y));
            m_TileMaximum[static_cast<size_t>(tileY * kTilesX + tileX)] = maximum;
        }
}

void OcclusionBuffer::RasteriseOccluder(const Box& box)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(box.minimum[axis] <= box.maximum[axis]))
            return;
    ScreenPoint corners[8];
    if (!ProjectCorners(box, corners))
        return;
    // Far beyond the screen the edge tests would lose their precision; such an occluder is
    // left out.
    const float kLimit = 1e6f;
    for (const ScreenPoint& p : corners)
        if (std::fabs(p.x) > kLimit || std::fabs(p.y) > kLimit)
            return;
    int rect[4] = {kSize, kSize, -1, -1};
    // The depth along a view ray is a monotonic function of a linear one, so over
    // a flat face it is greatest at a corner. Each face, at its greatest corner
    // depth, lies at or behind the box's front where it covers a pixel: the box
    // is solid. The back faces fill the pixels along the edges between front
    // faces, which no single front face covers whole.
    for (const auto& face : kFaces)
    {
        const ScreenPoint quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
        float depth = quad[0].depth;
        for (const ScreenPoint& p : quad)
            depth = std::max(depth, p.depth);
        FillConvex(quad, 4, depth, rect);
    }
    UpdateTileMaxima(rect);
}

bool OcclusionBuffer::IsOccluded(const Box& box) const
{
    ScreenPoint corners[8];
    if (!ProjectCorners(box, corners))
        return false;
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    float nearest = corners[0].depth;
    for (const ScreenPoint& p : corners)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        nearest = std::min(nearest, p.depth);
    }
    if (maxX < 0.0f || maxY < 0.0f || minX > static_cast<float>(kSize) || minY > static_cast<float>(kSize))
        return false;
    // Every pixel the box's screen rectangle touches, even at its border.
    const int x0 = std::max(0, static_cast<int>(std::floor(ClampToScreen(minX))));
    const int x1 = std::min(kSize - 1, static_cast<int>(std::floor(ClampToScreen(maxX))));
    const int y0 = std::max(0, static_cast<int>(std::floor(ClampToScreen(minY))));
    const int y1 = std::min(kSize - 1, static_cast<int>(std::floor(ClampToScreen(maxY))));
    for (int tileY = y0 / kTileHeight; tileY <= y1 / kTileHeight; ++tileY)
        for (int tileX = x0 / kTileWidth; tileX <= x1 / kTileWidth; ++tileX)
        {
            if (GetTileMaximum(tileX, tileY) < nearest)
                continue;
            for (int y = std::max(y0, tileY * kTileHeight); y <= std::min(y1, (tileY + 1) * kTileHeight - 1); ++y)
                for (int x = std::max(x0, tileX * kTileWidth); x <= std::min(x1, (tileX + 1) * kTileWidth - 1); ++x)
                    if (!(GetDepth(x, y) < nearest))
                        return false;
        }
    return true;
}
} // namespace occlusionkit
