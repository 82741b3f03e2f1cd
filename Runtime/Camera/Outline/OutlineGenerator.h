#pragma once
// Outlines of a sprite's pixels: polygons enclosing every pixel whose alpha is above a
// tolerance (outer outlines and, optionally, holes), traced on the grid of pixel corners,
// straightened, offset, reduced to a level of detail without cutting into covered pixels, and
// triangulated for tight sprite meshes and 2D collider shapes.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Rect.h"

// One bit per grid point, in 64-bit words; reads outside the grid are false and writes
// outside it are ignored.
class OutlineGrid
{
public:
    void Resize(int width, int height);
    bool Get(int x, int y) const;
    void Set(int x, int y);
    void Toggle(int x, int y);
    void Clear(int x, int y);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const std::vector<uint64_t>& GetWords() const { return m_Words; }

    // The corner grid ((width + 1) x (height + 1)) of the pixels whose alpha is above the
    // tolerance, grown by dilation pixels (city-block distance) first.
    void Build(const uint8_t* rgba, int width, int height, int tolerance, int dilation);

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    int m_Width = 0;
    int m_Height = 0;
    std::vector<uint64_t> m_Words;
};

struct OutlinePoint
{
    float x = 0, y = 0;
    float normalX = 0, normalY = 0;
    // +1 a notch (removed by cutting it off), -1 a corner (removed by pushing its neighbours out).
    float sign = 0;
    float accumulatedCost = 0;
    float removalCost = -1;
    float offset = 0;
};

struct OutlinePolygon
{
    std::vector<OutlinePoint> points;
    int width = 0;
    int height = 0;
    char sign = '+';
    float area = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::vector<OutlinePoint> savedPoints;
    std::vector<int> updateList;

    void StraightenAndOffset(const std::vector<OutlinePoint>& contour, float offset);
    void ComputeBounds();
    void Simplify(int mode, float reduction);
    void ClipToBounds();
    bool SegmentCrossesPolygon(float ax, float ay, float bx, float by) const;

private:
    void ComputeNormal(int index);
    void ComputeSign(int index);
    void NotchRemovalCost(int index);
    void CornerRemovalCost(int index);
    int PickCheapestPoint() const;
    bool RemoveCheapestPoint();
    void RefineSimplify(int target);
    int Wrap(int index) const;
};

// Whether two floats are at most that many representable values apart (0 and -0 are equal).
bool FloatsWithinUlps(float a, float b, int ulps);

// Erases points lying within 0.0001 of the segment between their neighbours.
void RemoveCollinearPoints(std::vector<OutlinePoint>& points);

class OutlineGenerator
{
public:
    // pixels: RGBA32 rows of width pixels. mode 1 removes vertices; any other refines.
    // reduction: the share of points to drop (0..1), negative for an automatic one.
    void Build(const uint8_t* pixels, int width, int height, int alphaTolerance, bool detectHoles, int dilation,
               int mode, float reduction, float offset);

    int GetPolygonCount() const { return static_cast<int>(m_Polygons.size()); }
    // A copy with collinear points removed.
    OutlinePolygon GetPolygon(int index) const;
    const std::vector<OutlinePolygon>& GetPolygons() const { return m_Polygons; }
    bool GetBounds(Rectf& bounds) const;
    // x, y pairs and three indices per triangle; false when the tessellator failed.
    bool Triangulate(std::vector<float>& vertices, std::vector<int>& indices) const;

    // The next contour of the work grid: false when none is left.
    bool FindNextContour(std::vector<OutlinePoint>& points, char& sign, float& area);

private:
    bool NextContourPoint(int previousX, int previousY, int x, int y, int& nextX, int& nextY) const;
    void InvertContour(const std::vector<OutlinePoint>& points);

    std::vector<OutlinePolygon> m_Polygons;
    OutlineGrid m_Shape;
    OutlineGrid m_Work;
};
