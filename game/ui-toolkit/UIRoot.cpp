/*
 * Scales each interface root so that its layout height always spans 2 units of its parent's space,
 * whatever the screen size. Update derives the layout height from the screen and the scaling
 * settings, then writes the matching scale to the cached transform. Enabled roots stand in a
 * shared list, which the broadcasts walk to send a message through every root's hierarchy. Start
 * also finds the interface camera, using component types supplied through two function pointers.
 */
#include "game/ui-toolkit/UIRoot.h"

#include <cmath>
#include <limits>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
GrowList<UIRoot*>* UIRoot::list = nullptr;
MovraEngine::Camera* UIRoot::uiCamera = nullptr;
tressel::TypeObject* (*UIRoot::eventCameraType)() = nullptr;
tressel::TypeObject* (*UIRoot::orthographicCameraType)() = nullptr;

namespace
{
// Awake is left out of the registered methods; Start and Update call it directly instead.
tressel::ClassDef<UIRoot, MovraEngine::MovraBehaviour> s_UIRoot(
    kToolkitImage, kToolkitNamespace, "UIRoot",
    [](tressel::ClassBuilder<UIRoot>& c)
    {
        GrowList<UIRoot*>::ListClass();
        c.Constructor<&UIRoot::Ctor>();
        c.Field("scalingMode", &UIRoot::scalingMode);
        c.Field("fixedHeight", &UIRoot::fixedHeight);
        c.Field("minHeight", &UIRoot::minHeight);
        c.Field("maxHeight", &UIRoot::maxHeight);
        c.Field("dpiAdjust", &UIRoot::dpiAdjust);
        c.Field("portraitShrink", &UIRoot::portraitShrink);
        c.Field("mTrans", &UIRoot::cachedTransform, tressel::kFieldPrivate);
        c.StaticField("list", &UIRoot::list);
        c.StaticField("uiCamera", &UIRoot::uiCamera);
        c.Method<&UIRoot::get_layoutHeight>("get_layoutHeight");
        c.Method<&UIRoot::get_pixelSizeAdjustment>("get_pixelSizeAdjustment");
        c.Method<static_cast<float (UIRoot::*)(int32_t)>(&UIRoot::GetPixelSizeAdjustment)>("GetPixelSizeAdjustment");
        c.Method<static_cast<float (*)(MovraEngine::GameObject*)>(&UIRoot::GetPixelSizeAdjustment)>(
            "GetPixelSizeAdjustment");
        c.Method<&UIRoot::get_uiCamera>("get_uiCamera");
        c.Method<&UIRoot::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIRoot::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIRoot::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIRoot::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<static_cast<void (*)(tressel::String*)>(&UIRoot::Broadcast)>("Broadcast");
        c.Method<static_cast<void (*)(tressel::String*, tressel::Object*)>(&UIRoot::Broadcast)>("Broadcast");
    });

bool RootAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// Infinite, NaN and out-of-range values give 0, since casting them would be undefined.
int32_t RoundHalfEven(float value)
{
    const float rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < -2147483648.0f || rounded >= 2147483648.0f)
        return 0;
    return static_cast<int32_t>(rounded);
}
} // namespace

void UIRoot::Ctor()
{
    scalingMode = ScreenHeight;
    fixedHeight = 720;
    minHeight = 320;
    maxHeight = 1536;
}

// Creates the list on first use, so a broadcast before any root is enabled walks an empty list and
// not a null one.
GrowList<UIRoot*>* UIRoot::Roots()
{
    if (list == nullptr)
        list = GrowList<UIRoot*>::New();
    return list;
}

// Returns the fixed height in the two manual modes, otherwise the given height held between
// minHeight and maxHeight. With the default bounds, 1920 by 1080 stays 1080. With portraitShrink,
// 1080 by 1920 is first cut to 864 by 1536, then divided by the aspect 0.5625, giving 2731.
int32_t UIRoot::LayoutHeightFor(float width, float height)
{
    if (scalingMode == ManualHeight || scalingMode == ManualHeightOnDevices)
        return fixedHeight;
    // A height of 0 gives an aspect of 0, which also keeps the portrait step below from dividing
    // by it.
    const float aspect = height != 0.0f ? width / height : 0.0f;
    if (height < static_cast<float>(minHeight))
    {
        height = static_cast<float>(minHeight);
        width = height * aspect;
    }
    else if (height > static_cast<float>(maxHeight))
    {
        height = static_cast<float>(maxHeight);
        width = height * aspect;
    }
    // Shrinking comes after the bounds: a tall portrait screen may exceed the largest height.
    if (portraitShrink && height > width && aspect != 0.0f)
        height /= aspect;
    return RoundHalfEven(height);
}

int32_t UIRoot::get_layoutHeight()
{
    const int32_t height = LayoutHeightFor(static_cast<float>(MovraEngine::Screen::get_width()),
                                           static_cast<float>(MovraEngine::Screen::get_height()));
    // A fixed height is meant literally, so the DPI adjustment applies only to heights derived
    // from the screen.
    if (scalingMode == ManualHeight || scalingMode == ManualHeightOnDevices || !dpiAdjust)
        return height;
    return UIMath::AdjustForDpi(height);
}

// Tells how many layout units one screen pixel covers. A fixed height of 720 on 1440 pixels gives
// 0.5; with a minHeight of 320, a 160 pixel screen gives 2. Between the bounds the two match and
// the result is 1.
float UIRoot::GetPixelSizeAdjustment(int32_t height)
{
    // Keeps the divisor above zero for an empty or not yet sized screen.
    if (height < 2)
        height = 2;
    const float h = static_cast<float>(height);
    if (scalingMode == ManualHeight || scalingMode == ManualHeightOnDevices)
        return static_cast<float>(fixedHeight) / h;
    if (height < minHeight)
        return static_cast<float>(minHeight) / h;
    if (height > maxHeight)
        return static_cast<float>(maxHeight) / h;
    return 1.0f;
}

float UIRoot::get_pixelSizeAdjustment()
{
    return GetPixelSizeAdjustment(RoundHalfEven(static_cast<float>(MovraEngine::Screen::get_height())));
}

// Uses the nearest root found upward from the object; without a live one, a pixel counts as one
// unit.
float UIRoot::GetPixelSizeAdjustment(MovraEngine::GameObject* gameObject)
{
    UIRoot* root = FindComponentUpward<UIRoot>(gameObject);
    return RootAlive(root) ? root->get_pixelSizeAdjustment() : 1.0f;
}

// Cached at start rather than awake: the demo data tool runs awake steps without engine
// bodies, and a failed awake would store the root switched off.
void UIRoot::Awake() { cachedTransform = get_transform(); }
// Together with OnDisable this keeps the list to enabled roots, so disabled ones receive no
// broadcast.
void UIRoot::OnEnable() { Roots()->Add(this); }
void UIRoot::OnDisable() { Roots()->Remove(this); }

void UIRoot::Start()
{
    Awake();
    if (eventCameraType != nullptr)
    {
        MovraEngine::Component* eventCamera = GetComponentInChildren(eventCameraType());
        // A failed search leaves uiCamera unchanged, so a camera found earlier by another root is
        // kept.
        if (RootAlive(eventCamera))
            uiCamera = eventCamera->GetComponent<MovraEngine::Camera>();
    }
    MovraEngine::Component* ortho =
        orthographicCameraType != nullptr ? GetComponentInChildren(orthographicCameraType()) : nullptr;
    if (RootAlive(ortho))
    {
        MovraEngine::Debug::LogWarning(tressel::NewString(kUIRootOrthographicCameraWarning), ortho);
        // The cast is unchecked, so orthographicCameraType must supply a type derived from
        // Behaviour.
        static_cast<MovraEngine::Behaviour*>(ortho)->set_enabled(false);
        if (MovraEngine::Camera* camera = ortho->GetComponent<MovraEngine::Camera>(); RootAlive(camera))
            camera->set_orthographicSize(1.0f);
        return;
    }
    // Applies the scale at once, without waiting for the first frame's Update.
    Update();
}

void UIRoot::Update()
{
    if (!RootAlive(cachedTransform))
        Awake();
    const int32_t height = get_layoutHeight();
    // Avoids a division by zero and a negative scale; RoundHalfEven gives 0 for heights it cannot
    // convert.
    if (height <= 0)
        return;
    // A layout height of 720 gives 2/720, about 0.00278, so 720 units add up to 2.
    const float s = 2.0f / static_cast<float>(height);
    const MovraEngine::Vector3 scale = cachedTransform->get_localScale();
    // The tolerance is the smallest positive float, so at ordinary scales any difference counts.
    // The test exists to skip the write when nothing changed, not to absorb rounding.
    const float tiny = std::numeric_limits<float>::denorm_min();
    if (std::fabs(scale.x - s) > tiny || std::fabs(scale.y - s) > tiny || std::fabs(scale.z - s) > tiny)
        cachedTransform->set_localScale(MovraEngine::Vector3(s, s, s));
}

void UIRoot::Broadcast(tressel::String* functionName)
{
    GrowList<UIRoot*>* roots = Roots();
    // The count and items are read afresh on each pass, because a receiver that enables or
    // disables a root changes this same list.
    for (int32_t i = 0; i < roots->count; ++i)
    {
        UIRoot* root = roots->items->Items()[i];
        if (RootAlive(root))
            root->BroadcastMessage(functionName, nullptr, MovraEngine::SendMessageOptions::DontRequireReceiver);
    }
}

void UIRoot::Broadcast(tressel::String* functionName, tressel::Object* parameter)
{
    // A null parameter is refused with an error and nothing is sent; the overload without a
    // parameter serves that case.
    if (parameter == nullptr)
    {
        MovraEngine::Debug::LogError(tressel::NewString(kUIRootNullParameterError));
        return;
    }
    GrowList<UIRoot*>* roots = Roots();
    for (int32_t i = 0; i < roots->count; ++i)
    {
        UIRoot* root = roots->items->Items()[i];
        if (RootAlive(root))
            root->BroadcastMessage(functionName, parameter, MovraEngine::SendMessageOptions::DontRequireReceiver);
    }
}
// The empty body is enough: a call to it makes a static library link keep this object file, and
// with it the class registration.
void detail::LinkUIRoot() {}
} // namespace XUI
