/*
 * Runs the follow step of a UI object: Start settles the cameras and hides the children, then
 * Update projects the target, decides on visibility, moves the object and calls the OnUpdate slot.
 * The isVisible flag holds the last state given to SetVisible, so Update switches the children
 * just when that state changes. Awake caches the transform that Update moves, and Update fetches
 * it again when it is no longer alive.
 */
#include "game/ui-glue/hud/FollowTarget.h"

#include <cmath>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/interaction/InteractionSupport.h"
#include "game/ui-widgets/widgets/UIAnchoredRect.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
using MovraEngine::Vector3;

namespace
{
bool FollowLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<FollowTarget, MovraEngine::MovraBehaviour> s_FollowTarget(
    kToolkitImage, kToolkitNamespace, "FollowTarget",
    [](tressel::ClassBuilder<FollowTarget>& c)
    {
        c.Constructor<&FollowTarget::Ctor>();
        c.Field("target", &FollowTarget::target);
        c.Field("gameCamera", &FollowTarget::gameCamera);
        c.Field("uiCamera", &FollowTarget::uiCamera);
        c.Field("disableIfInvisible", &FollowTarget::disableIfInvisible);
        c.Field("mTrans", &FollowTarget::cachedTransform, tressel::kFieldPrivate);
        c.Field("isVisible", &FollowTarget::isVisible, tressel::kFieldPrivate);
        c.Method<&FollowTarget::SetVisible>("SetVisible");
        c.Virtual<&FollowTarget::OnUpdate>("OnUpdate");
        c.Method<&FollowTarget::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&FollowTarget::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&FollowTarget::Update>("Update", MovraEngine::kPrivateMethod);
    });
} // namespace

void FollowTarget::Awake() { cachedTransform = get_transform(); }

void FollowTarget::Start()
{
    if (!FollowLive(target))
    {
        MovraEngine::Debug::LogError(tressel::NewString(kFollowTargetNoTarget), this);
        set_enabled(false);
        return;
    }
    // Comes after the target check because it reads the target's layer. A live camera set
    // beforehand is kept; otherwise the game camera is looked up by the target's layer and the UI
    // camera by this object's own.
    if (!FollowLive(gameCamera))
        gameCamera = CameraRenderingLayer(target->get_gameObject()->get_layer());
    if (!FollowLive(uiCamera))
        uiCamera = CameraRenderingLayer(get_gameObject()->get_layer());
    // Leaves isVisible false, so the first Update that finds the target visible sees a difference
    // and turns the children on.
    SetVisible(false);
}

// Switches the child trees and leaves this object active, so Update goes on running and can show
// them again.
void FollowTarget::SetVisible(bool visible)
{
    isVisible = visible;
    MovraEngine::Transform* own = get_transform();
    const int32_t count = own->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        XUITools::SetActiveTree(own->GetChild(i)->get_gameObject(), visible);
}

void FollowTarget::Update()
{
    // A target destroyed after Start stops the step as a missing camera does.
    if (!FollowLive(target) || !FollowLive(gameCamera) || !FollowLive(uiCamera))
        return;
    if (!FollowLive(cachedTransform))
        cachedTransform = get_transform();
    const Vector3 p = gameCamera->WorldToViewportPoint(target->get_position());
    bool visible;
    // A point behind a perspective camera hides the children even when disableIfInvisible is off.
    // With it on, a viewport point such as (1.2, 0.5) is hidden too, and so is one exactly on the
    // border.
    if (p.z <= 0.0f && !gameCamera->get_orthographic())
        visible = false;
    else if (!disableIfInvisible)
        visible = true;
    else
        visible = p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f;
    if (visible != isVisible)
        SetVisible(visible);
    if (visible)
    {
        cachedTransform->set_position(uiCamera->ViewportToWorldPoint(p));
        const Vector3 local = cachedTransform->get_localPosition();
        // Flooring gives 10 for 10.7 and -11 for -10.2; the depth from the projection is dropped
        // by setting z to 0.
        cachedTransform->set_localPosition(Vector3(std::floor(local.x), std::floor(local.y), 0.0f));
    }
    interaction::CallVirtualSlot<&FollowTarget::OnUpdate>(this, "OnUpdate", visible);
}

// Has no run-time effect of its own; the call ties this file's static class registration into the
// program.
void detail::LinkFollowTarget() { (void)s_FollowTarget; }
} // namespace XUI
