/*
 * Opens an SDL window, copies finished frames onto its surface and routes its events. Open loads
 * SDL, starts video and creates the window, undoing the video start if the last step fails; the
 * destructor takes the same steps back. Show can be called as soon as Open succeeds, while touches
 * and keys go nowhere until AttachView has made an event pump. PumpEvents drains SDL's queue,
 * answers size, focus and close events through the handlers, and passes what is left to the pump.
 * The clipboard functions at the end need no window object, just a loaded SDL.
 */
#include "platform/uikit/SDLWindow.h"

#include <cstring>

#include "platform/sdl/SDLLibrary.h"
#include "platform/uikit/SDLEventPump.h"

// Sets the error text only on failure.
std::unique_ptr<SDLWindow> SDLWindow::Open(const char* title, int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0)
    {
        error = "a window needs a positive size";
        return nullptr;
    }
    std::string loadError;
    const sdl::Functions* library = sdl::Load(&loadError);
    if (library == nullptr)
    {
        error = "window: " + loadError;
        return nullptr;
    }
    // The window shows read-back pixels: its surface must not be backed by an OpenGL context
    // of SDL's own, which would fight the engine's EGL context for the thread.
    library->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Both hints have to be in place before the window's surface is first requested, because SDL
    // reads them when it sets that surface up.
    library->SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (library->InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = std::string("cannot start SDL video (is DISPLAY set?): ") + library->GetError();
        return nullptr;
    }
    SDL_Window* window = library->CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                               height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr)
    {
        // The reason is read before QuitSubSystem, as a later SDL call may replace the message.
        error = std::string("cannot open a window: ") + library->GetError();
        library->QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The constructor is private, so make_unique could not reach it.
    return std::unique_ptr<SDLWindow>(new SDLWindow(*library, window, width, height));
}

SDLWindow::SDLWindow(const sdl::Functions& library, SDL_Window* window, int width, int height)
    : m_Sdl(library), m_Window(window), m_Width(width), m_Height(height)
{
}

// The window goes before the video subsystem that created it.
SDLWindow::~SDLWindow()
{
    m_Pump.reset();
    m_Sdl.DestroyWindow(m_Window);
    m_Sdl.QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t SDLWindow::windowID() const
{
    return m_Sdl.GetWindowID(m_Window);
}

float SDLWindow::displayDPI() const
{
    const int display = m_Sdl.GetWindowDisplayIndex(m_Window);
    float diagonal = 0.0f;
    // The negated comparison also turns a NaN into 0, which a test for "less than or equal to
    // zero" would let through.
    if (display < 0 || m_Sdl.GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0 || !(diagonal > 0.0f))
        return 0.0f;
    return diagonal;
}

// A failed count is negative and the loop then does not run; a mode that cannot be read is left
// out, so the list can be shorter than the count.
std::vector<SDLWindow::DisplayMode> SDLWindow::displayModes() const
{
    std::vector<DisplayMode> modes;
    const int display = m_Sdl.GetWindowDisplayIndex(m_Window);
    const int count = display >= 0 ? m_Sdl.GetNumDisplayModes(display) : 0;
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode = {};
        if (m_Sdl.GetDisplayMode(display, i, &mode) == 0)
            modes.push_back({mode.w, mode.h, mode.refresh_rate});
    }
    return modes;
}

void SDLWindow::SetScreenSaverEnabled(bool enabled)
{
    if (enabled)
        m_Sdl.EnableScreenSaver();
    else
        m_Sdl.DisableScreenSaver();
}

bool SDLWindow::IsScreenSaverEnabled() const
{
    return m_Sdl.IsScreenSaverEnabled() == SDL_TRUE;
}

// Expects tightly packed rows, width * height * 4 bytes in all. Returns without drawing on empty
// input or when SDL gives no surface, and such calls are not counted in m_Shown.
void SDLWindow::Show(const uint8_t* rgba, int width, int height, bool bottomUp)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return;
    // Asked for on each frame, since a resize invalidates the earlier surface. It belongs to the
    // window and must not be freed here.
    SDL_Surface* target = m_Sdl.GetWindowSurface(m_Window);
    if (target == nullptr)
        return;
    // ABGR8888 names the channels from the highest bits down, so on a little-endian machine the
    // bytes lie in memory as R, G, B, A, like the input.
    SDL_Surface* source = m_Sdl.CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (source == nullptr)
        return;
    m_Sdl.LockSurface(source);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
    {
        // For a bottom-up frame of 640 rows, target row 0 takes input row 639 and row 639 takes
        // row 0. Rows are copied singly because the surface's pitch may exceed width * 4.
        const int from = bottomUp ? height - 1 - y : y;
        memcpy(static_cast<uint8_t*>(source->pixels) + static_cast<size_t>(y) * source->pitch,
               rgba + static_cast<size_t>(from) * rowBytes, rowBytes);
    }
    m_Sdl.UnlockSurface(source);
    // Without this the frame's alpha would blend it with what the surface already shows.
    m_Sdl.SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    m_Sdl.UpperBlitScaled(source, nullptr, target, nullptr);
    m_Sdl.FreeSurface(source);
    m_Sdl.UpdateWindowSurface(m_Window);
    ++m_Shown;
}

// Replaces an earlier pump together with the touches it holds. The view must outlive the window or
// the next attachment.
void SDLWindow::AttachView(MovraView& view)
{
    m_Pump = std::make_unique<SDLEventPump>(view, m_Width, m_Height);
}

void SDLWindow::PumpEvents()
{
    SDL_Event event;
    while (m_Sdl.PollEvent(&event))
    {
        if (event.type == SDL_QUIT)
        {
            if (onClose)
                onClose();
            // A quit request ends here and does not reach the pump.
            continue;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == windowID())
        {
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The pump learns the new size from the same event, which is forwarded below.
                m_Width = event.window.data1;
                m_Height = event.window.data2;
                if (onResize)
                    onResize(m_Width, m_Height);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (onFocus)
                    onFocus(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (onFocus)
                    onFocus(false);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                // When the last window closes, SDL queues SDL_QUIT as well, so onClose can run
                // twice for one click.
                if (onClose)
                    onClose();
                break;
            default: break;
            }
        }
        if (m_Pump)
            m_Pump->HandleEvent(event);
    }
}

bool SDLClipboardGetText(std::string* text)
{
    const sdl::Functions* f = sdl::IfLoaded();
    if (f == nullptr || !f->HasClipboardText())
        return false;
    char* got = f->GetClipboardText();
    if (got == nullptr)
        return false;
    if (text != nullptr)
        *text = got;
    // SDL allocated the text, so SDL's own free must release it.
    f->free(got);
    return true;
}

void SDLClipboardSetText(const char* text)
{
    if (const sdl::Functions* f = sdl::IfLoaded())
        f->SetClipboardText(text != nullptr ? text : "");
}
