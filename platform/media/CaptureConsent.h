#pragma once
// The system's camera and microphone consent, stood in for: Linux has no such prompt. By
// default every kind counts as authorised. With MOVRA_CAPTURE_AUTHORIZATION=ask the kinds
// start undetermined and an access request goes to the asker the engine installs (its own
// consent dialog); the answer then holds for that kind for the rest of the run.
#include <cstdint>
#include <string>

namespace CaptureConsent
{
enum Status
{
    kNotDetermined = 0,
    kAuthorized = 1,
    kDenied = 2,
};

// True when MOVRA_CAPTURE_AUTHORIZATION is "ask".
bool AskModeFromEnvironment();
// Starts over: in ask mode every kind is undetermined (but those the remembered file always
// allows), else authorised; waiting requests and the asker are forgotten.
void Reset(bool ask);
// The file that keeps the kinds answered "Always allow" across runs (empty: none kept).
void SetRememberedFile(const std::string& path);
bool IsAsking();
// Per kind (1 camera, 2 microphone); other kinds read as denied.
int GetStatus(uint32_t kind);
// Asks for one kind: `answered` runs once it is answered (at once when already decided).
// Without an asker the request waits.
void RequestAccess(uint32_t kind, void (*answered)());
void SetAsker(void (*ask)(uint32_t kind));
bool HasAsker();
// The user's answer for the given kinds: decides them and runs their waiting callbacks. A
// remembered grant is also written to the remembered file.
void Answer(uint32_t kinds, bool granted, bool remember = false);
} // namespace CaptureConsent
