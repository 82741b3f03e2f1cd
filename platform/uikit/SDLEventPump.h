#pragma once
// The window's event pump: turns SDL's events into what the shell's views receive.
// The left mouse button is one touch (down, motion, up), SDL finger events are touches,
// keys go to the key handler under the engine's key names, and typed text edits the
// on-screen keyboard's field while it is shown (Return ends it, Escape cancels it). An audio
// output device added or removed posts the audio-route-change notification.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

union SDL_Event;
class MovraView;

class SDLEventPump
{
public:
    typedef void (*KeyHandler)(const char* keyName, bool down);

    // The window's size in pixels maps onto the view's bounds.
    SDLEventPump(MovraView& view, int windowWidth, int windowHeight);
    ~SDLEventPump();

    static void SetKeyHandler(KeyHandler handler);
    static KeyHandler GetKeyHandler();
    // The engine's name of an SDL key ("left ctrl", "[1]", "page up"); "" for keys it has none for.
    static std::string KeyNameForSDLKey(int keycode);

    void SetWindowSize(int width, int height);
    // Handles every queued event; false once the window was asked to close.
    bool PumpEvents();
    void HandleEvent(const SDL_Event& event);

private:
    CGPoint WindowToView(double x, double y) const;
    void Deliver(UITouch* touch, UITouchPhase phase);
    std::vector<UITouch*> LiveTouches() const;

    MovraView& m_View;
    int m_WindowWidth;
    int m_WindowHeight;
    bool m_QuitRequested = false;
    std::unique_ptr<UITouch> m_MouseTouch;
    std::map<long long, std::unique_ptr<UITouch>> m_Fingers;
    // Ended touches stay alive for a while: the engine tells touches apart by address.
    std::vector<std::unique_ptr<UITouch>> m_Retired;
};
