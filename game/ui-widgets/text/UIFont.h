#pragma once
// The toolkit's font: a bitmap font (a glyph table whose glyphs lie in a texture or in one
// sprite of an atlas) or a wrapper of an engine font, with inline symbols that print as
// atlas sprites. A font may forward to a replacement; most members act on the last font
// of that chain, so the whole interface switches fonts by changing one reference.
#include <cstdint>

#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace XUI
{
struct UIFont : MovraEngine::MovraBehaviour
{
    MovraEngine::Material* material;
    MovraEngine::Rect uvRect;
    GlyphTable* glyphTable;
    UIAtlas* atlas;
    UIFont* replacement;
    tressel::List<TextSymbol*>* symbols;
    MovraEngine::Font* engineFont;
    int32_t engineFontSize;
    int32_t engineFontStyle;
    // Run time: the cached atlas sprite and the shader-name decisions (-1 undecided).
    UISpriteEntry* cachedSprite;
    int32_t premultipliedState;
    int32_t packedState;

    void Ctor();
    // The last font of the replacement chain (a loop ends before the first font met twice).
    UIFont* Last();

    GlyphTable* get_glyphTable() { return Last()->glyphTable; }
    void set_glyphTable(GlyphTable* value) { Last()->glyphTable = value; }
    int32_t get_textureWidth();
    void set_textureWidth(int32_t value);
    int32_t get_textureHeight();
    void set_textureHeight(int32_t value);
    bool get_hasSymbols();
    tressel::List<TextSymbol*>* get_symbols() { return Last()->symbols; }
    UIAtlas* get_atlas() { return Last()->atlas; }
    void set_atlas(UIAtlas* value);
    MovraEngine::Material* get_material();
    void set_material(MovraEngine::Material* value);
    bool get_isPremultiplied();
    bool get_isPackedFont();
    MovraEngine::Texture2D* get_texture();
    MovraEngine::Rect get_uvRect();
    void set_uvRect(MovraEngine::Rect value);
    tressel::String* get_spriteName();
    void set_spriteName(tressel::String* value);
    bool get_isUsable();
    int32_t get_defaultSize();
    void set_defaultSize(int32_t value);
    UISpriteEntry* get_sprite();
    UIFont* get_replacement() { return replacement; }
    void set_replacement(UIFont* value);
    bool get_usesEngineFont();
    MovraEngine::Font* get_engineFontSource();
    void set_engineFontSource(MovraEngine::Font* value);
    int32_t get_engineFontStyle() { return Last()->engineFontStyle; }
    void set_engineFontStyle(int32_t value);
    MovraEngine::Texture* get_engineFontTexture();

    void RefreshUsers();
    bool ChainContains(UIFont* font);
    static bool AreRelated(UIFont* a, UIFont* b);
    TextSymbol* FindSymbol(tressel::String* sequence, bool create);
    TextSymbol* MatchSymbolAt(std::u16string_view text, int32_t offset, int32_t textLength);
    void AddSymbol(tressel::String* sequence, tressel::String* spriteName);
    void RemoveSymbol(tressel::String* sequence);
    void RenameSymbol(tressel::String* before, tressel::String* after);
    bool UsesAtlasSprite(tressel::String* name);

private:
    void FitUVRectToSprite(UISpriteEntry* sprite);
    void MarkSymbolsChanged();
};

// Shader-name markers: premultiplied-alpha shaders (shared with labels) and packed fonts.
inline constexpr const char* kPackedFontMarker = "Packed";

namespace detail
{
void LinkUIFont();
}
} // namespace XUI
