// The atlas, sprite-record, sprite-widget and flip-book members the game's Lua scripts use (the
// atlas's sprite list crosses as an array, colours boxed).
#include "game/lua/LuaBinderLists.h"
#include "game/ui-widgets/WidgetsImage.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UI2DSprite.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/sprites/UISpriteAnimation.h"

namespace XUI
{
// Members are bound by pointer, so the compiler checks that each exists, but the strings are what
// scripts look up: renaming a C++ member leaves scripts working as long as its string stays the
// same.
void AddSpriteLuaBindings()
{
    using Game::LuaClass;
    // The fields are bound as plain data members, so a script's write goes into the record without
    // any setter running. New is bound as a static function because a script has no record to call
    // it on yet.
    LuaClass<UISpriteEntry>("UISpriteEntry")
        .Static<&UISpriteEntry::New>("New")
        .Field<&UISpriteEntry::name>("name")
        .Field<&UISpriteEntry::x>("x")
        .Field<&UISpriteEntry::y>("y")
        .Field<&UISpriteEntry::width>("width")
        .Field<&UISpriteEntry::height>("height")
        .Field<&UISpriteEntry::borderLeft>("borderLeft")
        .Field<&UISpriteEntry::borderRight>("borderRight")
        .Field<&UISpriteEntry::borderTop>("borderTop")
        .Field<&UISpriteEntry::borderBottom>("borderBottom")
        .Field<&UISpriteEntry::paddingLeft>("paddingLeft")
        .Field<&UISpriteEntry::paddingRight>("paddingRight")
        .Field<&UISpriteEntry::paddingTop>("paddingTop")
        .Field<&UISpriteEntry::paddingBottom>("paddingBottom")
        .Method<&UISpriteEntry::get_hasBorder>("get_hasBorder")
        .Method<&UISpriteEntry::get_hasPadding>("get_hasPadding")
        .Method<&UISpriteEntry::SetRect>("SetRect")
        .Method<&UISpriteEntry::SetPadding>("SetPadding")
        .Method<&UISpriteEntry::SetBorder>("SetBorder")
        .Method<&UISpriteEntry::CopyFrom>("CopyFrom")
        .Method<&UISpriteEntry::CopyBorderFrom>("CopyBorderFrom")
        .Commit();
    // Apart from the one plain field, the atlas is reached through its accessors, so reads and
    // writes from scripts run the same code as those from C++. AreRelated is called on the class
    // and not on an atlas.
    LuaClass<UIAtlas>("UIAtlas")
        .Field<&UIAtlas::suppressChangeBroadcast>("suppressChangeBroadcast")
        .Method<&UIAtlas::get_spriteMaterial>("get_spriteMaterial")
        .Method<&UIAtlas::set_spriteMaterial>("set_spriteMaterial")
        .Method<&UIAtlas::SetMaterialWithTag>("SetMaterialWithTag")
        .Method<&UIAtlas::get_materialTag>("get_materialTag")
        .Method<&UIAtlas::get_premultipliedAlpha>("get_premultipliedAlpha")
        .Method<&UIAtlas::get_texture>("get_texture")
        .Method<&UIAtlas::get_pixelSize>("get_pixelSize")
        .Method<&UIAtlas::set_pixelSize>("set_pixelSize")
        .Method<&UIAtlas::get_replacement>("get_replacement")
        .Method<&UIAtlas::set_replacement>("set_replacement")
        .Method<&UIAtlas::get_legacyUnits>("get_legacyUnits")
        .Method<&UIAtlas::set_legacyUnits>("set_legacyUnits")
        .Method<&UIAtlas::FindSprite>("FindSprite")
        .Method<&UIAtlas::get_spriteList>("get_spriteList")
        .Method<&UIAtlas::set_spriteList>("set_spriteList")
        .Method<&UIAtlas::SortByName>("SortByName")
        .Method<&UIAtlas::MarkAsChanged>("MarkAsChanged")
        .Static<&UIAtlas::AreRelated>("AreRelated")
        .Commit();
    // The parent is given as a string that the compiler cannot check; it has to match the name
    // under which the parent class is known to Lua. The members listed here are those of the
    // sprite itself.
    LuaClass<UISprite>("UISprite")
        .Base("UIBasicSprite")
        .Field<&UISprite::uvWindowEnabled>("uvWindowEnabled")
        .Field<&UISprite::uvScaleX>("uvScaleX")
        .Field<&UISprite::uvScaleY>("uvScaleY")
        .Field<&UISprite::uvOffsetX>("uvOffsetX")
        .Field<&UISprite::uvOffsetY>("uvOffsetY")
        .Method<&UISprite::get_atlas>("get_atlas")
        .Method<&UISprite::set_atlas>("set_atlas")
        .Method<&UISprite::get_atlasSpriteName>("get_atlasSpriteName")
        .Method<&UISprite::set_atlasSpriteName>("set_atlasSpriteName")
        .Method<&UISprite::ResolveSprite>("ResolveSprite")
        .Method<&UISprite::get_isValid>("get_isValid")
        .Method<&UISprite::get_fillCenter>("get_fillCenter")
        .Method<&UISprite::set_fillCenter>("set_fillCenter")
        .Commit();
    // nextSprite is not bound, so a script changes the picture through set_sprite2D, which acts at
    // once and, when the sprite really changes, cancels a switch still waiting for the next
    // update.
    LuaClass<UI2DSprite>("UI2DSprite")
        .Base("UIBasicSprite")
        .Method<&UI2DSprite::get_sprite2D>("get_sprite2D")
        .Method<&UI2DSprite::set_sprite2D>("set_sprite2D")
        .Commit();
    // Order matters to scripts: LoadTightData sets every group back to white and SetGroupColor
    // ignores groups that are not loaded, so colours are set after loading. Setting another sprite
    // keeps the loaded points and colours, which then map onto the new sprite's texture area. The
    // data asset itself is not bound here.
    LuaClass<UI2DSpriteTight>("UI2DSpriteTight")
        .Base("UIBasicSprite")
        .Method<&UI2DSpriteTight::get_sprite2D>("get_sprite2D")
        .Method<&UI2DSpriteTight::set_sprite2D>("set_sprite2D")
        .Method<&UI2DSpriteTight::LoadTightData>("LoadTightData")
        .Method<&UI2DSpriteTight::SetGroupColor>("SetGroupColor")
        .Commit();
    // frames and isPlaying have getters only, so a script influences them through the prefix,
    // RebuildSpriteList and Restart. The flip-book for engine sprites, UI2DSpriteAnimation, is a
    // different class and is not bound in this function.
    LuaClass<UISpriteAnimation>("UISpriteAnimation")
        .Method<&UISpriteAnimation::get_frames>("get_frames")
        .Method<&UISpriteAnimation::get_framesPerSecond>("get_framesPerSecond")
        .Method<&UISpriteAnimation::set_framesPerSecond>("set_framesPerSecond")
        .Method<&UISpriteAnimation::get_namePrefix>("get_namePrefix")
        .Method<&UISpriteAnimation::set_namePrefix>("set_namePrefix")
        .Method<&UISpriteAnimation::get_loop>("get_loop")
        .Method<&UISpriteAnimation::set_loop>("set_loop")
        .Method<&UISpriteAnimation::get_isPlaying>("get_isPlaying")
        .Method<&UISpriteAnimation::RebuildSpriteList>("RebuildSpriteList")
        .Method<&UISpriteAnimation::Restart>("Restart")
        .Commit();
}
} // namespace XUI
