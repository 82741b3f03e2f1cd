#pragma once
// The least of the UI root: roots register while enabled, and Broadcast sends a message
// through every root's hierarchy (the localisation store tells roots to re-localise).
#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIRoot : MovraEngine::MovraBehaviour
{
    static GrowList<UIRoot*>* list;

    void OnEnable();
    void OnDisable();
    // Sent to every enabled root's game object and its children; no receiver required.
    static void Broadcast(tressel::String* functionName);
    static void Broadcast(tressel::String* functionName, tressel::Object* parameter);
    static GrowList<UIRoot*>* Roots();
};
} // namespace XUI
