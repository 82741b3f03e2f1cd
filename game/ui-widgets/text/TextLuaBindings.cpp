// The font and label members the game's Lua scripts use. Colours cross boxed, distances,
// sizes and positions as vector tables.
#include "game/lua/LuaBinder.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/WidgetsImage.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/text/UILocalize.h"

namespace XUI
{
namespace
{
// Chains two label calls: the point becomes a character index, and the index becomes the word
// there. The point is in the label's local space. The index is handed on unchecked, so
// WordAtCharacter has to answer for a point that hits no character.
tressel::String* WordAtLocal(UILabel* l, MovraEngine::Vector2 p)
{
    return l->WordAtCharacter(l->GetCharacterAtLocalPosition(p));
}
// The same two steps as WordAtLocal, ending in the link lookup. Both helpers share
// GetCharacterAtLocalPosition, so a word and a link asked for at one point are looked up from the
// same character index.
tressel::String* LinkAtLocal(UILabel* l, MovraEngine::Vector2 p)
{
    return l->LinkAtCharacter(l->GetCharacterAtLocalPosition(p));
}
// The world-space form takes a Vector3 and goes through GetCharacterAtPosition, the label's world
// lookup. Passing a local point here would compile on the script side but pick the wrong
// character.
tressel::String* WordAtWorld(UILabel* l, MovraEngine::Vector3 p) { return l->WordAtCharacter(l->GetCharacterAtPosition(p)); }
tressel::String* LinkAtWorld(UILabel* l, MovraEngine::Vector3 p) { return l->LinkAtCharacter(l->GetCharacterAtPosition(p)); }
// Turns the label's out-parameter form into a returned string, since a script has no
// std::u16string to pass in.
tressel::String* WrapToFitText(UILabel* l, tressel::String* text)
{
    std::u16string wrapped;
    // Whatever WrapToFit reports besides the text is dropped here; the script gets just the
    // wrapped text.
    l->WrapToFit(text, wrapped);
    // The length is given explicitly in UTF-16 units, so the new string does not depend on a
    // terminator. An empty result becomes a string of length 0, not nil.
    return tressel::NewStringUtf16(wrapped.data(), static_cast<int32_t>(wrapped.size()));
}
// A void wrapper, so a script calling ProcessText gets no value back.
void ProcessLabelText(UILabel* l) { l->ProcessText(); }
// The font's symbol at an offset of a script's text; none for a nil text or an offset out of it.
TextSymbol* MatchFontSymbolAt(UIFont* f, tressel::String* text, int32_t offset, int32_t textLength)
{
    // Nil has to be caught before View is taken, because the rest of the function works on the
    // characters behind it.
    if (text == nullptr)
        return nullptr;
    const std::u16string_view view = XUIText::View(text);
    // textLength is the end of the range counted from the start of the text, not from offset. For
    // a text of 5 characters, offset 3 with textLength 5 leaves 2 characters to match, while
    // textLength 6 gives nil. An offset at or past textLength passes this test, but then nothing
    // remains and MatchSymbolAt finds no symbol.
    if (offset < 0 || textLength > static_cast<int32_t>(view.size()))
        return nullptr;
    return f->MatchSymbolAt(view, offset, textLength);
}
// The bitmap font is a static member of XUIText, so these two functions give the binder something
// to call for it. Setting it changes the font for every user of the text engine, not for one
// label.
UIFont* GetTextBitmapFont() { return XUIText::bitmapFont; }
void SetTextBitmapFont(UIFont* font) { XUIText::bitmapFont = font; }
} // namespace

// Registers four script classes. The names in quotes are what scripts call, so renaming a C++
// member is harmless to them, while changing a string breaks the scripts that use it.
void AddTextLuaBindings()
{
    using Game::LuaClass;
    // The text engine's bitmap font is a font of this library.
    LuaClass<void>("XUIText")
        .Static<&GetTextBitmapFont>("get_bitmapFont")
        .Static<&SetTextBitmapFont>("set_bitmapFont")
        .CommitMembers();
    // Some script names differ from the C++ ones: get_sprite and get_spriteName appear as
    // get_atlasSprite and get_atlasSpriteName. MatchSymbolAt goes through MatchFontSymbolAt,
    // because the member takes a string view and the script passes a string. AreRelated takes both
    // fonts as arguments and is therefore bound as static.
    LuaClass<UIFont>("UIFont")
        .Method<&UIFont::get_glyphTable>("get_glyphTable")
        .Method<&UIFont::set_glyphTable>("set_glyphTable")
        .Method<&UIFont::get_textureWidth>("get_textureWidth")
        .Method<&UIFont::set_textureWidth>("set_textureWidth")
        .Method<&UIFont::get_textureHeight>("get_textureHeight")
        .Method<&UIFont::set_textureHeight>("set_textureHeight")
        .Method<&UIFont::get_uvRect>("get_uvRect")
        .Method<&UIFont::set_uvRect>("set_uvRect")
        .Method<&UIFont::get_atlas>("get_atlas")
        .Method<&UIFont::set_atlas>("set_atlas")
        .Method<&UIFont::get_material>("get_material")
        .Method<&UIFont::set_material>("set_material")
        .Method<&UIFont::get_isPremultiplied>("get_isPremultiplied")
        .Method<&UIFont::get_isPackedFont>("get_isPackedFont")
        .Method<&UIFont::get_texture>("get_texture")
        .Method<&UIFont::get_sprite>("get_atlasSprite")
        .Method<&UIFont::get_spriteName>("get_atlasSpriteName")
        .Method<&UIFont::set_spriteName>("set_atlasSpriteName")
        .Method<&UIFont::get_isUsable>("get_isUsable")
        .Method<&UIFont::get_defaultSize>("get_defaultSize")
        .Method<&UIFont::set_defaultSize>("set_defaultSize")
        .Method<&UIFont::get_hasSymbols>("get_hasSymbols")
        .Method<&UIFont::get_replacement>("get_replacement")
        .Method<&UIFont::set_replacement>("set_replacement")
        .Method<&UIFont::get_usesEngineFont>("get_usesEngineFont")
        .Method<&UIFont::get_engineFontSource>("get_engineFontSource")
        .Method<&UIFont::set_engineFontSource>("set_engineFontSource")
        .Method<&UIFont::get_engineFontStyle>("get_engineFontStyle")
        .Method<&UIFont::set_engineFontStyle>("set_engineFontStyle")
        .Method<&UIFont::get_engineFontTexture>("get_engineFontTexture")
        .Method<&UIFont::RefreshUsers>("RefreshUsers")
        .Method<&UIFont::ChainContains>("ChainContains")
        .Static<&UIFont::AreRelated>("AreRelated")
        .Method<&UIFont::FindSymbol>("FindSymbol")
        .Method<&MatchFontSymbolAt>("MatchSymbolAt")
        .Method<&UIFont::AddSymbol>("AddSymbol")
        .Method<&UIFont::RemoveSymbol>("RemoveSymbol")
        .Method<&UIFont::RenameSymbol>("RenameSymbol")
        .Method<&UIFont::UsesAtlasSprite>("UsesAtlasSprite")
        .Commit();
    // Beware of the position names, which shift between the two sides. The script's
    // GetCharacterAtPosition is the C++ GetCharacterAtLocalPosition, and the script's
    // GetCharacterAtWorldPosition is the C++ GetCharacterAtPosition. The word and link lookups
    // follow the script's pattern: the plain name takes a local point, the World name a world
    // point. The cast on FitOffset picks the overload that takes just a string, as the bare name
    // would be ambiguous.
    LuaClass<UILabel>("UILabel")
        .Base("UIWidget")
        .Method<&UILabel::get_text>("get_text")
        .Method<&UILabel::set_text>("set_text")
        .Method<&UILabel::get_textColor>("get_textColor")
        .Method<&UILabel::set_textColor>("set_textColor")
        .Method<&UILabel::get_bitmapFont>("get_bitmapFont")
        .Method<&UILabel::set_bitmapFont>("set_bitmapFont")
        .Method<&UILabel::get_engineFont>("get_engineFont")
        .Method<&UILabel::set_engineFont>("set_engineFont")
        .Method<&UILabel::get_anyFont>("get_anyFont")
        .Method<&UILabel::SetAnyFont>("set_anyFont")
        .Method<&UIWidget::get_material>("get_material")
        .Method<&UIWidget::set_material>("set_material")
        .Method<&UILabel::get_fontSize>("get_fontSize")
        .Method<&UILabel::set_fontSize>("set_fontSize")
        .Method<&UILabel::get_defaultFontSize>("get_defaultFontSize")
        .Method<&UILabel::get_fontStyle>("get_fontStyle")
        .Method<&UILabel::set_fontStyle>("set_fontStyle")
        .Method<&UILabel::get_alignment>("get_alignment")
        .Method<&UILabel::set_alignment>("set_alignment")
        .Method<&UILabel::get_markupEnabled>("get_markupEnabled")
        .Method<&UILabel::set_markupEnabled>("set_markupEnabled")
        .Method<&UILabel::get_symbolStyle>("get_symbolStyle")
        .Method<&UILabel::set_symbolStyle>("set_symbolStyle")
        .Method<&UILabel::get_overflowMethod>("get_overflowMethod")
        .Method<&UILabel::set_overflowMethod>("set_overflowMethod")
        .Method<&UILabel::get_maxLineCount>("get_maxLineCount")
        .Method<&UILabel::set_maxLineCount>("set_maxLineCount")
        .Method<&UILabel::get_isMultiLine>("get_isMultiLine")
        .Method<&UILabel::set_isMultiLine>("set_isMultiLine")
        .Method<&UILabel::get_effectStyle>("get_effectStyle")
        .Method<&UILabel::set_effectStyle>("set_effectStyle")
        .Method<&UILabel::get_effectColor>("get_effectColor")
        .Method<&UILabel::set_effectColor>("set_effectColor")
        .Method<&UILabel::get_effectDistance>("get_effectDistance")
        .Method<&UILabel::set_effectDistance>("set_effectDistance")
        .Method<&UILabel::get_applyGradient>("get_applyGradient")
        .Method<&UILabel::set_applyGradient>("set_applyGradient")
        .Method<&UILabel::get_gradientTop>("get_gradientTop")
        .Method<&UILabel::set_gradientTop>("set_gradientTop")
        .Method<&UILabel::get_gradientBottom>("get_gradientBottom")
        .Method<&UILabel::set_gradientBottom>("set_gradientBottom")
        .Method<&UILabel::get_spacingX>("get_spacingX")
        .Method<&UILabel::set_spacingX>("set_spacingX")
        .Method<&UILabel::get_spacingY>("get_spacingY")
        .Method<&UILabel::set_spacingY>("set_spacingY")
        .Method<&UILabel::get_keepsTextCrisp>("get_keepsTextCrisp")
        .Method<&UILabel::get_processedText>("get_processedText")
        .Method<&UILabel::get_printedSize>("get_printedSize")
        .Method<&ProcessLabelText>("ProcessText")
        .Method<&UILabel::SizeToText>("SizeToText")
        .Method<&UILabel::GetCharacterAtLocalPosition>("GetCharacterAtPosition")
        .Method<&UILabel::GetCharacterAtPosition>("GetCharacterAtWorldPosition")
        .Method<&UILabel::MoveCharacterIndex>("MoveCharacterIndex")
        .Method<&UILabel::WordAtCharacter>("WordAtCharacter")
        .Method<&WordAtLocal>("WordAtPosition")
        .Method<&WordAtWorld>("WordAtWorldPosition")
        .Method<&UILabel::LinkAtCharacter>("LinkAtCharacter")
        .Method<&LinkAtLocal>("LinkAtPosition")
        .Method<&LinkAtWorld>("LinkAtWorldPosition")
        .Method<&WrapToFitText>("WrapToFit")
        .Method<static_cast<int32_t (UILabel::*)(tressel::String*)>(&UILabel::FitOffset)>("FitOffset")
        .Method<&UILabel::ShowProgressValue>("ShowProgressValue")
        .Method<&UILabel::ShowProgressPercent>("ShowProgressPercent")
        .Method<&UILabel::ShowPopupSelection>("ShowPopupSelection")
        .Commit();
    // The key is bound as a plain field, so writing it from a script runs no setter code; a script
    // that wants the new key shown calls Localize afterwards.
    LuaClass<UILocalize>("UILocalize")
        .Field<&UILocalize::localizationKey>("key")
        .Method<&UILocalize::set_value>("set_value")
        .Method<&UILocalize::Localize>("Localize")
        .Commit();
}
} // namespace XUI
