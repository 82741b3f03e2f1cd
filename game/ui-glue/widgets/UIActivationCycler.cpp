#include "game/ui-glue/widgets/UIActivationCycler.h"

#include <cmath>

#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
bool TimedAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIActivationCycler, MovraEngine::MovraBehaviour> s_UIActivationCycler(
    "Game.dll", "", "UIActivationCycler",
    [](tressel::ClassBuilder<UIActivationCycler>& c)
    {
        c.Constructor<&UIActivationCycler::Ctor>();
        c.Field("rate", &UIActivationCycler::rate);
        c.Field("realTime", &UIActivationCycler::realTime);
        c.Field("objects", &UIActivationCycler::objects);
        c.Field("index", &UIActivationCycler::index, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("nextTime", &UIActivationCycler::nextTime, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UIActivationCycler::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIActivationCycler::Update>("Update", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<AutoDeactivate, MovraEngine::MovraBehaviour> s_AutoDeactivate(
    "Game.dll", "", "AutoDeactivate",
    [](tressel::ClassBuilder<AutoDeactivate>& c)
    {
        c.Constructor<&AutoDeactivate::Ctor>();
        c.Field("duration", &AutoDeactivate::duration);
        c.Field("startTime", &AutoDeactivate::startTime, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&AutoDeactivate::DeactivateNow>("DeactivateNow");
        c.Method<&AutoDeactivate::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&AutoDeactivate::Update>("Update", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<AutoDestroy, MovraEngine::MovraBehaviour> s_AutoDestroy(
    "Game.dll", "", "AutoDestroy",
    [](tressel::ClassBuilder<AutoDestroy>& c)
    {
        c.Constructor<&AutoDestroy::Ctor>();
        c.Field("lifetime", &AutoDestroy::lifetime);
        c.Field("startTime", &AutoDestroy::startTime, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&AutoDestroy::DestroyNow>("DestroyNow");
        c.Method<&AutoDestroy::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&AutoDestroy::Update>("Update", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIScreenEdgePlacer, MovraEngine::MovraBehaviour> s_UIScreenEdgePlacer(
    "Game.dll", "", "UIScreenEdgePlacer",
    [](tressel::ClassBuilder<UIScreenEdgePlacer>& c)
    {
        c.Constructor<&UIScreenEdgePlacer::Ctor>();
        c.Field("widget", &UIScreenEdgePlacer::widget, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("uiCamera", &UIScreenEdgePlacer::uiCamera);
        c.Field("numerator", &UIScreenEdgePlacer::numerator);
        c.Field("denominator", &UIScreenEdgePlacer::denominator);
        c.Field("baseX", &UIScreenEdgePlacer::baseX);
        c.Method<&UIScreenEdgePlacer::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIScreenEdgePlacer::Update>("Update", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIBehaviourMarker, MovraEngine::MovraBehaviour> s_UIBehaviourMarker("Game.dll", "",
                                                                                      "UIBehaviourMarker");
} // namespace

// --- cycler ---

void UIActivationCycler::Ctor()
{
    rate = 1.0f;
    realTime = true;
}

float UIActivationCycler::Now() { return realTime ? UIRealTimeClock::get_time() : MovraEngine::Time::get_time(); }

void UIActivationCycler::Start()
{
    if (rate > 0.0f)
        nextTime = Now() + 1.0f / rate;
}

void UIActivationCycler::Update()
{
    if (rate == 0.0f || objects == nullptr || objects->length == 0)
        return;
    const float now = Now();
    if (now <= nextTime)
        return;
    const int32_t n = static_cast<int32_t>(objects->length);
    index = UIMath::WrapIndex(rate > 0.0f ? index + 1 : index - 1, n);
    nextTime = now + std::fabs(1.0f / rate);
    for (int32_t i = 0; i < n; ++i)
        if (MovraEngine::GameObject* object = objects->Items()[i]; TimedAlive(object))
            object->SetActive(i == index);
}

// --- timers ---

void AutoDeactivate::Start() { startTime = MovraEngine::Time::get_time(); }

void AutoDeactivate::Update()
{
    if (MovraEngine::Time::get_time() - startTime >= duration)
        DeactivateNow();
}

void AutoDeactivate::DeactivateNow() { get_gameObject()->SetActive(false); }

void AutoDestroy::Start() { startTime = MovraEngine::Time::get_time(); }

void AutoDestroy::Update()
{
    if (lifetime > 0.0f && MovraEngine::Time::get_time() - startTime >= lifetime)
        DestroyNow();
}

void AutoDestroy::DestroyNow() { MovraEngine::Object::Destroy(get_gameObject()); }

// --- screen-edge placer ---

void UIScreenEdgePlacer::Start()
{
    widget = GetComponent<UIWidget>();
    uiCamera = CameraRenderingLayer(get_gameObject()->get_layer());
}

void UIScreenEdgePlacer::Update()
{
    if (!TimedAlive(widget))
        return;
    if (!TimedAlive(uiCamera))
        uiCamera = CameraRenderingLayer(get_gameObject()->get_layer());
    // A zero denominator would place the object at an infinite x.
    if (!TimedAlive(uiCamera) || denominator == 0)
        return;
    MovraEngine::Transform* own = get_transform();
    MovraEngine::Vector3 e =
        uiCamera->ScreenToWorldPoint(MovraEngine::Vector3(uiCamera->get_pixelRect().get_xMax(), 0.0f, 0.0f));
    if (MovraEngine::Transform* parent = own->get_parent(); TimedAlive(parent))
        e = parent->InverseTransformPoint(e);
    MovraEngine::Vector3 p = own->get_localPosition();
    const float base = static_cast<float>(baseX);
    p.x = base + (e.x - base) * static_cast<float>(numerator) / static_cast<float>(denominator);
    own->set_localPosition(p);
}

void detail::LinkUIActivationCycler()
{
    (void)s_UIActivationCycler;
    (void)s_AutoDeactivate;
    (void)s_AutoDestroy;
    (void)s_UIScreenEdgePlacer;
    (void)s_UIBehaviourMarker;
}
} // namespace XUI
