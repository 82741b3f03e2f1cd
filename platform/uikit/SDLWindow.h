#pragma once
// The shell's window: an SDL window whose surface shows the presented frames (copied from a
// layer's read-back contents), and the window's events: touches and keys through the event
// pump, size changes, focus and the close request through the handlers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MovraView;
class SDLEventPump;
struct SDL_Window;
namespace sdl
{
struct Functions;
}

// The desktop's clipboard through SDL, once a window has loaded it (false and nothing set
// before). Text that is not there reads as none.
bool SDLClipboardGetText(std::string* text);
void SDLClipboardSetText(const char* text);

class SDLWindow
{
public:
    // Null with the reason when no window can be opened (no SDL library, no display, no video
    // driver). The first window loads SDL.
    static std::unique_ptr<SDLWindow> Open(const char* title, int width, int height, std::string& error);
    ~SDLWindow();
    SDLWindow(const SDLWindow&) = delete;
    SDLWindow& operator=(const SDLWindow&) = delete;

    int width() const { return m_Width; }
    int height() const { return m_Height; }
    uint32_t windowID() const;
    // The diagonal dots per inch of the display the window is on; 0 when the display does not
    // tell.
    float displayDPI() const;
    struct DisplayMode
    {
        int width;
        int height;
        int refreshRate;
    };
    // The modes of the display the window is on, as the display lists them (largest first);
    // empty when it does not tell.
    std::vector<DisplayMode> displayModes() const;

    // Copies RGBA pixels to the window and shows them; rows from the bottom up when
    // bottomUp (a read-back frame), else from the top. The picture is scaled to the window.
    void Show(const uint8_t* rgba, int width, int height, bool bottomUp);
    uint64_t shownCount() const { return m_Shown; }

    // The desktop's screen saver (and display blanking) may start while the window is open,
    // or is held off.
    void SetScreenSaverEnabled(bool enabled);
    bool IsScreenSaverEnabled() const;

    // Touches and keys go to the view (none before it is attached).
    void AttachView(MovraView& view);
    std::function<void(int width, int height)> onResize;
    std::function<void(bool focused)> onFocus;
    std::function<void()> onClose;
    // Handles every queued event.
    void PumpEvents();

private:
    SDLWindow(const sdl::Functions& library, SDL_Window* window, int width, int height);

    const sdl::Functions& m_Sdl;
    SDL_Window* m_Window;
    int m_Width;
    int m_Height;
    uint64_t m_Shown = 0;
    std::unique_ptr<SDLEventPump> m_Pump;
};
