/*
 * Implements a sprite widget that draws a texture taken from a direct reference, from a material
 * or from an encoded image asset decoded on demand. The function tables connect the generic widget
 * calls to the static methods here, and Ctor has to install them before any such call. TextureFill
 * turns the pixel border and the fractional mRect into the two rectangles that the base class Fill
 * expects. Setters that change the texture, material, shader or image detach from the panel first,
 * then change the fields, reset the cached premultiplied state and mark the widget as changed.
 */
#include "game/ui-widgets/widgets/UITexture.h"

#include <cmath>

#include "game/ui-toolkit/ToolkitImage.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "game/ui-toolkit/UIMath.h"
#include "platform/tressel/Text.h"

namespace XUI
{
namespace
{
using MovraEngine::Vector4;

tressel::ClassDef<UITexture, UISpriteBase> s_UITexture(
    kToolkitImage, kToolkitNamespace, "UITexture",
    [](tressel::ClassBuilder<UITexture>& c)
    {
        c.Field("mRect", &UITexture::mRect, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mTexture", &UITexture::mTexture, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mMat", &UITexture::mMat, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mShader", &UITexture::mShader, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mBorder", &UITexture::mBorder, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mImageAsset", &UITexture::mImageAsset, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        // The cached premultiplied state and the decoded texture carry no SerializeField, as both
        // can be worked out again from the other fields.
        c.Field("mPMA", &UITexture::mPMA, tressel::kFieldPrivate);
        c.Field("mDecoded", &UITexture::mDecoded, tressel::kFieldPrivate);
        c.Constructor<&UITexture::Ctor>();
        c.Method<&UITexture::get_uvRect>("get_uvRect");
        c.Method<&UITexture::set_uvRect>("set_uvRect");
        c.Method<&UITexture::get_imageAsset>("get_imageAsset");
        c.Method<&UITexture::set_imageAsset>("set_imageAsset");
        c.Method<&UITexture::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

// An unchecked cast; it holds because these functions are reached through the tables that Ctor
// installs on a UITexture.
UITexture* AsTexture(UIWidget* widget) { return static_cast<UITexture*>(widget); }

float TextureLerp(float from, float to, float factor) { return from + (to - from) * factor; }
} // namespace

// The entries are matched by position, so their order has to follow the declaration of
// WidgetVirtuals.
const WidgetVirtuals UITexture::kWidgetVirtuals = {
    &UIWidget::NoHostedObject,        &UIWidget::HostedEnabledNotImplemented, &UITexture::TextureDrawingDimensions,
    &UITexture::TextureMaterial,      &UITexture::TextureSetMaterial,         &UITexture::TextureMainTexture,
    &UITexture::TextureSetMainTexture, &UITexture::TextureShader,             &UITexture::TextureSetShader,
    &UIWidget::BaseMarkAsChanged,     &UITexture::TextureMakePixelPerfect,    &UISpriteBase::SpriteMinWidth,
    &UISpriteBase::SpriteMinHeight,   &UITexture::TextureBorder,              &UITexture::TextureSetBorder,
    &UITexture::TextureFill,
};

// The pixel size is fixed at 1 for this widget, so borders and tiles are drawn at one unit per
// texture pixel.
const SpriteVirtuals UITexture::kSpriteVirtuals = {&UITexture::TexturePremultiplied, &UISpriteBase::UnitPixelSize};

void UITexture::Ctor()
{
    SpriteCtor();
    vt = &UIWidget::kRectVirtuals;
    wvt = &kWidgetVirtuals;
    svt = &kSpriteVirtuals;
    // The default rectangle covers the whole texture, in fractions of its size.
    mRect = MovraEngine::Rect(0.0f, 0.0f, 1.0f, 1.0f);
    // -1 means not yet determined; TexturePremultiplied replaces it with 0 or 1.
    mPMA = -1;
}

void UITexture::set_uvRect(MovraEngine::Rect value)
{
    if (mRect.m_XMin == value.m_XMin && mRect.m_YMin == value.m_YMin && mRect.m_Width == value.m_Width &&
        mRect.m_Height == value.m_Height)
        return;
    mRect = value;
    MarkAsChanged();
}

void UITexture::set_imageAsset(MovraEngine::TextAsset* value)
{
    if (mImageAsset == value)
        return;
    // The widget made mDecoded itself, so it has to destroy it before the asset it came from is
    // replaced; otherwise the old texture would be left behind without an owner. The next
    // TextureMainTexture call that reaches the new asset decodes it.
    if (RectAlive(mDecoded))
        MovraEngine::Object::DestroyImmediate(mDecoded);
    mDecoded = nullptr;
    DetachFromPanel();
    mImageAsset = value;
    mPMA = -1;
    MarkAsChanged();
}

void UITexture::OnDestroy()
{
    DetachFromPanel();
    // The assigned texture is only let go, since the widget does not own it. Just the decoded one
    // is destroyed.
    mTexture = nullptr;
    if (RectAlive(mDecoded))
        MovraEngine::Object::Destroy(mDecoded);
    mDecoded = nullptr;
}

// Looks for a texture in a fixed order: the assigned one, the material's, then the image asset. A
// live material ends the search even if it has no texture. This getter can create a texture and
// mark the widget as changed on its first use of an asset.
MovraEngine::Texture* UITexture::TextureMainTexture(UIWidget* self)
{
    UITexture* t = AsTexture(self);
    if (RectAlive(t->mTexture))
        return t->mTexture;
    if (RectAlive(t->mMat))
        return t->mMat->get_mainTexture();
    if (RectAlive(t->mImageAsset))
    {
        if (!RectAlive(t->mDecoded))
        {
            MovraEngine::Texture2D* decoded = MovraEngine::Texture2D::New(0, 0);
            tressel::ArrayOf<uint8_t>* bytes = t->mImageAsset->get_bytes();
            // Bytes that do not decode leave no texture rather than an empty one.
            if (bytes == nullptr || !decoded->LoadImage(bytes))
            {
                // The failed texture is destroyed at once and mDecoded stays unset, so a later
                // call tries the asset again.
                MovraEngine::Object::DestroyImmediate(decoded);
                return nullptr;
            }
            // Stored before MarkAsChanged, so a nested request for the texture would find it
            // instead of decoding a second time.
            t->mDecoded = decoded;
            self->MarkAsChanged();
        }
        return t->mDecoded;
    }
    return nullptr;
}

void UITexture::TextureSetMainTexture(UIWidget* self, MovraEngine::Texture* value)
{
    UITexture* t = AsTexture(self);
    if (t->mTexture == value)
        return;
    // Detaching comes before the assignment, while the getters still report the old texture. The
    // other setters here keep the same order.
    self->DetachFromPanel();
    t->mTexture = value;
    t->mPMA = -1;
    self->MarkAsChanged();
}

MovraEngine::Material* UITexture::TextureMaterial(UIWidget* self) { return AsTexture(self)->mMat; }

void UITexture::TextureSetMaterial(UIWidget* self, MovraEngine::Material* value)
{
    UITexture* t = AsTexture(self);
    if (t->mMat == value)
        return;
    self->DetachFromPanel();
    // Material and shader exclude each other: setting one clears the other, as TextureShader would
    // prefer the material's shader anyway.
    t->mShader = nullptr;
    t->mMat = value;
    t->mPMA = -1;
    self->MarkAsChanged();
}

MovraEngine::Shader* UITexture::TextureShader(UIWidget* self)
{
    UITexture* t = AsTexture(self);
    if (RectAlive(t->mMat))
        return t->mMat->get_shader();
    // With no material and no live shader, the default is looked up and kept in mShader, so the
    // lookup is not repeated while that shader lives.
    if (!RectAlive(t->mShader))
        t->mShader = MovraEngine::Shader::Find(tressel::NewString(kUIDefaultShader));
    return t->mShader;
}

void UITexture::TextureSetShader(UIWidget* self, MovraEngine::Shader* value)
{
    UITexture* t = AsTexture(self);
    if (t->mShader == value)
        return;
    self->DetachFromPanel();
    t->mShader = value;
    t->mMat = nullptr;
    t->mPMA = -1;
    self->MarkAsChanged();
}

// Decides from the name of the material's shader and caches the answer, so the string search runs
// once per reset. Without a live material or shader the answer is false. A new setter that affects
// the material must put mPMA back to -1, or drawing colours keep following the old answer.
bool UITexture::TexturePremultiplied(UISpriteBase* self)
{
    UITexture* t = static_cast<UITexture*>(self);
    if (t->mPMA == -1)
    {
        MovraEngine::Material* material = t->get_material();
        MovraEngine::Shader* shader = RectAlive(material) ? material->get_shader() : nullptr;
        t->mPMA = RectAlive(shader) &&
                          tressel::StringToUtf8(shader->get_name()).find(kPremultipliedMarker) != std::string::npos
                      ? 1
                      : 0;
    }
    return t->mPMA == 1;
}

MovraEngine::Vector4 UITexture::TextureBorder(UIWidget* self) { return AsTexture(self)->mBorder; }

void UITexture::TextureSetBorder(UIWidget* self, MovraEngine::Vector4 value)
{
    UITexture* t = AsTexture(self);
    if (t->mBorder.x == value.x && t->mBorder.y == value.y && t->mBorder.z == value.z && t->mBorder.w == value.w)
        return;
    t->mBorder = value;
    self->MarkAsChanged();
}

// Returns left, bottom, right and top relative to the pivot: a width of 100 with a pivot fraction
// of 0.5 runs from -50 to 50.
MovraEngine::Vector4 UITexture::TextureDrawingDimensions(UIWidget* self)
{
    UITexture* t = AsTexture(self);
    const MovraEngine::Vector2 fraction = self->get_pivotFraction();
    const float W = static_cast<float>(self->width);
    const float H = static_cast<float>(self->height);
    float x0 = -fraction.x * W;
    float y0 = -fraction.y * H;
    float x1 = x0 + W;
    float y1 = y0 + H;
    // Only a directly assigned texture is considered here, not one from the material or the image
    // asset.
    if (RectAlive(t->mTexture) && t->mType != Tiled)
    {
        const int32_t tw = t->mTexture->get_width();
        const int32_t th = t->mTexture->get_height();
        float pr = 0.0f, pt = 0.0f, sx = 1.0f, sy = 1.0f;
        if (tw > 0 && th > 0 && (t->mType == Simple || t->mType == Filled))
        {
            // An odd texture size gives up one texture pixel, scaled to the widget: a texture 31
            // wide on a width of 62 is drawn 60 wide. This matches the rounding up to even sizes
            // in TextureMakePixelPerfect. Sliced and advanced types keep the full size.
            pr = (tw & 1) != 0 ? 1.0f : 0.0f;
            pt = (th & 1) != 0 ? 1.0f : 0.0f;
            sx = W / static_cast<float>(tw);
            sy = H / static_cast<float>(th);
        }
        // The strip left empty moves to the opposite side when the image is flipped, so it follows
        // the same texture edge.
        if (t->mFlip == Horizontally || t->mFlip == Both)
            x0 += pr * sx;
        else
            x1 -= pr * sx;
        if (t->mFlip == Vertically || t->mFlip == Both)
            y0 += pt * sy;
        else
            y1 -= pt * sy;
    }
    const Vector4 b = t->mBorder;
    const float fw = b.x + b.z;
    const float fh = b.y + b.w;
    const Vector4 r = self->drawRegion;
    // Each edge moves within a range shortened by the borders, so a collapsed region still leaves
    // room for them. With 0 to 100 and borders adding up to 20, a region from 0.5 to 0.5 gives 40
    // to 60; a region from 0 to 1 gives the full width.
    return Vector4(TextureLerp(x0, x1 - fw, r.x), TextureLerp(y0, y1 - fh, r.y), TextureLerp(x0 + fw, x1, r.z),
                   TextureLerp(y0 + fh, y1, r.w));
}

void UITexture::TextureMakePixelPerfect(UIWidget* self)
{
    UITexture* t = AsTexture(self);
    // The base adjustment runs first; the sizes set below then replace the width and height it
    // leaves.
    UIWidget::BaseMakePixelPerfect(self);
    if (t->mType == Tiled)
        return;
    MovraEngine::Texture* texture = self->get_mainTexture();
    if (!RectAlive(texture))
        return;
    // Sliced and advanced sprites with a border are meant to stretch, so they keep their size. The
    // others take the texture's size rounded up to even, such as 31 by 64 becoming 32 by 64.
    if (t->mType == Simple || t->mType == Filled || !t->get_hasBorder())
    {
        int32_t w = texture->get_width();
        int32_t h = texture->get_height();
        if ((w & 1) != 0)
            ++w;
        if ((h & 1) != 0)
            ++h;
        self->set_width(w);
        self->set_height(h);
    }
}

void UITexture::TextureFill(UIWidget* self, GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                            GrowList<MovraEngine::Color32>* c)
{
    UITexture* t = AsTexture(self);
    MovraEngine::Texture* texture = self->get_mainTexture();
    if (!RectAlive(texture))
        return;
    const float tw = static_cast<float>(texture->get_width());
    const float th = static_cast<float>(texture->get_height());
    // A texture without pixels has no texture coordinates to divide by.
    if (tw <= 0.0f || th <= 0.0f)
        return;
    // Works in texture pixels first because the border is given in pixels while mRect holds
    // fractions.
    MovraEngine::Rect outer(t->mRect.m_XMin * tw, t->mRect.m_YMin * th, tw * t->mRect.m_Width, th * t->mRect.m_Height);
    MovraEngine::Rect inner = outer;
    // The border holds left, bottom, right and top in x, y, z and w, each moving its edge inwards.
    inner.set_xMin(inner.get_xMin() + t->mBorder.x);
    inner.set_yMin(inner.get_yMin() + t->mBorder.y);
    inner.set_xMax(inner.get_xMax() - t->mBorder.z);
    inner.set_yMax(inner.get_yMax() - t->mBorder.w);
    auto normalise = [tw, th](MovraEngine::Rect& r)
    {
        // All four edges are read before r is replaced. On a texture 64 wide with side borders of
        // 8, the inner rectangle runs from 0.125 to 0.875.
        const float xMin = r.get_xMin() / tw, xMax = r.get_xMax() / tw;
        const float yMin = r.get_yMin() / th, yMax = r.get_yMax() / th;
        r = MovraEngine::Rect(xMin, yMin, xMax - xMin, yMax - yMin);
    };
    normalise(outer);
    normalise(inner);
    t->Fill(v, u, c, outer, inner);
}

// Serves the same linking purpose as LinkUISpriteBase, for the registration of UITexture.
void detail::LinkUITexture() {}
} // namespace XUI
