/*
 * Implements two scene components and registers them with the scripting runtime. The first works
 * as a small queue: Notify raises a count, and Update spends one count per run of the callback
 * list after waiting its frames. The second applies a static flag to a set of objects, through one
 * helper that keeps active state and layer in step.
 */
#include "game/ui-glue/widgets/UIDelayNotify.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"

namespace XUI
{
bool GlobalFlagSwitch::globalFlag = false;

namespace
{
constexpr int32_t kShownLayer = 5;
constexpr int32_t kHiddenLayer = 31;

tressel::ClassDef<UIDelayNotify, MovraEngine::MovraBehaviour> s_UIDelayNotify(
    kToolkitImage, kToolkitNamespace, "UIDelayNotify",
    [](tressel::ClassBuilder<UIDelayNotify>& c)
    {
        c.Constructor<&UIDelayNotify::Ctor>();
        c.Field("delayFrames", &UIDelayNotify::delayFrames);
        c.Field("onNotify", &UIDelayNotify::onNotify);
        c.Field("pendingCount", &UIDelayNotify::pendingCount, tressel::kFieldPrivate);
        c.Field("frameCounter", &UIDelayNotify::frameCounter, tressel::kFieldPrivate);
        c.Method<&UIDelayNotify::Notify>("Notify");
        c.Method<&UIDelayNotify::Update>("Update", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<GlobalFlagSwitch, MovraEngine::MovraBehaviour> s_GlobalFlagSwitch(
    kToolkitImage, kToolkitNamespace, "GlobalFlagSwitch",
    [](tressel::ClassBuilder<GlobalFlagSwitch>& c)
    {
        c.StaticField("globalFlag", &GlobalFlagSwitch::globalFlag);
        c.Field("showObjects", &GlobalFlagSwitch::showObjects);
        c.Field("objects", &GlobalFlagSwitch::objects);
        c.Method<&GlobalFlagSwitch::get_globalFlag>("get_globalFlag");
        c.Method<&GlobalFlagSwitch::set_globalFlag>("set_globalFlag");
        c.Method<&GlobalFlagSwitch::ApplyGlobalFlag>("ApplyGlobalFlag");
        c.Method<&GlobalFlagSwitch::SetActiveAndLayer>("SetActiveAndLayer");
        c.Method<&GlobalFlagSwitch::Start>("Start", MovraEngine::kPrivateMethod);
    });
} // namespace

void UIDelayNotify::Ctor() { onNotify = tressel::NewList<EventDelegate*>(); }

void UIDelayNotify::Update()
{
    if (pendingCount == 0)
        return;
    // With delayFrames 2, two updates count up and the third runs the list; 0 runs it in the next
    // update. Waiting notifications are served one after another, so two made together run on
    // updates 3 and 6.
    if (frameCounter < delayFrames)
    {
        ++frameCounter;
        return;
    }
    // Counted down before the list runs: a failing callback is not run again every frame.
    --pendingCount;
    // Reset before the callbacks, so a Notify made from inside one gets its full wait.
    frameCounter = 0;
    EventDelegate::RunList(onNotify);
}

void GlobalFlagSwitch::SetActiveAndLayer(MovraEngine::GameObject* gameObject, bool state)
{
    gameObject->SetActive(state);
    gameObject->set_layer(state ? kShownLayer : kHiddenLayer);
}

// Setting the flag changes no object by itself; this has to run after it, as Start does once.
void GlobalFlagSwitch::ApplyGlobalFlag()
{
    // With the flag off the objects keep the state they have; nothing is reversed.
    if (!globalFlag)
        return;
    // Without a list the switch acts on its own object; with one, its own object is touched only
    // if listed.
    if (objects == nullptr || objects->length == 0)
    {
        SetActiveAndLayer(get_gameObject(), showObjects);
        return;
    }
    // Null or destroyed entries are skipped, so one lost object does not stop the rest.
    for (uint32_t i = 0; i < objects->length; ++i)
        if (MovraEngine::GameObject* object = objects->Items()[i]; MovraEngine::Object::op_Implicit(object))
            SetActiveAndLayer(object, showObjects);
}

// Calling this from elsewhere makes a static link keep this object file, and with it the
// registrations above.
void detail::LinkUIDelayNotify()
{
    (void)s_UIDelayNotify;
    (void)s_GlobalFlagSwitch;
}
} // namespace XUI
