#pragma once
// Components next to a graphic that rewrite its vertex list before it reaches the renderer:
// a shadow (an offset, tinted copy behind), an outline (four such copies, one per diagonal)
// and the position written into the second texture coordinate.
#include "scripting-api/UI/Core/Graphic.h"

namespace MovraEngine::UI
{
struct VertexEffectBase : UIComponentBase
{
    Graphic* cachedGraphic;

    Graphic* get_graphic();
    void MarkGraphicDirty();
    void OnEnable();
    void OnDisable();
};

struct Shadow : VertexEffectBase
{
    static constexpr float kMaxDistance = 600.0f;

    Color effectColor;
    Vector2 effectDistance;
    bool useGraphicAlpha;

    void Construct();
    Color get_effectColor() { return effectColor; }
    void set_effectColor(Color value);
    Vector2 get_effectDistance() { return effectDistance; }
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() { return useGraphicAlpha; }
    void set_useGraphicAlpha(bool value);
    void ModifyVertices(VertexList* vertices);
    // Turns [start, end) into the shadow and appends unchanged copies of them.
    void AddShadowCopies(VertexList* vertices, Color32 colour, int32_t start, int32_t end, float dx, float dy);
};

struct Outline : Shadow
{
    void Construct() { Shadow::Construct(); }
    void ModifyVertices(VertexList* vertices);
};

struct PositionAsUV1 : VertexEffectBase
{
    void Construct() { VertexEffectBase::Construct(); }
    void ModifyVertices(VertexList* vertices);
};

namespace detail
{
void LinkVertexEffects();
}
} // namespace MovraEngine::UI
