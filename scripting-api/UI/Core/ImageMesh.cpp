// The image's vertex fill: a plain quad, a nine-slice frame, a tiled centre with a tiled
// frame, or a filled part of the sprite growing linearly or sweeping radially.
#include <cmath>

#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/UI/Core/ImageGraphic.h"

namespace MovraEngine::UI
{
namespace
{
// Scratch points of one fill; overwritten by every fill, hold nothing between fills.
Vector2 s_CornerPositions[4];
Vector2 s_CornerUVs[4];
// In both fill arrays the index is the corner number: 0 bottom left, 1 top left, 2 top right, 3
// bottom right. RadialCut and CutQuad rely on that order.
Vector2 s_FillPositions[4];
Vector2 s_FillUVs[4];

// A quarter turn in radians: a cut amount of 1 sweeps the full 90 degrees between two edges of a
// quad.
constexpr float kQuarterTurn = 1.5707964f;

Vector4 Scaled(Vector4 v, float divisor) { return Vector4(v.x / divisor, v.y / divisor, v.z / divisor, v.w / divisor); }

// Steps from lo to hi by step: calls visit(c1, c2, fraction of the full step that is drawn).
template <class Visit>
void StepTiles(float lo, float hi, float step, Visit visit)
{
    // From 0 to 25 by 10 the visits are (0, 10, 1), (10, 20, 1) and (20, 25, 0.5). The last tile
    // is cut at hi, and its fraction tells the caller how much of the texture to show. An empty or
    // reversed range visits nothing.
    for (float c1 = lo; c1 < hi;)
    {
        float c2 = c1 + step;
        float fraction = 1.0f;
        if (c2 > hi)
        {
            fraction = (hi - c1) / (c2 - c1);
            c2 = hi;
        }
        // The negated test also stops on a negative step and on one that is not a number.
        if (!(c2 > c1))
            break; // a step too small to move on would never end
        visit(c1, c2, fraction);
        c1 = c2;
    }
}

// Appends four vertices in the order of the points. Only position and first texture coordinate are
// replaced; all other vertex data comes from the template.
void EmitQuad(VertexList* vertices, const UIVertex& templateVertex, const Vector2* positions, const Vector2* uvs)
{
    UIVertex v = templateVertex;
    for (int i = 0; i < 4; ++i)
    {
        v.position = Vector3(positions[i].x, positions[i].y, 0.0f);
        v.uv0 = uvs[i];
        tressel::ListAdd(vertices, v);
    }
}

// Picks a part of bounds by fractions from 0 to 1. Calling it with the same fractions for
// positions and texture coordinates keeps the two in step.
void SetQuad(Vector2* points, Vector4 bounds, float x0, float x1, float y0, float y1)
{
    const float left = Mathf::Lerp(bounds.x, bounds.z, x0), right = Mathf::Lerp(bounds.x, bounds.z, x1);
    const float bottom = Mathf::Lerp(bounds.y, bounds.w, y0), top = Mathf::Lerp(bounds.y, bounds.w, y1);
    points[0] = Vector2(left, bottom);
    points[1] = Vector2(left, top);
    points[2] = Vector2(right, top);
    points[3] = Vector2(right, bottom);
}
} // namespace

void ImageGraphic::AddQuad(VertexList* vertices, UIVertex templateVertex, Vector2 posMin, Vector2 posMax,
                           Vector2 uvMin, Vector2 uvMax)
{
    const Vector2 positions[4] = {posMin, Vector2(posMin.x, posMax.y), posMax, Vector2(posMax.x, posMin.y)};
    const Vector2 uvs[4] = {uvMin, Vector2(uvMin.x, uvMax.y), uvMax, Vector2(uvMax.x, uvMin.y)};
    EmitQuad(vertices, templateVertex, positions, uvs);
}

// Scales opposite borders down together when they do not fit, each axis on its own. Borders of 30
// and 50 in a width of 40 are scaled by 0.5 to 15 and 25, so they meet without overlapping. The
// test for a zero sum keeps the division valid.
Vector4 ImageGraphic::AdjustBorders(Vector4 border, Rect rect)
{
    const float sumX = border.x + border.z;
    if (sumX != 0.0f && rect.get_width() < sumX)
    {
        const float scale = rect.get_width() / sumX;
        border.x *= scale;
        border.z *= scale;
    }
    const float sumY = border.y + border.w;
    if (sumY != 0.0f && rect.get_height() < sumY)
    {
        const float scale = rect.get_height() / sumY;
        border.y *= scale;
        border.w *= scale;
    }
    return border;
}

// Only the simple and filled types pass on preserveAspect; sliced and tiled images cover the whole
// rectangle. A type value outside the enum adds no vertices.
void ImageGraphic::FillVertices(VertexList* vertices)
{
    if (get_overrideSprite() == nullptr)
    {
        FillDefaultQuad(vertices);
        return;
    }
    switch (type)
    {
    case ImageType::Simple:
        FillSimple(vertices, preserveAspect);
        break;
    case ImageType::Sliced:
        FillSliced(vertices);
        break;
    case ImageType::Tiled:
        FillTiled(vertices);
        break;
    case ImageType::Filled:
        FillFilled(vertices, preserveAspect);
        break;
    }
}

void ImageGraphic::FillSimple(VertexList* vertices, bool shouldPreserveAspect)
{
    const Vector4 v = GetDrawingDimensions(shouldPreserveAspect);
    const Vector4 o = Sprites::DataUtility::GetOuterUV(get_overrideSprite());
    AddQuad(vertices, TemplateVertex(), Vector2(v.x, v.y), Vector2(v.z, v.w), Vector2(o.x, o.y), Vector2(o.z, o.w));
}

void ImageGraphic::FillSliced(VertexList* vertices)
{
    if (!get_hasBorder())
    {
        // With no border there is nothing to slice, so one stretched quad is enough, and the
        // aspect ratio is not kept.
        FillSimple(vertices, false);
        return;
    }
    Sprite* active = get_overrideSprite();
    const Vector4 o = Sprites::DataUtility::GetOuterUV(active);
    const Vector4 n = Sprites::DataUtility::GetInnerUV(active);
    const float ppu = get_pixelsPerUnit();
    const Vector4 d = Scaled(Sprites::DataUtility::GetPadding(active), ppu);
    const Rect r = GetPixelAdjustedRect();
    const Vector4 a = AdjustBorders(Scaled(active->get_border(), ppu), r);

    // Four points hold all the grid lines: their x values are the column edges and their y values
    // the row edges. With width 100, borders 10 and 20 and no padding, the columns lie at 0, 10,
    // 80 and 100; a rectangle starting at -50 moves them to -50, -40, 30 and 50.
    Vector2* P = s_CornerPositions;
    Vector2* U = s_CornerUVs;
    P[0] = Vector2(d.x, d.y);
    P[3] = Vector2(r.get_width() - d.z, r.get_height() - d.w);
    P[1] = Vector2(a.x, a.y);
    P[2] = Vector2(r.get_width() - a.z, r.get_height() - a.w);
    for (int i = 0; i < 4; ++i)
    {
        P[i].x += r.get_x();
        P[i].y += r.get_y();
    }
    // Texture coordinates follow the same scheme, outer edges at 0 and 3 and border lines at 1 and
    // 2, so one pair of indices selects matching position and texture cells.
    U[0] = Vector2(o.x, o.y);
    U[1] = Vector2(n.x, n.y);
    U[2] = Vector2(n.z, n.w);
    U[3] = Vector2(o.z, o.w);

    const UIVertex base = TemplateVertex();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            // Leaving out the middle cell turns the nine quads into a frame of eight.
            if (!fillCenter && x == 1 && y == 1)
                continue;
            AddQuad(vertices, base, Vector2(P[x].x, P[y].y), Vector2(P[x + 1].x, P[y + 1].y), Vector2(U[x].x, U[y].y),
                    Vector2(U[x + 1].x, U[y + 1].y));
        }
}

void ImageGraphic::FillTiled(VertexList* vertices)
{
    Sprite* active = get_overrideSprite();
    const Vector4 o = Sprites::DataUtility::GetOuterUV(active);
    const Vector4 n = Sprites::DataUtility::GetInnerUV(active);
    const Vector4 b = active->get_border();
    const Rect sr = active->get_rect();
    const Rect r = GetPixelAdjustedRect();
    const float ppu = get_pixelsPerUnit();

    // A tile is the sprite without its borders, in canvas units: 64 pixels with borders of 8 and 8
    // at a scale of 2 give 24.
    float tileW = (sr.get_width() - b.x - b.z) / ppu;
    float tileH = (sr.get_height() - b.y - b.w) / ppu;
    const Vector4 a = AdjustBorders(Scaled(b, ppu), r);
    const Vector2 uvMin(n.x, n.y);
    const Vector2 uvMax(n.z, n.w);
    const float xMin = a.x, xMax = r.get_width() - a.z, yMin = a.y, yMax = r.get_height() - a.w;
    // At most 100 tiles per axis; this also catches a tile of no size.
    if (xMax - xMin > tileW * 100.0f || yMax - yMin > tileH * 100.0f)
    {
        // Exceeding the limit on one axis replaces both tile sizes, so the tiles then take the
        // proportions of the inner area instead of the sprite's.
        tileW = (xMax - xMin) / 100.0f;
        tileH = (yMax - yMin) / 100.0f;
    }
    const Vector2 origin = r.get_position();
    const UIVertex base = TemplateVertex();
    // Everything above is measured from the rectangle's corner; the origin is added only here, as
    // each quad is emitted.
    auto add = [&](float x1, float y1, float x2, float y2, Vector2 uv0, Vector2 uv1) {
        AddQuad(vertices, base, Vector2(x1 + origin.x, y1 + origin.y), Vector2(x2 + origin.x, y2 + origin.y), uv0, uv1);
    };
    // Shortens the texture range of a cut tile so that its pattern is cropped, not squeezed: a
    // fraction of 0.5 over 0.2 to 0.6 ends at 0.4.
    auto farU = [&](float fraction) { return uvMin.x + (uvMax.x - uvMin.x) * fraction; };
    auto farV = [&](float fraction) { return uvMin.y + (uvMax.y - uvMin.y) * fraction; };

    if (fillCenter)
        StepTiles(yMin, yMax, tileH, [&](float y1, float y2, float fy) {
            StepTiles(xMin, xMax, tileW, [&](float x1, float x2, float fx) {
                add(x1, y1, x2, y2, uvMin, Vector2(farU(fx), farV(fy)));
            });
        });
    if (!get_hasBorder())
        return;
    // The left and right strips repeat along y only, and their width is the border's. They use the
    // same steps as the centre, so the tile seams line up. A side without a border gives quads of
    // zero width.
    StepTiles(yMin, yMax, tileH, [&](float y1, float y2, float fy) {
        add(0.0f, y1, xMin, y2, Vector2(o.x, uvMin.y), Vector2(uvMin.x, farV(fy)));
        add(xMax, y1, r.get_width(), y2, Vector2(uvMax.x, uvMin.y), Vector2(o.z, farV(fy)));
    });
    // The bottom and top strips do the same along x.
    StepTiles(xMin, xMax, tileW, [&](float x1, float x2, float fx) {
        add(x1, 0.0f, x2, yMin, Vector2(uvMin.x, o.y), Vector2(farU(fx), uvMin.y));
        add(x1, yMax, x2, r.get_height(), Vector2(uvMin.x, uvMax.y), Vector2(farU(fx), o.w));
    });
    // The four corners are drawn once each and are not repeated.
    add(0.0f, 0.0f, xMin, yMin, Vector2(o.x, o.y), Vector2(uvMin.x, uvMin.y));
    add(xMax, 0.0f, r.get_width(), yMin, Vector2(uvMax.x, o.y), Vector2(o.z, uvMin.y));
    add(0.0f, yMax, xMin, r.get_height(), Vector2(o.x, uvMax.y), Vector2(uvMin.x, o.w));
    add(xMax, yMax, r.get_width(), r.get_height(), Vector2(uvMax.x, uvMax.y), Vector2(o.z, o.w));
}

void ImageGraphic::FillFilled(VertexList* vertices, bool shouldPreserveAspect)
{
    const float f = fillAmount;
    // Below a thousandth nothing is drawn, which avoids emitting a sliver.
    if (f < 0.001f)
        return;
    Vector4 v = GetDrawingDimensions(shouldPreserveAspect);
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(get_overrideSprite());
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    if (fillMethod == FillMethod::Horizontal)
    {
        // Origin 1 fills from the right, otherwise from the left. Position and texture edge are
        // trimmed by the same share, so the sprite is uncovered rather than squeezed: for 0 to 200
        // at an amount of 0.25, origin 1 leaves 150 to 200.
        if (fillOrigin == 1)
        {
            v.x = v.z - (v.z - v.x) * f;
            tx0 = tx1 - (tx1 - tx0) * f;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * f;
            tx1 = tx0 + (tx1 - tx0) * f;
        }
    }
    else if (fillMethod == FillMethod::Vertical)
    {
        // The same for the vertical axis: origin 1 fills down from the top, otherwise up from the
        // bottom.
        if (fillOrigin == 1)
        {
            v.y = v.w - (v.w - v.y) * f;
            ty0 = ty1 - (ty1 - ty0) * f;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * f;
            ty1 = ty0 + (ty1 - ty0) * f;
        }
    }
    Vector2* F = s_FillPositions;
    Vector2* T = s_FillUVs;
    const Vector4 uvBounds(tx0, ty0, tx1, ty1);
    SetQuad(F, v, 0, 1, 0, 1);
    SetQuad(T, uvBounds, 0, 1, 0, 1);
    const UIVertex base = TemplateVertex();
    const bool radial = fillMethod == FillMethod::Radial90 || fillMethod == FillMethod::Radial180 ||
                        fillMethod == FillMethod::Radial360;
    // Linear fills are already trimmed by now and a full radial fill needs no cut, so both go
    // straight to the single quad at the end.
    if (f < 1.0f && radial)
    {
        const bool cw = fillClockwise;
        const int32_t o = fillOrigin;
        if (fillMethod == FillMethod::Radial90)
        {
            // One cut over the whole quad, with the fill origin used directly as the corner it
            // turns around.
            if (RadialCut(F, T, f, cw, o))
                EmitQuad(vertices, base, F, T);
            return;
        }
        if (fillMethod == FillMethod::Radial180)
        {
            // The sweep turns around the middle of one edge: 0 bottom, 1 left, 2 top, 3 right. The
            // quad is split there into two halves, each cut like a quarter sweep. Here e decides
            // which half is visited first, so that half 0 is the first one in clockwise order.
            const int32_t e = o > 1 ? 1 : 0;
            for (int32_t s = 0; s < 2; ++s)
            {
                float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
                if (o == 0 || o == 2)
                {
                    x0 = s == e ? 0.0f : 0.5f;
                    x1 = s == e ? 0.5f : 1.0f;
                }
                else
                {
                    y0 = s == e ? 0.5f : 0.0f;
                    y1 = s == e ? 1.0f : 0.5f;
                }
                SetQuad(F, v, x0, x1, y0, y1);
                SetQuad(T, uvBounds, x0, x1, y0, y1);
                // Each half covers 0.5 of the amount. At 0.75 clockwise, half 0 gets 1 and half 1
                // gets 0.5; counterclockwise the two are exchanged.
                const float amount = Mathf::Clamp01(f * 2.0f - static_cast<float>(cw ? s : 1 - s));
                // The corner number is that of the shared edge middle as seen from this half. For
                // origin 0, the left half turns around its bottom right corner 3 and the right
                // half around its bottom left corner 0.
                if (RadialCut(F, T, amount, cw, (s + o + 3) % 4))
                    EmitQuad(vertices, base, F, T);
            }
            return;
        }
        for (int32_t q = 0; q < 4; ++q)
        {
            // Quarters run clockwise from the bottom left: 0 bottom left, 1 top left, 2 top right,
            // 3 bottom right. The points are set afresh on each pass because the previous cut
            // changed them in place.
            const float x0 = q < 2 ? 0.0f : 0.5f, x1 = q < 2 ? 0.5f : 1.0f;
            const float y0 = q == 0 || q == 3 ? 0.0f : 0.5f, y1 = q == 0 || q == 3 ? 0.5f : 1.0f;
            SetQuad(F, v, x0, x1, y0, y1);
            SetQuad(T, uvBounds, x0, x1, y0, y1);
            const int32_t k = (q + o) % 4;
            // The place of this quarter in the sweep, shifted by the origin. At 0.6 clockwise from
            // origin 0 the amounts are 1, 1, 0.4 and 0; the last quarter is then skipped by
            // RadialCut.
            const float amount = Mathf::Clamp01(f * 4.0f - static_cast<float>(cw ? k : 3 - k));
            // Adding 2 gives the corner opposite the quarter's outer one, which is the centre of
            // the image.
            if (RadialCut(F, T, amount, cw, (q + 2) % 4))
                EmitQuad(vertices, base, F, T);
        }
        return;
    }
    EmitQuad(vertices, base, F, T);
}

// Cuts positions and texture coordinates to a wedge around one corner. Returns false when nothing
// is left to draw, in which case the caller must not emit the quad.
bool ImageGraphic::RadialCut(Vector2* positions, Vector2* uvs, float amount, bool invert, int32_t corner)
{
    if (amount < 0.001f)
        return false;
    // The cut angle is measured from the horizontal edge at the corner. A clockwise sweep starts
    // at the vertical edge for even corners and at the horizontal edge for odd ones, so odd
    // corners flip the flag.
    bool i = invert;
    if ((corner & 1) == 1)
        i = !i;
    // A full, not inverted wedge is the whole quad and needs no cut. The inverted case goes on
    // with an angle near 0, which leaves the points practically where they are.
    if (amount > 0.999f && !i)
        return true;
    // The inverted wedge lies beyond the angle, so its share is taken from the other end: an
    // amount of one third cuts at 60 degrees and keeps the 30 degrees up to the vertical edge.
    const float angle = (i ? 1.0f - Mathf::Clamp01(amount) : Mathf::Clamp01(amount)) * kQuarterTurn;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    CutQuad(positions, c, s, i, corner);
    CutQuad(uvs, c, s, i, corner);
    return true;
}

// Moves corners so that the quad ends on a ray from the given corner. On a unit quad at corner 0,
// not inverted, 30 degrees gives s 0.577: points 1 and 2 both land on (1, 0.577), leaving a
// triangle above the bottom edge. At 60 degrees only point 1 moves, to (0.577, 1).
void ImageGraphic::CutQuad(Vector2* p, float c, float s, bool invert, int32_t corner)
{
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    if ((corner & 1) == 1)
    {
        if (s > c)
        {
            // Dividing by the larger value pushes the ray out to the quad's border: the larger
            // becomes 1 and the smaller says where along the far edge the ray leaves.
            c /= s;
            s = 1.0f;
            if (invert)
            {
                p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
                p[i2].x = p[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                p[i2].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
                p[i3].y = p[i2].y;
            }
        }
        else
        {
            // On the exact diagonal the ray ends in the opposite corner, so both fractions are 1.
            c = 1.0f;
            s = 1.0f;
        }
        if (!invert)
            p[i3].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
        else
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
        return;
    }
    // Even corners follow the same steps with the roles of the two neighbouring points exchanged.
    if (c > s)
    {
        s /= c;
        c = 1.0f;
        if (!invert)
        {
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
            p[i2].y = p[i1].y;
        }
    }
    else if (s > c)
    {
        c /= s;
        s = 1.0f;
        if (invert)
        {
            p[i2].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
            p[i3].x = p[i2].x;
        }
    }
    else
    {
        c = 1.0f;
        s = 1.0f;
    }
    // This last move changes one axis and reads only that axis of the opposite point, while the
    // branches above moved that point along the other axis. The earlier change therefore does not
    // disturb it.
    if (invert)
        p[i3].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
    else
        p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
}
} // namespace MovraEngine::UI
