/*
 * Publishes the sprite-drawing graphic to the scripting runtime and implements its state, its
 * sizing and its pointer hit test. Setters store a value only when it differs and then mark the
 * vertices dirty, or everything when a sprite changes, so that the mesh is filled again later.
 * Drawing, sizing and hit testing ask get_overrideSprite for the active sprite, while the
 * pixels-per-unit scale is read from the base sprite. A hit test carries the pointer from screen
 * to rectangle, then to sprite pixels, then to a texture coordinate whose alpha is compared with
 * the threshold. Fill amount and origin are limited both in their setters and after loading,
 * because the mesh code uses the origin as a corner index.
 */
#include "scripting-api/UI/Core/ImageGraphic.h"

#include <cmath>
#include <string>

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/Layout/LayoutInterfaces.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// The registered names differ from the C++ ones: ImageType is published as ImageGraphic/Type.
ClassDef<ImageType> s_ImageType(kUIImageName, kUINamespace, "ImageGraphic/Type");
ClassDef<FillMethod> s_FillMethod(kUIImageName, kUINamespace, "ImageGraphic/FillMethod");

// Adds the SerializeField attribute class to a private field so that it is marked for saving. When
// that class cannot be found the field is still registered, only without the mark.
void StoredImageField(tressel::FieldBuilder field)
{
    if (tressel::Class* attribute = tressel::ClassOf<SerializeField>())
        field.Get()->attributeClasses.push_back(attribute);
}

// The strings here are the names seen by the runtime, and several differ from the C++ members:
// alphaHitThreshold is stored under "m_EventAlphaThreshold", and get_layoutPriority is published
// as "get_sizePriority". Renaming a C++ member is harmless, but changing a string changes the
// published class.
ClassDef<ImageGraphic, MaskedGraphic> s_ImageGraphic(kUIImageName, kUINamespace, "ImageGraphic",
                                                     [](ClassBuilder<ImageGraphic>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Image");
    c.Implements<CanvasRaycastFilter>();
    c.Implements<ISerializationCallbackReceiver>();
    c.Implements<LayoutSizeProvider>();
    constexpr uint16_t kPrivate = tressel::kFieldPrivate;
    // "m_Frame" was the sprite field's earlier name.
    StoredImageField(c.Field("m_Sprite", &ImageGraphic::sprite, kPrivate).FormerlySerializedAs("m_Frame"));
    // Not serialized, so an override lasts only as long as the running object and has to be
    // assigned again after a load.
    c.Field("m_OverrideSprite", &ImageGraphic::overrideSprite, kPrivate | tressel::kFieldNotSerialized);
    StoredImageField(c.Field("m_Type", &ImageGraphic::type, kPrivate));
    StoredImageField(c.Field("m_PreserveAspect", &ImageGraphic::preserveAspect, kPrivate));
    StoredImageField(c.Field("m_FillCenter", &ImageGraphic::fillCenter, kPrivate));
    StoredImageField(c.Field("m_FillMethod", &ImageGraphic::fillMethod, kPrivate));
    StoredImageField(c.Field("m_FillAmount", &ImageGraphic::fillAmount, kPrivate));
    StoredImageField(c.Field("m_FillClockwise", &ImageGraphic::fillClockwise, kPrivate));
    StoredImageField(c.Field("m_FillOrigin", &ImageGraphic::fillOrigin, kPrivate));
    // Also left out of saved data; a threshold other than the constructed one has to be set at run
    // time.
    c.Field("m_EventAlphaThreshold", &ImageGraphic::alphaHitThreshold, kPrivate | tressel::kFieldNotSerialized);
    c.Constructor<&ImageGraphic::Construct>();
    c.Method<&ImageGraphic::get_sprite>("get_sprite");
    c.Method<&ImageGraphic::set_sprite>("set_sprite");
    c.Method<&ImageGraphic::get_overrideSprite>("get_overrideSprite");
    c.Method<&ImageGraphic::set_overrideSprite>("set_overrideSprite");
    c.Method<&ImageGraphic::get_type>("get_type");
    c.Method<&ImageGraphic::set_type>("set_type");
    c.Method<&ImageGraphic::get_preserveAspect>("get_preserveAspect");
    c.Method<&ImageGraphic::set_preserveAspect>("set_preserveAspect");
    c.Method<&ImageGraphic::get_fillCenter>("get_fillCenter");
    c.Method<&ImageGraphic::set_fillCenter>("set_fillCenter");
    c.Method<&ImageGraphic::get_fillMethod>("get_fillMethod");
    c.Method<&ImageGraphic::set_fillMethod>("set_fillMethod");
    c.Method<&ImageGraphic::get_fillAmount>("get_fillAmount");
    c.Method<&ImageGraphic::set_fillAmount>("set_fillAmount");
    c.Method<&ImageGraphic::get_fillClockwise>("get_fillClockwise");
    c.Method<&ImageGraphic::set_fillClockwise>("set_fillClockwise");
    c.Method<&ImageGraphic::get_fillOrigin>("get_fillOrigin");
    c.Method<&ImageGraphic::set_fillOrigin>("set_fillOrigin");
    c.Method<&ImageGraphic::get_eventAlphaThreshold>("get_alphaHitThreshold");
    c.Method<&ImageGraphic::set_eventAlphaThreshold>("set_alphaHitThreshold");
    c.Method<&ImageGraphic::get_hasBorder>("get_hasBorder");
    c.Method<&ImageGraphic::get_pixelsPerUnit>("get_pixelsPerUnit");
    c.Virtual<&ImageGraphic::get_mainTexture>("get_mainTexture");
    c.Virtual<&ImageGraphic::SetNativeSize>("SetNativeSize");
    c.Virtual<&ImageGraphic::FillVertices>("FillVertices");
    c.Method<&ImageGraphic::CalculateLayoutInputHorizontal>("ComputeHorizontalInput");
    c.Method<&ImageGraphic::CalculateLayoutInputVertical>("ComputeVerticalInput");
    c.Method<&ImageGraphic::get_minWidth>("get_minWidth");
    c.Method<&ImageGraphic::get_minHeight>("get_minHeight");
    c.Method<&ImageGraphic::get_preferredWidth>("get_preferredWidth");
    c.Method<&ImageGraphic::get_preferredHeight>("get_preferredHeight");
    c.Method<&ImageGraphic::get_flexibleWidth>("get_flexibleWidth");
    c.Method<&ImageGraphic::get_flexibleHeight>("get_flexibleHeight");
    c.Method<&ImageGraphic::get_layoutPriority>("get_sizePriority");
    c.Method<&ImageGraphic::AcceptsRaycastAt>("AcceptsRaycastAt");
    c.Method<&ImageGraphic::OnBeforeSerialize>("OnBeforeSerialize");
    c.Method<&ImageGraphic::OnAfterDeserialize>("OnAfterDeserialize");
});

// Uses the engine's own conversion to bool instead of a null comparison, so a non-null pointer to
// an object that is no longer alive counts as absent.
bool ImageAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Returns true only when the field was written, which lets a setter skip the rebuild for a
// repeated value. Floats are compared exactly, so even a tiny change counts.
template <class T>
bool StoreIfChanged(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// The sprite form of StoreIfChanged: two nulls are equal, and a non-null field is compared by the
// engine's equality rather than by pointer. A null field with a new sprite goes straight to the
// store.
bool StoreSpriteIfChanged(Sprite*& field, Sprite* value)
{
    if ((field == nullptr && value == nullptr) || (field != nullptr && MovraEngine::Object::op_Equality(field, value)))
        return false;
    field = value;
    return true;
}
} // namespace

// Sets the defaults before running the base constructor, so base code already finds the fields
// filled in. The fill settings have no effect until the type becomes Filled.
void ImageGraphic::Construct()
{
    sprite = nullptr;
    overrideSprite = nullptr;
    type = ImageType::Simple;
    preserveAspect = false;
    fillCenter = true;
    fillMethod = FillMethod::Radial360;
    fillAmount = 1.0f;
    fillClockwise = true;
    fillOrigin = 0;
    // A threshold of 1 switches the alpha test off; see AcceptsRaycastAt.
    alphaHitThreshold = 1.0f;
    MaskedGraphic::Construct();
}

// An origin outside the method's range becomes 0 rather than the nearest valid value. Horizontal
// and Vertical know origins 0 and 1, the radial methods 0 to 3: origin 3 stays 3 for Radial90 but
// becomes 0 for Horizontal, and -1 or 4 becomes 0 for every method.
int32_t ImageGraphic::ValidOrigin(FillMethod method, int32_t origin)
{
    if (origin < 0)
        return 0;
    if (origin >= 2 && (method == FillMethod::Horizontal || method == FillMethod::Vertical))
        return 0;
    return origin >= 4 ? 0 : origin;
}

// A new sprite can change the texture and the preferred size as well as the vertices, so
// everything is marked.
void ImageGraphic::set_sprite(Sprite* value)
{
    if (StoreSpriteIfChanged(sprite, value))
        CallMarkAllDirty();
}

// The result is null when no live override exists and no sprite is set; callers test for that
// before using it.
Sprite* ImageGraphic::get_overrideSprite() { return ImageAlive(overrideSprite) ? overrideSprite : sprite; }

// Assigning null removes the override, and the image goes back to its base sprite.
void ImageGraphic::set_overrideSprite(Sprite* value)
{
    if (StoreSpriteIfChanged(overrideSprite, value))
        CallMarkAllDirty();
}

void ImageGraphic::set_type(ImageType value)
{
    if (StoreIfChanged(type, value))
        CallMarkVerticesDirty();
}
void ImageGraphic::set_preserveAspect(bool value)
{
    if (StoreIfChanged(preserveAspect, value))
        CallMarkVerticesDirty();
}
void ImageGraphic::set_fillCenter(bool value)
{
    if (StoreIfChanged(fillCenter, value))
        CallMarkVerticesDirty();
}
// An origin means something different under each method, so a real change of method resets it to
// 0. A caller that wants a particular origin must set the method first and the origin second.
// Setting the same method again keeps the origin.
void ImageGraphic::set_fillMethod(FillMethod value)
{
    if (!StoreIfChanged(fillMethod, value))
        return;
    CallMarkVerticesDirty();
    fillOrigin = 0;
}
void ImageGraphic::set_fillAmount(float value)
{
    // Clamping comes before the comparison: assigning 1.5 to an image already at 1 is no change
    // and causes no rebuild.
    if (StoreIfChanged(fillAmount, Mathf::Clamp01(value)))
        CallMarkVerticesDirty();
}
void ImageGraphic::set_fillClockwise(bool value)
{
    if (StoreIfChanged(fillClockwise, value))
        CallMarkVerticesDirty();
}
void ImageGraphic::set_fillOrigin(int32_t value)
{
    // Held to the method's range as loading does, so no corner index leaves the quad.
    if (StoreIfChanged(fillOrigin, ValidOrigin(fillMethod, value)))
        CallMarkVerticesDirty();
}

Texture* ImageGraphic::get_mainTexture()
{
    Sprite* active = get_overrideSprite();
    // Without a sprite the image is drawn with the plain white texture, matching the default quad
    // that FillVertices emits in that case.
    if (active == nullptr)
        return s_DefaultWhiteTexture;
    return active->get_texture();
}

bool ImageGraphic::get_hasBorder()
{
    Sprite* active = get_overrideSprite();
    if (active == nullptr)
        return false;
    const Vector4 b = active->get_border();
    // The sum of squares is above zero as soon as one of the four sides has a border.
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

// Sprite pixels per canvas unit. A sprite of 200 pixels per unit on a canvas with a reference of
// 100 gives 2, so 64 sprite pixels cover 32 units. The base sprite decides even while an override
// is shown; a missing sprite or canvas counts as 100.
float ImageGraphic::get_pixelsPerUnit()
{
    const float spritePixels = ImageAlive(sprite) ? sprite->get_pixelsPerUnit() : 100.0f;
    Canvas* owner = get_canvas();
    const float reference = ImageAlive(owner) ? owner->get_referencePixelsPerUnit() : 100.0f;
    return spritePixels / reference;
}

void ImageGraphic::SetNativeSize()
{
    Sprite* active = get_overrideSprite();
    if (active == nullptr)
        return;
    const Rect r = active->get_rect();
    const float ppu = get_pixelsPerUnit();
    RectTransform* rect = get_rectTransform();
    // With both anchors at one point the size delta is the size itself; with anchors apart it
    // would be added to the distance between them. A sprite of 320 by 100 pixels at a scale of 2
    // gives 160 by 50.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(r.get_width() / ppu, r.get_height() / ppu));
    CallMarkAllDirty();
}

// Returns the drawn area as left, bottom, right, top. The sprite's transparent padding is turned
// into fractions of its size and taken off the rectangle: a sprite 100 wide with padding 10 left
// and 20 right gives 0.1 and 0.8, so a rectangle from 0 to 200 is drawn from 20 to 160.
Vector4 ImageGraphic::GetDrawingDimensions(bool shouldPreserveAspect)
{
    Sprite* active = get_overrideSprite();
    Vector4 padding;
    Vector2 size;
    if (active != nullptr)
    {
        padding = Sprites::DataUtility::GetPadding(active);
        const Rect sr = active->get_rect();
        size = Vector2(sr.get_width(), sr.get_height());
    }
    Rect r = GetPixelAdjustedRect();
    const int32_t w = Mathf::RoundToInt(size.x);
    const int32_t h = Mathf::RoundToInt(size.y);
    // A sprite that rounds to no pixels has no padding fractions to take (and no division).
    Vector4 f(0.0f, 0.0f, 1.0f, 1.0f);
    if (w != 0)
    {
        f.x = padding.x / static_cast<float>(w);
        f.z = (static_cast<float>(w) - padding.z) / static_cast<float>(w);
    }
    if (h != 0)
    {
        f.y = padding.y / static_cast<float>(h);
        f.w = (static_cast<float>(h) - padding.w) / static_cast<float>(h);
    }
    // Shrinks the rectangle along one axis to the sprite's ratio and shares the freed space out by
    // the pivot. A 2:1 sprite in a 100 by 100 rectangle gets height 50, and with a pivot of 0.5
    // its bottom edge moves up by 25.
    if (shouldPreserveAspect && size.x * size.x + size.y * size.y > 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.get_width() / r.get_height();
        const Vector2 pivot = get_rectTransform()->get_pivot();
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.get_height();
            r.set_height(r.get_width() * (1.0f / spriteRatio));
            r.set_y(r.get_y() + (oldHeight - r.get_height()) * pivot.y);
        }
        else
        {
            const float oldWidth = r.get_width();
            r.set_width(r.get_height() * spriteRatio);
            r.set_x(r.get_x() + (oldWidth - r.get_width()) * pivot.x);
        }
    }
    // The padding fractions are applied last, so they follow the rectangle already shrunk for the
    // aspect ratio.
    return Vector4(r.get_x() + r.get_width() * f.x, r.get_y() + r.get_height() * f.y,
                   r.get_x() + r.get_width() * f.z, r.get_y() + r.get_height() * f.w);
}

float ImageGraphic::get_preferredWidth()
{
    Sprite* active = get_overrideSprite();
    if (active == nullptr)
        return 0.0f;
    // Sliced and tiled images can stretch or repeat their middle, so they ask only for the
    // sprite's minimum size; the other types ask for its full width.
    const float pixels = type == ImageType::Sliced || type == ImageType::Tiled
                             ? Sprites::DataUtility::GetMinSize(active).x
                             : active->get_rect().get_width();
    return pixels / get_pixelsPerUnit();
}

float ImageGraphic::get_preferredHeight()
{
    Sprite* active = get_overrideSprite();
    if (active == nullptr)
        return 0.0f;
    const float pixels = type == ImageType::Sliced || type == ImageType::Tiled
                             ? Sprites::DataUtility::GetMinSize(active).y
                             : active->get_rect().get_height();
    return pixels / get_pixelsPerUnit();
}

// Turns a point measured from the rectangle's lower left corner into sprite pixels, undoing the
// stretching done by the mesh. It needs an active sprite, which AcceptsRaycastAt checks before
// calling.
Vector2 ImageGraphic::MapCoordinate(Vector2 local, Rect rect)
{
    // The sprite the mapping measures; an image showing only an override maps with it.
    Sprite* mapped = ImageAlive(sprite) ? sprite : get_overrideSprite();
    const Rect s = mapped->get_rect();
    if (type == ImageType::Simple || type == ImageType::Filled)
        return Vector2(local.x * s.get_width() / rect.get_width(), local.y * s.get_height() / rect.get_height());
    const Vector4 border = mapped->get_border();
    const float ppu = get_pixelsPerUnit();
    const Vector4 a = AdjustBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), rect);
    float out[2] = {local.x, local.y};
    const float size[2] = {rect.get_width(), rect.get_height()};
    const float spriteSize[2] = {s.get_width(), s.get_height()};
    // Pass 0 handles x with the left and right borders, pass 1 handles y with bottom and top; the
    // high side sits two places after the low one. Take a sprite 64 wide with borders of 16 in a
    // rectangle 200 wide at scale 1. Point 10 stays 10 and point 190 becomes 54. Point 100 becomes
    // 32 when sliced, or 36 when tiled, since 84 repeats over 32 to 20 and the border adds 16.
    for (int i = 0; i < 2; ++i)
    {
        const float low = a.GetByIndex(i), high = a.GetByIndex(i + 2);
        const float bLow = border.GetByIndex(i), bHigh = border.GetByIndex(i + 2);
        if (out[i] <= low)
            continue;
        if (size[i] - out[i] <= high)
        {
            out[i] -= size[i] - spriteSize[i];
            continue;
        }
        if (type == ImageType::Sliced)
            out[i] = Mathf::Lerp(bLow, spriteSize[i] - bHigh, Mathf::InverseLerp(low, size[i] - high, out[i]));
        else
            out[i] = Mathf::Repeat(out[i] - low, spriteSize[i] - bLow - bHigh) + bLow;
    }
    return Vector2(out[0], out[1]);
}

bool ImageGraphic::AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera)
{
    // At 1 or above the whole rectangle takes hits and the texture is not read.
    if (alphaHitThreshold >= 1.0f)
        return true;
    Sprite* active = get_overrideSprite();
    if (active == nullptr)
        return true;
    Vector2 local;
    RectTransform* rectTransform = get_rectTransform();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform, screenPoint, eventCamera, local);
    const Rect r = GetPixelAdjustedRect();
    const Vector2 pivot = rectTransform->get_pivot();
    // The converted point is relative to the pivot, while MapCoordinate expects it from the lower
    // left corner. With pivot 0.5 and width 200, the range -100 to 100 becomes 0 to 200.
    local.x += pivot.x * r.get_width();
    local.y += pivot.y * r.get_height();
    local = MapCoordinate(local, r);
    Texture2D* texture = active->get_texture();
    if (!ImageAlive(texture))
        return true; // no pixels to test
    const Rect t = active->get_textureRect();
    // The sprite may fill only part of a shared texture. Pixel 16 of a 64 wide area starting at
    // 128 is fraction 0.25, which is texture pixel 144, or 0.5625 in a texture 256 wide.
    const Vector2 fraction(local.x / t.get_width(), local.y / t.get_height());
    const float u = Mathf::Lerp(t.get_x(), t.get_x() + t.get_width(), fraction.x) / static_cast<float>(texture->get_width());
    const float v =
        Mathf::Lerp(t.get_y(), t.get_y() + t.get_height(), fraction.y) / static_cast<float>(texture->get_height());
    try
    {
        // An alpha exactly equal to the threshold still counts as a hit.
        return texture->GetPixelBilinear(u, v).a >= alphaHitThreshold;
    }
    catch (const tressel::ManagedException& failure)
    {
        // Only the engine's own exception type is taken to mean unreadable pixels; that case is
        // logged and accepted as a hit, so the image stays clickable. Everything else is thrown on
        // unchanged.
        tressel::Exception* raised = failure.GetObject();
        if (!tressel::IsInstanceOf(raised, tressel::ClassOf<MovraException>()))
            throw;
        const std::string text = "Using the alpha hit test on an image whose texture cannot be read: " +
                                 tressel::StringToUtf8(raised->message) + " The hit is accepted.";
        Debug::LogError(tressel::NewString(text.c_str()), this);
        return true;
    }
}

// Loading writes the fields directly and bypasses the setters, so their limits are applied again
// here. The origin is checked against the method that was loaded with it.
void ImageGraphic::OnAfterDeserialize()
{
    fillOrigin = ValidOrigin(fillMethod, fillOrigin);
    fillAmount = Mathf::Clamp01(fillAmount);
}

namespace detail
{
// The empty body gives other code a symbol to call. Referring to it makes the linker keep this
// object file, and with it the static class definitions above.
void LinkImageGraphic() {}
} // namespace detail
} // namespace MovraEngine::UI
