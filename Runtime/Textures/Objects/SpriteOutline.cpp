/*
 * Turns the opaque pixels of a texture rectangle into outline paths and, on request, a mesh around
 * a pivot. Polygon2D::GenerateFromSprite calls Sprite::GenerateOutline, which hands the sprite's
 * texture, rectangle, pivot offset and scale to GenerateSpriteOutline; that cuts out the pixels
 * GetIntegerRect selects, has OutlineGenerator trace them and converts the result. Three spaces
 * meet here: texture pixels, pixels of the cut counted from (x0, y0), and world units. Outputs are
 * written after the pixels were read, so an early failure leaves them untouched.
 */
#include "Runtime/Textures/Objects/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Outline/OutlineGenerator.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/Logging.h"

void Polygon2D::Reset()
{
    m_Paths.assign(1, Path());
    Path& square = m_Paths[0];
    square.reserve(4);
    square.push_back(Vector2f(-1.0f, -1.0f));
    square.push_back(Vector2f(-1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, -1.0f));
}

void Polygon2D::SetPathCount(int count)
{
    m_Paths.resize(static_cast<size_t>(std::max(count, 0)));
}

void Polygon2D::SetPath(int index, const Path& points)
{
    // The path has to exist before the range check, or index 0 would be refused on an emptied
    // polygon.
    if (index == 0 && m_Paths.empty())
        m_Paths.resize(1);
    if (index < 0 || index >= GetPathCount())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    m_Paths[static_cast<size_t>(index)] = points;
}

void Polygon2D::GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, int alphaTolerance,
                                   bool holeDetection, float detail)
{
    // Cleared first because generation can stop early without touching the polygon; a sprite
    // without a texture then ends up with no paths instead of the former ones.
    m_Paths.clear();
    // The 0 is not negative, so it does not select the sprite's own extrude; GenerateSpriteOutline
    // raises it to 1.
    sprite.GenerateOutline(alphaTolerance, holeDetection, *this, 0, detail);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Path& path : m_Paths)
        for (Vector2f& point : path)
        {
            point.x += offset.x;
            point.y += offset.y;
        }
}

void Sprite::GenerateOutline(int alphaTolerance, bool holeDetection, Polygon2D& polygon, int extrude,
                             float detail) const
{
    if (extrude < 0)
        extrude = static_cast<int>(m_Extrude);
    SpriteOutlineOutputs outputs;
    outputs.polygon = &polygon;
    GenerateSpriteOutline(m_RD.texture.Get(), m_Rect, Vector2f(m_Offset.x, m_Offset.y), alphaTolerance, holeDetection,
                          extrude, 1, m_PixelsToUnits, detail, outputs);
}

bool GetIntegerRect(int textureWidth, int textureHeight, const Rectf& rect, int& x0, int& y0, int& x1, int& y1)
{
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones.
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f) || textureWidth <= 0 || textureHeight <= 0)
        return false;
    // Values are checked for being finite and clamped before the casts, since converting a NaN or
    // out-of-range double to int is undefined. On a texture 64 wide, x = -2.5 with width 5.2 spans
    // -3 to 3 and is held to x0 = 0, x1 = 3, the end being exclusive.
    const double left = std::floor(static_cast<double>(rect.x));
    const double bottom = std::floor(static_cast<double>(rect.y));
    const double right = std::ceil(static_cast<double>(rect.x) + rect.width);
    const double top = std::ceil(static_cast<double>(rect.y) + rect.height);
    if (!std::isfinite(left) || !std::isfinite(bottom) || !std::isfinite(right) || !std::isfinite(top))
        return false;
    // The start is held inside the texture too: a rectangle reaching left of or below it
    // would otherwise cut rows from before the image.
    x0 = static_cast<int>(std::clamp(left, 0.0, static_cast<double>(textureWidth)));
    y0 = static_cast<int>(std::clamp(bottom, 0.0, static_cast<double>(textureHeight)));
    x1 = static_cast<int>(std::clamp(right, 0.0, static_cast<double>(textureWidth)));
    y1 = static_cast<int>(std::clamp(top, 0.0, static_cast<double>(textureHeight)));
    return x1 > x0 && y1 > y0;
}

bool GenerateSpriteOutline(Texture2D* texture, const Rectf& rect, const Vector2f& pivotOffset, int alphaTolerance,
                           bool holeDetection, int extrude, int simplificationMode, float pixelsPerUnit, float detail,
                           const SpriteOutlineOutputs& outputs)
{
    if (texture == nullptr)
        return false;
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!GetIntegerRect(width, height, rect, x0, y0, x1, y1))
        return false;
    const int cutWidth = x1 - x0;
    const int cutHeight = y1 - y0;

    std::vector<ColorRGBA32> whole(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!texture->GetPixels32(0, whole.data()))
    {
        ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
                    "texture readable?");
        return false;
    }
    std::vector<ColorRGBA32> cut(static_cast<size_t>(cutWidth) * static_cast<size_t>(cutHeight));
    // The cut's rows are packed without gaps, so each is copied by itself. With width 64, x0 = 10
    // and y0 = 4, the first one starts at element 4 * 64 + 10 = 266.
    for (int row = 0; row < cutHeight; ++row)
        std::memcpy(&cut[static_cast<size_t>(row) * static_cast<size_t>(cutWidth)],
                    &whole[static_cast<size_t>(y0 + row) * static_cast<size_t>(width) + static_cast<size_t>(x0)],
                    static_cast<size_t>(cutWidth) * sizeof(ColorRGBA32));
    std::vector<ColorRGBA32>().swap(whole);

    const int clampedExtrude = std::clamp(extrude, 1, 32);
    // The scale is turned round: a detail of 0.25 reaches the generator as 0.75, and 1 or more as
    // 0. A negative detail passes through unchanged.
    const float detailTerm = detail >= 0.0f ? 1.0f - std::clamp(detail, 0.0f, 1.0f) : detail;
    OutlineGenerator generator;
    generator.Build(reinterpret_cast<const uint8_t*>(cut.data()), cutWidth, cutHeight, alphaTolerance, holeDetection,
                    clampedExtrude, simplificationMode, detailTerm, 1.0f);

    // (px, py) is the pivot in pixels of the cut. For x = 10, width 20, no pivot offset and 100
    // pixels per unit, px is 10, so the cut's right edge at 20 lands at (20 - 10) / 100 = 0.1
    // units. uvTransform gets scale 100 and offset 20, and 0.1 * 100 + 20 = 30 is that edge in the
    // texture.
    const float px = cutWidth * 0.5f + pivotOffset.x - (rect.x - static_cast<float>(x0));
    const float py = cutHeight * 0.5f + pivotOffset.y - (rect.y - static_cast<float>(y0));
    const float unit = pixelsPerUnit;
    if (outputs.uvTransform != nullptr)
        *outputs.uvTransform = SpriteVector4{unit, px + rect.x, unit, py + rect.y};

    if (outputs.polygon != nullptr)
    {
        const int count = generator.GetPolygonCount();
        std::vector<Polygon2D::Path>& paths = outputs.polygon->GetPaths();
        paths.assign(static_cast<size_t>(count), Polygon2D::Path());
        for (int i = 0; i < count; ++i)
        {
            const OutlinePolygon polygon = generator.GetPolygon(i);
            Polygon2D::Path& path = paths[static_cast<size_t>(i)];
            path.reserve(polygon.points.size());
            for (const OutlinePoint& point : polygon.points)
                path.push_back(Vector2f((point.x - px) / unit, (point.y - py) / unit));
        }
    }

    if (outputs.vertices != nullptr)
    {
        std::vector<float> points;
        std::vector<int> triangles;
        // Without triangles the caller's vertices and indices stay as they were, yet the function
        // still returns true. Indices are filled just when vertices are requested too.
        if (generator.Triangulate(points, triangles) && !triangles.empty())
        {
            outputs.vertices->clear();
            if (outputs.indices != nullptr)
            {
                outputs.indices->clear();
                outputs.indices->reserve(triangles.size());
                // Reading backwards flips the winding of each triangle: 0, 1, 2 becomes 2, 1, 0.
                // The order of the triangles is reversed as well.
                for (auto it = triangles.rbegin(); it != triangles.rend(); ++it)
                    outputs.indices->push_back(static_cast<uint16_t>(*it));
            }
            outputs.vertices->reserve(points.size() / 2);
            for (size_t i = 0; i + 1 < points.size(); i += 2)
            {
                SpriteVertex vertex;
                vertex.pos = Vector3f((points[i] - px) / unit, (points[i + 1] - py) / unit, 0.0f);
                vertex.uv = Vector2f(0.0f, 0.0f);
                outputs.vertices->push_back(vertex);
            }
        }
    }

    // Unlike the paths and vertices, this rectangle is not divided by unit; with nothing traced it
    // covers the whole cut.
    if (outputs.tightRect != nullptr)
    {
        Rectf bounds;
        if (generator.GetPolygonCount() > 0 && generator.GetBounds(bounds))
            *outputs.tightRect = bounds;
        else
            *outputs.tightRect = Rectf(0.0f, 0.0f, static_cast<float>(cutWidth), static_cast<float>(cutHeight));
    }
    return true;
}
