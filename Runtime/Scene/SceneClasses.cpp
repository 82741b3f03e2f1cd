#include "Runtime/Scene/SceneClasses.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

void RegisterSceneClasses()
{
    static bool registered = false;
    Movra::SetGameObjectTransformHooks(GetTransformHooks());
    if (registered)
        return;
    registered = true;
    RegisterTransformClass();
    RegisterTimeManagerClass();
    RegisterBehaviourClass();
    RegisterTagManagerClass();
    RegisterDelayedCallManagerClass();
}
