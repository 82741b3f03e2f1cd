/*
 * Draws widgets from engine sprites, either as ordinary sprite quads or as stored polygon points
 * in coloured groups, and plays lists of sprites as flip-books. One template holds the behaviour
 * both widget classes share, and each constructor installs the function tables through which the
 * base code reaches it. A sprite set directly is swapped at once, while one left in nextSprite
 * waits for the widget's update, which is how the flip-book hands over its frames. The polygon
 * widget first lets the ordinary fill run, takes texture window and tint from its last quad, and
 * puts the points loaded from a byte asset in that quad's place.
 */
#include "game/ui-widgets/sprites/UI2DSprite.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
namespace
{
using MovraEngine::Rect;
using MovraEngine::Vector2;
using MovraEngine::Vector4;

// The factor is held within 0 to 1, so a draw region outside that range cannot push an edge beyond
// the two limits given.
float EngineSpriteLerp(float from, float to, float factor)
{
    factor = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
    return from + (to - from) * factor;
}

// Compares exactly, since it only has to tell whether a setter was handed the value already
// stored.
bool SameBorder(const Vector4& a, const Vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// The members both engine-sprite widgets share, on either class's fields of the same names.
template <class T>
struct EngineSpriteMembers
{
    // The cast is unchecked. It holds because each class's tables list only the functions
    // instantiated for that same class.
    static T* Self(UIWidget* widget) { return static_cast<T*>(widget); }

    static void SetSprite(T* s, MovraEngine::Sprite* value)
    {
        if (s->mSprite == value)
            return;
        // The widget leaves its panel while the old sprite is still in place and is marked as
        // changed only once the new one is set. The material and shader setters keep the same
        // order.
        s->DetachFromPanel();
        s->mSprite = value;
        // Drops a switch still waiting, which would otherwise replace this sprite at the next
        // update.
        s->nextSprite = nullptr;
        s->MarkAsChanged();
    }

    static MovraEngine::Material* GetMaterial(UIWidget* self) { return Self(self)->mMat; }

    static void SetMaterial(UIWidget* self, MovraEngine::Material* value)
    {
        T* s = Self(self);
        if (s->mMat == value)
            return;
        self->DetachFromPanel();
        s->mMat = value;
        // -1 means not yet known. Another material can bring another shader, so Premultiplied has
        // to look again.
        s->mPMA = -1;
        self->MarkAsChanged();
    }

    static MovraEngine::Shader* GetShader(UIWidget* self)
    {
        T* s = Self(self);
        if (RectAlive(s->mMat))
            return s->mMat->get_shader();
        // The default shader is searched for once and then kept in mShader, so later calls return
        // the stored one.
        if (!RectAlive(s->mShader))
            s->mShader = MovraEngine::Shader::Find(tressel::NewString(kUIDefaultShader));
        return s->mShader;
    }

    // A material's shader is what draws, so a stored shader changes nothing drawn then.
    static void SetShader(UIWidget* self, MovraEngine::Shader* value)
    {
        T* s = Self(self);
        if (s->mShader == value)
            return;
        self->DetachFromPanel();
        s->mShader = value;
        // With a material present its shader decides the alpha mode, so the cached answer stays
        // valid and no redraw is needed.
        if (!RectAlive(s->mMat))
        {
            s->mPMA = -1;
            self->MarkAsChanged();
        }
    }

    static MovraEngine::Texture* GetMainTexture(UIWidget* self)
    {
        T* s = Self(self);
        // The sprite's own texture wins over the material's. A result does not prove that there is
        // a sprite, which is why sizing and filling test mSprite as well.
        if (RectAlive(s->mSprite))
            return s->mSprite->get_texture();
        if (RectAlive(s->mMat))
            return s->mMat->get_mainTexture();
        return nullptr;
    }

    static bool Premultiplied(UISpriteBase* self)
    {
        T* s = static_cast<T*>(self);
        // The shader's name is converted and searched only once, and the answer is kept as 0 or 1
        // until a setter puts -1 back. A missing shader counts as not premultiplied, and that
        // answer is kept too.
        if (s->mPMA == -1)
        {
            MovraEngine::Shader* shader = s->get_shader();
            s->mPMA = RectAlive(shader) &&
                              tressel::StringToUtf8(shader->get_name()).find(kPremultipliedMarker) != std::string::npos
                          ? 1
                          : 0;
        }
        return s->mPMA == 1;
    }

    static Vector4 GetBorder(UIWidget* self) { return Self(self)->mBorder; }

    static void SetBorder(UIWidget* self, Vector4 value)
    {
        T* s = Self(self);
        if (SameBorder(s->mBorder, value))
            return;
        // A border changes the geometry but neither texture nor material, so the widget stays with
        // its panel and is only marked for a rebuild.
        s->mBorder = value;
        self->MarkAsChanged();
    }

    // The widget's rectangle less the sprite's trimmed margins (scaled to the widget for
    // simple and filled sprites, odd sizes evened out), then the draw region.
    static Vector4 DrawingDimensions(UIWidget* self)
    {
        T* s = Self(self);
        const Vector2 fraction = self->get_pivotFraction();
        const float W = static_cast<float>(self->width);
        const float H = static_cast<float>(self->height);
        // Coordinates are relative to the pivot: a width of 100 with a pivot fraction of 0.5 runs
        // from -50 to 50.
        float x0 = -fraction.x * W;
        float y0 = -fraction.y * H;
        float x1 = x0 + W;
        float y1 = y0 + H;
        if (RectAlive(s->mSprite) && s->mType != UISpriteBase::Tiled)
        {
            // r is the full sprite, t the part left after trimming and o where that part starts
            // inside r. With a full width of 64, a trimmed width of 50 and an offset of 4, the
            // left margin is 4 and the right one 64 - 50 - 4 = 10.
            const Rect r = s->mSprite->get_rect();
            const Rect t = s->mSprite->get_textureRect();
            const Vector2 o = s->mSprite->get_textureRectOffset();
            const int32_t w0 = RoundToInt(r.m_Width);
            const int32_t h0 = RoundToInt(r.m_Height);
            float padLeft = std::nearbyint(o.x);
            float padBottom = std::nearbyint(o.y);
            float padRight = std::nearbyint(r.m_Width - t.m_Width - o.x);
            float padTop = std::nearbyint(r.m_Height - t.m_Height - o.y);
            float sx = 1.0f, sy = 1.0f;
            // Simple and filled sprites stretch with the widget, so their margins do as well: a 64
            // wide sprite on a 128 wide widget doubles them. For the other types the factors stay
            // 1 and the margins keep their size. The test for positive sizes also keeps the
            // divisions away from zero.
            if (w0 > 0 && h0 > 0 && (s->mType == UISpriteBase::Simple || s->mType == UISpriteBase::Filled))
            {
                // MakePixelPerfect gives a 63 wide sprite a 64 wide widget; the additional unit is
                // counted as margin on the right, and likewise at the top for odd heights.
                if ((w0 & 1) != 0)
                    padRight += 1.0f;
                if ((h0 & 1) != 0)
                    padTop += 1.0f;
                sx = W / static_cast<float>(w0);
                sy = H / static_cast<float>(h0);
            }
            // A flipped picture carries its empty margins to the opposite side, so left and right
            // trade places here, and bottom and top below.
            if (s->mFlip == UISpriteBase::Horizontally || s->mFlip == UISpriteBase::Both)
            {
                x0 += padRight * sx;
                x1 -= padLeft * sx;
            }
            else
            {
                x0 += padLeft * sx;
                x1 -= padRight * sx;
            }
            if (s->mFlip == UISpriteBase::Vertically || s->mFlip == UISpriteBase::Both)
            {
                y0 += padTop * sy;
                y1 -= padBottom * sy;
            }
            else
            {
                y0 += padBottom * sy;
                y1 -= padTop * sy;
            }
        }
        // The region moves the edges but always leaves room for both borders. Between -50 and 50
        // with borders totalling 20, the left edge ranges from -50 to 30 and the right edge from
        // -30 to 50, so a region squeezed to 1..1 still spans 30 to 50.
        const Vector4 b = s->mBorder;
        const float fw = b.x + b.z;
        const float fh = b.y + b.w;
        const Vector4 rg = self->drawRegion;
        return Vector4(EngineSpriteLerp(x0, x1 - fw, rg.x), EngineSpriteLerp(y0, y1 - fh, rg.y),
                       EngineSpriteLerp(x0 + fw, x1, rg.z), EngineSpriteLerp(y0 + fh, y1, rg.w));
    }

    static void MakePixelPerfect(UIWidget* self)
    {
        T* s = Self(self);
        UIWidget::BaseMakePixelPerfect(self);
        // A tiled sprite repeats to fill whatever size the widget has, so it keeps its size.
        if (s->mType == UISpriteBase::Tiled)
            return;
        // The size comes from the sprite's rectangle: without a sprite there is none to take.
        if (!RectAlive(self->get_mainTexture()) || !RectAlive(s->mSprite))
            return;
        // A sliced sprite with a border is made to be stretched and keeps its size; without a
        // border it is sized like a simple one.
        if (s->mType == UISpriteBase::Simple || s->mType == UISpriteBase::Filled || !s->get_hasBorder())
        {
            const Rect r = s->mSprite->get_rect();
            int32_t w = RoundToInt(r.m_Width);
            int32_t h = RoundToInt(r.m_Height);
            // Odd sizes go up to the next even number, 63 to 64, so that half the size is a whole
            // number for a centred pivot.
            if ((w & 1) != 0)
                ++w;
            if ((h & 1) != 0)
                ++h;
            self->set_width(w);
            self->set_height(h);
        }
    }

    // The sprite's texture rectangle (and that less the border) in texture coordinates.
    static void Fill(UIWidget* self, GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                     GrowList<MovraEngine::Color32>* c)
    {
        T* s = Self(self);
        MovraEngine::Texture* texture = self->get_mainTexture();
        // A material's texture without a sprite has no texture rectangle to draw, and an
        // empty texture would divide by zero.
        if (!RectAlive(texture) || !RectAlive(s->mSprite))
            return;
        const float tw = static_cast<float>(texture->get_width());
        const float th = static_cast<float>(texture->get_height());
        if (tw <= 0.0f || th <= 0.0f)
            return;
        const Rect t = s->mSprite->get_textureRect();
        const Vector4 b = s->mBorder;
        const float xMin = t.m_XMin, yMin = t.m_YMin, xMax = t.m_XMin + t.m_Width, yMax = t.m_YMin + t.m_Height;
        // Pixels divided by the texture size: in a 256 wide texture, a sprite starting at 64 and
        // 32 wide gives an outer start of 0.25 and width of 0.125. With borders of 8 on both
        // sides, the inner one starts at 72 / 256 = 0.28125 and is 0.0625 wide.
        const Rect outer(xMin / tw, yMin / th, (xMax - xMin) / tw, (yMax - yMin) / th);
        const float ixMin = xMin + b.x, iyMin = yMin + b.y, ixMax = xMax - b.z, iyMax = yMax - b.w;
        const Rect inner(ixMin / tw, iyMin / th, (ixMax - ixMin) / tw, (iyMax - iyMin) / th);
        s->Fill(v, u, c, outer, inner);
    }

    // A deferred switch lands here, one frame after it was asked for.
    static void Update(UIAnchoredRect* self)
    {
        T* s = static_cast<T*>(self);
        // Null means that nothing is waiting, so a sprite cannot be removed this way; set_sprite2D
        // with null does that.
        if (s->nextSprite != nullptr)
        {
            // A frame equal to the sprite on show is dropped without a rebuild. SetSprite returns
            // early in that case and leaves nextSprite alone, so it is cleared here.
            if (s->nextSprite != s->mSprite)
                SetSprite(s, s->nextSprite);
            s->nextSprite = nullptr;
        }
        // Runs after the switch, so the base update of this same frame already works with the new
        // sprite.
        UIWidget::WidgetOnUpdate(self);
    }
};

using PlainMembers = EngineSpriteMembers<UI2DSprite>;
using TightMembers = EngineSpriteMembers<UI2DSpriteTight>;

// These fields are private but still have to be saved with the object, hence the attribute. The
// template works because both classes use the same field names.
template <class T>
void AddEngineSpriteFields(tressel::ClassBuilder<T>& c)
{
    c.Field("mSprite", &T::mSprite, tressel::kFieldPrivate).template Attribute<MovraEngine::SerializeField>();
    c.Field("mMat", &T::mMat, tressel::kFieldPrivate).template Attribute<MovraEngine::SerializeField>();
    c.Field("mShader", &T::mShader, tressel::kFieldPrivate).template Attribute<MovraEngine::SerializeField>();
    c.Field("mBorder", &T::mBorder, tressel::kFieldPrivate).template Attribute<MovraEngine::SerializeField>();
}

tressel::ClassDef<UI2DSprite, UISpriteBase> s_UI2DSprite(
    kToolkitImage, kToolkitNamespace, "UI2DSprite",
    [](tressel::ClassBuilder<UI2DSprite>& c)
    {
        AddEngineSpriteFields(c);
        c.Field("nextSprite", &UI2DSprite::nextSprite);
        // Registered without the attribute: the value is only a cache, which the constructor
        // starts at -1.
        c.Field("mPMA", &UI2DSprite::mPMA, tressel::kFieldPrivate);
        c.Constructor<&UI2DSprite::Ctor>();
        c.Method<&UI2DSprite::get_sprite2D>("get_sprite2D");
        c.Method<&UI2DSprite::set_sprite2D>("set_sprite2D");
    });

tressel::ClassDef<UI2DSpriteTight, UISpriteBase> s_UI2DSpriteTight(
    kToolkitImage, kToolkitNamespace, "UI2DSpriteTight",
    [](tressel::ClassBuilder<UI2DSpriteTight>& c)
    {
        AddEngineSpriteFields(c);
        c.Field("tightPoints", &UI2DSpriteTight::tightPoints);
        c.Field("groupEnds", &UI2DSpriteTight::groupEnds);
        c.Field("groupColors", &UI2DSpriteTight::groupColors);
        // Only the asset is marked for saving explicitly; points, group ends and colours are what
        // LoadTightData derives from it.
        c.Field("tightData", &UI2DSpriteTight::tightData).Attribute<MovraEngine::SerializeField>();
        c.Field("nextSprite", &UI2DSpriteTight::nextSprite);
        c.Field("mPMA", &UI2DSpriteTight::mPMA, tressel::kFieldPrivate);
        c.Constructor<&UI2DSpriteTight::Ctor>();
        c.Method<&UI2DSpriteTight::get_sprite2D>("get_sprite2D");
        c.Method<&UI2DSpriteTight::set_sprite2D>("set_sprite2D");
        c.Method<&UI2DSpriteTight::LoadTightData>("LoadTightData");
        c.Method<&UI2DSpriteTight::SetGroupColor>("SetGroupColor");
    });

tressel::ClassDef<UI2DSpriteAnimation, MovraEngine::MovraBehaviour> s_UI2DSpriteAnimation(
    kToolkitImage, kToolkitNamespace, "UI2DSpriteAnimation",
    [](tressel::ClassBuilder<UI2DSpriteAnimation>& c)
    {
        c.Field("framerate", &UI2DSpriteAnimation::framerate);
        c.Field("ignoreTimeScale", &UI2DSpriteAnimation::ignoreTimeScale);
        c.Field("frames", &UI2DSpriteAnimation::frames);
        c.Field("mRenderer", &UI2DSpriteAnimation::mRenderer, tressel::kFieldPrivate);
        c.Field("mWidget", &UI2DSpriteAnimation::mWidget, tressel::kFieldPrivate);
        c.Field("mIndex", &UI2DSpriteAnimation::mIndex, tressel::kFieldPrivate);
        c.Field("mUpdate", &UI2DSpriteAnimation::mUpdate, tressel::kFieldPrivate);
        c.Constructor<&UI2DSpriteAnimation::Ctor>();
        c.Method<&UI2DSpriteAnimation::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UI2DSpriteAnimation::Update>("Update", MovraEngine::kPrivateMethod);
    });

// Little-endian reads inside a byte array; every read is checked against its length.
struct TightReader
{
    // Borrowed, so the array must outlive the reader. It may be null when length is 0, as every
    // read then fails before touching it.
    const uint8_t* bytes;
    size_t length;

    bool Int(size_t at, int32_t& out) const
    {
        // Written as a subtraction so that a large offset cannot wrap around as at + 4 could. The
        // first test keeps the subtraction itself from going below zero. With 10 bytes, a read at
        // 7 fails because only 3 are left.
        if (at > length || length - at < 4)
            return false;
        // Assembled byte by byte, so neither the machine's byte order nor the alignment of the
        // offset matters.
        const uint32_t raw = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                             static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
        std::memcpy(&out, &raw, 4);
        return true;
    }
    bool Float(size_t at, float& out) const
    {
        int32_t raw = 0;
        if (!Int(at, raw))
            return false;
        // Copies the bits unchanged; a cast would convert the integer's value instead.
        std::memcpy(&out, &raw, 4);
        return true;
    }
};

// The layout as read here: a 32 byte header with the number of groups at byte 16, then for each
// group a 4 byte point count followed by that many x, y pairs of 4 byte floats.
constexpr size_t kTightHeaderSize = 32;
constexpr size_t kTightGroupCountAt = 16;
} // namespace

// The entries are matched to RectVirtuals by position, so their order must follow that struct.
// Only the update entry depends on the class; the others are the ordinary widget functions.
#define ENGINE_SPRITE_RECT_VIRTUALS(Members)                                                                   \
    {                                                                                                          \
        &UIAnchoredRect::AlwaysTrue, &UIWidget::WidgetGetAlpha, &UIWidget::WidgetSetAlpha,                     \
            &UIWidget::WidgetCalculateFinalAlpha, &UIWidget::WidgetLocalCorners, &UIWidget::WidgetWorldCorners, \
            &UIWidget::WidgetInvalidate, &UIWidget::WidgetGetSides, &UIWidget::WidgetOnInit,                   \
            &UIWidget::WidgetOnAnchor, &UIWidget::WidgetOnStart, &Members::Update, &UIWidget::WidgetOnEnable,   \
            &UIWidget::WidgetOnDisable, &UIWidget::WidgetSetRect, &UIWidget::WidgetParentHasChanged,           \
    }

const RectVirtuals UI2DSprite::kRectVirtuals = ENGINE_SPRITE_RECT_VIRTUALS(PlainMembers);
const RectVirtuals UI2DSpriteTight::kRectVirtuals = ENGINE_SPRITE_RECT_VIRTUALS(TightMembers);
#undef ENGINE_SPRITE_RECT_VIRTUALS

// Also matched by position. The texture setter is the not-implemented one because the texture
// comes from the sprite or the material.
const WidgetVirtuals UI2DSprite::kWidgetVirtuals = {
    &UIWidget::NoHostedObject,      &UIWidget::HostedEnabledNotImplemented, &PlainMembers::DrawingDimensions,
    &PlainMembers::GetMaterial,     &PlainMembers::SetMaterial,             &PlainMembers::GetMainTexture,
    &UIWidget::SetTextureNotImplemented, &PlainMembers::GetShader,          &PlainMembers::SetShader,
    &UIWidget::BaseMarkAsChanged,   &PlainMembers::MakePixelPerfect,        &UISpriteBase::SpriteMinWidth,
    &UISpriteBase::SpriteMinHeight, &PlainMembers::GetBorder,               &PlainMembers::SetBorder,
    &PlainMembers::Fill,
};

// Mirrors the plain sprite's table except for the last entry, where TightFill wraps the shared
// fill.
const WidgetVirtuals UI2DSpriteTight::kWidgetVirtuals = {
    &UIWidget::NoHostedObject,      &UIWidget::HostedEnabledNotImplemented, &TightMembers::DrawingDimensions,
    &TightMembers::GetMaterial,     &TightMembers::SetMaterial,             &TightMembers::GetMainTexture,
    &UIWidget::SetTextureNotImplemented, &TightMembers::GetShader,          &TightMembers::SetShader,
    &UIWidget::BaseMarkAsChanged,   &TightMembers::MakePixelPerfect,        &UISpriteBase::SpriteMinWidth,
    &UISpriteBase::SpriteMinHeight, &TightMembers::GetBorder,               &TightMembers::SetBorder,
    &UI2DSpriteTight::TightFill,
};

const SpriteVirtuals UI2DSprite::kSpriteVirtuals = {&PlainMembers::Premultiplied, &UISpriteBase::UnitPixelSize};
const SpriteVirtuals UI2DSpriteTight::kSpriteVirtuals = {&TightMembers::Premultiplied, &UISpriteBase::UnitPixelSize};

// The tables are assigned after SpriteCtor, so these are the ones in force when construction ends.
// mPMA must start at -1, since a 0 would already read as a settled answer.
void UI2DSprite::Ctor()
{
    SpriteCtor();
    vt = &kRectVirtuals;
    wvt = &kWidgetVirtuals;
    svt = &kSpriteVirtuals;
    mPMA = -1;
}

void UI2DSprite::set_sprite2D(MovraEngine::Sprite* value) { PlainMembers::SetSprite(this, value); }

void UI2DSprite::OnUpdate(UIAnchoredRect* self) { PlainMembers::Update(self); }

void UI2DSpriteTight::Ctor()
{
    SpriteCtor();
    vt = &kRectVirtuals;
    wvt = &kWidgetVirtuals;
    svt = &kSpriteVirtuals;
    mPMA = -1;
}

void UI2DSpriteTight::set_sprite2D(MovraEngine::Sprite* value) { TightMembers::SetSprite(this, value); }

void UI2DSpriteTight::OnUpdate(UIAnchoredRect* self) { TightMembers::Update(self); }

// Turns the asset's bytes into points, running group ends and colours. The old arrays go first, so
// after any failure the widget has no polygons and draws nothing, and no earlier shape lingers.
// Results are collected in local vectors and copied to the fields only when the whole asset has
// been read.
void UI2DSpriteTight::LoadTightData()
{
    tightPoints = nullptr;
    groupEnds = nullptr;
    groupColors = nullptr;
    MarkAsChanged();
    if (!RectAlive(tightData))
    {
        MovraEngine::Debug::LogError(tressel::NewString(kNoTightDataText));
        return;
    }
    tressel::ArrayOf<uint8_t>* bytes = tightData->get_bytes();
    // Missing bytes become a length of 0, which the header test below rejects.
    const TightReader in{bytes != nullptr ? bytes->Items() : nullptr, bytes != nullptr ? bytes->length : 0u};
    // Every count is checked against the bytes present before anything is kept.
    int32_t groups = 0;
    // Each group needs at least its 4 byte count, which limits how many can fit: 44 bytes leave 12
    // after the header, so at most 3 groups. The length is tested first, as the subtraction would
    // wrap on a shorter array.
    bool ok = in.length >= kTightHeaderSize && in.Int(kTightGroupCountAt, groups) && groups >= 0 &&
              static_cast<size_t>(groups) <= (in.length - kTightHeaderSize) / 4;
    std::vector<Vector2> points;
    std::vector<int32_t> ends;
    size_t at = kTightHeaderSize;
    for (int32_t g = 0; ok && g < groups; ++g)
    {
        int32_t count = 0;
        // A successful read proves that 4 bytes exist at this offset, so the subtraction cannot
        // wrap. With 100 bytes left after the count, at most 12 points fit. Counts must be
        // multiples of 4 because the points are drawn as quads.
        ok = in.Int(at, count) && count >= 0 && count % 4 == 0 && static_cast<size_t>(count) <= (in.length - at - 4) / 8;
        at += 4;
        for (int32_t p = 0; ok && p < count; ++p, at += 8)
        {
            Vector2 point;
            ok = in.Float(at, point.x) && in.Float(at + 4, point.y);
            points.push_back(point);
        }
        // Stores running totals and not sizes: groups of 4 and 8 points give ends of 4 and 12. An
        // empty group repeats the total before it.
        ends.push_back(static_cast<int32_t>(points.size()));
    }
    if (!ok)
    {
        const std::string line = tressel::StringToUtf8(tightData->get_name()) + kBadTightDataText;
        MovraEngine::Debug::LogError(tressel::NewString(line.c_str()));
        return;
    }
    const int32_t n = static_cast<int32_t>(ends.size());
    groupEnds = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), n);
    groupColors = tressel::NewArrayOf<MovraEngine::Color>(tressel::ClassOf<MovraEngine::Color>(), n);
    for (int32_t i = 0; i < n; ++i)
    {
        groupEnds->Items()[i] = ends[static_cast<size_t>(i)];
        // White leaves the widget's tint unchanged when the two are multiplied, so groups look
        // untinted until SetGroupColor is called.
        groupColors->Items()[i] = MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    tressel::ArrayOf<Vector2>* stored =
        tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        stored->Items()[i] = points[i];
    tightPoints = stored;
}

void UI2DSpriteTight::SetGroupColor(int32_t group, MovraEngine::Color value)
{
    // Does nothing before a successful load or for a group out of range. The negative test has to
    // precede the cast, which would turn -1 into a huge number.
    if (groupColors == nullptr || group < 0 || static_cast<uint32_t>(group) >= groupColors->length)
        return;
    groupColors->Items()[group] = value;
    MarkAsChanged();
}

void UI2DSpriteTight::TightFill(UIWidget* self, GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                                GrowList<MovraEngine::Color32>* c)
{
    // The lists may already hold vertices, so only the growth shows whether the sprite fill wrote
    // anything.
    const int32_t before = v->count;
    TightMembers::Fill(self, v, u, c);
    // A sprite fill that wrote no quad (no texture yet) leaves nothing to replace.
    if (v->count - before < 4)
        return;
    static_cast<UI2DSpriteTight*>(self)->FillTight(v, u, c);
}

void UI2DSpriteTight::FillTight(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                                GrowList<MovraEngine::Color32>* c)
{
    if (v->count < 4 || u->count < 4 || c->count < 4)
        return;
    // The quad's last colour is the tint, alpha included. It is taken before the quad is removed
    // below.
    const MovraEngine::Color tint = MovraEngine::Color32::ToColor(c->items->Items()[c->count - 1]);
    // The simple fill's quad gives the texture window the points map into.
    float uMin = 0.0f, uMax = 0.0f, vMin = 0.0f, vMax = 0.0f;
    // Takes the smallest and largest coordinates of the last four entries, so the order in which
    // the fill wrote the corners does not matter.
    for (int32_t i = u->count - 4; i < u->count; ++i)
    {
        const Vector2 t = u->items->Items()[i];
        const bool first = i == u->count - 4;
        uMin = first || t.x < uMin ? t.x : uMin;
        uMax = first || t.x > uMax ? t.x : uMax;
        vMin = first || t.y < vMin ? t.y : vMin;
        vMax = first || t.y > vMax ? t.y : vMax;
    }
    // Drops the quad from all three lists, which must stay equally long. This happens before the
    // checks below, so a widget without loaded points shows nothing instead of the plain sprite.
    v->count -= 4;
    u->count -= 4;
    c->count -= 4;
    if (tightPoints == nullptr || groupEnds == nullptr || groupColors == nullptr || groupEnds->length == 0)
        return;
    // The arrays are public: a script can leave fewer colours than groups, and each group's
    // colour is read by its index.
    if (groupColors->length < groupEnds->length)
    {
        MovraEngine::Debug::LogError(tressel::NewString(kTightColoursShortText));
        return;
    }
    // The points are fractions of this rectangle. With edges at -50 and 50, a point at 0.25 lands
    // on -25, and in a texture window from 0.25 to 0.75 it reads at 0.375.
    const Vector4 d = get_drawingDimensions();
    const int32_t groups = static_cast<int32_t>(groupEnds->length);
    auto groupColour = [&](int32_t k)
    {
        const MovraEngine::Color g = groupColors->Items()[k];
        // Channels are multiplied, so a group of alpha 0.5 on a widget of alpha 0.5 is drawn at
        // 0.25.
        return MovraEngine::Color::ToColor32(
            MovraEngine::Color(g.r * tint.r, g.g * tint.g, g.b * tint.b, g.a * tint.a));
    };
    // The group whose colour is in use. With ends of 4 and 12, points 0 to 3 take colour 0, point
    // 4 moves k to 1, and that colour lasts to the end. Reading group 0 is possible because empty
    // group arrays returned above.
    int32_t k = 0;
    MovraEngine::Color32 colour = groupColour(0);
    for (uint32_t j = 0; j < tightPoints->length; ++j)
    {
        // One group step per point: the point after an empty group takes that group's colour.
        // The arrays are public, so a point past the last running total keeps the last group's
        // colour instead of reading past the arrays.
        if (k + 1 < groups && static_cast<int32_t>(j) >= groupEnds->Items()[k])
            colour = groupColour(++k);
        const Vector2 p = tightPoints->Items()[j];
        v->Add(MovraEngine::Vector3(d.x + (d.z - d.x) * p.x, d.y + (d.w - d.y) * p.y, 0.0f));
        u->Add(Vector2(uMin + (uMax - uMin) * p.x, vMin + (vMax - vMin) * p.y));
        c->Add(colour);
    }
}

void UI2DSpriteAnimation::Ctor()
{
    framerate = 20;
    ignoreTimeScale = true;
}

// Start and Update both take their time from here, because mUpdate only makes sense on the clock
// it was set from. Changing ignoreTimeScale during play compares times of two different clocks
// until the next frame change.
float UI2DSpriteAnimation::Now()
{
    return ignoreTimeScale ? UIRealTimeClock::get_time() : MovraEngine::Time::get_time();
}

void UI2DSpriteAnimation::Start()
{
    mRenderer = GetComponent<MovraEngine::SpriteRenderer>();
    mWidget = GetComponent<UI2DSprite>();
    // At 20 frames a second the first change comes 0.05 seconds after the start. A zero or
    // negative rate leaves mUpdate as it is.
    if (framerate > 0)
        mUpdate = Now() + 1.0f / static_cast<float>(framerate);
}

void UI2DSpriteAnimation::Update()
{
    // A rate of 0 holds the current frame and also has to stop here, as the interval below divides
    // by it.
    if (framerate == 0 || frames == nullptr || frames->length == 0)
        return;
    const float now = Now();
    if (!(now > mUpdate))
        return;
    const int32_t count = static_cast<int32_t>(frames->length);
    // A negative rate plays backwards. The index is used on frames directly below, so it must be
    // wrapped into 0 to count - 1: with 4 frames, stepping forward from 3 gives 4 and stepping
    // back from 0 gives -1.
    mIndex = UIMath::WrapIndex(framerate > 0 ? mIndex + 1 : mIndex - 1, count);
    // The interval is made positive for backward play. It counts from now and not from the missed
    // time, so after a long stall the animation moves on by one frame and does not race to catch
    // up.
    mUpdate = now + std::fabs(1.0f / static_cast<float>(framerate));
    MovraEngine::Sprite* frame = frames->Items()[mIndex];
    // A sprite renderer takes precedence over a widget on the same object and changes at once. The
    // widget gets the frame through nextSprite and swaps it in its own update; a null entry in
    // frames leaves its picture as it was.
    if (RectAlive(mRenderer))
        mRenderer->set_sprite(frame);
    else if (RectAlive(mWidget))
        mWidget->nextSprite = frame;
}

// Empty on purpose: a call to it is enough for the linker to keep this object file, whose static
// definitions register the three classes.
void detail::LinkUI2DSprite() {}
} // namespace XUI
