#pragma once
// Shows short tagged strings, such as numbers, as a row of atlas sprites: an optional lead
// sprite, then one sprite per character. Each row scales in at the component's position,
// holds for a given time, then rises and fades out; rows shown together stack above each
// other, and finished rows are pooled (reused last in, first out) with their sprites.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIAtlas;
struct UISprite;

struct SpriteNumberEntry : tressel::Object
{
    float time;
    float stay;
    float offset;
    GrowList<UISprite*>* sprites;

    float get_movementStart() { return time + stay; }
};

struct SpriteNumberText : MovraEngine::MovraBehaviour
{
    float sizeFactor;
    UIAtlas* atlas;
    MovraEngine::AnimationCurve* offsetCurve;
    MovraEngine::AnimationCurve* alphaCurve;
    MovraEngine::AnimationCurve* scaleCurve;
    GrowList<SpriteNumberEntry*>* activeEntries;
    GrowList<SpriteNumberEntry*>* pooledEntries;

    void Ctor();
    bool get_isVisible() { return activeEntries != nullptr && activeEntries->count > 0; }
    // The text's tag picks the style (see the table in the source); an untagged text logs a
    // warning and shows nothing.
    void Add(tressel::String* text, float stayDuration);
    void Clear();
    SpriteNumberEntry* Create(int32_t spriteCount);
    void Delete(SpriteNumberEntry* entry);
    static int32_t CompareEntries(SpriteNumberEntry* a, SpriteNumberEntry* b);
    void OnDisable();
    void Update();
};

// Logged for a text that begins with none of the tags.
inline constexpr const char* kSpriteNumberUnknownTag = "SpriteNumberText: the text starts with no known tag";
} // namespace XUI
