// Internal calls of Sprite (read access), of SpriteRenderer (its sprite and colour) and of
// Sprites.DataUtility (the UV rectangles, padding and minimum size that user-interface layout
// reads).
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include <cstdint>

#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Textures/Objects/Sprite.h"

namespace RenderingBindings
{
namespace
{
// Strict conversion: a null, dead or non-sprite object raises System.NullReferenceException.
::Sprite& ThisSprite(ScriptingObjectPtr self)
{
    ::Sprite* sprite = dynamic_cast<::Sprite*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    // Covers a missing object and an object of another class alike, since the cast gives null for
    // both.
    if (sprite == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *sprite;
}

// Null check for by-address arguments of the sprite and sprite-renderer calls, for the colour that
// set_color reads as well as for results.
template <class T>
T& SpriteOut(T* pointer)
{
    if (pointer == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    return *pointer;
}

// Packing mode in the low two bits: 1 is packed tightly, where no rectangle describes the sprite.
bool IsTightlyPacked(const ::Sprite& sprite)
{
    // Only the low two bits count: 5 masks to 1 and is tight, 6 masks to 2 and is not.
    return (sprite.GetRenderData().settingsRaw & 3u) == 1u;
}

void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value)
{
    // The sprite is resolved before the output address is tested, so a bad self is the error
    // reported when both are wrong.
    const Rectf& rect = ThisSprite(self).GetRect();
    SpriteOut(value) = rect;
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self) { return ThisSprite(self).GetPixelsToUnits(); }

ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    // The texture is found through its identifier, so no texture pointer is held here.
    return GetScriptingWrapperForInstanceID(ThisSprite(self).GetRenderData().texture.GetInstanceID());
}

void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* value)
{
    ::Sprite& sprite = ThisSprite(self);
    // Tested before the output is touched, so the caller's rectangle keeps its old contents when
    // this raises.
    if (IsTightlyPacked(sprite))
        ScriptApi::RaiseMovraException("Sprite is not rectangle-packed. TextureRect is invalid.");
    SpriteOut(value) = sprite.GetRenderData().textureRect;
}

void Sprite_Internal_GetTextureRectOffset(ScriptingObjectPtr sprite, Vector2f* value)
{
    ::Sprite& native = ThisSprite(sprite);
    if (IsTightlyPacked(native))
        ScriptApi::RaiseMovraException("Sprite is not rectangle-packed. TextureRectOffset is invalid.");
    const SpriteVector2& offset = native.GetRenderData().textureRectOffset;
    // The sprite stores its own two-float type, so the components are copied one by one into the
    // type the caller passes.
    SpriteOut(value) = Vector2f(offset.x, offset.y);
}

void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, SpriteVector4* value)
{
    const SpriteVector4& border = ThisSprite(self).GetBorder();
    SpriteOut(value) = border;
}

// These three return their four floats by value, whereas the border getter writes through an
// address. The shape of each body is part of the call's signature.
SpriteVector4 DataUtility_GetInnerUV(ScriptingObjectPtr sprite) { return ThisSprite(sprite).GetInnerUV(); }
SpriteVector4 DataUtility_GetOuterUV(ScriptingObjectPtr sprite) { return ThisSprite(sprite).GetOuterUV(); }
SpriteVector4 DataUtility_GetPadding(ScriptingObjectPtr sprite) { return ThisSprite(sprite).GetPadding(); }

// The smallest size at which opposite borders do not overlap: x plus z across, y plus w up.
// Borders of (4, 6, 8, 10) give 12 by 16, and a sprite without borders gives zero.
void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* value)
{
    const SpriteVector4& border = ThisSprite(sprite).GetBorder();
    SpriteOut(value) = Vector2f(border.x + border.z, border.y + border.w);
}

::SpriteRenderer& ThisSpriteRenderer(ScriptingObjectPtr self)
{
    ::SpriteRenderer* renderer = dynamic_cast<::SpriteRenderer*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    // The same strict rule as ThisSprite, for the renderer component.
    if (renderer == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *renderer;
}

ScriptingObjectPtr SpriteRenderer_GetSprite_INTERNAL(ScriptingObjectPtr self)
{
    return GetScriptingWrapperForInstanceID(ThisSpriteRenderer(self).GetSpriteID());
}

void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    ::SpriteRenderer& renderer = ThisSpriteRenderer(self);
    // Null clears the sprite by storing identifier 0; the test keeps null away from GetInstanceID.
    renderer.SetSprite(sprite != nullptr ? ScriptApi::GetInstanceID(sprite) : 0);
}

void SpriteRenderer_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* value)
{
    const ColorRGBAf& color = ThisSpriteRenderer(self).GetColor();
    SpriteOut(value) = color;
}

void SpriteRenderer_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    ::SpriteRenderer& renderer = ThisSpriteRenderer(self);
    // The const_cast only lets the input share SpriteOut; this body does not modify the colour.
    renderer.SetColor(SpriteOut(const_cast<ColorRGBAf*>(value)));
}

struct SpriteBodyEntry
{
    const char* name;
    tressel::InternalCall body;
};
// Three macros because the managed prefixes differ. In each, the text after the underscore of the
// function name must match the managed method exactly.
#define SPRITE_BODY(name) {"MovraEngine.Sprite::" #name, tressel::InternalCallOf<&Sprite_##name>()}
#define SPRITE_RENDERER_BODY(name) \
    {"MovraEngine.SpriteRenderer::" #name, tressel::InternalCallOf<&SpriteRenderer_##name>()}
// DataUtility sits one level deeper, under Sprites, although its functions carry only the
// DataUtility prefix.
#define DATA_UTILITY_BODY(name) \
    {"MovraEngine.Sprites.DataUtility::" #name, tressel::InternalCallOf<&DataUtility_##name>()}
// A body becomes callable from scripts only through a row here, so a new function needs both.
const SpriteBodyEntry kSpriteBodies[] = {
    SPRITE_BODY(INTERNAL_get_rect),         SPRITE_BODY(get_pixelsPerUnit),
    SPRITE_BODY(get_texture),               SPRITE_BODY(INTERNAL_get_textureRect),
    SPRITE_BODY(Internal_GetTextureRectOffset), SPRITE_BODY(INTERNAL_get_border),
    DATA_UTILITY_BODY(GetInnerUV),          DATA_UTILITY_BODY(GetOuterUV),
    DATA_UTILITY_BODY(GetPadding),          DATA_UTILITY_BODY(Internal_GetMinSize),
    SPRITE_RENDERER_BODY(GetSprite_INTERNAL), SPRITE_RENDERER_BODY(SetSprite_INTERNAL),
    SPRITE_RENDERER_BODY(INTERNAL_get_color), SPRITE_RENDERER_BODY(INTERNAL_set_color),
};
#undef SPRITE_BODY
#undef DATA_UTILITY_BODY
#undef SPRITE_RENDERER_BODY

// Initialising the flag walks the table and registers each row before the program's main code
// runs.
const bool s_SpriteBodiesRegistered = [] {
    for (const SpriteBodyEntry& entry : kSpriteBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace

// An empty anchor: a reference to it pulls in this unit and therefore the registration above.
void LinkSpriteBindings() {}
} // namespace RenderingBindings
