/*
 * Lets a touch rub a cover away by lowering the alpha of a mask texture that the material's shader
 * reads. Setup collects the material, brush pixels, camera and collider and must run before
 * scratching has an effect. Each frame Update passes the first touch to ScratchAt, which finds the
 * touched texel by raycast, stamps the brush along the stroke, uploads the mask once and estimates
 * the share scratched off. The last texel is kept between frames, so that fast movements leave a
 * continuous line.
 */
#include "game/ui-glue/widgets/UIScratchSurface.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
using MovraEngine::Color;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

namespace
{
bool ScratchLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

bool SameText(tressel::String* a, tressel::String* b)
{
    // Two nulls count as equal; null and a string do not.
    if (a == nullptr || b == nullptr)
        return a == b;
    return tressel::StringToUtf8(a) == tressel::StringToUtf8(b);
}

// Texture format and wrap mode values of the engine: an alpha-only format, clamped edges.
constexpr int32_t kAlpha8Format = 1;
constexpr int32_t kClampWrap = 1;

tressel::ClassDef<UIScratchSurface, MovraEngine::MovraBehaviour> s_UIScratchSurface(
    kToolkitImage, kToolkitNamespace, "UIScratchSurface",
    [](tressel::ClassBuilder<UIScratchSurface>& c)
    {
        c.Constructor<&UIScratchSurface::Ctor>();
        c.Field("target", &UIScratchSurface::target);
        c.Field("eventCamera", &UIScratchSurface::eventCamera);
        c.Field("maskWidth", &UIScratchSurface::maskWidth);
        c.Field("maskHeight", &UIScratchSurface::maskHeight);
        c.Field("brush", &UIScratchSurface::brush);
        c.Field("scratchedRatio", &UIScratchSurface::scratchedRatio);
        c.Field("shaderName", &UIScratchSurface::shaderName);
        c.Field("maskProperty", &UIScratchSurface::maskProperty);
        c.Field("coverProperty", &UIScratchSurface::coverProperty);
        c.Field("material", &UIScratchSurface::material, tressel::kFieldPrivate);
        c.Field("mask", &UIScratchSurface::mask, tressel::kFieldPrivate);
        c.Field("hitCollider", &UIScratchSurface::hitCollider, tressel::kFieldPrivate);
        c.Field("uvPerPixel", &UIScratchSurface::uvPerPixel, tressel::kFieldPrivate);
        c.Field("brushWidth", &UIScratchSurface::brushWidth, tressel::kFieldPrivate);
        c.Field("brushHeight", &UIScratchSurface::brushHeight, tressel::kFieldPrivate);
        c.Field("brushPixels", &UIScratchSurface::brushPixels, tressel::kFieldPrivate);
        c.Field("stampSpacing", &UIScratchSurface::stampSpacing, tressel::kFieldPrivate);
        c.Field("lastX", &UIScratchSurface::lastX, tressel::kFieldPrivate);
        c.Field("lastY", &UIScratchSurface::lastY, tressel::kFieldPrivate);
        c.Method<&UIScratchSurface::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIScratchSurface::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UIScratchSurface::Setup>("Setup");
        c.Method<&UIScratchSurface::ScratchAt>("ScratchAt");
        c.Method<&UIScratchSurface::ResetMask>("ResetMask");
        c.Method<&UIScratchSurface::ClearMask>("ClearMask");
        c.Method<&UIScratchSurface::SetCoverTexture>("SetCoverTexture");
        c.Method<&UIScratchSurface::EndStroke>("EndStroke");
        c.Method<&UIScratchSurface::HasStroke>("HasStroke");
        c.Method<&UIScratchSurface::IsNewPoint>("IsNewPoint");
        c.Method<&UIScratchSurface::MakeFilledPixels>("MakeFilledPixels");
    });
} // namespace

void UIScratchSurface::Ctor()
{
    maskWidth = 128;
    maskHeight = 128;
    shaderName = tressel::NewString(kScratchShaderName);
    maskProperty = tressel::NewString(kScratchMaskProperty);
    coverProperty = tressel::NewString(kScratchCoverProperty);
    stampSpacing = 3;
    // No texel has a negative index, so -1 can stand for no previous point.
    lastX = -1;
    lastY = -1;
}

tressel::ArrayOf<Color>* UIScratchSurface::MakeFilledPixels(int32_t width, int32_t height, Color colour)
{
    // Negative sizes count as 0 and give an empty array.
    const int32_t count = std::max(0, width) * std::max(0, height);
    auto* pixels = tressel::NewArrayOf<Color>(tressel::ClassOf<Color>(), count);
    std::fill(pixels->Items(), pixels->Items() + count, colour);
    return pixels;
}

bool UIScratchSurface::ShaderMatches(MovraEngine::Material* candidate)
{
    if (!ScratchLive(candidate))
        return false;
    MovraEngine::Shader* shader = candidate->get_shader();
    return ScratchLive(shader) && SameText(shader->get_name(), shaderName);
}

void UIScratchSurface::Setup()
{
    // The target supplies the material only; the collider and the renderer used for measuring come
    // from the component's own object.
    if (!ScratchLive(target))
        target = get_gameObject();
    if (ScratchLive(target))
    {
        auto* renderer = target->GetComponent<MovraEngine::Renderer>();
        if (ScratchLive(renderer))
            material = renderer->get_material();
    }
    // With another shader no mask is made here, and without a mask ScratchAt ignores touches.
    if (ShaderMatches(material))
    {
        mask = static_cast<MovraEngine::Texture2D*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Texture2D>()));
        mask->Construct(maskWidth, maskHeight, kAlpha8Format, false);
        mask->set_wrapMode(kClampWrap);
        material->SetTexture(maskProperty, mask);
        // The new texture has no defined content until it is filled.
        ResetMask();
    }
    if (ScratchLive(brush))
    {
        // Stamp works from these cached pixels, so a change to the brush needs another Setup.
        brushPixels = brush->GetPixels(0);
        brushWidth = brush->get_width();
        brushHeight = brush->get_height();
    }
    else
    {
        MovraEngine::Debug::LogError(tressel::NewString(kScratchNoBrushError));
    }
    if (!ScratchLive(eventCamera))
        eventCamera = UICamera::eventCamera;
    hitCollider = get_gameObject()->GetComponent<MovraEngine::MeshCollider>();
    if (!ScratchLive(hitCollider))
    {
        // Turns a destroyed object that is not a null pointer into a plain null.
        hitCollider = nullptr;
        MovraEngine::Debug::LogError(tressel::NewString(kScratchNoColliderError));
    }
    lastX = lastY = -1;
    // Comes last because it casts rays with the camera and collider chosen above.
    MeasureUvPerPixel();
}

void UIScratchSurface::FillMask(Color colour)
{
    if (!ScratchLive(mask))
        return;
    mask->SetPixels(MakeFilledPixels(mask->get_width(), mask->get_height(), colour));
    // SetPixels changes the copy in memory; Apply sends it to the graphics card.
    mask->Apply();
}

void UIScratchSurface::ResetMask()
{
    if (!ScratchLive(mask))
        return;
    // Alpha 1 is untouched cover and alpha 0 is scratched away; ClearMask writes the opposite
    // value.
    FillMask(Color(1.0f, 1.0f, 1.0f, 1.0f));
    scratchedRatio = 0.0f;
}

void UIScratchSurface::ClearMask()
{
    if (!ScratchLive(mask))
        return;
    FillMask(Color(1.0f, 1.0f, 1.0f, 0.0f));
    scratchedRatio = 1.0f;
}

void UIScratchSurface::SetCoverTexture(MovraEngine::Texture* texture)
{
    // Looks at the component's own renderer, not that of `target`, and does nothing unless its
    // material has the scratch shader.
    auto* renderer = get_gameObject()->GetComponent<MovraEngine::Renderer>();
    MovraEngine::Material* own = ScratchLive(renderer) ? renderer->get_material() : nullptr;
    if (!ShaderMatches(own))
        return;
    if (ScratchLive(texture))
        texture->set_wrapMode(kClampWrap);
    own->SetTexture(coverProperty, texture);
}

bool UIScratchSurface::RaycastSurface(Vector3 screenPoint, MovraEngine::RaycastHit& hit)
{
    if (!ScratchLive(eventCamera) || !ScratchLive(hitCollider))
        return false;
    const MovraEngine::Ray ray = eventCamera->ScreenPointToRay(screenPoint);
    // Tests this one collider, so other objects in front do not block the touch. The reach ends at
    // the camera's far plane.
    return hitCollider->Raycast(ray, hit, eventCamera->get_farClipPlane());
}

// Finds how far the texture coordinate moves per screen pixel, separately for x and y, from two
// points on the surface. If u goes from 0.5 to 0.75 while screen x goes from 400 to 500, the
// result is 0.0025. A failed measurement leaves the old value in place.
void UIScratchSurface::MeasureUvPerPixel()
{
    auto* renderer = get_gameObject()->GetComponent<MovraEngine::Renderer>();
    if (!ScratchLive(renderer) || !ScratchLive(eventCamera))
    {
        MovraEngine::Debug::LogWarning(tressel::NewString(kScratchMeasureWarning));
        return;
    }
    const MovraEngine::Bounds bounds = renderer->get_bounds();
    const Vector3 p1 = bounds.get_center();
    // The average of centre and maximum corner, a point halfway between them, which is more likely
    // to hit the mesh than the corner itself.
    const Vector3 p2 = (bounds.get_center() + bounds.get_max()) * 0.5f;
    const Vector3 s1 = eventCamera->WorldToScreenPoint(p1);
    const Vector3 s2 = eventCamera->WorldToScreenPoint(p2);
    MovraEngine::RaycastHit h1{};
    MovraEngine::RaycastHit h2{};
    // Points sharing a screen x or y (a mesh seen edge-on) would divide by zero.
    if (!RaycastSurface(s1, h1) || !RaycastSurface(s2, h2) || s2.x == s1.x || s2.y == s1.y)
    {
        MovraEngine::Debug::LogWarning(tressel::NewString(kScratchMeasureWarning));
        return;
    }
    const Vector2 uv1 = h1.get_textureCoord();
    const Vector2 uv2 = h2.get_textureCoord();
    uvPerPixel = Vector2((uv2.x - uv1.x) / (s2.x - s1.x), (uv2.y - uv1.y) / (s2.y - s1.y));
}

void UIScratchSurface::Update()
{
    if (MovraEngine::Input::get_touchCount() == 0)
        return;
    MovraEngine::Touch touch = MovraEngine::Input::GetTouch(0);
    // A phase other than 0 or 1 ends the stroke, so the next point is not joined to this one by a
    // line.
    if (touch.get_phase() != 0 && touch.get_phase() != 1)
    {
        EndStroke();
        return;
    }
    const Vector2 at = touch.get_position();
    ScratchAt(Vector3(at.x, at.y, 0.0f), touch.get_deltaPosition());
}

void UIScratchSurface::ScratchAt(Vector3 screenPoint, Vector2 delta)
{
    // Nothing to erase with or on: the touch is ignored.
    if (!ScratchLive(mask) || brushPixels == nullptr || !ScratchLive(hitCollider))
        return;
    // Still zero if the measurement in Setup failed, so it is tried again here.
    if (uvPerPixel.x == 0.0f && uvPerPixel.y == 0.0f)
        MeasureUvPerPixel();
    MovraEngine::RaycastHit hit{};
    if (!RaycastSurface(screenPoint, hit))
    {
        // The touch has left the surface: the stroke is continued from its last texel in the
        // direction of movement, up to the mask's edge. Without this a fast swipe would stop short
        // of the border.
        if (HasStroke())
        {
            StampAlong(lastX, lastY, delta);
            mask->Apply();
            MeasureScratchedRatio();
        }
        EndStroke();
        return;
    }
    const Vector2 uv = hit.get_textureCoord();
    // With width 128, u 0.5 gives texel 64. A u of exactly 1 gives 128, one past the end, which
    // Stamp clips.
    const int32_t x = static_cast<int32_t>(std::floor(uv.x * static_cast<float>(maskWidth)));
    const int32_t y = static_cast<int32_t>(std::floor(uv.y * static_cast<float>(maskHeight)));
    if (!HasStroke())
    {
        // The first point of a stroke: the touch may have come in from outside between two frames,
        // so the path is filled backwards to the edge. A zero delta adds nothing, and the point
        // itself is stamped separately.
        StampAlong(x, y, Vector2(-delta.x, -delta.y));
        Stamp(x, y);
    }
    else if (!IsNewPoint(x, y))
    {
        Stamp(x, y);
    }
    else
    {
        // The distance must be above 0 here, or n would be 0 and t would be 0/0; the branch above
        // has to catch an unmoved point.
        const int32_t d = std::max(std::abs(lastX - x), std::abs(lastY - y));
        // A spacing below one texel would divide by zero.
        const int32_t spacing = std::max(1, stampSpacing);
        // Rounds up so that gaps never exceed the spacing. From x 10 to 20 with spacing 3, n is 4
        // and the stamps land on 10, 12, 15, 17 and 20.
        const int32_t n = (d + spacing - 1) / spacing;
        for (int32_t i = 0; i <= n; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            const float sx = static_cast<float>(lastX) + (static_cast<float>(x) - static_cast<float>(lastX)) * t;
            const float sy = static_cast<float>(lastY) + (static_cast<float>(y) - static_cast<float>(lastY)) * t;
            Stamp(static_cast<int32_t>(std::floor(sx)), static_cast<int32_t>(std::floor(sy)));
        }
    }
    // One upload for all stamps of this call; Stamp itself does not upload.
    mask->Apply();
    MeasureScratchedRatio();
    lastX = x;
    lastY = y;
}

// Stamps from a texel to the mask's edge along a screen direction. The starting texel is left out,
// as the callers stamp it themselves or did so in an earlier frame.
void UIScratchSurface::StampAlong(int32_t x, int32_t y, Vector2 screenDirection)
{
    const Vector2 v(screenDirection.x * uvPerPixel.x, screenDirection.y * uvPerPixel.y);
    if (v.x == 0.0f && v.y == 0.0f)
        return;
    const float width = static_cast<float>(maskWidth);
    const float height = static_cast<float>(maskHeight);
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // The negated test also catches NaN, which a plain `length <= 0` would let through.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    // The spacing is measured against the longer side. On a 128 by 128 mask with spacing 3, a
    // horizontal stroke moves 3 texels per stamp; on 256 by 128 a vertical one moves 1.5.
    const float step = static_cast<float>(std::max(1, stampSpacing)) / std::max(width, height);
    const Vector2 u(v.x / length * step, v.y / length * step);
    const float dx = u.x * width;
    const float dy = u.y * height;
    // A step too small to move would never leave the mask.
    if (std::fabs(dx) < 1e-4f && std::fabs(dy) < 1e-4f)
        return;
    float px = static_cast<float>(x) + dx;
    float py = static_cast<float>(y) + dy;
    while (px >= 0.0f && px < width && py >= 0.0f && py < height)
    {
        Stamp(static_cast<int32_t>(px), static_cast<int32_t>(py));
        px += dx;
        py += dy;
    }
}

// Multiplies the brush into the mask around one texel, cutting off what lies outside. For a 16
// wide brush at x 4, ox is -4 and ex is 12, so mask columns 0 to 11 take brush columns 4 to 15.
void UIScratchSurface::Stamp(int32_t x, int32_t y)
{
    if (!ScratchLive(mask) || brushPixels == nullptr)
        return;
    const int32_t width = mask->get_width();
    const int32_t height = mask->get_height();
    const int32_t ox = x - brushWidth / 2;
    const int32_t oy = y - brushHeight / 2;
    const int32_t ex = ox + brushWidth;
    const int32_t ey = oy + brushHeight;
    const int32_t lox = std::clamp(ox, 0, width);
    const int32_t loy = std::clamp(oy, 0, height);
    const int32_t hix = std::clamp(ex, 0, width);
    const int32_t hiy = std::clamp(ey, 0, height);
    // The brush lies wholly outside the mask or has no size.
    if (hix <= lox || hiy <= loy)
        return;
    tressel::ArrayOf<Color>* m = mask->GetPixels(lox, loy, hix - lox, hiy - loy);
    const Color* b = brushPixels->Items();
    const bool clipped = lox != ox || loy != oy || hix != ex || hiy != ey;
    // An uncut brush is used without a copy. That works because the block is only read below.
    tressel::ArrayOf<Color>* block = brushPixels;
    if (clipped)
    {
        block = tressel::NewArrayOf<Color>(tressel::ClassOf<Color>(), static_cast<int32_t>(m->length));
        int32_t at = 0;
        const int32_t ax = lox - ox;
        const int32_t ay = loy - oy;
        // Zero or negative: the columns lost on the right. At x 126 on a 128 wide mask, ex is 134,
        // cx is -6 and brush columns 0 to 9 remain.
        const int32_t cx = hix - ex;
        const int32_t cy = hiy - ey;
        for (int32_t r = ay; r < brushHeight + cy; ++r)
            for (int32_t k = ax; k < brushWidth + cx; ++k)
                block->Items()[at++] = b[k + r * brushWidth];
    }
    const int32_t count = static_cast<int32_t>(std::min(m->length, block->length));
    Color* out = m->Items();
    const Color* in = block->Items();
    // Repeated strokes wear the cover down gradually: a brush alpha of 0.6 takes 1 to 0.4 and then
    // to 0.16. Brush alpha 0 changes nothing.
    for (int32_t i = 0; i < count; ++i)
        out[i].a = out[i].a * (1.0f - in[i].a);
    mask->SetPixels(lox, loy, hix - lox, hiy - loy, m);
}

// Estimates the ratio from 100 evenly spread texels, each worth 0.01. With 16384 texels the
// samples are 163.84 apart and the last index is 16220, inside the array. Below 100 texels some
// are counted more than once, and an empty mask gives 0.
void UIScratchSurface::MeasureScratchedRatio()
{
    if (!ScratchLive(mask))
        return;
    tressel::ArrayOf<Color>* pixels = mask->GetPixels();
    const int32_t n = static_cast<int32_t>(pixels->length);
    int32_t count = 0;
    for (int32_t i = 0; i < 100 && n > 0; ++i)
    {
        const int32_t index = static_cast<int32_t>(std::floor(static_cast<float>(n) / 100.0f * static_cast<float>(i)));
        // A texel counts as scratched once more than half of its alpha is gone.
        if (pixels->Items()[index].a < 0.5f)
            ++count;
    }
    scratchedRatio = static_cast<float>(count) / 100.0f;
}

void detail::LinkUIScratchSurface() { (void)s_UIScratchSurface; }
} // namespace XUI
