#pragma once
// The engine's Game Center layer behind the managed social platform: authentication, players
// and photos, achievements and their descriptions, progress with its cache, scores and
// leaderboards, the system screens, and the bodies of the 22 internal calls. GameKit answers on
// its worker thread; everything that reaches managed code is carried to the main thread: the
// queued answers one per frame (GameCenterCallbackQueue::Dispatch, from the player loop), the
// answers the platform gets at once ahead of them in the same frame.
#include <cstdint>
#include <functional>
#include <string>

namespace GameCenterCallbackQueue
{
// The argument of an answer without one.
inline constexpr int32_t kNoArgument = -1000;
void Push(const char* method, int32_t argument);
void PushNoArgument(const char* method);
// Runs what waits for the main thread, then delivers the oldest queued answer (if any): a
// static method of GameCenterPlatform. The entry is taken out under the queue's mutex and
// delivered outside it, so an answer may queue another.
void Dispatch();
size_t Size();
// Drops every entry and every waiting main-thread call (tests).
void Clear();
} // namespace GameCenterCallbackQueue

namespace GameCenterBindings
{
// Loads the world of the data folder's "Raw/gamekit/world.json" (progress kept under the
// user's Library folder); without it GameKit is not available. Installs the frame's dispatch.
void SetUpPlayer(const std::string& dataFolder);
// Runs the work on the main thread: now when called there, else at the next dispatch.
void RunOnMainThread(std::function<void()> work);
// Runs what waits for the main thread (Dispatch does this first); answers whether any ran.
bool RunMainThreadWork();
// Forgets the loader's record, the achievement cache and the banner switch (tests).
void ResetForTesting();
} // namespace GameCenterBindings

// Keeps the unit with these bodies in the program; call before the run time registers its calls.
void RegisterGameCenterBindings();
