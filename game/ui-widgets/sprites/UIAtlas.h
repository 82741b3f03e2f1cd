#pragma once
// One texture packed with many sprites: the material whose main texture holds them and
// the sprites' records in atlas pixels. An atlas may forward to a replacement; most
// members act on the last atlas of that chain (its root), so the whole interface can be
// switched to another atlas by setting one reference. Changes make every sprite that
// draws from a related atlas refresh.
#include <cstdint>

#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "game/ui-toolkit/GrowList.h"

namespace XUI
{
// The record of one sprite in its atlas; every number is in atlas pixels, y from the top.
struct UISpriteEntry : tressel::Object
{
    tressel::String* name;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t borderLeft;
    int32_t borderRight;
    int32_t borderTop;
    int32_t borderBottom;
    int32_t paddingLeft;
    int32_t paddingRight;
    int32_t paddingTop;
    int32_t paddingBottom;

    static UISpriteEntry* New();
    void Ctor();
    bool get_hasBorder() { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
    bool get_hasPadding() { return (paddingLeft | paddingRight | paddingTop | paddingBottom) != 0; }
    void SetRect(int32_t rx, int32_t ry, int32_t w, int32_t h);
    void SetPadding(int32_t left, int32_t bottom, int32_t right, int32_t top);
    void SetBorder(int32_t left, int32_t bottom, int32_t right, int32_t top);
    void CopyFrom(UISpriteEntry* other);
    void CopyBorderFrom(UISpriteEntry* other);
};

// The name a new sprite record starts with.
inline constexpr const char* kDefaultSpriteName = "Sprite";

struct UIAtlas : MovraEngine::MovraBehaviour
{
    enum LegacyUnits : int32_t
    {
        Pixels = 0,
        TexCoords = 1,
    };
    // A record of the earlier format: rectangles in pixels or texture coordinates and
    // paddings as fractions of the outer rectangle.
    struct LegacySprite : tressel::Object
    {
        tressel::String* name;
        MovraEngine::Rect outer;
        MovraEngine::Rect inner;
        float paddingLeft;
        float paddingRight;
        float paddingTop;
        float paddingBottom;

        static LegacySprite* New();
    };

    MovraEngine::Material* material;
    tressel::List<UISpriteEntry*>* mSprites;
    float mPixelSize;
    UIAtlas* mReplacement;
    int32_t mCoordinates;
    tressel::List<LegacySprite*>* sprites;
    bool suppressChangeBroadcast;
    int32_t mPMA;
    tressel::String* mMaterialTag;

    void Ctor();

    // The last atlas of the replacement chain; a chain that loops ends before the first
    // atlas met twice.
    UIAtlas* Root();

    MovraEngine::Material* get_spriteMaterial();
    void set_spriteMaterial(MovraEngine::Material* value);
    void SetMaterialWithTag(MovraEngine::Material* value, tressel::String* tag);
    tressel::String* get_materialTag();
    bool get_premultipliedAlpha();
    tressel::List<UISpriteEntry*>* get_spriteList();
    void set_spriteList(tressel::List<UISpriteEntry*>* value);
    MovraEngine::Texture* get_texture();
    float get_pixelSize();
    void set_pixelSize(float value);
    UIAtlas* get_replacement() { return mReplacement; }
    void set_replacement(UIAtlas* value);
    int32_t get_legacyUnits() { return mCoordinates; }
    void set_legacyUnits(int32_t value) { mCoordinates = value; }
    UISpriteEntry* FindSprite(tressel::String* spriteName);
    void SortByName();
    GrowList<tressel::String*>* GetSpriteNames();
    GrowList<tressel::String*>* GetSpriteNamesFiltered(tressel::String* filter);
    bool DependsOn(UIAtlas* atlas);
    static bool AreRelated(UIAtlas* a, UIAtlas* b);
    void MarkAsChanged();
    bool UpgradeLegacySprites();

private:
    // Converts this atlas's own records (the root of a looping chain has a replacement).
    bool ConvertLegacySprites();
};

namespace detail
{
void LinkUIAtlas();
}
} // namespace XUI
