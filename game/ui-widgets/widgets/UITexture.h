#pragma once
// The widget that draws a texture without an atlas: a texture it holds, the main texture
// of a material it holds, or an image decoded from a text asset's bytes; a rectangle in
// texture coordinates picks the part drawn, and the sprite base's fills draw it.
#include <cstdint>

#include "game/ui-widgets/widgets/UISpriteBase.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
struct UITexture : UISpriteBase
{
    MovraEngine::Rect mRect;
    MovraEngine::Texture* mTexture;
    MovraEngine::Material* mMat;
    MovraEngine::Shader* mShader;
    MovraEngine::Vector4 mBorder;
    MovraEngine::TextAsset* mImageAsset;
    int32_t mPMA;
    MovraEngine::Texture2D* mDecoded;

    static const WidgetVirtuals kWidgetVirtuals;
    static const SpriteVirtuals kSpriteVirtuals;

    void Ctor();

    MovraEngine::Rect get_uvRect() { return mRect; }
    void set_uvRect(MovraEngine::Rect value);
    MovraEngine::TextAsset* get_imageAsset() { return mImageAsset; }
    void set_imageAsset(MovraEngine::TextAsset* value);
    void OnDestroy();

    static MovraEngine::Texture* TextureMainTexture(UIWidget* self);
    static void TextureSetMainTexture(UIWidget* self, MovraEngine::Texture* value);
    static MovraEngine::Material* TextureMaterial(UIWidget* self);
    static void TextureSetMaterial(UIWidget* self, MovraEngine::Material* value);
    static MovraEngine::Shader* TextureShader(UIWidget* self);
    static void TextureSetShader(UIWidget* self, MovraEngine::Shader* value);
    static bool TexturePremultiplied(UISpriteBase* self);
    static MovraEngine::Vector4 TextureBorder(UIWidget* self);
    static void TextureSetBorder(UIWidget* self, MovraEngine::Vector4 value);
    static MovraEngine::Vector4 TextureDrawingDimensions(UIWidget* self);
    static void TextureMakePixelPerfect(UIWidget* self);
    static void TextureFill(UIWidget* self, GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                            GrowList<MovraEngine::Color32>* c);
};

// The marker in shader names of premultiplied-alpha shaders (shared with atlases).
inline constexpr const char* kPremultipliedMarker = "Premultiplied";

namespace detail
{
void LinkUITexture();
}
} // namespace XUI
