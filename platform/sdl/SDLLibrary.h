#pragma once
// SDL2, opened with dlopen the first time a layer needs it and called through a table of
// its functions: a run that opens no window and reads no controller (the headless player)
// never loads the library, nor the forty-odd it pulls in (X, Wayland, sound, the message bus).
// SDL's headers give the types only; nothing links libSDL2.
#include <SDL.h>

#include <string>

// Every SDL function the window, clipboard, controller and audio layers call, without the SDL_ prefix.
// (SDL_BlitScaled is a macro for UpperBlitScaled.)
#define MOVRA_SDL_FUNCTIONS(X)                                                                                   \
    X(GetError)                                                                                                  \
    X(SetHint)                                                                                                   \
    X(InitSubSystem)                                                                                             \
    X(QuitSubSystem)                                                                                             \
    X(GetTicks64)                                                                                                \
    X(PollEvent)                                                                                                 \
    X(GetKeyName)                                                                                                \
    X(CreateWindow)                                                                                              \
    X(DestroyWindow)                                                                                             \
    X(GetWindowID)                                                                                               \
    X(GetWindowDisplayIndex)                                                                                     \
    X(GetDisplayDPI)                                                                                             \
    X(GetNumDisplayModes)                                                                                        \
    X(GetDisplayMode)                                                                                            \
    X(GetWindowSurface)                                                                                          \
    X(UpdateWindowSurface)                                                                                       \
    X(CreateRGBSurfaceWithFormat)                                                                                \
    X(FreeSurface)                                                                                               \
    X(LockSurface)                                                                                               \
    X(UnlockSurface)                                                                                             \
    X(SetSurfaceBlendMode)                                                                                       \
    X(UpperBlitScaled)                                                                                           \
    X(GameControllerEventState)                                                                                  \
    X(GameControllerUpdate)                                                                                      \
    X(IsGameController)                                                                                          \
    X(GameControllerOpen)                                                                                        \
    X(GameControllerClose)                                                                                       \
    X(GameControllerGetAxis)                                                                                     \
    X(GameControllerGetButton)                                                                                   \
    X(GameControllerHasAxis)                                                                                     \
    X(GameControllerName)                                                                                        \
    X(GameControllerGetJoystick)                                                                                 \
    X(JoystickEventState)                                                                                        \
    X(NumJoysticks)                                                                                              \
    X(JoystickGetDeviceInstanceID)                                                                               \
    X(JoystickInstanceID)                                                                                        \
    X(JoystickCurrentPowerLevel)                                                                                 \
    X(JoystickOpen)                                                                                              \
    X(JoystickClose)                                                                                             \
    X(JoystickAttachVirtualEx)                                                                                   \
    X(JoystickDetachVirtual)                                                                                     \
    X(JoystickIsVirtual)                                                                                         \
    X(JoystickSetVirtualAxis)                                                                                    \
    X(JoystickSetVirtualButton)                                                                                  \
    X(OpenAudioDevice)                                                                                           \
    X(CloseAudioDevice)                                                                                          \
    X(PauseAudioDevice)                                                                                          \
    X(QueueAudio)                                                                                                \
    X(GetQueuedAudioSize)                                                                                        \
    X(GetNumAudioDevices)                                                                                        \
    X(GetAudioDeviceName)                                                                                        \
    X(DequeueAudio)                                                                                              \
    X(HasClipboardText)                                                                                          \
    X(GetClipboardText)                                                                                          \
    X(SetClipboardText)                                                                                          \
    X(EnableScreenSaver)                                                                                         \
    X(DisableScreenSaver)                                                                                        \
    X(IsScreenSaverEnabled)                                                                                      \
    X(free)

namespace sdl
{
struct Functions
{
#define MOVRA_SDL_MEMBER(name) decltype(&::SDL_##name) name;
    MOVRA_SDL_FUNCTIONS(MOVRA_SDL_MEMBER)
#undef MOVRA_SDL_MEMBER
};

// The library's name as the loader opens it.
extern const char* const kLibraryName;

// The table, opening the library on the first call (any thread; later calls are one atomic
// read). Null when the library or one of its functions is missing; the reason, "cannot load
// libSDL2-2.0.so.0: <the loader's text>", goes to error. A failed load is not retried.
const Functions* Load(std::string* error = nullptr);
// The table when some layer has loaded the library already; never loads it.
const Functions* IfLoaded();

// For tests only: forgets the outcome of the last load and opens name (null: the usual
// library) on the next. Tables handed out earlier stay valid.
void ResetForTests(const char* name);
}
