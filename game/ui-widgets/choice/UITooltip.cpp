/*
 * Shows one text box near the pointer and animates its appearance. ShowText passes the text to
 * SetText on the live instance, which measures it, sizes the background, works out a resting
 * position within the screen and sets target to 1, or only sets target to 0 for an empty text.
 * Update then moves current towards target frame by frame and derives alpha, offset and scale from
 * it. Awake has to run before ShowText can find the instance, and Start gathers the widgets that
 * SetAlpha fades.
 */
#include "game/ui-widgets/choice/UITooltip.h"

#include <algorithm>
#include <cmath>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/interaction/InteractionSupport.h"
#include "game/ui-widgets/widgets/UIAnchoredRect.h"
#include "platform/tressel/Class.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"

namespace XUI
{
UITooltip* UITooltip::instance = nullptr;

namespace
{
using MovraEngine::Vector3;

bool TooltipLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UITooltip, MovraEngine::MovraBehaviour> s_UITooltip(
    kToolkitImage, kToolkitNamespace, "UITooltip", [](tressel::ClassBuilder<UITooltip>& c)
    {
        c.Constructor<&UITooltip::Ctor>();
        c.StaticField("instance", &UITooltip::instance);
        c.Field("uiCamera", &UITooltip::uiCamera);
        c.Field("text", &UITooltip::text);
        c.Field("background", &UITooltip::background);
        c.Field("appearSpeed", &UITooltip::appearSpeed);
        c.Field("scalingTransitions", &UITooltip::scalingTransitions);
        c.Field("cachedTransform", &UITooltip::cachedTransform, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("target", &UITooltip::target, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("current", &UITooltip::current, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("restingPosition", &UITooltip::restingPosition, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("size", &UITooltip::size, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("widgets", &UITooltip::widgets, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UITooltip::get_isVisible>("get_isVisible");
        c.Method<&UITooltip::ShowText>("ShowText");
        c.Virtual<&UITooltip::SetText>("SetText");
        c.Virtual<&UITooltip::SetAlpha>("SetAlpha");
        c.Method<&UITooltip::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&UITooltip::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
        c.Method<&UITooltip::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UITooltip::Update>("Update", MovraEngine::kPrivateMethod);
    });

float TooltipLerp(float a, float b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

float TooltipClamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }
} // namespace

void UITooltip::Ctor()
{
    appearSpeed = 10.0f;
    scalingTransitions = true;
}

// Tells whether a text is wanted, not whether the fade has finished, because it looks at target.
// The exact comparison works since SetText assigns precisely 0 or 1.
bool UITooltip::get_isVisible() { return TooltipLive(instance) && instance->target == 1.0f; }

void UITooltip::ShowText(tressel::String* tooltipText)
{
    // SetText is registered as virtual, so the call goes through the slot to reach an override.
    // Without a live instance the text is dropped.
    if (TooltipLive(instance))
        interaction::CallVirtualSlot<&UITooltip::SetText>(instance, "SetText", tooltipText);
}

void UITooltip::SetAlpha(float alpha)
{
    // Until Start has filled the array this loop does nothing. Only alpha is replaced, so each
    // widget keeps its own tint.
    for (uint32_t i = 0; widgets != nullptr && i < widgets->length; ++i)
    {
        UIWidget* widget = widgets->Items()[i];
        if (!TooltipLive(widget))
            continue;
        MovraEngine::Color colour = widget->get_color();
        colour.a = alpha;
        widget->set_color(colour);
    }
}

void UITooltip::Awake() { instance = this; }
void UITooltip::OnDestroy() { instance = nullptr; }

void UITooltip::Start()
{
    cachedTransform = get_transform();
    // Gathered once, so a widget added below the tooltip later does not take part in the fade.
    widgets = get_gameObject()->GetComponentsInChildren<UIWidget>();
    restingPosition = cachedTransform->get_localPosition();
    if (!TooltipLive(uiCamera))
        uiCamera = CameraRenderingLayer(get_gameObject()->get_layer());
    // Update returns early while current equals target, so the hidden look has to be set here.
    interaction::CallVirtualSlot<&UITooltip::SetAlpha>(this, "SetAlpha", 0.0f);
}

void UITooltip::SetText(tressel::String* tooltipText)
{
    // Hiding changes nothing but target; text, size and position stay, so the old text fades out
    // in place.
    if (!TooltipLive(text) || tooltipText == nullptr || tooltipText->length == 0)
    {
        target = 0.0f;
        return;
    }
    // SetText can be called after Awake but before Start, when the transform is not cached yet.
    if (cachedTransform == nullptr)
        cachedTransform = get_transform();
    target = 1.0f;
    text->set_text(tooltipText);
    restingPosition = MovraEngine::Input::get_mousePosition();

    MovraEngine::Transform* labelTransform = text->get_transform();
    const Vector3 offset = labelTransform->get_localPosition();
    const Vector3 scale = labelTransform->get_localScale();
    const MovraEngine::Vector2 printed = text->get_printedSize();
    size = Vector3(printed.x * scale.x, printed.y * scale.y, 0.0f);
    if (TooltipLive(background))
    {
        const MovraEngine::Vector4 border = background->get_border();
        // Adds the borders and the label's inset beyond them, on both sides. With a scaled text
        // width of 100, left and right borders of 8 and offset.x of 12, the width is 100 + 16 +
        // (12 - 8) * 2 = 124, which is 12 on each side. The height negates offset.y because the
        // label sits below the tooltip's origin.
        size.x += border.x + border.z + (offset.x - border.x) * 2.0f;
        size.y += border.y + border.w + (-offset.y - border.y) * 2.0f;
        background->set_width(MovraEngine::Mathf::RoundToInt(size.x));
        background->set_height(MovraEngine::Mathf::RoundToInt(size.y));
    }

    const float screenWidth = static_cast<float>(MovraEngine::Screen::get_width());
    const float screenHeight = static_cast<float>(MovraEngine::Screen::get_height());
    if (TooltipLive(uiCamera))
    {
        // Turns the pointer's pixels into viewport coordinates from 0 to 1; a screen size of zero
        // gives 0 and avoids the division.
        restingPosition.x = TooltipClamp01(screenWidth > 0.0f ? restingPosition.x / screenWidth : 0.0f);
        restingPosition.y = TooltipClamp01(screenHeight > 0.0f ? restingPosition.y / screenHeight : 0.0f);
        MovraEngine::Transform* parent = cachedTransform->get_parent();
        const float lossy = TooltipLive(parent) ? parent->get_lossyScale().y : 1.0f;
        const float ortho = uiCamera->get_orthographicSize();
        // Screen pixels per unit of the parent's space, as the orthographic size is half the
        // view's height. With a screen height of 800, ortho 1 and lossy 0.005, it is 400 / 200 =
        // 2. A size of 100 then covers 200 pixels, and on a screen 1000 wide x is capped at 0.8. A
        // zero scale or size falls back to 1.
        const float k = lossy != 0.0f && ortho != 0.0f ? (screenHeight * 0.5f) / (ortho / lossy) : 1.0f;
        if (screenWidth > 0.0f)
            restingPosition.x = std::min(restingPosition.x, 1.0f - k * size.x / screenWidth);
        // The box extends right and down from its position, so x has an upper limit and y a lower
        // one.
        if (screenHeight > 0.0f)
            restingPosition.y = std::max(restingPosition.y, k * size.y / screenHeight);
        // The viewport point lies on the camera's plane; the tooltip keeps its own depth so
        // that a camera whose near plane is in front of it still draws it.
        const float depth = cachedTransform->get_localPosition().z;
        cachedTransform->set_position(uiCamera->ViewportToWorldPoint(restingPosition));
        restingPosition = cachedTransform->get_localPosition();
        // Rounding is done after the conversion to local space, so the tooltip rests on whole
        // local units.
        restingPosition.x = std::nearbyint(restingPosition.x);
        restingPosition.y = std::nearbyint(restingPosition.y);
        restingPosition.z = depth;
        cachedTransform->set_localPosition(restingPosition);
    }
    else
    {
        // Without a camera the same limits apply in pixels, and the origin then moves to the
        // screen's centre: x 950 with width 100 on a 1000 pixel screen becomes 900, then 400.
        if (restingPosition.x + size.x > screenWidth)
            restingPosition.x = screenWidth - size.x;
        if (restingPosition.y - size.y < 0.0f)
            restingPosition.y = size.y;
        restingPosition.x -= screenWidth * 0.5f;
        restingPosition.y -= screenHeight * 0.5f;
    }
}

void UITooltip::Update()
{
    if (current == target)
        return;
    // Covers a share of the remaining distance: at speed 10 and a 0.02 second frame, current goes
    // 0, 0.2, 0.36. The clamp in TooltipLerp keeps a long frame from overshooting.
    current = TooltipLerp(current, target, UIRealTimeClock::get_deltaTime() * appearSpeed);
    // The steps keep shrinking, so the last bit is snapped; otherwise the equality test above
    // might not end the work for a long time.
    if (std::fabs(current - target) < 0.001f)
        current = target;
    // Squaring makes alpha lag behind the movement: halfway through, it is 0.25.
    interaction::CallVirtualSlot<&UITooltip::SetAlpha>(this, "SetAlpha", current * current);
    if (scalingTransitions && cachedTransform != nullptr)
    {
        // The slide starts a quarter of the size to the left of and above the resting place: 50
        // and 10 units for a 200 by 40 box. Hiding runs the same path backwards.
        const Vector3 offset(size.x * 0.25f, -size.y * 0.25f, 0.0f);
        const Vector3 from(restingPosition.x - offset.x, restingPosition.y - offset.y, restingPosition.z - offset.z);
        cachedTransform->set_localPosition(Vector3(TooltipLerp(from.x, restingPosition.x, current),
                                                   TooltipLerp(from.y, restingPosition.y, current),
                                                   TooltipLerp(from.z, restingPosition.z, current)));
        // Shrinks from 1.5 at current 0 to exactly 1 at current 1.
        const float factor = 1.5f - current * 0.5f;
        cachedTransform->set_localScale(Vector3(factor, factor, factor));
    }
}

namespace detail
{
void LinkUITooltip() { (void)s_UITooltip; }
} // namespace detail
} // namespace XUI
