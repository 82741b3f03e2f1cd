#pragma once
// The graphic that draws a sprite: stretched, nine-sliced by its border, tiled, or partly
// filled (a bar or a radial sweep); sizes itself to the sprite, answers the layout queries
// with the sprite's size and can refuse pointer hits on transparent pixels.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/UI/Core/MaskedGraphic.h"

namespace MovraEngine
{
struct Sprite;
}

namespace MovraEngine::UI
{
enum class ImageType : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};

enum class FillMethod : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};

struct ImageGraphic : MaskedGraphic
{
    Sprite* sprite;
    Sprite* overrideSprite;
    ImageType type;
    bool preserveAspect;
    bool fillCenter;
    FillMethod fillMethod;
    float fillAmount;
    bool fillClockwise;
    int32_t fillOrigin;
    float alphaHitThreshold;

    void Construct();

    Sprite* get_sprite() { return sprite; }
    void set_sprite(Sprite* value);
    // The active sprite: the override when it is alive, else the sprite.
    Sprite* get_overrideSprite();
    void set_overrideSprite(Sprite* value);
    ImageType get_type() { return type; }
    void set_type(ImageType value);
    bool get_preserveAspect() { return preserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return fillCenter; }
    void set_fillCenter(bool value);
    FillMethod get_fillMethod() { return fillMethod; }
    void set_fillMethod(FillMethod value);
    float get_fillAmount() { return fillAmount; }
    void set_fillAmount(float value);
    bool get_fillClockwise() { return fillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return fillOrigin; }
    void set_fillOrigin(int32_t value);
    float get_eventAlphaThreshold() { return alphaHitThreshold; }
    void set_eventAlphaThreshold(float value) { alphaHitThreshold = value; }

    Texture* get_mainTexture();
    bool get_hasBorder();
    float get_pixelsPerUnit();
    void SetNativeSize();
    Vector4 GetDrawingDimensions(bool shouldPreserveAspect);

    // The layout answers.
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredWidth();
    float get_preferredHeight();
    float get_flexibleWidth() { return -1.0f; }
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 0; }

    bool AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera);
    Vector2 MapCoordinate(Vector2 local, Rect rect);

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    // Mesh generation, by image type.
    void FillVertices(VertexList* vertices);
    void FillSimple(VertexList* vertices, bool shouldPreserveAspect);
    void FillSliced(VertexList* vertices);
    void FillTiled(VertexList* vertices);
    void FillFilled(VertexList* vertices, bool shouldPreserveAspect);

    static void AddQuad(VertexList* vertices, UIVertex templateVertex, Vector2 posMin, Vector2 posMax, Vector2 uvMin,
                        Vector2 uvMax);
    static Vector4 AdjustBorders(Vector4 border, Rect rect);
    static bool RadialCut(Vector2* positions, Vector2* uvs, float amount, bool invert, int32_t corner);
    static void CutQuad(Vector2* points, float cos, float sin, bool invert, int32_t corner);
    // The origin as the load-time check leaves it: 0 where it selects nothing for the method.
    static int32_t ValidOrigin(FillMethod method, int32_t origin);
};

namespace detail
{
void LinkImageGraphic();
}
} // namespace MovraEngine::UI
