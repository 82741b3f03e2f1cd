#pragma once
// The process-wide record of which capture modes the user allows and of a pending
// request to allow more, with the consent dialog object shown while one is pending.
#include <cstdint>

#include "Runtime/Objects/Component.h"

struct UserAuthorizationState
{
    uint32_t granted = 3;
    uint32_t requested = 0;
    // The operation completed when the user answers; completeAndRelease fires it and drops it.
    void* pendingOperation = nullptr;
    void (*completeAndRelease)(void* operation) = nullptr;
    int32_t dialog = 0;
};

UserAuthorizationState& GetUserAuthorizationDialog();
bool HasUserAuthorization(uint32_t mode);
uint32_t GetUserAuthorizationRequestMode();

namespace UserAuthorizationDialog
{
void Reply(bool allowed, bool remember);
// The dialog's script behaviour, or null.
Component* Refresh();
}
