#pragma once
// Popup texts of the HUD: child labels that fly off from the component's position with a
// horizontal and a vertical speed, optionally under gravity, fade and scale by curves and
// end after a lifetime, optionally reporting where they ended. Popups that are not free-
// floating stack above each other; finished ones are pooled. Fonts come from a registry
// shared by all instances (font prefabs loaded by key) or are built for one label from a
// material, a sprite name and a bitmap-font descriptor (one record per line, a tag word
// followed by key=value tokens separated by blanks).
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct Material;
struct TextAsset;
struct GameObject;
} // namespace MovraEngine

namespace XUI
{
struct GlyphTable;
struct UIFont;
struct UILabel;

// Called with the label's local position when a popup ends.
struct PopupFinishedHandler : tressel::MulticastDelegate
{
};

struct PopupTextEntry : tressel::Object
{
    float time;
    MovraEngine::Vector3 motionOffset;
    UILabel* label;
    float lifetime;
    float horizontalSpeed;
    float verticalSpeed;
    float spare;
    bool gravity;
    bool freeFloating;
    MovraEngine::AnimationCurve* alphaCurve;
    MovraEngine::AnimationCurve* scaleCurve;
    PopupFinishedHandler* onFinished;

    static PopupTextEntry* New();
};

// One registration: the loader calls OnLoaded with the loaded prefab (null when none).
struct FontLoadRequest : tressel::Object
{
    tressel::String* path;
    tressel::String* key;

    void OnLoaded(tressel::Object* asset);
};

struct PopupText : MovraEngine::MovraBehaviour
{
    GrowList<PopupTextEntry*>* activeEntries;
    GrowList<PopupTextEntry*>* pooledEntries;
    int32_t counter;

    static MovraEngine::GameObject* fontRoot;

    void Ctor();
    bool get_isVisible() { return activeEntries != nullptr && activeEntries->count > 0; }

    // Starts loading the prefab at the path through the game's asset loader; when it
    // arrives its bitmap font is registered under the key (the first registration wins).
    static void RegisterFont(tressel::String* key, tressel::String* path);
    // The registered font of the key; null when none (yet).
    static UIFont* FindRegisteredFont(tressel::String* key);

    void ShowWithRegisteredFont(tressel::String* text, tressel::String* fontKey, int32_t fontSize, bool gravity,
                                bool freeFloating, float lifetime, float horizontalSpeed, float verticalSpeed,
                                float spare);
    void ShowWithDescriptorFont(tressel::String* text, MovraEngine::Material* material, tressel::String* spriteName,
                                MovraEngine::TextAsset* descriptor, int32_t fontSize, bool gravity, bool freeFloating,
                                float lifetime, float horizontalSpeed, float verticalSpeed, float spare,
                                MovraEngine::AnimationCurve* alphaCurve, MovraEngine::AnimationCurve* scaleCurve,
                                PopupFinishedHandler* onFinished);
    PopupTextEntry* CreateWithRegisteredFont(tressel::String* fontKey, int32_t fontSize, bool gravity,
                                             bool freeFloating, MovraEngine::AnimationCurve* alphaCurve,
                                             MovraEngine::AnimationCurve* scaleCurve, float lifetime,
                                             float horizontalSpeed, float verticalSpeed, float spare);
    PopupTextEntry* CreateWithDescriptorFont(MovraEngine::Material* material, tressel::String* spriteName,
                                             MovraEngine::TextAsset* descriptor, int32_t fontSize, bool gravity,
                                             bool freeFloating, MovraEngine::AnimationCurve* alphaCurve,
                                             MovraEngine::AnimationCurve* scaleCurve, float lifetime,
                                             float horizontalSpeed, float verticalSpeed, float spare);
    void Delete(PopupTextEntry* entry);
    void Clear();
    void Update();
    void OnDisable();

    // Clears the table's glyphs, then fills line size, base, texture size, sprite name,
    // glyphs and kerning pairs from the descriptor. A record it cannot use logs an error and
    // ends the reading; what was read before stays. No bytes: the table is only cleared.
    static void LoadFontDescriptor(GlyphTable* font, tressel::ArrayOf<uint8_t>* bytes);
    // The text after a token's first '=' (empty when it has none).
    static tressel::String* GetValueText(tressel::String* token);
    // A token's value text as a 32-bit decimal integer; 0 without '=' or when it does not parse.
    static int32_t GetValueInt(tressel::String* token);

private:
    PopupTextEntry* TakeEntry(int32_t fontSize, bool& created);
    void StoreSettings(PopupTextEntry* entry, bool created, bool gravity, bool freeFloating,
                       MovraEngine::AnimationCurve* alphaCurve, MovraEngine::AnimationCurve* scaleCurve,
                       float lifetime, float horizontalSpeed, float verticalSpeed, float spare);
    void ShowEntry(PopupTextEntry* entry, tressel::String* text, PopupFinishedHandler* onFinished);
};

// Texts of the descriptor reader.
inline constexpr const char* kDescriptorPageError = "Font descriptor: glyphs on a second page are not supported";
inline constexpr const char* kDescriptorPageCountError = "Font descriptor: only single-page fonts are supported, pages=";
inline constexpr const char* kDescriptorShortChar = "Font descriptor: a char line needs at least 9 tokens, found ";
inline constexpr const char* kDescriptorShortKerning = "Font descriptor: a kerning line needs at least 4 tokens, found ";
inline constexpr const char* kDescriptorShortCommon = "Font descriptor: a common line needs at least 6 tokens, found ";
inline constexpr const char* kDescriptorShortTail = ": ";
inline constexpr const char* kDescriptorNoGlyph = "Font descriptor: no glyph for ";
inline constexpr const char* kDescriptorNoGlyphId = " (id ";
inline constexpr const char* kDescriptorNoGlyphTail = ")";
// Texts of the font registry.
inline constexpr const char* kPopupFontRootName = "_PopupFonts";
inline constexpr const char* kPopupFontMissing = "PopupText: no font prefab loaded for ";
inline constexpr const char* kPopupFontNoBitmapFont = "PopupText: the prefab ";
inline constexpr const char* kPopupFontNoBitmapFontTail = " holds no bitmap font";
inline constexpr const char* kPopupFontDuplicate = "PopupText: the font key ";
inline constexpr const char* kPopupFontDuplicateTail = " is already registered; the first font stays";
} // namespace XUI
