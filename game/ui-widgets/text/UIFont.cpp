/*
 * Keeps the data labels draw text with: a bitmap glyph table placed in an atlas or on a material
 * of its own, or an engine font. A font may hand its work to a replacement, so many getters and
 * setters first walk to the last font of that chain and act there. The atlas sprite, the
 * premultiplied flag and the packed flag are worked out on first use and cached. Setters that
 * change the look end in RefreshUsers, which drops the cached sprite and makes related labels take
 * their font again. The text layout reaches bitmap fonts through function hooks, which must be
 * installed before it measures or draws with one.
 */
#include "game/ui-widgets/text/UIFont.h"

#include <cmath>
#include <string>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace XUI
{
namespace
{
using MovraEngine::Rect;

// Describes the class to the scripting runtime. The strings are the names that serialized data and
// managed callers look up, so they must stay stable even if the C++ members are renamed;
// get_spriteName, for one, is published as get_atlasSpriteName.
tressel::ClassDef<UIFont, MovraEngine::MovraBehaviour> s_UIFont(
    kToolkitImage, kToolkitNamespace, "UIFont",
    [](tressel::ClassBuilder<UIFont>& c)
    {
        c.Field("material", &UIFont::material, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("uvRect", &UIFont::uvRect, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("glyphTable", &UIFont::glyphTable, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("atlas", &UIFont::atlas, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("replacement", &UIFont::replacement, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("symbols", &UIFont::symbols, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("engineFont", &UIFont::engineFont, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("engineFontSize", &UIFont::engineFontSize, tressel::kFieldPrivate)
            .Attribute<MovraEngine::SerializeField>();
        c.Field("engineFontStyle", &UIFont::engineFontStyle, tressel::kFieldPrivate)
            .Attribute<MovraEngine::SerializeField>();
        // The three fields from here on carry no SerializeField, because they are caches: they are
        // derived again from the atlas, the glyph table and the material's shader.
        c.Field("cachedSprite", &UIFont::cachedSprite, tressel::kFieldPrivate);
        c.Field("premultipliedState", &UIFont::premultipliedState, tressel::kFieldPrivate);
        c.Field("packedState", &UIFont::packedState, tressel::kFieldPrivate);
        c.Constructor<&UIFont::Ctor>();
        c.Method<&UIFont::get_glyphTable>("get_glyphTable");
        c.Method<&UIFont::set_glyphTable>("set_glyphTable");
        c.Method<&UIFont::get_textureWidth>("get_textureWidth");
        c.Method<&UIFont::set_textureWidth>("set_textureWidth");
        c.Method<&UIFont::get_textureHeight>("get_textureHeight");
        c.Method<&UIFont::set_textureHeight>("set_textureHeight");
        c.Method<&UIFont::get_hasSymbols>("get_hasSymbols");
        c.Method<&UIFont::get_atlas>("get_atlas");
        c.Method<&UIFont::set_atlas>("set_atlas");
        c.Method<&UIFont::get_material>("get_material");
        c.Method<&UIFont::set_material>("set_material");
        c.Method<&UIFont::get_isPremultiplied>("get_isPremultiplied");
        c.Method<&UIFont::get_isPackedFont>("get_isPackedFont");
        c.Method<&UIFont::get_texture>("get_texture");
        c.Method<&UIFont::get_uvRect>("get_uvRect");
        c.Method<&UIFont::set_uvRect>("set_uvRect");
        c.Method<&UIFont::get_spriteName>("get_atlasSpriteName");
        c.Method<&UIFont::set_spriteName>("set_atlasSpriteName");
        c.Method<&UIFont::get_isUsable>("get_isUsable");
        c.Method<&UIFont::get_defaultSize>("get_defaultSize");
        c.Method<&UIFont::set_defaultSize>("set_defaultSize");
        // The older name of the size (kept for older callers).
        c.Method<&UIFont::get_defaultSize>("get_size");
        c.Method<&UIFont::set_defaultSize>("set_size");
        MovraEngine::DeclareObsolete(c.GetClass(), "size", "Use UIFont.defaultSize instead");
        c.Method<&UIFont::get_sprite>("get_atlasSprite");
        c.Method<&UIFont::get_replacement>("get_replacement");
        c.Method<&UIFont::set_replacement>("set_replacement");
        c.Method<&UIFont::get_usesEngineFont>("get_usesEngineFont");
        c.Method<&UIFont::get_engineFontSource>("get_engineFontSource");
        c.Method<&UIFont::set_engineFontSource>("set_engineFontSource");
        c.Method<&UIFont::get_engineFontStyle>("get_engineFontStyle");
        c.Method<&UIFont::set_engineFontStyle>("set_engineFontStyle");
        c.Method<&UIFont::RefreshUsers>("RefreshUsers");
        c.Method<&UIFont::ChainContains>("ChainContains");
        c.Method<&UIFont::AreRelated>("AreRelated");
        c.Method<&UIFont::FindSymbol>("FindSymbol");
        c.Method<&UIFont::AddSymbol>("AddSymbol");
        c.Method<&UIFont::RemoveSymbol>("RemoveSymbol");
        c.Method<&UIFont::RenameSymbol>("RenameSymbol");
        c.Method<&UIFont::UsesAtlasSprite>("UsesAtlasSprite");
    });

// A null string and one of length 0 both count as no name.
bool FontNameEmpty(tressel::String* s) { return s == nullptr || s->length == 0; }

// Looks for the marker anywhere in the shader's name, with case respected. A missing or destroyed
// material or shader gives false, which the callers then cache as 0.
bool ShaderNameHas(MovraEngine::Material* material, const char* marker)
{
    if (!RectAlive(material))
        return false;
    MovraEngine::Shader* shader = material->get_shader();
    return RectAlive(shader) && tressel::StringToUtf8(shader->get_name()).find(marker) != std::string::npos;
}

// What the text layout asks of a bitmap font.
void InstallFontAccess()
{
    // The access is filled completely before it is copied to XUIText. Its glyphTable entry doubles
    // as the sign that the hooks are installed, which is what the constructor and LinkUIFont test.
    BitmapFontAccess access;
    access.glyphTable = [](UIFont* f) { return f->get_glyphTable(); };
    access.hasSymbols = [](UIFont* f) { return f->get_hasSymbols(); };
    access.matchSymbol = [](UIFont* f, std::u16string_view text, int32_t offset, int32_t length)
    { return f->MatchSymbolAt(text, offset, length); };
    access.uvRect = [](UIFont* f) { return f->get_uvRect(); };
    access.textureWidth = [](UIFont* f) { return f->get_textureWidth(); };
    access.textureHeight = [](UIFont* f) { return f->get_textureHeight(); };
    XUIText::fontAccess = access;
    TextSymbol::findSprite = [](tressel::Object* atlasObject, tressel::String* name, SymbolSpriteInfo& info)
    {
        // The atlas arrives as a plain object and is cast without a type check, so callers must
        // pass a UIAtlas. MatchSymbolAt does so by handing its atlas field to Validate.
        auto* found = static_cast<UIAtlas*>(atlasObject)->FindSprite(name);
        if (found == nullptr)
            return false;
        info.x = found->x;
        info.y = found->y;
        info.width = found->width;
        info.height = found->height;
        info.paddingLeft = found->paddingLeft;
        info.paddingRight = found->paddingRight;
        info.paddingTop = found->paddingTop;
        info.paddingBottom = found->paddingBottom;
        MovraEngine::Texture* texture = static_cast<UIAtlas*>(atlasObject)->get_texture();
        // With no live texture the sizes are 0 but the sprite still counts as found, so whoever
        // divides by these sizes has to check them first.
        info.textureWidth = RectAlive(texture) ? texture->get_width() : 0;
        info.textureHeight = RectAlive(texture) ? texture->get_height() : 0;
        return true;
    };
}
} // namespace

void UIFont::Ctor()
{
    // The whole texture, until a sprite or a caller narrows it.
    uvRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    glyphTable = GlyphTable::New();
    symbols = tressel::NewList<TextSymbol*>();
    engineFontSize = 16;
    // -1 means not worked out yet; the getters replace it with 0 or 1.
    premultipliedState = -1;
    packedState = -1;
    // Covers a font constructed before LinkUIFont has run. Later fonts find the hooks in place and
    // skip this.
    if (XUIText::fontAccess.glyphTable == nullptr)
        InstallFontAccess();
}

// Gives the font that really supplies the data: this one if it has no live replacement, otherwise
// the end of the chain. With A replaced by B and B by C, A.Last() is C. The result is not null, so
// callers use it without a check.
UIFont* UIFont::Last()
{
    UIFont* font = this;
    // A loop of replacements stops at the last font before one that repeats.
    for (int guard = 0; guard < 64 && RectAlive(font->replacement) && font->replacement != this; ++guard)
        font = font->replacement;
    // If A and B replace each other, A.Last() stops at B, because B's replacement is A again. A
    // loop further down that does not lead back to this font is ended by the limit of 64 steps.
    return font;
}

int32_t UIFont::get_textureWidth()
{
    UIFont* f = Last();
    // Without a glyph table the answer is 1, not 0, so a caller may still divide by it.
    return f->glyphTable != nullptr ? f->glyphTable->textureWidth : 1;
}

void UIFont::set_textureWidth(int32_t value)
{
    // Writes into the glyph table of the last font in the chain, and does nothing if it has none.
    // The labels are not refreshed here.
    if (UIFont* f = Last(); f->glyphTable != nullptr)
        f->glyphTable->textureWidth = value;
}

int32_t UIFont::get_textureHeight()
{
    UIFont* f = Last();
    return f->glyphTable != nullptr ? f->glyphTable->textureHeight : 1;
}

void UIFont::set_textureHeight(int32_t value)
{
    if (UIFont* f = Last(); f->glyphTable != nullptr)
        f->glyphTable->textureHeight = value;
}

bool UIFont::get_hasSymbols()
{
    tressel::List<TextSymbol*>* list = get_symbols();
    return list != nullptr && list->size > 0;
}

void UIFont::set_atlas(UIAtlas* value)
{
    UIFont* f = Last();
    // Setting the same atlas again must not cost a refresh of all the labels.
    if (f->atlas == value)
        return;
    // This has to run before the atlas field changes, since the material and the sprite are both
    // read through the old atlas.
    if (value == nullptr)
    {
        // The font keeps what it drew with: the atlas's material and its place in it.
        if (RectAlive(f->atlas))
            f->material = f->atlas->get_spriteMaterial();
        if (f->get_sprite() != nullptr)
            f->uvRect = f->get_uvRect();
    }
    f->premultipliedState = -1;
    f->atlas = value;
    // Also clears the cached sprite, so the next get_sprite searches the new atlas instead of
    // returning an entry of the old one.
    f->RefreshUsers();
}

// The first live source wins: the atlas's material, then the font's own, then the engine font's.
// Null means there is nothing to draw with.
MovraEngine::Material* UIFont::get_material()
{
    UIFont* f = Last();
    if (RectAlive(f->atlas))
        return f->atlas->get_spriteMaterial();
    if (RectAlive(f->material))
    {
        // A custom material over an engine font must show that font's glyphs, so the engine font's
        // main texture is copied into it on each read. If both are the same material there is
        // nothing to copy.
        if (RectAlive(f->engineFont))
        {
            MovraEngine::Material* fontMaterial = f->engineFont->get_material();
            if (RectAlive(fontMaterial) && fontMaterial != f->material)
                f->material->set_mainTexture(fontMaterial->get_mainTexture());
        }
        return f->material;
    }
    if (RectAlive(f->engineFont))
        return f->engineFont->get_material();
    return nullptr;
}

void UIFont::set_material(MovraEngine::Material* value)
{
    UIFont* f = Last();
    if (f->material == value)
        return;
    // The cached flag came from the old material's shader, so it is worked out again on the next
    // question.
    f->premultipliedState = -1;
    f->material = value;
    f->RefreshUsers();
}

bool UIFont::get_isPremultiplied()
{
    UIFont* f = Last();
    // With an atlas the answer comes from the atlas each time and the cache is left alone. The
    // shader name is searched just once for a font without one.
    if (RectAlive(f->atlas))
        return f->atlas->get_premultipliedAlpha();
    if (f->premultipliedState == -1)
        f->premultipliedState = ShaderNameHas(f->get_material(), kPremultipliedMarker) ? 1 : 0;
    return f->premultipliedState == 1;
}

bool UIFont::get_isPackedFont()
{
    UIFont* f = Last();
    // A font in an atlas is never treated as packed; otherwise the shader's name decides, and the
    // answer is kept in packedState.
    if (RectAlive(f->atlas))
        return false;
    if (f->packedState == -1)
        f->packedState = ShaderNameHas(f->get_material(), kPackedFontMarker) ? 1 : 0;
    return f->packedState == 1;
}

MovraEngine::Texture2D* UIFont::get_texture()
{
    MovraEngine::Material* m = get_material();
    if (!RectAlive(m))
        return nullptr;
    MovraEngine::Texture* t = m->get_mainTexture();
    // The main texture may be of another texture type, so the type is tested before the static
    // cast below; a mismatch gives null, as does a missing material.
    if (!RectAlive(t) || !tressel::IsInstanceOf(t, tressel::ClassOf<MovraEngine::Texture2D>()))
        return nullptr;
    return static_cast<MovraEngine::Texture2D*>(t);
}

Rect UIFont::get_uvRect()
{
    UIFont* f = Last();
    // The call to get_sprite does work besides the test: its first lookup fits uvRect to the
    // sprite. It must therefore come before uvRect is read, as the order of this expression
    // ensures.
    return RectAlive(f->atlas) && f->get_sprite() != nullptr ? f->uvRect : Rect(0.0f, 0.0f, 1.0f, 1.0f);
}

void UIFont::set_uvRect(Rect value)
{
    UIFont* f = Last();
    // While the font has a sprite, the rectangle is derived from that sprite, so a value from
    // outside is ignored.
    if (f->get_sprite() != nullptr)
        return;
    // An exact comparison without tolerance: the smallest difference counts as a change and
    // refreshes the labels.
    if (f->uvRect.m_XMin == value.m_XMin && f->uvRect.m_YMin == value.m_YMin && f->uvRect.m_Width == value.m_Width &&
        f->uvRect.m_Height == value.m_Height)
        return;
    f->uvRect = value;
    f->RefreshUsers();
}

tressel::String* UIFont::get_spriteName()
{
    UIFont* f = Last();
    return f->glyphTable != nullptr ? f->glyphTable->atlasSpriteName : nullptr;
}

void UIFont::set_spriteName(tressel::String* value)
{
    UIFont* f = Last();
    // An unchanged name stops here. For a new one, RefreshUsers below is essential, because
    // get_sprite returns its cached entry without comparing names.
    if (f->glyphTable == nullptr || GrowListItemEquals(f->glyphTable->atlasSpriteName, value))
        return;
    f->glyphTable->atlasSpriteName = value;
    f->RefreshUsers();
}

bool UIFont::get_isUsable() { return RectAlive(engineFont) || (glyphTable != nullptr && glyphTable->get_isValid()); }

int32_t UIFont::get_defaultSize()
{
    UIFont* f = Last();
    // An engine font, or a font with no glyph table, uses engineFontSize, which starts at 16. A
    // bitmap font answers with its table's line size, and set_defaultSize does not touch that.
    if (f->get_usesEngineFont() || f->glyphTable == nullptr)
        return f->engineFontSize;
    return f->glyphTable->lineSize;
}

void UIFont::set_defaultSize(int32_t value) { Last()->engineFontSize = value; }

// Finds the font's entry in the atlas once and keeps it until RefreshUsers clears it. A first
// successful call changes state: it sets uvRect and may trim the glyph table, so even a plain read
// through get_uvRect can do so.
UISpriteEntry* UIFont::get_sprite()
{
    UIFont* f = Last();
    if (f->cachedSprite != nullptr)
        return f->cachedSprite;
    if (!RectAlive(f->atlas) || f->glyphTable == nullptr || FontNameEmpty(f->glyphTable->atlasSpriteName))
        return nullptr;
    UISpriteEntry* found = f->atlas->FindSprite(f->glyphTable->atlasSpriteName);
    // Second try under the font object's own name, for an atlas that holds the sprite under that
    // name.
    if (found == nullptr)
        found = f->atlas->FindSprite(f->get_name());
    // Clearing the name makes later calls leave at the empty-name test instead of searching the
    // atlas twice each time. A new name has to be set before the font looks again.
    if (found == nullptr)
        f->glyphTable->atlasSpriteName = nullptr;
    f->cachedSprite = found;
    if (found != nullptr)
        f->FitUVRectToSprite(found);
    f->MarkSymbolsChanged();
    return found;
}

// Sets uvRect to the sprite's area with its padding added back, because glyph positions refer to
// the untrimmed image. A sprite at 10,20 of size 30x40 with padding left 2, right 3, top 4 and
// bottom 5 gives an outer rectangle at 8,16 of size 35x49.
void UIFont::FitUVRectToSprite(UISpriteEntry* s)
{
    MovraEngine::Texture* texture = RectAlive(atlas) ? atlas->get_texture() : nullptr;
    if (!RectAlive(texture) || s == nullptr)
        return;
    const Rect outer(static_cast<float>(s->x - s->paddingLeft), static_cast<float>(s->y - s->paddingTop),
                     static_cast<float>(s->paddingLeft + s->width + s->paddingRight),
                     static_cast<float>(s->paddingTop + s->height + s->paddingBottom));
    // The atlas keeps y from the top; texture coordinates run from the bottom.
    const int32_t tw = texture->get_width(), th = texture->get_height();
    uvRect = UIMath::PixelsToUV(outer, tw, th);
    // Without padding nothing was cut off the image, so no glyph needs trimming.
    if (!s->get_hasPadding() || glyphTable == nullptr)
        return;
    // Back to pixels, this time by the glyph table's own texture size, which is the scale its
    // glyphs are kept in.
    const Rect pixels = UIMath::UVToPixels(uvRect, glyphTable->textureWidth, glyphTable->textureHeight, true);
    const Rect sprite(static_cast<float>(s->x), static_cast<float>(s->y), static_cast<float>(s->width),
                      static_cast<float>(s->height));
    // Passes the kept area relative to the outer corner, as left, top, right, bottom. In the
    // example above, if the step before gives back 8 and 16 as the corner, these are 2, 4, 32 and
    // 44; glyph parts outside them lie in the removed padding.
    glyphTable->Trim(RoundToInt(sprite.get_xMin() - pixels.get_xMin()), RoundToInt(sprite.get_yMin() - pixels.get_yMin()),
                     RoundToInt(sprite.get_xMax() - pixels.get_xMin()), RoundToInt(sprite.get_yMax() - pixels.get_yMin()));
}

void UIFont::set_replacement(UIFont* value)
{
    // A font cannot replace itself; asking for that removes the replacement.
    UIFont* next = value == this ? nullptr : value;
    if (replacement == next)
        return;
    // Setting A's replacement to B while B points to A would make a loop, so B's link is cut
    // first. This looks at the direct link only.
    if (next != nullptr && next->replacement == this)
        next->replacement = nullptr;
    // Refreshes once before the change, while the chain still leads to the old replacement, so
    // that labels related to it are reached. The call at the end does the same for the new chain.
    if (replacement != nullptr)
        RefreshUsers();
    replacement = next;
    if (next != nullptr)
    {
        // A replaced font gives up its own sources. They are not restored when the replacement is
        // later set to null, so the caller has to assign them again.
        premultipliedState = -1;
        material = nullptr;
        glyphTable = nullptr;
        engineFont = nullptr;
    }
    RefreshUsers();
}

bool UIFont::get_usesEngineFont() { return RectAlive(Last()->engineFont); }

MovraEngine::Font* UIFont::get_engineFontSource() { return Last()->engineFont; }

void UIFont::set_engineFontSource(MovraEngine::Font* value)
{
    UIFont* f = Last();
    if (f->engineFont == value)
        return;
    // The material in place belonged with the old engine font, so it goes too. The test is for
    // null and not for a live object, so a destroyed font's material is dropped as well.
    if (f->engineFont != nullptr)
        f->set_material(nullptr);
    f->engineFont = value;
    f->RefreshUsers();
}

void UIFont::set_engineFontStyle(int32_t value)
{
    UIFont* f = Last();
    if (f->engineFontStyle == value)
        return;
    f->engineFontStyle = value;
    f->RefreshUsers();
}

// Reads the texture from the engine font's own material and not from get_material, so a custom
// material or an atlas does not affect the answer.
MovraEngine::Texture* UIFont::get_engineFontTexture()
{
    MovraEngine::Font* font = get_engineFontSource();
    if (!RectAlive(font))
        return nullptr;
    MovraEngine::Material* m = font->get_material();
    return RectAlive(m) ? m->get_mainTexture() : nullptr;
}

// Tells each symbol that the sprite it resolved may no longer fit. It runs after a sprite lookup
// and after each refresh, and null entries in the list are skipped.
void UIFont::MarkSymbolsChanged()
{
    if (symbols == nullptr)
        return;
    for (int32_t i = 0; i < symbols->size; ++i)
        if (TextSymbol* s = symbols->items->Items()[i])
            s->MarkAsChanged();
}

void UIFont::RefreshUsers()
{
    // Goes down the chain first, so labels related to a replacement are refreshed as well, and
    // each font on the way drops its own cached sprite.
    if (RectAlive(replacement) && replacement != this)
        replacement->RefreshUsers();
    cachedSprite = nullptr;
    GrowList<UILabel*>* labels = UILabel::allLabels;
    if (labels != nullptr)
    {
        // Refreshing a label may change the list; walk a copy.
        std::vector<UILabel*> copy(labels->items != nullptr ? labels->items->Items() : nullptr,
                                   labels->items != nullptr ? labels->items->Items() + labels->count : nullptr);
        for (UILabel* label : copy)
        {
            // Labels that are destroyed, disabled or on an inactive object are passed over. The
            // live test must come first, as the other two call into the label.
            if (!RectAlive(label) || !label->get_enabled() || !label->get_gameObject()->get_activeInHierarchy())
                continue;
            // The font is remembered here because the next step takes it off the label. It can
            // differ from this font and still be related, for example when it is replaced by this
            // one.
            UIFont* used = label->bitmapFont;
            if (!AreRelated(used, this))
                continue;
            // Off and on again: the setter is given a different value each time, so the label sees
            // a change although it ends with the same font.
            label->set_bitmapFont(nullptr);
            label->set_bitmapFont(used);
        }
    }
    MarkSymbolsChanged();
}

// Tells whether the font is this one or one of its replacements. The walk starts at this font, so
// a font contains itself; null is contained in none. The 64 steps end a walk through a loop.
bool UIFont::ChainContains(UIFont* font)
{
    UIFont* f = this;
    for (int guard = 0; guard < 64 && f != nullptr; ++guard)
    {
        if (f == font)
            return font != nullptr;
        f = RectAlive(f->replacement) ? f->replacement : nullptr;
    }
    return false;
}

// Decides which labels RefreshUsers touches. Fonts are related if they are the same, if one is in
// the other's replacement chain, or if both use engine fonts whose first listed names match.
bool UIFont::AreRelated(UIFont* a, UIFont* b)
{
    if (!RectAlive(a) || !RectAlive(b))
        return false;
    if (a->get_usesEngineFont() && b->get_usesEngineFont())
    {
        tressel::ArrayOf<tressel::String*>* na = a->get_engineFontSource()->get_fontNames();
        tressel::ArrayOf<tressel::String*>* nb = b->get_engineFontSource()->get_fontNames();
        // A font that lists no names is related by identity only.
        if (na != nullptr && nb != nullptr && na->length > 0 && nb->length > 0 &&
            GrowListItemEquals(na->Items()[0], nb->Items()[0]))
            return true;
    }
    // Both directions are needed, as a chain runs one way. If A and B are both replaced by C, A
    // and B are not related by this line, but each is related to C, so the refresh that A passes
    // on to C still reaches B's labels.
    return a == b || a->ChainContains(b) || b->ChainContains(a);
}

// Looks through this font's own list, not that of its replacement, and returns the first symbol
// with the sequence. With create set, a missing one is added without a sprite name, which
// AddSymbol then fills in.
TextSymbol* UIFont::FindSymbol(tressel::String* sequence, bool create)
{
    tressel::List<TextSymbol*>* list = symbols;
    if (list == nullptr)
        list = symbols = tressel::NewList<TextSymbol*>();
    for (int32_t i = 0; i < list->size; ++i)
        if (TextSymbol* s = list->items->Items()[i]; s != nullptr && GrowListItemEquals(s->sequence, sequence))
            return s;
    if (!create)
        return nullptr;
    TextSymbol* made = TextSymbol::New();
    made->sequence = sequence;
    tressel::ListAdd(list, made);
    return made;
}

// Returns the first symbol in list order that fits, not the longest: with ":)" listed before
// ":))", the text ":))" gives ":)".
TextSymbol* UIFont::MatchSymbolAt(std::u16string_view text, int32_t offset, int32_t textLength)
{
    if (symbols == nullptr || symbols->size == 0)
        return nullptr;
    textLength = std::min<int32_t>(textLength, static_cast<int32_t>(text.size()));
    // textLength is an end position. In ":) hi :(" with offset 6 and textLength 8, 2 characters
    // remain, so ":(" is compared and ":-(" is skipped as too long.
    const int32_t remaining = textLength - offset;
    for (int32_t i = 0; i < symbols->size; ++i)
    {
        TextSymbol* s = symbols->items->Items()[i];
        if (s == nullptr)
            continue;
        const int32_t n = s->get_length();
        // Besides skipping empty symbols, this keeps the comparison below in range: a negative
        // offset, or one past the end, would make compare throw.
        if (n == 0 || n > remaining || offset < 0)
            continue;
        if (text.compare(static_cast<size_t>(offset), static_cast<size_t>(n), XUIText::View(s->sequence)) != 0)
            continue;
        // A matching text is not enough; the symbol must also validate against the atlas. If it
        // does not, the search goes on to later symbols.
        if (s->Validate(atlas))
            return s;
    }
    return nullptr;
}

void UIFont::AddSymbol(tressel::String* sequence, tressel::String* spriteName)
{
    // Adding a sequence that exists changes its sprite instead of making a second entry.
    TextSymbol* s = FindSymbol(sequence, true);
    s->spriteName = spriteName;
    s->MarkAsChanged();
    RefreshUsers();
}

void UIFont::RemoveSymbol(tressel::String* sequence)
{
    if (TextSymbol* s = FindSymbol(sequence, false))
    {
        for (int32_t i = 0; i < symbols->size; ++i)
            if (symbols->items->Items()[i] == s)
            {
                // Closes the gap by moving later entries down one place, which keeps their order
                // and so the priority MatchSymbolAt gives them. The version is raised as for any
                // change to a managed list, so a running enumeration can notice it.
                for (int32_t k = i + 1; k < symbols->size; ++k)
                    symbols->items->Items()[k - 1] = symbols->items->Items()[k];
                --symbols->size;
                ++symbols->version;
                break;
            }
    }
    RefreshUsers();
}

void UIFont::RenameSymbol(tressel::String* before, tressel::String* after)
{
    if (TextSymbol* s = FindSymbol(before, false))
    {
        s->sequence = after;
        // The stored length belongs to the old sequence, and MatchSymbolAt compares as many
        // characters as the length says. Renaming ":)" to ":-)" with a length of 2 left behind
        // would compare too few.
        s->length = 0;
    }
    RefreshUsers();
}

// Asks whether this font draws with the named sprite, either as its own glyph image or for one of
// its symbols. Its replacement is not asked, and an empty name gives false.
bool UIFont::UsesAtlasSprite(tressel::String* name)
{
    if (FontNameEmpty(name))
        return false;
    if (glyphTable != nullptr && GrowListItemEquals(glyphTable->atlasSpriteName, name))
        return true;
    if (symbols != nullptr)
        for (int32_t i = 0; i < symbols->size; ++i)
            if (TextSymbol* s = symbols->items->Items()[i]; s != nullptr && GrowListItemEquals(s->spriteName, name))
                return true;
    return false;
}

// The widget classes' registration links the font in and hands the text layout and the
// symbol lookup their access to bitmap fonts before any font exists.
void detail::LinkUIFont()
{
    // Whichever comes first, this call or a font's constructor, installs the hooks; the other
    // finds them set and leaves them.
    if (XUIText::fontAccess.glyphTable == nullptr)
        InstallFontAccess();
}
} // namespace XUI
