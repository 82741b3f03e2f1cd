#pragma once
// Shows numbers and short texts as child labels of its game object that scale in, hold for
// a given time, then rise and fade out; finished labels are pooled (reused last in, first
// out). Numbers of one sign that arrive within a second of a shown one add to it.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct Font;
}

namespace XUI
{
struct UIFont;
struct UILabel;

struct FloatingLabelEntry : tressel::Object
{
    float time;
    float stay;
    float offset;
    float value;
    UILabel* label;

    float get_movementStart() { return time + stay; }
};

struct FloatingLabelText : MovraEngine::MovraBehaviour
{
    UIFont* legacyFont;
    UIFont* bitmapFont;
    MovraEngine::Font* engineFont;
    int32_t fontSize;
    int32_t fontStyle;
    bool useGradient;
    MovraEngine::Color gradientTopColor;
    MovraEngine::Color gradientBottomColor;
    int32_t effectKind;
    MovraEngine::Color effectColor;
    MovraEngine::AnimationCurve* offsetCurve;
    MovraEngine::AnimationCurve* alphaCurve;
    MovraEngine::AnimationCurve* scaleCurve;
    GrowList<FloatingLabelEntry*>* activeEntries;
    GrowList<FloatingLabelEntry*>* pooledEntries;
    int32_t counter;
    bool useDynamicFont;

    void Ctor();
    bool get_isVisible() { return activeEntries != nullptr && activeEntries->count > 0; }
    // The engine font when set, else the bitmap font, else the legacy one.
    MovraEngine::Object* get_font();
    // An engine font or a toolkit font takes its slot and clears the others; anything else
    // changes nothing.
    void set_font(MovraEngine::Object* value);

    // A float or 32-bit integer is a number (0 shows nothing); anything else shows its text.
    void Add(tressel::Object* value, MovraEngine::Color color, float stayDuration);
    void Clear();
    FloatingLabelEntry* Create();
    void Delete(FloatingLabelEntry* entry);
    static int32_t CompareEntries(FloatingLabelEntry* a, FloatingLabelEntry* b);

    void Start() { MigrateLegacyFont(); }
    void MigrateLegacyFont();
    void OnValidate();
    void OnDisable();
    void Update();
};
} // namespace XUI
