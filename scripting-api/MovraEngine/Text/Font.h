#pragma once
// MovraEngine.Font and the legacy screen GUI components (GUIElement, GUIText, GUITexture,
// GUILayer). A font puts the glyphs of a text into its texture on request and answers each
// glyph's rectangles; when the engine rebuilds a font texture it calls
// InvokeTextureRebuilt, which tells the static textureRebuilt listeners first and the
// font's own obsolete callback second. The GUI classes are thin wrappers over internal calls.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Text/TextGenerator.h"

namespace MovraEngine
{
struct Material;
struct Texture;

// One glyph as GetCharacterInfo writes it.
struct CharacterInfo
{
    int32_t index;
    Rect uv;
    Rect vert;
    float width;
    int32_t size;
    FontStyle style;
    bool flipped;
};

struct Font : Object
{
    // The obsolete per-font callback: no arguments.
    struct FontTextureRebuildCallback : tressel::MulticastDelegate
    {
        void Invoke() { tressel::InvokeDelegate(this, nullptr); }
    };
    // The textureRebuilt listeners: the rebuilt font.
    struct TextureRebuiltHandler : tressel::MulticastDelegate
    {
        void Invoke(Font* font);
    };

    FontTextureRebuildCallback* m_FontTextureRebuildCallback;
    static TextureRebuiltHandler* textureRebuilt;

    static void add_textureRebuilt(tressel::Delegate* handler);
    static void remove_textureRebuilt(tressel::Delegate* handler);
    // Obsolete: the static event replaces the per-font callback.
    void set_textureRebuildCallback(FontTextureRebuildCallback* callback) { m_FontTextureRebuildCallback = callback; }
    static void InvokeTextureRebuilt(Font* font);

    Material* get_material();
    bool HasCharacter(char16_t character);
    tressel::ArrayOf<tressel::String*>* get_fontNames();
    void RequestCharactersInTexture(tressel::String* characters, int32_t size, FontStyle style);
    void RequestCharactersInTexture(tressel::String* characters) { RequestCharactersInTexture(characters, 0, FontStyle::Normal); }
    bool GetCharacterInfo(char16_t character, CharacterInfo& info, int32_t size, FontStyle style);
    bool GetCharacterInfo(char16_t character, CharacterInfo& info) { return GetCharacterInfo(character, info, 0, FontStyle::Normal); }
    bool get_dynamic();
    int32_t get_fontSize();
};

struct GUIElement : Behaviour
{
};

struct GUIText : GUIElement
{
    Material* get_material();
};

struct GUITexture : GUIElement
{
    Color get_color();
    void set_color(Color value);
    void set_texture(Texture* texture);
};

struct GUILayer : Behaviour
{
    // The topmost GUI text or texture of this camera under the screen position, or null.
    GUIElement* HitTest(Vector3 screenPosition);
};
} // namespace MovraEngine
