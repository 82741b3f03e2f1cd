#pragma once
// Camera and microphone permission requests from scripts: answered at once when the system's
// status already decides them, else asked and completed on the main thread after the last
// answer (pending platform event 5).
#include <cstdint>

class AsyncOperation;

enum CaptureAuthorizationKind : uint32_t
{
    kCaptureCamera = 1,
    kCaptureMicrophone = 2,
};

// Per-kind status: 0 not determined, 1 authorised, 2 denied, restricted or unknown.
struct CaptureAuthorizationHooks
{
    int (*status)(uint32_t kind) = nullptr;
    // Asks the user; `answered` may be called on any thread. Null: nothing is asked.
    void (*requestAccess)(uint32_t kind, void (*answered)()) = nullptr;
};
// Without a status query every kind counts as authorised.
void SetCaptureAuthorizationHooks(const CaptureAuthorizationHooks& hooks);
// A copy of what the setter holds.
CaptureAuthorizationHooks GetCaptureAuthorizationHooks();

namespace ApplicationImpl
{
// The caller receives one reference; null (with an error) while another request is pending.
AsyncOperation* RequestUserAuthorization(uint32_t kinds);
}

// Called by the system's completion of each access request (any thread).
void CaptureAuthorizationAnswered();
// Called on the main thread by the pending-event dispatch after the last answer.
void CaptureAuthorizationFinished();
// Installs CaptureAuthorizationFinished as the screen manager's event-5 handler.
void InstallCaptureAuthorization();
