/*
 * Connects the time manager, delayed calls, behaviour managers and object destruction to the
 * player's hook table. InstallSceneModule fills the slots with the small functions above it, and
 * these look their manager up at each call, so a manager may appear or be replaced after
 * installation. The capture frame rate is held here and handed to the time manager on the next
 * update.
 */
#include "Runtime/Player/PlayerScene.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace
{
int g_CaptureFramerate = 0;

// The rate is set before Update so that it already applies to this frame. For example, with 30
// requested and a newly loaded manager reporting 0, the manager gets 30 first; once the two agree,
// nothing is set again.
void TimeUpdate()
{
    if (TimeManager* time = GetTimeManagerPtr())
    {
        // A loaded time manager starts in real time: the player's capture rate wins.
        if (g_CaptureFramerate > 0 && time->GetCaptureFramerate() != g_CaptureFramerate)
            time->SetCaptureFramerate(g_CaptureFramerate);
        time->Update();
    }
}

// Without a manager the answer must be false, or a caller stepping until false would never stop.
bool TimeStepFixed()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr && time->StepFixedTime();
}

void TimeReset()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
}

void TimeRestartFrameTiming()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->MarkResetFrame();
}

void TimeLevelLoaded()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->OnLevelLoaded();
}

float CurrentTimeScale()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetTimeScale() : 1.0f;
}

void DelayedCalls(int mask)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(mask);
}

void FixedBehaviours()
{
    GetFixedBehaviourManager().Tick();
}

void Behaviours()
{
    GetBehaviourManager().Tick();
}

void LateBehaviours()
{
    GetLateBehaviourManager().Tick();
}

void UpdateManagerTick()
{
    GetUpdateManager().Tick();
}

void DestroyWithRules(Object* object)
{
    DestroyObjectImmediately(object);
}

// A null object, an object of another class and a missing transform all fail the casts and count
// as having no parent.
bool GameObjectHasParent(Object* object)
{
    GameObject* gameObject = dynamic_cast<GameObject*>(object);
    if (gameObject == nullptr)
        return false;
    Transform* transform = dynamic_cast<Transform*>(gameObject->GetTransform());
    return transform != nullptr && transform->GetParent() != nullptr;
}
}

// Negative rates are stored as 0, which TimeUpdate takes as no request.
void SetPlayerCaptureFramerate(int framesPerSecond)
{
    g_CaptureFramerate = framesPerSecond > 0 ? framesPerSecond : 0;
}

// The registrar is only added here, so this must run before the native classes are registered for
// the scene classes to be among them.
void InstallSceneModule()
{
    AddNativeClassRegistrar(&RegisterSceneClasses);
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.timeUpdate = &TimeUpdate;
    hooks.timeStepFixed = &TimeStepFixed;
    hooks.timeResetTime = &TimeReset;
    hooks.timeRestartFrameTiming = &TimeRestartFrameTiming;
    hooks.timeLevelLoaded = &TimeLevelLoaded;
    hooks.timeScale = &CurrentTimeScale;
    hooks.delayedCallUpdate = &DelayedCalls;
    hooks.fixedBehaviourUpdate = &FixedBehaviours;
    hooks.behaviourUpdate = &Behaviours;
    hooks.lateBehaviourUpdate = &LateBehaviours;
    hooks.updateManagerUpdate = &UpdateManagerTick;
    hooks.destroyObjectImmediately = &DestroyWithRules;
    hooks.gameObjectHasParent = &GameObjectHasParent;
}
