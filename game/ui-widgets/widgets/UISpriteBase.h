#pragma once
// The base of the textured widgets: how one textured rectangle becomes quads (simple,
// sliced, tiled, filled and advanced fills), with flips.
// Subclasses supply the texture, border, pixel size and the outer and inner rectangles.
#include <cstdint>

#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Maths/Color.h"

namespace XUI
{
struct UISpriteBase;

struct SpriteVirtuals
{
    bool (*get_premultipliedAlpha)(UISpriteBase* self);
    float (*get_pixelSize)(UISpriteBase* self);
};

struct UISpriteBase : UIWidget
{
    enum Type : int32_t
    {
        Simple = 0,
        Sliced = 1,
        Tiled = 2,
        Filled = 3,
        Advanced = 4,
    };
    enum Flip : int32_t
    {
        Nothing = 0,
        Horizontally = 1,
        Vertically = 2,
        Both = 3,
        AlternateTiles = 4,
    };
    enum FillDirection : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4,
    };
    enum AdvancedType : int32_t
    {
        Invisible = 0,
        Sliced9 = 1,
        TiledPart = 2,
    };

    int32_t mType;
    int32_t mFillDirection;
    float mFillAmount;
    bool mInvert;
    int32_t mFlip;
    MovraEngine::Rect mInnerUV;
    MovraEngine::Rect mOuterUV;
    int32_t centerType;
    int32_t leftType;
    int32_t rightType;
    int32_t bottomType;
    int32_t topType;
    const SpriteVirtuals* svt;

    static tressel::ArrayOf<MovraEngine::Vector2>* mTempPos;
    static tressel::ArrayOf<MovraEngine::Vector2>* mTempUVs;

    void SpriteCtor();

    int32_t get_type() { return mType; }
    void set_type(int32_t value);
    int32_t get_fillDirection() { return mFillDirection; }
    void set_fillDirection(int32_t value);
    float get_fillAmount() { return mFillAmount; }
    void set_fillAmount(float value);
    bool get_invertFill() { return mInvert; }
    void set_invertFill(bool value);
    int32_t get_flip() { return mFlip; }
    void set_flip(int32_t value);
    bool get_hasBorder();
    bool get_premultipliedAlpha() { return svt->get_premultipliedAlpha(this); }
    float get_pixelSize() { return svt->get_pixelSize(this); }
    MovraEngine::Vector4 get_drawingUVs();
    MovraEngine::Color32 get_drawingColor();
    MovraEngine::Rect get_innerUV() { return mInnerUV; }
    MovraEngine::Rect get_outerUV() { return mOuterUV; }

    void Fill(GrowList<MovraEngine::Vector3>* verts, GrowList<MovraEngine::Vector2>* uvs,
              GrowList<MovraEngine::Color32>* cols, MovraEngine::Rect outer, MovraEngine::Rect inner);
    static void AddQuad(GrowList<MovraEngine::Vector3>* verts, GrowList<MovraEngine::Vector2>* uvs,
                        GrowList<MovraEngine::Color32>* cols, float x0, float x1, float y0, float y1, float u0,
                        float u1, float t0, float t1, MovraEngine::Color32 color);

    // Cuts one quarter quad (four positions and four texture coordinates, both in the
    // corner order of AddQuad) to the wedge of the amount swept from the corner; false
    // when nothing of it is left to draw.
    static bool RadialCut(MovraEngine::Vector2* xy, MovraEngine::Vector2* uv, float amount, bool invert,
                          int32_t corner);

    static int32_t SpriteMinWidth(UIWidget* self);
    static int32_t SpriteMinHeight(UIWidget* self);
    static bool NotPremultiplied(UISpriteBase*) { return false; }
    static float UnitPixelSize(UISpriteBase*) { return 1.0f; }

private:
    void SimpleFill(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                    GrowList<MovraEngine::Color32>* c);
    void SlicedFill(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                    GrowList<MovraEngine::Color32>* c);
    void TiledFill(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                   GrowList<MovraEngine::Color32>* c);
    void FilledFill(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                    GrowList<MovraEngine::Color32>* c);
    void AdvancedFill(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                      GrowList<MovraEngine::Color32>* c);
    // The nine-part grid of the sliced and advanced fills; false when the border is zero.
    bool PrepareSlices();
};

namespace detail
{
void LinkUISpriteBase();
}
} // namespace XUI
