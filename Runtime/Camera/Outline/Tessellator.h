#pragma once
// Polygon triangulation behind a small create / add-contour / tessellate / read / delete
// interface; the work is done by the GLU tessellator.
#include <memory>
#include <vector>

enum TessWindingRule
{
    kTessWindingOdd = 0,
    kTessWindingNonZero = 1,
};

class Tessellator
{
public:
    Tessellator();
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // A closed contour of count points, each of two floats at the start of a record of
    // strideBytes bytes.
    void AddContour(const void* points, int strideBytes, int count);
    // Triangulates every contour added so far (polygon size 3, two coordinates per vertex);
    // false when the tessellator reports an error.
    bool Tessellate(TessWindingRule rule);

    // x, y pairs, and three vertex indices per triangle.
    const std::vector<float>& GetVertices() const { return m_Vertices; }
    const std::vector<int>& GetElements() const { return m_Elements; }
    int GetElementCount() const { return static_cast<int>(m_Elements.size() / 3); }

    // The tessellator's callbacks' view of the run in progress.
    struct State;

private:
    std::unique_ptr<State> m_State;
    std::vector<float> m_Vertices;
    std::vector<int> m_Elements;
};
