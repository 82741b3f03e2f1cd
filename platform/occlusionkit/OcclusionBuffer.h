#pragma once
// A small software depth buffer of occluder boxes, and the test of a box
// against it.
//
// Depths are normalised device depths (clip z / w), so the buffer works for
// perspective and orthographic cameras alike. Every stored depth is an upper
// bound of the nearest occluder's true depth over the whole pixel, and every
// tile maximum an upper bound of its pixels: a box is reported occluded only
// when something surely lies in front of all of it.
#include <array>
#include <cstdint>

#include "platform/occlusionkit/OcclusionKit.h"

namespace occlusionkit
{
class OcclusionBuffer
{
public:
    static constexpr int kSize = 128;
    static constexpr int kTileWidth = 8;
    static constexpr int kTileHeight = 4;
    static constexpr int kTilesX = kSize / kTileWidth;
    static constexpr int kTilesY = kSize / kTileHeight;

    OcclusionBuffer() { Clear(); }

    // Empties the buffer: nothing occludes.
    void Clear();
    // The world-to-clip matrix, column-major (element (row, column) at [row + 4 *
    // column]).
    void SetCamera(const float worldToClip[16]);
    // Adds a solid box. A box reaching behind the near plane is left out (it
    // cannot be projected, and leaving an occluder out only hides less).
    void RasteriseOccluder(const Box& box);
    // Whether the box lies wholly behind the occluders drawn so far. A box
    // reaching behind the near plane, or not on the screen at all, is never
    // occluded.
    bool IsOccluded(const Box& box) const;

    float GetDepth(int x, int y) const { return m_Depth[static_cast<size_t>(y * kSize + x)]; }
    float GetTileMaximum(int tileX, int tileY) const
    {
        return m_TileMaximum[static_cast<size_t>(tileY * kTilesX + tileX)];
    }

private:
    struct ScreenPoint
    {
        float x, y, depth;
    };
    // The box's eight corners on the screen (pixel units); false when one is
    // behind the near plane.
    bool ProjectCorners(const Box& box, ScreenPoint out[8]) const;
    // Writes depth into every pixel wholly inside the convex polygon
    // (counter-clockwise or clockwise) where it is nearer than what is stored.
    void FillConvex(const ScreenPoint* points, int count, float depth, int rect[4]);
    void UpdateTileMaxima(const int rect[4]);

    std::array<float, kSize * kSize> m_Depth;
    std::array<float, kTilesX * kTilesY> m_TileMaximum;
    float m_WorldToClip[16];
};

static_assert(sizeof(float) * (OcclusionBuffer::kSize * OcclusionBuffer::kSize +
                               OcclusionBuffer::kTilesX * OcclusionBuffer::kTilesY) ==
                  67584,
              "depth and tile maxima take 67,584 bytes");
} // namespace occlusionkit
