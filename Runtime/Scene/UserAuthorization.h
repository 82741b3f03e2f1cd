#pragma once
// The process-wide record of which capture modes the user allows and of a pending
// request to allow more, with the consent dialog object shown while one is pending.
// Ask, `answered` and `remembered` serve the consent stand-in's ask mode
// (MOVRA_CAPTURE_AUTHORIZATION=ask): Linux has no system prompt for the request path to
// turn to, so the engine's own dialog asks. Without that mode nothing sets requested bits,
// both modes stay granted and the reply's remember flag is read by no one.
#include <cstdint>

#include "Runtime/Objects/Component.h"

struct UserAuthorizationState
{
    uint32_t granted = 3;
    uint32_t requested = 0;
    // The operation completed when the user answers; completeAndRelease fires it and drops it.
    void* pendingOperation = nullptr;
    void (*completeAndRelease)(void* operation) = nullptr;
    // Told the kinds of the request and the reply once the user answers (see Ask).
    void (*answered)(uint32_t kinds, bool granted) = nullptr;
    // Whether the last reply asked to be remembered ("Always allow"), read by `answered`.
    bool remembered = false;
    int32_t dialog = 0;
};

UserAuthorizationState& GetUserAuthorizationDialog();
bool HasUserAuthorization(uint32_t mode);
uint32_t GetUserAuthorizationRequestMode();

namespace UserAuthorizationDialog
{
void Reply(bool allowed, bool remember);
// Puts kinds to the dialog: they join the requested mode, and the reply tells `answered`
// which kinds were answered and how.
void Ask(uint32_t kinds, void (*answered)(uint32_t kinds, bool granted));
// The dialog's script behaviour, or null.
Component* Refresh();
}
