/*
 * Moves a camera by drag, scroll and leftover momentum, and pulls it back when its view leaves the
 * bounds of boundsRoot's widgets. Press measures those bounds and stops motion, Drag shifts the
 * transform and builds momentum, Scroll only stores an amount, and Step, run by Update, turns
 * scroll and momentum into movement. OffsetToKeepInside compares the stored bounds with the
 * camera's view, and KeepInsideBounds applies the result directly or through a SpringPosition.
 * UIDragCamera searches upward for its camera if none is assigned and passes input on while it is
 * enabled and active.
 */
#include "game/ui-glue/interaction/UIDraggableCamera.h"

#include <cmath>
#include <string>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/springs/Springs.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;

namespace
{
bool CameraLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIDraggableCamera, MovraEngine::MovraBehaviour> s_UIDraggableCamera(
    kToolkitImage, kToolkitNamespace, "UIDraggableCamera",
    [](tressel::ClassBuilder<UIDraggableCamera>& c)
    {
        c.Constructor<&UIDraggableCamera::Ctor>();
        c.Field("boundsRoot", &UIDraggableCamera::boundsRoot);
        c.Field("dragScale", &UIDraggableCamera::dragScale);
        c.Field("scrollFactor", &UIDraggableCamera::scrollFactor);
        c.Field("releaseEffect", &UIDraggableCamera::releaseEffect);
        c.Field("skipFirstDragStep", &UIDraggableCamera::skipFirstDragStep);
        c.Field("momentumStrength", &UIDraggableCamera::momentumStrength);
        c.Field("mCam", &UIDraggableCamera::mCam, tressel::kFieldPrivate);
        c.Field("mTrans", &UIDraggableCamera::mTrans, tressel::kFieldPrivate);
        c.Field("mPressed", &UIDraggableCamera::mPressed, tressel::kFieldPrivate);
        c.Field("mMomentum", &UIDraggableCamera::momentum, tressel::kFieldPrivate);
        c.Field("mBounds", &UIDraggableCamera::mBounds, tressel::kFieldPrivate);
        c.Field("mScroll", &UIDraggableCamera::mScroll, tressel::kFieldPrivate);
        c.Field("mRoot", &UIDraggableCamera::mRoot, tressel::kFieldPrivate);
        c.Field("mDragStarted", &UIDraggableCamera::mDragStarted, tressel::kFieldPrivate);
        c.Method<&UIDraggableCamera::get_momentum>("get_momentum");
        c.Method<&UIDraggableCamera::set_momentum>("set_momentum");
        c.Method<&UIDraggableCamera::KeepInsideBounds>("KeepInsideBounds");
        c.Method<&UIDraggableCamera::Press>("Press");
        c.Method<&UIDraggableCamera::Drag>("Drag");
        c.Method<&UIDraggableCamera::Scroll>("Scroll");
        c.Method<&UIDraggableCamera::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIDraggableCamera::Update>("Update", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIDragCamera, MovraEngine::MovraBehaviour> s_UIDragCamera(
    kToolkitImage, kToolkitNamespace, "UIDragCamera",
    [](tressel::ClassBuilder<UIDragCamera>& c)
    {
        c.Field("draggableCamera", &UIDragCamera::draggableCamera);
        // At start rather than awake: the demo data tool wakes scripts without the engine's
        // bodies, and a failed wake would store the forwarder switched off.
        c.Method<&UIDragCamera::FindCamera>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIDragCamera::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIDragCamera::OnDrag>("OnDrag", MovraEngine::kPrivateMethod);
        c.Method<&UIDragCamera::OnScroll>("OnScroll", MovraEngine::kPrivateMethod);
    });

// Stops a running pull-back so that it doesn't work against input or momentum; an object without
// the spring is left alone.
void DisableSpring(MovraEngine::GameObject* gameObject)
{
    auto* spring = gameObject->GetComponent<SpringPosition>();
    if (CameraLive(spring))
        spring->set_enabled(false);
}
} // namespace

// releaseEffect 0 corrects at once, in Drag and in Step; 2 lets a drag leave the bounds and
// springs back on release; other values correct at once in Drag and by spring in Step.
// scrollFactor isn't set here.
void UIDraggableCamera::Ctor()
{
    dragScale = Vector2(1.0f, 1.0f);
    releaseEffect = 2;
    skipFirstDragStep = true;
    momentumStrength = 35.0f;
}

void UIDraggableCamera::Start()
{
    mCam = get_gameObject()->GetComponent<MovraEngine::Camera>();
    mTrans = get_transform();
    mRoot = FindComponentUpward<UIRoot>(get_gameObject());
    if (!CameraLive(boundsRoot))
    {
        const std::string text = XUITools::HierarchyPath(get_gameObject()) + kDraggableCameraNoRootError;
        MovraEngine::Debug::LogError(tressel::NewString(text.c_str()), this);
        // Without a root there is nothing to hold the camera against, so the component switches
        // itself off after logging.
        set_enabled(false);
    }
}

// Returns the world-space correction that callers subtract from the camera's position. It is zero
// when the root is dead or has no children, or when the camera is dead.
Vector3 UIDraggableCamera::OffsetToKeepInside()
{
    if (!CameraLive(boundsRoot) || boundsRoot->get_childCount() == 0 || !CameraLive(mCam))
        return Vector3(0.0f, 0.0f, 0.0f);
    const MovraEngine::Rect rect = mCam->get_rect();
    const float width = static_cast<float>(MovraEngine::Screen::get_width());
    const float height = static_cast<float>(MovraEngine::Screen::get_height());
    // The camera's rect is a fraction of the screen: a width of 1920 and an xMax of 0.5 give pixel
    // 960.
    const Vector3 lowerLeft = mCam->ScreenToWorldPoint(Vector3(rect.get_xMin() * width, rect.get_yMin() * height, 0.0f));
    const Vector3 upperRight = mCam->ScreenToWorldPoint(Vector3(rect.get_xMax() * width, rect.get_yMax() * height, 0.0f));
    const Vector2 offset = UIMath::KeepRectInside(Vector2(mBounds.get_min().x, mBounds.get_min().y),
                                                  Vector2(mBounds.get_max().x, mBounds.get_max().y),
                                                  Vector2(lowerLeft.x, lowerLeft.y), Vector2(upperRight.x, upperRight.y));
    return Vector3(offset.x, offset.y, 0.0f);
}

// Uses mBounds as last measured by Press or Step and doesn't measure anew. Returns true only when
// a correction was needed, which callers use to drop momentum or to keep the spring running.
bool UIDraggableCamera::KeepInsideBounds(bool immediate)
{
    if (!CameraLive(mTrans) || !CameraLive(boundsRoot))
        return false;
    const Vector3 offset = OffsetToKeepInside();
    if (!(Vector3::SqrMagnitude(offset) > 0.0f))
        return false;
    if (immediate)
    {
        mTrans->set_position(mTrans->get_position() - offset);
    }
    else
    {
        SpringPosition* spring = SpringPosition::StartOn(get_gameObject(), mTrans->get_position() - offset, 13.0f);
        if (CameraLive(spring))
        {
            // The target was computed from get_position, so the spring has to work in world space.
            spring->worldSpace = true;
            spring->ignoreTimeScale = true;
        }
    }
    return true;
}

void UIDraggableCamera::Press(bool pressed)
{
    if (pressed)
        mDragStarted = false;
    if (!CameraLive(boundsRoot))
        return;
    mPressed = pressed;
    if (pressed)
    {
        // Measured once per press; the drags that follow are checked against this box.
        mBounds = UIWidgetMath::WorldWidgetBounds(boundsRoot);
        momentum = Vector2(0.0f, 0.0f);
        mScroll = 0.0f;
        DisableSpring(get_gameObject());
    }
    else if (releaseEffect == 2)
    {
        KeepInsideBounds(false);
    }
}

void UIDraggableCamera::Drag(Vector2 delta)
{
    if (skipFirstDragStep && !mDragStarted)
    {
        mDragStarted = true;
        // The first call after a press is swallowed whole: no movement, no momentum, no click
        // rule.
        return;
    }
    if (UICamera::pointer != nullptr)
        UICamera::pointer->clickRule = UICamera::UnlessMoved;
    if (CameraLive(mRoot))
        delta = delta * UIRoot::GetPixelSizeAdjustment(mRoot->get_gameObject());
    const Vector2 offset(delta.x * -dragScale.x, delta.y * -dragScale.y);
    if (CameraLive(mTrans))
        mTrans->set_localPosition(mTrans->get_localPosition() + Vector3(offset.x, offset.y, 0.0f));
    // With strength 35, an offset of 10 proposes 3.5 more momentum and the blend keeps 67% of it,
    // so 2.345 is added.
    momentum = Vector2::Lerp(momentum, momentum + offset * (0.01f * momentumStrength), 0.67f);
    if (releaseEffect != 2 && KeepInsideBounds(true))
    {
        // After a correction at the edge, leftover speed would push the camera out again.
        momentum = Vector2(0.0f, 0.0f);
        mScroll = 0.0f;
    }
}

void UIDraggableCamera::Scroll(float delta)
{
    if (!XUITools::GetActive(this))
        return;
    // Zero counts as positive.
    if ((mScroll >= 0.0f) != (delta >= 0.0f))
        mScroll = 0.0f;
    // Reversing direction starts afresh: with scrollFactor 2, a stored 0.5 and a delta of -1 leave
    // -2, not -1.5.
    mScroll += scrollFactor * delta;
}

void UIDraggableCamera::Update() { Step(UIRealTimeClock::get_deltaTime()); }

void UIDraggableCamera::Step(float deltaTime)
{
    if (mPressed)
    {
        DisableSpring(get_gameObject());
        mScroll = 0.0f;
        // Called for its damping of momentum; the step it returns is dropped because Drag moves
        // the camera while pressed. Holding still before the release thus weakens the glide.
        UIMath::SpringDamp(momentum, 9.0f, deltaTime);
        return;
    }
    momentum = momentum + dragScale * (mScroll * 20.0f);
    mScroll = UIMath::SpringLerp(mScroll, 0.0f, 20.0f, deltaTime);
    if (std::sqrt(Vector2::SqrMagnitude(momentum)) > 0.01f)
    {
        const Vector2 step = UIMath::SpringDamp(momentum, 9.0f, deltaTime);
        if (CameraLive(mTrans))
            mTrans->set_localPosition(mTrans->get_localPosition() + Vector3(step.x, step.y, 0.0f));
        // Measured again because the content may have changed since the press, and
        // KeepInsideBounds reads only the stored box.
        if (CameraLive(boundsRoot))
            mBounds = UIWidgetMath::WorldWidgetBounds(boundsRoot);
        // With nothing to correct, an earlier pull-back has no more purpose and would fight the
        // glide.
        if (!KeepInsideBounds(releaseEffect == 0))
            DisableSpring(get_gameObject());
    }
    else
    {
        // At a speed of 0.01 or below the camera rests: leftover scroll is cleared, and a spring
        // already started is left to finish.
        mScroll = 0.0f;
        UIMath::SpringDamp(momentum, 9.0f, deltaTime);
    }
}

void UIDragCamera::FindCamera()
{
    if (!CameraLive(draggableCamera))
        draggableCamera = FindComponentUpward<UIDraggableCamera>(get_gameObject());
}

bool UIDragCamera::CanForward() { return get_enabled() && XUITools::GetActive(get_gameObject()) && CameraLive(draggableCamera); }

void UIDragCamera::OnPress(bool pressed)
{
    if (CanForward())
        draggableCamera->Press(pressed);
}

void UIDragCamera::OnDrag(Vector2 delta)
{
    if (CanForward())
        draggableCamera->Drag(delta);
}

void UIDragCamera::OnScroll(float delta)
{
    if (CanForward())
        draggableCamera->Scroll(delta);
}

void detail::LinkUIDraggableCamera()
{
    (void)s_UIDraggableCamera;
    (void)s_UIDragCamera;
}
} // namespace XUI
