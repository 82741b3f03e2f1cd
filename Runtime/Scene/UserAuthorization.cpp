/*
 * Keeps one process-wide record of granted and requested modes and fits a dialog object to it. Ask
 * and Reply change the record, and Reply also runs the stored callbacks. Neither touches the
 * dialog itself: Refresh creates or destroys it according to the requested bits.
 */
#include "Runtime/Scene/UserAuthorization.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"

namespace
{
UserAuthorizationState g_State;
}

UserAuthorizationState& GetUserAuthorizationDialog()
{
    return g_State;
}

bool HasUserAuthorization(uint32_t mode)
{
    // Needs every bit of mode: with granted 1, mode 3 gives 1, not 3, so false; mode 0 is always
    // true.
    return (g_State.granted & mode) == mode;
}

uint32_t GetUserAuthorizationRequestMode()
{
    return g_State.requested;
}

namespace UserAuthorizationDialog
{
void Reply(bool allowed, bool remember)
{
    // Copied before the clear below, because the grant and the answered callback still need the
    // kinds.
    const uint32_t kinds = g_State.requested;
    g_State.remembered = allowed && remember;
    if (allowed)
        g_State.granted |= kinds;
    g_State.requested = 0;
    if (g_State.pendingOperation != nullptr)
    {
        void* operation = g_State.pendingOperation;
        g_State.pendingOperation = nullptr;
        if (g_State.completeAndRelease)
            g_State.completeAndRelease(operation);
    }
    if (g_State.answered != nullptr)
    {
        void (*answered)(uint32_t, bool) = g_State.answered;
        // Cleared before the call, so a callback that calls Ask again keeps its new registration.
        g_State.answered = nullptr;
        answered(kinds, allowed);
    }
}

void Ask(uint32_t kinds, void (*answered)(uint32_t kinds, bool granted))
{
    g_State.requested |= kinds;
    g_State.answered = answered;
}

Component* Refresh()
{
    // Looked up by ID on each call; if that finds no game object while a request is pending, a new
    // dialog is made.
    GameObject* dialog = static_cast<GameObject*>(ObjectIfDerived(FindObjectByInstanceId(g_State.dialog),
                                                                   GameObject::kClassId));
    if (g_State.requested == 0)
    {
        if (dialog != nullptr)
            DestroyObjectImmediately(dialog, false);
        g_State.dialog = 0;
        return nullptr;
    }
    if (dialog == nullptr)
    {
        dialog = CreateGameObject("", "Transform", "UserAuthorizationDialog", nullptr);
        if (dialog == nullptr)
            return nullptr;
        g_State.dialog = dialog->GetInstanceID();
        dialog->SetHideFlags(1);
    }
    return dialog->FindComponentExact(114);
}
}
