#pragma once
// An animation event: a script function a clip calls when playback passes its time, with one
// optional argument, and the call itself on the script behaviours of a game object.
#include <cstdint>
#include <string>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

class AnimationState;
class Object;

struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data; // the string argument
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0; // stored; the call does not read it
    // The state that fires the event, set only while its handler runs.
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// Calls the event on the script behaviours of the component's game object (a test may put
// another function in place of the script call); false when the game object is not active,
// else true.
bool FireAnimationEvent(AnimationEvent& event, AnimationState* state, Object& component);

using FireAnimationEventFunction = bool (*)(AnimationEvent& event, AnimationState* state, Object& component);
// A test seam over its default, the call of the script behaviours' methods; null restores it.
void SetFireAnimationEventFunction(FireAnimationEventFunction function);
FireAnimationEventFunction GetFireAnimationEventFunction();
