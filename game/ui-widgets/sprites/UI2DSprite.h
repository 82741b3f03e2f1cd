#pragma once
// Widgets that draw an engine sprite instead of an atlas entry: the sprite's transparent
// margins, trimmed away on import, are left out of the drawn rectangle so the opaque part
// sits where it would inside the full sprite; a sprite switch can be deferred to the next
// per-frame hook. The tight variant draws a set of smaller quads read from a data asset
// (skipping large transparent areas) and tints each group of quads. The flip-book plays an
// array of engine sprites on a sprite renderer or on an engine-sprite widget.
#include <cstdint>

#include "game/ui-widgets/widgets/UISpriteBase.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
struct UI2DSprite : UISpriteBase
{
    MovraEngine::Sprite* mSprite;
    MovraEngine::Material* mMat;
    MovraEngine::Shader* mShader;
    MovraEngine::Vector4 mBorder;
    MovraEngine::Sprite* nextSprite;
    int32_t mPMA;

    static const RectVirtuals kRectVirtuals;
    static const WidgetVirtuals kWidgetVirtuals;
    static const SpriteVirtuals kSpriteVirtuals;

    void Ctor();

    MovraEngine::Sprite* get_sprite2D() { return mSprite; }
    void set_sprite2D(MovraEngine::Sprite* value);

    static void OnUpdate(UIAnchoredRect* self);
};

struct UI2DSpriteTight : UISpriteBase
{
    MovraEngine::Sprite* mSprite;
    MovraEngine::Material* mMat;
    MovraEngine::Shader* mShader;
    MovraEngine::Vector4 mBorder;
    tressel::ArrayOf<MovraEngine::Vector2>* tightPoints;
    tressel::ArrayOf<int32_t>* groupEnds;
    tressel::ArrayOf<MovraEngine::Color>* groupColors;
    MovraEngine::TextAsset* tightData;
    MovraEngine::Sprite* nextSprite;
    int32_t mPMA;

    static const RectVirtuals kRectVirtuals;
    static const WidgetVirtuals kWidgetVirtuals;
    static const SpriteVirtuals kSpriteVirtuals;

    void Ctor();

    MovraEngine::Sprite* get_sprite2D() { return mSprite; }
    void set_sprite2D(MovraEngine::Sprite* value);
    // Reads the quads of tightData; data that does not hold what its counts announce is
    // refused whole (one error) and the widget draws nothing.
    void LoadTightData();
    void SetGroupColor(int32_t group, MovraEngine::Color value);

    static void OnUpdate(UIAnchoredRect* self);
    static void TightFill(UIWidget* self, GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                          GrowList<MovraEngine::Color32>* c);
    void FillTight(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                   GrowList<MovraEngine::Color32>* c);
};

// Plays frames on the object's sprite renderer, else on its engine-sprite widget (through
// the widget's deferred switch); a negative rate plays backwards.
struct UI2DSpriteAnimation : MovraEngine::MovraBehaviour
{
    int32_t framerate;
    bool ignoreTimeScale;
    tressel::ArrayOf<MovraEngine::Sprite*>* frames;
    MovraEngine::SpriteRenderer* mRenderer;
    UI2DSprite* mWidget;
    int32_t mIndex;
    float mUpdate;

    void Ctor();
    void Start();
    void Update();
    float Now();
};

// Logged when tight data is asked for and none is set.
inline constexpr const char* kNoTightDataText = "UI2DSpriteTight: no tight data to load";
// Logged (after the asset's name) when the tight data does not hold what its counts announce.
inline constexpr const char* kBadTightDataText = ": tight data is damaged and was not loaded";
// Logged when a fill finds fewer group colours than groups; the widget draws nothing.
inline constexpr const char* kTightColoursShortText = "UI2DSpriteTight: fewer group colours than groups, nothing drawn";

namespace detail
{
void LinkUI2DSprite();
}
} // namespace XUI
