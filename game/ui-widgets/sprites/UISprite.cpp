/*
 * Turns an atlas and a sprite name into a cached sprite record and feeds it to the widget's layout
 * and drawing code through three function tables. The setters drop the cached record and mark the
 * widget changed; ResolveSprite looks it up again when borders, minimum sizes or drawing bounds
 * are asked for. The update step drops it too after a change, so a replaced atlas record is found
 * again by name. Drawing uses the cached record, or a plain name lookup, and hands texture
 * coordinates to the base class's Fill.
 */
#include "game/ui-widgets/sprites/UISprite.h"

#include <cmath>
#include <string>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
using MovraEngine::Rect;
using MovraEngine::Vector4;

tressel::ClassDef<UISprite, UISpriteBase> s_UISprite(
    kToolkitImage, kToolkitNamespace, "UISprite",
    [](tressel::ClassBuilder<UISprite>& c)
    {
        c.Field("mAtlas", &UISprite::mAtlas, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mSpriteName", &UISprite::mSpriteName, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mFillCenter", &UISprite::mFillCenter, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mSprite", &UISprite::mSprite, tressel::kFieldPrivate);
        c.Field("mSpriteSet", &UISprite::mSpriteSet, tressel::kFieldPrivate);
        c.Field("uvWindowEnabled", &UISprite::uvWindowEnabled);
        c.Field("uvScaleX", &UISprite::uvScaleX);
        c.Field("uvScaleY", &UISprite::uvScaleY);
        c.Field("uvOffsetX", &UISprite::uvOffsetX);
        c.Field("uvOffsetY", &UISprite::uvOffsetY);
        c.Constructor<&UISprite::Ctor>();
        c.Method<&UISprite::get_atlas>("get_atlas");
        c.Method<&UISprite::set_atlas>("set_atlas");
        c.Method<&UISprite::get_atlasSpriteName>("get_atlasSpriteName");
        c.Method<&UISprite::set_atlasSpriteName>("set_atlasSpriteName");
        c.Method<&UISprite::ResolveSprite>("ResolveSprite");
        c.Method<&UISprite::get_isValid>("get_isValid");
        c.Method<&UISprite::get_fillCenter>("get_fillCenter");
        c.Method<&UISprite::set_fillCenter>("set_fillCenter");
        MovraEngine::DeclareObsolete(c.GetClass(), "fillCenter", "Use 'centerType' instead");
    });

UISprite* AsSprite(UIWidget* widget) { return static_cast<UISprite*>(widget); }
float SpriteLerp(float from, float to, float factor) { return from + (to - from) * factor; }
int32_t SpriteRoundEven(float value) { return static_cast<int32_t>(std::nearbyint(value)); }
bool SpriteNameEmpty(tressel::String* text) { return text == nullptr || text->length == 0; }

// Smallest size at which a sliced or advanced sprite's borders and padding fit, but not less than
// base. With borders adding up to 21, pixel size 1 and paddings of 1 and 1, m is 23, then 24 to
// stay even.
int32_t AtlasMinimum(UISprite* s, float border, bool horizontal, int32_t base)
{
    if (s->mType != UISpriteBase::Sliced && s->mType != UISpriteBase::Advanced)
        return base;
    int32_t m = SpriteRoundEven(border * s->get_pixelSize());
    if (UISpriteEntry* e = s->ResolveSprite())
        m += horizontal ? e->paddingLeft + e->paddingRight : e->paddingTop + e->paddingBottom;
    if ((m & 1) != 0)
        ++m;
    return m > base ? m : base;
}
} // namespace

// Slots are filled by position, so the order must follow the declaration of RectVirtuals. Init and
// update are this class's own, and both call the UIWidget version themselves.
const RectVirtuals UISprite::kRectVirtuals = {
    &UIAnchoredRect::AlwaysTrue,          &UIWidget::WidgetGetAlpha,      &UIWidget::WidgetSetAlpha,
    &UIWidget::WidgetCalculateFinalAlpha, &UIWidget::WidgetLocalCorners,  &UIWidget::WidgetWorldCorners,
    &UIWidget::WidgetInvalidate,          &UIWidget::WidgetGetSides,      &UISprite::SpriteOnInit,
    &UIWidget::WidgetOnAnchor,            &UIWidget::WidgetOnStart,       &UISprite::SpriteOnUpdate,
    &UIWidget::WidgetOnEnable,            &UIWidget::WidgetOnDisable,     &UIWidget::WidgetSetRect,
    &UIWidget::WidgetParentHasChanged,
};

const WidgetVirtuals UISprite::kWidgetVirtuals = {
    &UIWidget::NoHostedObject,         &UIWidget::HostedEnabledNotImplemented, &UISprite::SpriteDrawingDimensions,
    &UISprite::SpriteMaterial,         &UIWidget::SetMaterialNotImplemented,   &UIWidget::MaterialTexture,
    &UIWidget::SetTextureNotImplemented, &UIWidget::MaterialShader,            &UIWidget::SetShaderNotImplemented,
    &UIWidget::BaseMarkAsChanged,      &UISprite::SpriteMakePixelPerfect,      &UISprite::AtlasMinWidth,
    &UISprite::AtlasMinHeight,         &UISprite::SpriteBorder,                &UIWidget::IgnoreBorder,
    &UISprite::SpriteFill,
};

const SpriteVirtuals UISprite::kSpriteVirtuals = {&UISprite::SpritePremultiplied, &UISprite::SpritePixelSize};

void UISprite::Ctor()
{
    SpriteCtor();
    vt = &kRectVirtuals;
    wvt = &kWidgetVirtuals;
    svt = &kSpriteVirtuals;
    // True is the neutral value: SpriteOnInit acts on this flag when it is false.
    mFillCenter = true;
}

// Null and empty count as the same name. A real change drops the cached record without looking up
// the new name, so a name the atlas lacks goes unnoticed until the next lookup.
void UISprite::set_atlasSpriteName(tressel::String* value)
{
    if (SpriteNameEmpty(value))
    {
        if (SpriteNameEmpty(mSpriteName))
            return;
        mSpriteName = tressel::NewString("");
    }
    else
    {
        if (GrowListItemEquals(mSpriteName, value))
            return;
        mSpriteName = value;
    }
    mSprite = nullptr;
    mSpriteSet = false;
    MarkAsChanged();
}

void UISprite::set_atlas(UIAtlas* value)
{
    if (mAtlas == value)
        return;
    // Detaching comes first, while SpriteMaterial still reports the old atlas's material.
    DetachFromPanel();
    mAtlas = value;
    mSpriteSet = false;
    mSprite = nullptr;
    if (SpriteNameEmpty(mSpriteName) && RectAlive(mAtlas))
    {
        tressel::List<UISpriteEntry*>* list = mAtlas->get_spriteList();
        if (list != nullptr && list->size > 0)
        {
            SetResolvedSprite(list->items->Items()[0]);
            mSpriteName = mSprite != nullptr ? mSprite->name : mSpriteName;
        }
    }
    if (!SpriteNameEmpty(mSpriteName))
    {
        tressel::String* name = mSpriteName;
        // Blanking the stored name makes the setter see a difference; with the same name in place
        // it would return early and leave the cached record alone.
        mSpriteName = tressel::NewString("");
        set_atlasSpriteName(name);
        MarkAsChanged();
    }
}

// Keeps mSpriteName in step with the lookup result. A null entry keeps the name of the record
// being dropped, so it can be looked up again; with no such record the name becomes empty.
void UISprite::SetResolvedSprite(UISpriteEntry* entry)
{
    MarkAsChanged();
    mSpriteSet = true;
    if (entry != nullptr)
    {
        mSprite = entry;
        mSpriteName = entry->name;
    }
    else
    {
        mSpriteName = mSprite != nullptr ? mSprite->name : tressel::NewString("");
        mSprite = nullptr;
    }
}

// Not a pure getter: a successful lookup goes through SetResolvedSprite, which marks the widget
// changed and may fill in an empty name, and get_isValid inherits that. An unknown name gives
// null; the first sprite is used for an empty name.
UISpriteEntry* UISprite::ResolveSprite()
{
    // False means the cached pointer is stale and must not be returned. True with a null pointer,
    // the state SpriteOnUpdate leaves, falls through to a new lookup.
    if (!mSpriteSet)
        mSprite = nullptr;
    else if (mSprite != nullptr)
        return mSprite;
    if (!RectAlive(mAtlas))
        return mSprite;
    if (!SpriteNameEmpty(mSpriteName))
    {
        UISpriteEntry* found = mAtlas->FindSprite(mSpriteName);
        if (found == nullptr)
            return nullptr;
        SetResolvedSprite(found);
    }
    if (mSprite != nullptr)
        return mSprite;
    tressel::List<UISpriteEntry*>* list = mAtlas->get_spriteList();
    if (list == nullptr || list->size == 0)
        return nullptr;
    SetResolvedSprite(list->items->Items()[0]);
    if (mSprite == nullptr)
    {
        const std::string line = tressel::StringToUtf8(mAtlas->get_name()) + kNoSpriteResolvedText;
        MovraEngine::Debug::LogError(tressel::NewString(line.c_str()));
        return nullptr;
    }
    return mSprite;
}

// A center that is already visible counts as filled whatever its type, so setting true keeps, say,
// a tiled center; an invisible one becomes Sliced9.
void UISprite::set_fillCenter(bool value)
{
    if (value == get_fillCenter())
        return;
    centerType = value ? Sliced9 : Invisible;
    MarkAsChanged();
}

MovraEngine::Material* UISprite::SpriteMaterial(UIWidget* self)
{
    UIAtlas* atlas = AsSprite(self)->mAtlas;
    return RectAlive(atlas) ? atlas->get_spriteMaterial() : nullptr;
}

MovraEngine::Vector4 UISprite::SpriteBorder(UIWidget* self)
{
    UISpriteEntry* e = AsSprite(self)->ResolveSprite();
    if (e == nullptr)
        return Vector4();
    // The order is left, bottom, right, top, so x + z is the horizontal total and y + w the
    // vertical one, as the minimum sizes expect.
    return Vector4(static_cast<float>(e->borderLeft), static_cast<float>(e->borderBottom),
                   static_cast<float>(e->borderRight), static_cast<float>(e->borderTop));
}

float UISprite::SpritePixelSize(UISpriteBase* self)
{
    UIAtlas* atlas = static_cast<UISprite*>(self)->mAtlas;
    return RectAlive(atlas) ? atlas->get_pixelSize() : 1.0f;
}

bool UISprite::SpritePremultiplied(UISpriteBase* self)
{
    UIAtlas* atlas = static_cast<UISprite*>(self)->mAtlas;
    return RectAlive(atlas) && atlas->get_premultipliedAlpha();
}

int32_t UISprite::AtlasMinWidth(UIWidget* self)
{
    const Vector4 b = self->get_border();
    return AtlasMinimum(AsSprite(self), b.x + b.z, true, UISpriteBase::SpriteMinWidth(self));
}

int32_t UISprite::AtlasMinHeight(UIWidget* self)
{
    const Vector4 b = self->get_border();
    return AtlasMinimum(AsSprite(self), b.y + b.w, false, UISpriteBase::SpriteMinHeight(self));
}

MovraEngine::Vector4 UISprite::SpriteDrawingDimensions(UIWidget* self)
{
    UISprite* s = AsSprite(self);
    const MovraEngine::Vector2 fraction = self->get_pivotFraction();
    const float W = static_cast<float>(self->width);
    const float H = static_cast<float>(self->height);
    float x0 = -fraction.x * W;
    float y0 = -fraction.y * H;
    float x1 = x0 + W;
    float y1 = y0 + H;
    UISpriteEntry* e = s->ResolveSprite();
    if (e != nullptr && s->mType != Tiled)
    {
        float l = static_cast<float>(e->paddingLeft), r = static_cast<float>(e->paddingRight);
        float t = static_cast<float>(e->paddingTop), b = static_cast<float>(e->paddingBottom);
        const int32_t sw = e->width + e->paddingLeft + e->paddingRight;
        const int32_t sh = e->height + e->paddingTop + e->paddingBottom;
        float sx = 1.0f, sy = 1.0f;
        // Simple and filled sprites stretch with the widget, so their padding is scaled by widget
        // size over padded sprite size; other types keep scale 1. The size test also keeps the
        // divisions from dividing by zero.
        if (sw > 0 && sh > 0 && (s->mType == Simple || s->mType == Filled))
        {
            // Matches the even size SpriteMakePixelPerfect picks: an unpadded sprite 31 wide in a
            // widget 32 wide has sx of about 1.032, and one extra unit on the right leaves about
            // 30.97 to draw instead of 32.
            if ((sw & 1) != 0)
                r += 1.0f;
            if ((sh & 1) != 0)
                t += 1.0f;
            sx = W / static_cast<float>(sw);
            sy = H / static_cast<float>(sh);
        }
        // A flipped picture is mirrored, so its padding changes sides with it.
        if (s->mFlip == Horizontally || s->mFlip == Both)
        {
            x0 += r * sx;
            x1 -= l * sx;
        }
        else
        {
            x0 += l * sx;
            x1 -= r * sx;
        }
        if (s->mFlip == Vertically || s->mFlip == Both)
        {
            y0 += t * sy;
            y1 -= b * sy;
        }
        else
        {
            y0 += b * sy;
            y1 -= t * sy;
        }
    }
    Vector4 br;
    if (RectAlive(s->mAtlas))
    {
        const Vector4 border = self->get_border();
        const float pixel = s->get_pixelSize();
        br = Vector4(border.x * pixel, border.y * pixel, border.z * pixel, border.w * pixel);
    }
    const float fw = br.x + br.z;
    const float fh = br.y + br.w;
    const Vector4 rg = self->drawRegion;
    // drawRegion moves the edges between limits that leave room for both borders. With x0 = 0, x1
    // = 100, fw = 20 and a region from 0 to 0.5, the left edge is 0 and the right edge 20 + 80 *
    // 0.5 = 60; a region ending at 0 would still leave 20.
    return Vector4(SpriteLerp(x0, x1 - fw, rg.x), SpriteLerp(y0, y1 - fh, rg.y), SpriteLerp(x0 + fw, x1, rg.z),
                   SpriteLerp(y0 + fh, y1, rg.w));
}

void UISprite::SpriteMakePixelPerfect(UIWidget* self)
{
    UISprite* s = AsSprite(self);
    UISpriteEntry* e = s->ResolveSprite();
    if (e == nullptr)
        return;
    UIWidget::BaseMakePixelPerfect(self);
    if (s->mType == Tiled)
        return;
    if (!RectAlive(self->get_mainTexture()))
        return;
    if (s->mType == Simple || s->mType == Filled || !e->get_hasBorder())
    {
        const float pixel = s->get_pixelSize();
        int32_t w = RoundToInt(pixel * static_cast<float>(e->width + e->paddingLeft + e->paddingRight));
        int32_t h = RoundToInt(pixel * static_cast<float>(e->height + e->paddingTop + e->paddingBottom));
        // Sizes are rounded up to even: width 30 with paddings 1 and 2 at pixel size 1 gives 33,
        // then 34.
        if ((w & 1) != 0)
            ++w;
        if ((h & 1) != 0)
            ++h;
        self->set_width(w);
        self->set_height(h);
    }
}

void UISprite::SpriteFill(UIWidget* self, GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                          GrowList<MovraEngine::Color32>* c)
{
    UISprite* s = AsSprite(self);
    MovraEngine::Texture* texture = self->get_mainTexture();
    if (!RectAlive(texture))
        return;
    // Avoids ResolveSprite, whose successful lookup would mark the widget changed again while its
    // geometry is being built.
    if (s->mSprite == nullptr)
        s->mSprite = RectAlive(s->mAtlas) ? s->mAtlas->FindSprite(s->mSpriteName) : nullptr;
    UISpriteEntry* e = s->mSprite;
    if (e == nullptr)
        return;
    const int32_t tw = texture->get_width();
    const int32_t th = texture->get_height();
    Rect outer(static_cast<float>(e->x), static_cast<float>(e->y), static_cast<float>(e->width),
               static_cast<float>(e->height));
    Rect inner(static_cast<float>(e->x + e->borderLeft), static_cast<float>(e->y + e->borderTop),
               static_cast<float>(e->width - e->borderLeft - e->borderRight),
               static_cast<float>(e->height - e->borderTop - e->borderBottom));
    outer = UIMath::PixelsToUV(outer, tw, th);
    inner = UIMath::PixelsToUV(inner, tw, th);
    if (s->uvWindowEnabled)
    {
        // Offsets are in texture coordinates of the whole atlas, so 0.5 moves by half the texture,
        // not half the sprite.
        outer = Rect(outer.get_xMin() + s->uvOffsetX, outer.get_yMin() + s->uvOffsetY,
                     outer.get_width() * s->uvScaleX, outer.get_height() * s->uvScaleY);
        inner = Rect(inner.get_xMin() + s->uvOffsetX, inner.get_yMin() + s->uvOffsetY,
                     inner.get_width() * s->uvScaleX, inner.get_height() * s->uvScaleY);
    }
    s->Fill(v, u, c, outer, inner);
}

void UISprite::SpriteOnInit(UIAnchoredRect* self)
{
    UISprite* s = static_cast<UISprite*>(self);
    // Carries the old flag over to centerType. Resetting it to true makes this happen once, so a
    // later init does not hide a center made visible since.
    if (!s->mFillCenter)
    {
        s->mFillCenter = true;
        s->centerType = Invisible;
    }
    UIWidget::WidgetOnInit(self);
}

void UISprite::SpriteOnUpdate(UIAnchoredRect* self)
{
    UIWidget::WidgetOnUpdate(self);
    UISprite* s = static_cast<UISprite*>(self);
    // Leaves mSpriteSet true with no record, which forces a fresh lookup; a record kept across a
    // change might no longer belong to the atlas. Raising changed covers the case where mSpriteSet
    // alone was false.
    if (s->changed || !s->mSpriteSet)
    {
        s->mSpriteSet = true;
        s->mSprite = nullptr;
        s->changed = true;
    }
}

// The empty body is enough: a reference to this function makes a linker take this object file from
// a static library, and the static registration comes with it.
void detail::LinkUISprite() {}
} // namespace XUI
