/*
 * Registers two spring components and moves their objects towards a target frame by frame. StartOn
 * finds or adds the spring on an object, sets target and strength and drops the previous finish
 * delegate, so a caller attaches its own after the call returns. Each update then covers part of
 * the remaining way, snaps to the target once close enough, disables the component and reports the
 * arrival. During a report the class's static current names the reporting spring, and it is
 * cleared again even when a listener throws.
 */
#include "game/ui-widgets/springs/Springs.h"

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/interaction/InteractionSupport.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"

namespace XUI
{
// Set only while a listener runs and null otherwise. A listener should read it first, because
// another panel spring reporting from inside that listener leaves it null on the way out.
SpringPanel* SpringPanel::current = nullptr;
SpringPosition* SpringPosition::current = nullptr;

namespace
{
using MovraEngine::Vector3;

// Asks the engine's conversion to bool instead of comparing the pointer, so a reference to an
// object the engine counts as gone also reads as absent.
bool SpringAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// The slash in the registered name marks a type nested in the class before it, matching the C++
// nesting.
tressel::ClassDef<SpringPanel::OnFinished, tressel::MulticastDelegate> s_PanelFinished(kToolkitImage, kToolkitNamespace,
                                                                                      "SpringPanel/OnFinished");
tressel::ClassDef<SpringPanel::OnProgress, tressel::MulticastDelegate> s_PanelProgress(kToolkitImage, kToolkitNamespace,
                                                                                      "SpringPanel/OnProgress");
tressel::ClassDef<SpringPosition::OnFinished, tressel::MulticastDelegate>
    s_PositionFinished(kToolkitImage, kToolkitNamespace, "SpringPosition/OnFinished");

tressel::ClassDef<SpringPanel, MovraEngine::MovraBehaviour> s_SpringPanel(
    kToolkitImage, kToolkitNamespace, "SpringPanel",
    [](tressel::ClassBuilder<SpringPanel>& c)
    {
        c.Constructor<&SpringPanel::Ctor>();
        c.StaticField("current", &SpringPanel::current);
        c.Field("target", &SpringPanel::target);
        c.Field("strength", &SpringPanel::strength);
        c.Field("onFinished", &SpringPanel::onFinished);
        c.Field("onProgress", &SpringPanel::onProgress);
        // The three cached parts are not serialized: Start looks them up again on the object the
        // spring sits on.
        c.Field("mPanel", &SpringPanel::mPanel, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mTrans", &SpringPanel::mTrans, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mDrag", &SpringPanel::mDrag, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&SpringPanel::StartOn>("StartOn");
        // Registered as virtual under the same name that Update passes to its slot call; the two
        // strings have to change together.
        c.Virtual<&SpringPanel::AdvanceTowardsPosition>("AdvanceTowardsPosition");
        c.Method<&SpringPanel::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&SpringPanel::Update>("Update", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<SpringPosition, MovraEngine::MovraBehaviour> s_SpringPosition(
    kToolkitImage, kToolkitNamespace, "SpringPosition",
    [](tressel::ClassBuilder<SpringPosition>& c)
    {
        c.Constructor<&SpringPosition::Ctor>();
        c.StaticField("current", &SpringPosition::current);
        c.Field("target", &SpringPosition::target);
        c.Field("strength", &SpringPosition::strength);
        c.Field("worldSpace", &SpringPosition::worldSpace);
        c.Field("ignoreTimeScale", &SpringPosition::ignoreTimeScale);
        c.Field("updateScrollView", &SpringPosition::updateScrollView);
        c.Field("onFinished", &SpringPosition::onFinished);
        c.Field("finishReceiver", &SpringPosition::finishReceiver);
        c.Field("finishMessage", &SpringPosition::finishMessage);
        c.Field("mTrans", &SpringPosition::mTrans, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        // Not serialized, so a saved spring does not carry over an arrival distance measured for
        // an earlier move.
        c.Field("mThreshold", &SpringPosition::mThreshold, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mSv", &SpringPosition::mSv, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&SpringPosition::StartOn>("StartOn");
        c.Method<&SpringPosition::NotifyListeners>("NotifyListeners");
        // Start and Update are registered by name as private methods. Step is not registered, so
        // it can be reached from C++ only.
        c.Method<&SpringPosition::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&SpringPosition::Update>("Update", MovraEngine::kPrivateMethod);
    });
} // namespace

// --- spring panel ---

void SpringPanel::Ctor()
{
    target = Vector3(0.0f, 0.0f, 0.0f);
    strength = 10.0f;
}

// Reuses a spring already on the object, so repeated calls redirect one glide and do not stack
// components. Returns null when the object is absent or no component could be added.
SpringPanel* SpringPanel::StartOn(MovraEngine::GameObject* gameObject, Vector3 position, float springStrength)
{
    if (!SpringAlive(gameObject))
        return nullptr;
    SpringPanel* spring = gameObject->GetComponent<SpringPanel>();
    if (!SpringAlive(spring))
        spring = gameObject->AddComponent<SpringPanel>();
    if (!SpringAlive(spring))
        return nullptr;
    spring->target = position;
    spring->strength = springStrength;
    spring->onFinished = nullptr;
    spring->set_enabled(true);
    // State 0 carries the target, while states 1 and 2 carry the position just reached. onProgress
    // survives from an earlier use, unlike onFinished, so a spring just added normally has nobody
    // to tell here.
    if (spring->onProgress != nullptr)
        spring->Progress(0, position);
    return spring;
}

// The panel and the scroll view may both be missing; each is tested where it is used, and the
// object then simply glides without them.
void SpringPanel::Start()
{
    mPanel = GetComponent<UIPanel>();
    mDrag = GetComponent<UIScrollView>();
    mTrans = get_transform();
}

void SpringPanel::Progress(int32_t state, Vector3 position)
{
    current = this;
    // The delegate receives the addresses of this call's own parameters, which stay valid until
    // the invocation returns. Callers test onProgress for null beforehand.
    void* arguments[] = {&state, &position};
    try
    {
        tressel::InvokeDelegate(onProgress, arguments);
    }
    catch (...)
    {
        current = nullptr;
        throw;
    }
    current = nullptr;
}

void SpringPanel::Update()
{
    interaction::CallVirtualSlot<&SpringPanel::AdvanceTowardsPosition>(this, "AdvanceTowardsPosition");
}

void SpringPanel::AdvanceTowardsPosition()
{
    // A spring enabled before its start message still needs its parts.
    if (!SpringAlive(mTrans))
        Start();
    const float delta = UIRealTimeClock::get_deltaTime();
    const Vector3 before = mTrans->get_localPosition();
    const float f = UIMath::SpringFactor(strength, delta);
    // Keeping the share within 0 to 1 prevents overshoot: from 0 towards 100, a share of 0.3 lands
    // on 30, and a very long frame lands on 100 at most.
    const float t = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    Vector3 after = before + (target - before) * t;
    bool arrived = false;
    // The distance is squared, so 0.01 means the spring snaps when less than 0.1 units remain.
    if (Vector3::SqrMagnitude(after - target) < 0.01f)
    {
        after = target;
        // Disabled before the listeners run, so one that calls StartOn switches the spring on
        // again and the new glide keeps running.
        set_enabled(false);
        arrived = true;
    }
    mTrans->set_localPosition(after);
    if (SpringAlive(mPanel))
    {
        // Uses the snapped position, so the shifts over a glide add up to the whole distance
        // moved: going from x = 0 to 30 lowers offset.x by 30. Depth plays no part.
        MovraEngine::Vector2 offset = mPanel->get_clipRegionOffset();
        offset.x -= after.x - before.x;
        offset.y -= after.y - before.y;
        mPanel->set_clipRegionOffset(offset);
    }
    if (SpringAlive(mDrag))
        mDrag->UpdateScrollbars(false);
    // Finish comes before the last progress report. If the finish listener restarts this spring,
    // the progress listener sees state 0 of the new glide before state 2 of the old one.
    if (arrived && onFinished != nullptr)
    {
        current = this;
        try
        {
            tressel::InvokeDelegate(onFinished, nullptr);
        }
        catch (...)
        {
            current = nullptr;
            throw;
        }
        current = nullptr;
    }
    if (onProgress != nullptr)
        Progress(arrived ? 2 : 1, after);
}

// --- spring position ---

void SpringPosition::Ctor()
{
    target = Vector3(0.0f, 0.0f, 0.0f);
    strength = 10.0f;
}

SpringPosition* SpringPosition::StartOn(MovraEngine::GameObject* gameObject, Vector3 position, float springStrength)
{
    if (!SpringAlive(gameObject))
        return nullptr;
    SpringPosition* spring = gameObject->GetComponent<SpringPosition>();
    if (!SpringAlive(spring))
        spring = gameObject->AddComponent<SpringPosition>();
    if (!SpringAlive(spring))
        return nullptr;
    spring->target = position;
    spring->strength = springStrength;
    spring->onFinished = nullptr;
    // A threshold of 0 asks Step to measure anew, which is wanted only for a spring at rest. One
    // still running keeps the arrival distance of its first measurement when it is redirected.
    if (!spring->get_enabled())
    {
        spring->mThreshold = 0.0f;
        spring->set_enabled(true);
    }
    return spring;
}

void SpringPosition::Start()
{
    mTrans = get_transform();
    // The scroll view is looked up only here, so updateScrollView has to be set before Start runs.
    if (updateScrollView)
        mSv = FindComponentUpward<UIScrollView>(get_gameObject());
}

void SpringPosition::Update()
{
    Step(ignoreTimeScale ? UIRealTimeClock::get_deltaTime() : MovraEngine::Time::get_deltaTime());
}

void SpringPosition::Step(float delta)
{
    if (!SpringAlive(mTrans))
        Start();
    Vector3 p = worldSpace ? mTrans->get_position() : mTrans->get_localPosition();
    // The arrival distance scales with the length of the move. For 100 units the squared length is
    // 10000, giving 10 in world space (about 3.2 units away) and 0.1 in local space (about 0.3
    // units). A spring that starts on its target measures 0 and still arrives at once, as the test
    // below includes equality.
    if (mThreshold == 0.0f)
        mThreshold = Vector3::SqrMagnitude(target - p) * (worldSpace ? 0.001f : 0.00001f);
    p = UIMath::SpringLerp(p, target, strength, delta);
    const bool arrived = mThreshold >= Vector3::SqrMagnitude(target - p);
    if (arrived)
        p = target;
    // Written before the listeners are called, so they find the object exactly on the target.
    if (worldSpace)
        mTrans->set_position(p);
    else
        mTrans->set_localPosition(p);
    if (arrived)
    {
        NotifyListeners();
        set_enabled(false);
    }
    if (SpringAlive(mSv))
        mSv->UpdateScrollbars(true);
}

void SpringPosition::NotifyListeners()
{
    // The delegate goes first, then the message with this spring as its argument. An exception
    // from the delegate skips the message, and a missing receiver or an empty message name sends
    // nothing.
    current = this;
    try
    {
        if (onFinished != nullptr)
            tressel::InvokeDelegate(onFinished, nullptr);
        if (SpringAlive(finishReceiver) && finishMessage != nullptr && finishMessage->length > 0)
            finishReceiver->SendMessage(finishMessage, this, MovraEngine::SendMessageOptions::DontRequireReceiver);
    }
    catch (...)
    {
        current = nullptr;
        throw;
    }
    current = nullptr;
}

// Calling this from elsewhere makes the linker keep this object file, and with it the static
// definitions above whose constructors do the registering.
void detail::LinkSprings()
{
    (void)s_SpringPanel;
    (void)s_SpringPosition;
    (void)s_PanelFinished;
    (void)s_PanelProgress;
    (void)s_PositionFinished;
}
} // namespace XUI
