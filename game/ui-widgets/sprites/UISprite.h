#pragma once
// The widget that draws one sprite of an atlas: the sprite is resolved by name (an empty
// name takes the atlas's first sprite), its padding and border shape the drawing
// rectangle, its pixel rectangle becomes texture coordinates, optionally scaled and
// shifted by a UV window, and the sprite base draws the chosen type.
#include <cstdint>

#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/widgets/UISpriteBase.h"

namespace XUI
{
struct UISprite : UISpriteBase
{
    UIAtlas* mAtlas;
    tressel::String* mSpriteName;
    bool mFillCenter;
    UISpriteEntry* mSprite;
    bool mSpriteSet;
    bool uvWindowEnabled;
    float uvScaleX;
    float uvScaleY;
    float uvOffsetX;
    float uvOffsetY;

    static const WidgetVirtuals kWidgetVirtuals;
    static const SpriteVirtuals kSpriteVirtuals;
    static const RectVirtuals kRectVirtuals;

    void Ctor();

    UIAtlas* get_atlas() { return mAtlas; }
    void set_atlas(UIAtlas* value);
    tressel::String* get_atlasSpriteName() { return mSpriteName; }
    void set_atlasSpriteName(tressel::String* value);
    UISpriteEntry* ResolveSprite();
    bool get_isValid() { return ResolveSprite() != nullptr; }
    bool get_fillCenter() { return centerType != Invisible; }
    void set_fillCenter(bool value);
    void SetResolvedSprite(UISpriteEntry* entry);

    static MovraEngine::Material* SpriteMaterial(UIWidget* self);
    static MovraEngine::Vector4 SpriteBorder(UIWidget* self);
    static float SpritePixelSize(UISpriteBase* self);
    static bool SpritePremultiplied(UISpriteBase* self);
    static int32_t AtlasMinWidth(UIWidget* self);
    static int32_t AtlasMinHeight(UIWidget* self);
    static MovraEngine::Vector4 SpriteDrawingDimensions(UIWidget* self);
    static void SpriteMakePixelPerfect(UIWidget* self);
    static void SpriteFill(UIWidget* self, GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                           GrowList<MovraEngine::Color32>* c);
    static void SpriteOnInit(UIAnchoredRect* self);
    static void SpriteOnUpdate(UIAnchoredRect* self);
};

// Logged after the atlas's name when an atlas with sprites still gives none.
inline constexpr const char* kNoSpriteResolvedText = " has no valid sprites";

namespace detail
{
void LinkUISprite();
}
} // namespace XUI
