#pragma once
// The outline of a sprite's opaque pixels in the sprite's own space: the rectangle is cut out
// of the texture, traced by the outline generator, and the paths (and on request a
// triangulated mesh, the tight rectangle and the UV transform) are brought into world units
// around the pivot. Polygon2D is the list of closed paths a 2D polygon shape is made of.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Textures/Objects/Sprite.h"

class Texture2D;

class Polygon2D
{
public:
    typedef std::vector<Vector2f> Path;

    // One path: the square (-1, -1), (-1, 1), (1, 1), (1, -1).
    Polygon2D() { Reset(); }
    void Reset();
    void Clear() { m_Paths.clear(); }

    int GetPathCount() const { return static_cast<int>(m_Paths.size()); }
    // New paths are empty; removed paths are freed.
    void SetPathCount(int count);
    const Path& GetPath(int index) const { return m_Paths[static_cast<size_t>(index)]; }
    // Index 0 on a polygon without paths creates the path; any other index outside the paths
    // logs "Failed setting path. Index is out of bounds." and changes nothing.
    void SetPath(int index, const Path& points);
    std::vector<Path>& GetPaths() { return m_Paths; }

    // Replaces the paths by the sprite's outline (extrude 0), each point moved by the offset.
    void GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, int alphaTolerance, bool holeDetection,
                            float detail);

private:
    std::vector<Path> m_Paths;
};

// The whole texture pixels a rectangle covers: floor of its start, ceiling of its end, the
// start clamped to 0 and the end to the texture. False when nothing is left to cut (an empty
// or negative rectangle, or one lying outside the texture).
bool GetIntegerRect(int textureWidth, int textureHeight, const Rectf& rect, int& x0, int& y0, int& x1, int& y1);

// Outputs of GenerateSpriteOutline; each may be null.
struct SpriteOutlineOutputs
{
    Polygon2D* polygon = nullptr;
    std::vector<SpriteVertex>* vertices = nullptr;
    std::vector<uint16_t>* indices = nullptr;
    Rectf* tightRect = nullptr;
    SpriteVector4* uvTransform = nullptr;
};

// Traces the rectangle's pixels of the texture (null texture: nothing, no report). extrude is
// clamped to 1..32; a detail d >= 0 reaches the generator as 1 - clamp(d, 0, 1). False when
// nothing was produced; an unreadable texture logs why and leaves the outputs as they were.
bool GenerateSpriteOutline(Texture2D* texture, const Rectf& rect, const Vector2f& pivotOffset, int alphaTolerance,
                           bool holeDetection, int extrude, int simplificationMode, float pixelsPerUnit, float detail,
                           const SpriteOutlineOutputs& outputs);
