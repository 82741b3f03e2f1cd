/*
 * Turns one textured rectangle into quads, appending positions, texture coordinates and colours to
 * three parallel lists, four entries of each per quad. Drawing enters through Fill, which stores
 * the outer and inner texture rectangles and picks a fill method by mType; those methods read the
 * stored rectangles, so Fill has to run first. Texture, border, pixel size and drawing rectangle
 * come from the concrete widget. The sliced and advanced fills share a grid of four lines each
 * way, which PrepareSlices writes into static arrays that its next call overwrites. The setters
 * build no geometry; they only record that something changed.
 */
#include "game/ui-widgets/widgets/UISpriteBase.h"

#include <cmath>

#include "game/ui-toolkit/ToolkitImage.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"

namespace XUI
{
// Scratch grid shared by all sprites: entry i holds the i-th vertical line in x and the i-th
// horizontal line in y, not a corner point. PrepareSlices allocates both arrays on first use,
// testing only this one, so the two must be created together.
tressel::ArrayOf<MovraEngine::Vector2>* UISpriteBase::mTempPos = nullptr;
tressel::ArrayOf<MovraEngine::Vector2>* UISpriteBase::mTempUVs = nullptr;

namespace
{
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;

// Registers the type under the name "UIBasicSprite", which differs from the C++ name, so a lookup
// by name has to use the registered one.
tressel::ClassDef<UISpriteBase, UIWidget> s_UISpriteBase(
    kToolkitImage, kToolkitNamespace, "UIBasicSprite",
    [](tressel::ClassBuilder<UISpriteBase>& c)
    {
        c.Field("mType", &UISpriteBase::mType, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mFillDirection", &UISpriteBase::mFillDirection, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mFillAmount", &UISpriteBase::mFillAmount, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mInvert", &UISpriteBase::mInvert, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mFlip", &UISpriteBase::mFlip, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        // The two rectangles carry no SerializeField, unlike the fields above; Fill writes them
        // anew on each call.
        c.Field("mInnerUV", &UISpriteBase::mInnerUV, tressel::kFieldPrivate);
        c.Field("mOuterUV", &UISpriteBase::mOuterUV, tressel::kFieldPrivate);
        c.Field("centerType", &UISpriteBase::centerType);
        c.Field("leftType", &UISpriteBase::leftType);
        c.Field("rightType", &UISpriteBase::rightType);
        c.Field("bottomType", &UISpriteBase::bottomType);
        c.Field("topType", &UISpriteBase::topType);
        c.Method<&UISpriteBase::get_type>("get_type");
        c.Method<&UISpriteBase::set_type>("set_type");
        c.Method<&UISpriteBase::get_fillDirection>("get_fillDirection");
        c.Method<&UISpriteBase::set_fillDirection>("set_fillDirection");
        c.Method<&UISpriteBase::get_fillAmount>("get_fillAmount");
        c.Method<&UISpriteBase::set_fillAmount>("set_fillAmount");
        c.Method<&UISpriteBase::get_invertFill>("get_invertFill");
        c.Method<&UISpriteBase::set_invertFill>("set_invertFill");
        c.Method<&UISpriteBase::get_flip>("get_flip");
        c.Method<&UISpriteBase::set_flip>("set_flip");
        c.Method<&UISpriteBase::get_hasBorder>("get_hasBorder");
        c.Method<&UISpriteBase::get_premultipliedAlpha>("get_premultipliedAlpha");
        c.Method<&UISpriteBase::get_pixelSize>("get_pixelSize");
    });

// Smallest size along one axis, given the sum of the two borders on it. Only the sliced and
// advanced types need room for borders; the others get 2.
int32_t SpriteMinimum(UISpriteBase* sprite, float border)
{
    if (sprite->mType != UISpriteBase::Sliced && sprite->mType != UISpriteBase::Advanced)
        return 2;
    int32_t m = RoundToInt(border * sprite->get_pixelSize());
    // An odd sum is raised to the next even number: borders of 5 and 6 at pixel size 1 give 11, so
    // 12 is returned.
    if ((m & 1) != 0)
        ++m;
    return m > 2 ? m : 2;
}

bool FlippedX(int32_t flip) { return flip == UISpriteBase::Horizontally || flip == UISpriteBase::Both; }
bool FlippedY(int32_t flip) { return flip == UISpriteBase::Vertically || flip == UISpriteBase::Both; }

// Tiles one part from (x0, y0) to (x1, y1), stepping by the tile size in the directions
// asked for; a tile passing the part's end is cut there with its texture range shortened.
void TilePart(GrowList<Vector3>* v, GrowList<Vector2>* u, GrowList<Color32>* c, float x0, float y0, float x1,
              float y1, float u0, float t0, float u1, float t1, Vector2 tile, bool acrossX, bool acrossY, Color32 col)
{
    // An axis that is not tiled takes the whole part as its step, so its loop runs once and
    // nothing is cut.
    const float stepY = acrossY ? tile.y : (y1 - y0);
    const float stepX = acrossX ? tile.x : (x1 - x0);
    // A step of zero would never advance the loops below, so an empty part adds nothing.
    if (stepX <= 0.0f || stepY <= 0.0f)
        return;
    for (float y = y0; y < y1; y += stepY)
    {
        float top = y + stepY;
        float t = t1;
        if (top > y1)
        {
            // Keeps the share of the texture range that fits. With tiles 40 high in a part 100
            // high, the third starts at 80 and has 20 left, so it gets half the range. Measuring
            // from t0 also works when a flip makes t1 the smaller value.
            t = t0 + (t1 - t0) * (y1 - y) / stepY;
            top = y1;
        }
        for (float x = x0; x < x1; x += stepX)
        {
            float right = x + stepX;
            float uu = u1;
            if (right > x1)
            {
                uu = u0 + (u1 - u0) * (x1 - x) / stepX;
                right = x1;
            }
            // AddQuad takes both x values before both y values, unlike the parameter order of this
            // function.
            UISpriteBase::AddQuad(v, u, c, x, right, y, top, u0, uu, t0, t, col);
        }
    }
}
float FillLerp(float a, float b, float f) { return a + (b - a) * f; }

// Moves the corners of one four-point array so that it covers the wedge given by (cs, sn);
// later steps read what earlier ones moved.
void CutQuad(Vector2* p, float cs, float sn, bool inv, int32_t corner)
{
    // i0 is the pivot the wedge turns around and i2 the corner opposite. For an even corner i1
    // lies straight above or below the pivot and i3 beside it; for an odd corner these roles swap,
    // which is why there are two mirrored branches.
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    if ((corner & 1) == 1)
    {
        if (sn > cs)
        {
            // Dividing by the larger of the two moves the ray's end from the unit circle to the
            // edge of the quad. At 60 degrees, 0.5 and 0.866 become 0.577 and 1, so the ray meets
            // the far horizontal edge 57.7% of the way along.
            cs /= sn;
            sn = 1.0f;
            if (inv)
            {
                p[i1].x = FillLerp(p[i0].x, p[i2].x, cs);
                p[i2].x = p[i1].x;
            }
        }
        else if (cs > sn)
        {
            sn /= cs;
            cs = 1.0f;
            if (!inv)
            {
                p[i2].y = FillLerp(p[i0].y, p[i2].y, sn);
                p[i3].y = p[i2].y;
            }
        }
        else
        {
            cs = 1.0f;
            sn = 1.0f;
        }
        if (!inv)
            p[i3].x = FillLerp(p[i0].x, p[i2].x, cs);
        else
            p[i1].y = FillLerp(p[i0].y, p[i2].y, sn);
        return;
    }
    // Without inv the piece between the pivot's horizontal edge and the ray is kept, with inv the
    // piece between the ray and the vertical edge. At 30 degrees without inv, i1 and i2 both end
    // at the far side, 57.7% up, so the four points form a triangle and the vertex count stays
    // four.
    if (cs > sn)
    {
        sn /= cs;
        cs = 1.0f;
        if (!inv)
        {
            p[i1].y = FillLerp(p[i0].y, p[i2].y, sn);
            p[i2].y = p[i1].y;
        }
    }
    else if (sn > cs)
    {
        cs /= sn;
        sn = 1.0f;
        if (inv)
        {
            p[i2].x = FillLerp(p[i0].x, p[i2].x, cs);
            p[i3].x = p[i2].x;
        }
    }
    else
    {
        // At exactly 45 degrees the ray passes through the opposite corner, so both factors are 1.
        cs = 1.0f;
        sn = 1.0f;
    }
    if (inv)
        p[i3].y = FillLerp(p[i0].y, p[i2].y, sn);
    else
        p[i1].x = FillLerp(p[i0].x, p[i2].x, cs);
}

// The four corners of the part of (x0, y0)-(x1, y1) between the given fractions, in the
// corner order of AddQuad.
void FillPiece(Vector2* p, float x0, float y0, float x1, float y1, float fx0, float fx1, float fy0, float fy1)
{
    const float px0 = FillLerp(x0, x1, fx0), px1 = FillLerp(x0, x1, fx1);
    const float py0 = FillLerp(y0, y1, fy0), py1 = FillLerp(y0, y1, fy1);
    p[0] = Vector2(px0, py0);
    p[1] = Vector2(px0, py1);
    p[2] = Vector2(px1, py1);
    p[3] = Vector2(px1, py0);
}

// Counterpart of AddQuad for corners that no longer form a rectangle; it keeps the three lists
// equally long.
void AddPieceQuad(GrowList<Vector3>* v, GrowList<Vector2>* u, GrowList<Color32>* c, const Vector2* xy,
                  const Vector2* uv, Color32 col)
{
    for (int i = 0; i < 4; ++i)
    {
        v->Add(Vector3(xy[i].x, xy[i].y, 0));
        u->Add(uv[i]);
        c->Add(col);
    }
}

float ClampUnit(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
} // namespace

// Subclass constructors call this before installing their own tables. The fill starts as a full
// Radial360, and all five advanced parts start as plain stretched ones, so none is hidden or tiled
// until changed.
void UISpriteBase::SpriteCtor()
{
    WidgetCtor();
    mFillDirection = 4;
    mFillAmount = 1.0f;
    centerType = Sliced9;
    leftType = Sliced9;
    rightType = Sliced9;
    bottomType = Sliced9;
    topType = Sliced9;
}

void UISpriteBase::set_type(int32_t value)
{
    if (mType == value)
        return;
    mType = value;
    MarkAsChanged();
}

// The fill setters only raise the changed flag, whereas set_type and set_flip go through
// MarkAsChanged.
void UISpriteBase::set_fillDirection(int32_t value)
{
    if (mFillDirection == value)
        return;
    mFillDirection = value;
    changed = true;
}

void UISpriteBase::set_fillAmount(float value)
{
    // A NaN fails both comparisons and comes out of the clamp unchanged, so the isnan test below
    // is what keeps it out of mFillAmount.
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    if (std::isnan(value) || mFillAmount == value)
        return;
    mFillAmount = value;
    changed = true;
}

void UISpriteBase::set_invertFill(bool value)
{
    if (mInvert == value)
        return;
    mInvert = value;
    changed = true;
}

void UISpriteBase::set_flip(int32_t value)
{
    if (mFlip == value)
        return;
    mFlip = value;
    MarkAsChanged();
}

bool UISpriteBase::get_hasBorder()
{
    const Vector4 b = get_border();
    return b.x != 0.0f || b.y != 0.0f || b.z != 0.0f || b.w != 0.0f;
}

// Reads the border through the widget, then casts down, so it may only be installed in the table
// of a widget that really is a UISpriteBase.
int32_t UISpriteBase::SpriteMinWidth(UIWidget* self)
{
    const Vector4 b = self->get_border();
    return SpriteMinimum(static_cast<UISpriteBase*>(self), b.x + b.z);
}

int32_t UISpriteBase::SpriteMinHeight(UIWidget* self)
{
    const Vector4 b = self->get_border();
    return SpriteMinimum(static_cast<UISpriteBase*>(self), b.y + b.w);
}

// Returns left, bottom, right, top, and expresses a flip by swapping opposite edges.
// AlternateTiles falls to the default because TiledFill handles it tile by tile.
MovraEngine::Vector4 UISpriteBase::get_drawingUVs()
{
    const float xMin = mOuterUV.get_xMin(), xMax = mOuterUV.get_xMax();
    const float yMin = mOuterUV.get_yMin(), yMax = mOuterUV.get_yMax();
    switch (mFlip)
    {
    case Horizontally:
        return Vector4(xMax, yMin, xMin, yMax);
    case Vertically:
        return Vector4(xMin, yMax, xMax, yMin);
    case Both:
        return Vector4(xMax, yMax, xMin, yMin);
    default:
        return Vector4(xMin, yMin, xMax, yMax);
    }
}

MovraEngine::Color32 UISpriteBase::get_drawingColor()
{
    MovraEngine::Color c(color.r, color.g, color.b, finalAlpha);
    if (get_premultipliedAlpha() && c.a != 1.0f)
    {
        c.r *= c.a;
        c.g *= c.a;
        c.b *= c.a;
    }
    return MovraEngine::Color::ToColor32(c);
}

// The corner order is lower left, upper left, upper right, lower right. CutQuad and FillPiece rely
// on this order, so changing it means changing them as well.
void UISpriteBase::AddQuad(GrowList<Vector3>* verts, GrowList<Vector2>* uvs, GrowList<Color32>* cols, float x0,
                           float x1, float y0, float y1, float u0, float u1, float t0, float t1, Color32 color)
{
    verts->Add(Vector3(x0, y0, 0));
    verts->Add(Vector3(x0, y1, 0));
    verts->Add(Vector3(x1, y1, 0));
    verts->Add(Vector3(x1, y0, 0));
    uvs->Add(Vector2(u0, t0));
    uvs->Add(Vector2(u0, t1));
    uvs->Add(Vector2(u1, t1));
    uvs->Add(Vector2(u1, t0));
    for (int i = 0; i < 4; ++i)
        cols->Add(color);
}

void UISpriteBase::Fill(GrowList<Vector3>* verts, GrowList<Vector2>* uvs, GrowList<Color32>* cols,
                        MovraEngine::Rect outer, MovraEngine::Rect inner)
{
    // Both rectangles must be stored before the switch, since the fill methods take them from the
    // fields. A type outside the enum adds no vertices.
    mOuterUV = outer;
    mInnerUV = inner;
    switch (mType)
    {
    case Simple:
        SimpleFill(verts, uvs, cols);
        break;
    case Sliced:
        SlicedFill(verts, uvs, cols);
        break;
    case Tiled:
        TiledFill(verts, uvs, cols);
        break;
    case Filled:
        FilledFill(verts, uvs, cols);
        break;
    case Advanced:
        AdvancedFill(verts, uvs, cols);
        break;
    default:
        break;
    }
}

void UISpriteBase::SimpleFill(GrowList<Vector3>* v, GrowList<Vector2>* u, GrowList<Color32>* c)
{
    const Vector4 d = get_drawingDimensions();
    const Vector4 uv = get_drawingUVs();
    AddQuad(v, u, c, d.x, d.z, d.y, d.w, uv.x, uv.z, uv.y, uv.w, get_drawingColor());
}

// Computes the grid lines for the current border and flip. The results stay valid only until the
// next call, for this or another sprite, so callers use them up at once. On false the arrays are
// untouched and the caller draws a simple quad instead.
bool UISpriteBase::PrepareSlices()
{
    const Vector4 border = get_border();
    const float pixel = get_pixelSize();
    const Vector4 b(border.x * pixel, border.y * pixel, border.z * pixel, border.w * pixel);
    if (b.x == 0.0f && b.y == 0.0f && b.z == 0.0f && b.w == 0.0f)
        return false;
    if (mTempPos == nullptr)
    {
        mTempPos = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), 4);
        mTempUVs = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), 4);
    }
    const Vector4 d = get_drawingDimensions();
    Vector2* p = mTempPos->Items();
    Vector2* t = mTempUVs->Items();
    p[0] = Vector2(d.x, d.y);
    p[3] = Vector2(d.z, d.w);
    if (!FlippedX(mFlip))
    {
        p[1].x = d.x + b.x;
        p[2].x = d.z - b.z;
        t[0].x = mOuterUV.get_xMin();
        t[1].x = mInnerUV.get_xMin();
        t[2].x = mInnerUV.get_xMax();
        t[3].x = mOuterUV.get_xMax();
    }
    else
    {
        // A horizontal flip swaps the border widths along with the texture coordinates, so each
        // border keeps its own size. With borders 4 left and 10 right on a width from 0 to 100,
        // the lines fall at 0, 10, 96 and 100.
        p[1].x = d.x + b.z;
        p[2].x = d.z - b.x;
        t[0].x = mOuterUV.get_xMax();
        t[1].x = mInnerUV.get_xMax();
        t[2].x = mInnerUV.get_xMin();
        t[3].x = mOuterUV.get_xMin();
    }
    if (!FlippedY(mFlip))
    {
        p[1].y = d.y + b.y;
        p[2].y = d.w - b.w;
        t[0].y = mOuterUV.get_yMin();
        t[1].y = mInnerUV.get_yMin();
        t[2].y = mInnerUV.get_yMax();
        t[3].y = mOuterUV.get_yMax();
    }
    else
    {
        p[1].y = d.y + b.w;
        p[2].y = d.w - b.y;
        t[0].y = mOuterUV.get_yMax();
        t[1].y = mInnerUV.get_yMax();
        t[2].y = mInnerUV.get_yMin();
        t[3].y = mOuterUV.get_yMin();
    }
    return true;
}

void UISpriteBase::SlicedFill(GrowList<Vector3>* v, GrowList<Vector2>* u, GrowList<Color32>* c)
{
    if (!PrepareSlices())
    {
        SimpleFill(v, u, c);
        return;
    }
    const Color32 col = get_drawingColor();
    const Vector2* p = mTempPos->Items();
    const Vector2* t = mTempUVs->Items();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            // Only the centre can be hidden here; the four edge types have no effect in this fill.
            // That leaves eight quads instead of nine.
            if (centerType == Invisible && x == 1 && y == 1)
                continue;
            AddQuad(v, u, c, p[x].x, p[x + 1].x, p[y].y, p[y + 1].y, t[x].x, t[x + 1].x, t[y].y, t[y + 1].y, col);
        }
}

void UISpriteBase::TiledFill(GrowList<Vector3>* v, GrowList<Vector2>* u, GrowList<Color32>* c)
{
    MovraEngine::Texture* texture = get_mainTexture();
    if (!RectAlive(texture))
        return;
    const float pixel = get_pixelSize();
    // One tile is the inner rectangle at its size in pixels: a quarter of a texture 128 wide at
    // pixel size 1 gives 32.
    const Vector2 tile(mInnerUV.get_width() * static_cast<float>(texture->get_width()) * pixel,
                       mInnerUV.get_height() * static_cast<float>(texture->get_height()) * pixel);
    // Tiles under 2 units draw nothing, which bounds the number of quads and keeps the loops
    // advancing.
    if (tile.x < 2.0f || tile.y < 2.0f)
        return;
    const Vector4 d = get_drawingDimensions();
    const Color32 col = get_drawingColor();
    float u0 = mInnerUV.get_xMin(), u1 = mInnerUV.get_xMax();
    float t0 = mInnerUV.get_yMin(), t1 = mInnerUV.get_yMax();
    if (FlippedX(mFlip))
        std::swap(u0, u1);
    if (FlippedY(mFlip))
        std::swap(t0, t1);
    int row = 0;
    for (float y = d.y; y < d.w; y += tile.y, ++row)
    {
        float rowT0 = t0, rowT1 = t1;
        // Rows with an odd index are mirrored vertically and columns with an odd index
        // horizontally, so neighbouring tiles meet at the same texture edge. Both loops restart
        // from the inner rectangle, as the swaps above do not apply to this flip.
        if (mFlip == AlternateTiles)
        {
            rowT0 = (row & 1) != 0 ? mInnerUV.get_yMax() : mInnerUV.get_yMin();
            rowT1 = (row & 1) != 0 ? mInnerUV.get_yMin() : mInnerUV.get_yMax();
        }
        float top = y + tile.y;
        float t = rowT1;
        if (top > d.w)
        {
            t = rowT0 + (rowT1 - rowT0) * (d.w - y) / tile.y;
            top = d.w;
        }
        int column = 0;
        for (float x = d.x; x < d.z; x += tile.x, ++column)
        {
            float colU0 = u0, colU1 = u1;
            if (mFlip == AlternateTiles)
            {
                colU0 = (column & 1) != 0 ? mInnerUV.get_xMax() : mInnerUV.get_xMin();
                colU1 = (column & 1) != 0 ? mInnerUV.get_xMin() : mInnerUV.get_xMax();
            }
            float right = x + tile.x;
            float uu = colU1;
            if (right > d.z)
            {
                // The last column is cut as in TilePart, starting from colU0 so that a mirrored
                // tile loses its far end too.
                uu = colU0 + (colU1 - colU0) * (d.z - x) / tile.x;
                right = d.z;
            }
            AddQuad(v, u, c, x, right, y, top, colU0, uu, rowT0, t, col);
        }
    }
}

bool UISpriteBase::RadialCut(Vector2* xy, Vector2* uv, float amount, bool invert, int32_t corner)
{
    // Written as a negated comparison so that a NaN amount is rejected together with amounts too
    // small to show.
    if (!(amount >= 0.001f))
        return false;
    // Odd corners mirror the wedge, so this comparison makes one flag mean one direction of turn
    // around any corner: counter-clockwise when invert is false, clockwise when it is true.
    const bool inv = invert != ((corner & 1) == 1);
    // A nearly full wedge keeps the quad as it is. The inv case needs no shortcut, since a full
    // amount gives angle 0, which moves no corner.
    if (!inv && amount > 0.999f)
        return true;
    float angle = ClampUnit(amount);
    if (inv)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    // Both arrays are cut with the same cosine and sine, which keeps the texture fixed in place
    // while the wedge grows. CutQuad takes them by value, so the first call does not disturb the
    // second.
    CutQuad(xy, cs, sn, inv, corner);
    CutQuad(uv, cs, sn, inv, corner);
    return true;
}

void UISpriteBase::FilledFill(GrowList<Vector3>* v, GrowList<Vector2>* u, GrowList<Color32>* c)
{
    if (!(mFillAmount >= 0.001f))
        return;
    const Vector4 d = get_drawingDimensions();
    const Vector4 uv = get_drawingUVs();
    const Color32 col = get_drawingColor();
    float x0 = d.x, y0 = d.y, x1 = d.z, y1 = d.w;
    float u0 = uv.x, t0 = uv.y, u1 = uv.z, t1 = uv.w;
    // Linear fills shrink the rectangle and its texture range by the same fraction, so the image
    // is cropped and not squeezed. A width of 200 at 0.25 keeps 50 units, on the left normally and
    // on the right when inverted.
    if (mFillDirection == Horizontal)
    {
        const float w = (x1 - x0) * mFillAmount;
        const float tw = (u1 - u0) * mFillAmount;
        if (mInvert)
        {
            x0 = x1 - w;
            u0 = u1 - tw;
        }
        else
        {
            x1 = x0 + w;
            u1 = u0 + tw;
        }
    }
    else if (mFillDirection == Vertical)
    {
        const float h = (y1 - y0) * mFillAmount;
        const float th = (t1 - t0) * mFillAmount;
        if (mInvert)
        {
            y0 = y1 - h;
            t0 = t1 - th;
        }
        else
        {
            y1 = y0 + h;
            t1 = t0 + th;
        }
    }
    Vector2 xy[4];
    Vector2 st[4];
    FillPiece(xy, x0, y0, x1, y1, 0.0f, 1.0f, 0.0f, 1.0f);
    FillPiece(st, u0, t0, u1, t1, 0.0f, 1.0f, 0.0f, 1.0f);
    // A full radial fill needs no cutting and uses the whole quad prepared above.
    if (mFillAmount < 1.0f)
    {
        if (mFillDirection == Radial90)
        {
            if (RadialCut(xy, st, mFillAmount, mInvert, 0))
                AddPieceQuad(v, u, c, xy, st, col);
            return;
        }
        if (mFillDirection == Radial180)
        {
            // The two halves turn around the bottom centre, which is corner 3 of the left half and
            // corner 0 of the right one.
            for (int32_t side = 0; side < 2; ++side)
            {
                const float fx0 = side == 0 ? 0.0f : 0.5f;
                FillPiece(xy, x0, y0, x1, y1, fx0, fx0 + 0.5f, 0.0f, 1.0f);
                FillPiece(st, u0, t0, u1, t1, fx0, fx0 + 0.5f, 0.0f, 1.0f);
                // Each half covers half of the fill amount. At 0.75 the left half gets 1.5,
                // clamped to 1, and the right half 0.5; inverting swaps the two. The negated flag
                // makes the normal sweep run clockwise from the left edge over the top.
                const float amount =
                    ClampUnit(mFillAmount * 2.0f - static_cast<float>(mInvert ? 1 - side : side));
                if (RadialCut(xy, st, amount, !mInvert, (side + 3) % 4))
                    AddPieceQuad(v, u, c, xy, st, col);
            }
            return;
        }
        if (mFillDirection == Radial360)
        {
            for (int32_t quarter = 0; quarter < 4; ++quarter)
            {
                const float fx0 = quarter < 2 ? 0.0f : 0.5f;
                const float fy0 = (quarter == 0 || quarter == 3) ? 0.0f : 0.5f;
                FillPiece(xy, x0, y0, x1, y1, fx0, fx0 + 0.5f, fy0, fy0 + 0.5f);
                FillPiece(st, u0, t0, u1, t1, fx0, fx0 + 0.5f, fy0, fy0 + 0.5f);
                // k is the corner of this quarter that touches the centre of the whole rectangle.
                const int32_t k = (quarter + 2) % 4;
                // Without inversion the quarters fill counter-clockwise from the top: upper left,
                // lower left, lower right, upper right. At 0.6 the total is 2.4, so they get 1, 1,
                // 0.4 and 0, and RadialCut skips the last. Inversion starts at the upper right and
                // runs clockwise.
                const float amount = ClampUnit(mFillAmount * 4.0f - static_cast<float>(mInvert ? k : 3 - k));
                if (RadialCut(xy, st, amount, mInvert, k))
                    AddPieceQuad(v, u, c, xy, st, col);
            }
            return;
        }
    }
    // Reached by linear fills and by full radial fills.
    AddPieceQuad(v, u, c, xy, st, col);
}

void UISpriteBase::AdvancedFill(GrowList<Vector3>* v, GrowList<Vector2>* u, GrowList<Color32>* c)
{
    MovraEngine::Texture* texture = get_mainTexture();
    if (!RectAlive(texture))
        return;
    if (!PrepareSlices())
    {
        SimpleFill(v, u, c);
        return;
    }
    const float pixel = get_pixelSize();
    Vector2 tile(mInnerUV.get_width() * static_cast<float>(texture->get_width()) * pixel,
                 mInnerUV.get_height() * static_cast<float>(texture->get_height()) * pixel);
    // Unlike TiledFill, small tiles are raised to 1 unit here rather than skipped, which also
    // keeps the steps in TilePart above zero.
    tile.x = std::max(tile.x, 1.0f);
    tile.y = std::max(tile.y, 1.0f);
    const Color32 col = get_drawingColor();
    const Vector2* p = mTempPos->Items();
    const Vector2* t = mTempUVs->Items();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            const float px0 = p[x].x, px1 = p[x + 1].x, py0 = p[y].y, py1 = p[y + 1].y;
            const float tu0 = t[x].x, tu1 = t[x + 1].x, tv0 = t[y].y, tv1 = t[y + 1].y;
            // Corners keep this kind, so they are always stretched quads. An edge repeats only
            // along its length and the centre in both directions.
            int32_t kind = Sliced9;
            bool acrossX = false;
            bool acrossY = false;
            if (x == 1 && y == 1)
            {
                kind = centerType;
                acrossX = acrossY = true;
            }
            else if (x == 1)
            {
                kind = y == 0 ? bottomType : topType;
                acrossX = true;
            }
            else if (y == 1)
            {
                kind = x == 0 ? leftType : rightType;
                acrossY = true;
            }
            if (kind == Invisible)
                continue;
            if (kind == TiledPart)
                TilePart(v, u, c, px0, py0, px1, py1, tu0, tv0, tu1, tv1, tile, acrossX, acrossY, col);
            else
                AddQuad(v, u, c, px0, px1, py0, py1, tu0, tu1, tv0, tv1, col);
        }
}

// Empty on purpose of linking: a reference to it pulls this object file out of a static library,
// and with it the static registration above.
void detail::LinkUISpriteBase() {}
} // namespace XUI
