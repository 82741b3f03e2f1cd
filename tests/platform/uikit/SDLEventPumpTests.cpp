// The window and its event pump under an X server the test starts (Xvfb): events go through a
// real SDL window's queue to the main view, the key handler and the keyboard's field, and the
// window shows frames. Without the SDL library both fail quietly, the window with its reason.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/MoviePlayerController.h"
#include "platform/sdl/SDLLibrary.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/SDLEventPump.h"
#include "platform/uikit/SDLWindow.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"

// SDL's video start opens the system's message bus, whose library keeps a buffer for the
// life of the process; the leak checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace
{
std::vector<std::string>& Seen()
{
    static std::vector<std::string> seen;
    return seen;
}

void RecordTouches(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all)
{
    static const char* const kPhases[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (const UITouch* touch : changed)
        Seen().push_back(std::string(kPhases[touch->phase]) + " " + std::to_string(int(touch->location.x)) + "," +
                         std::to_string(int(touch->location.y)) + " of " + std::to_string(all.size()));
}

void RecordKey(const char* name, bool down)
{
    Seen().push_back(std::string(down ? "down " : "up ") + name);
}

class SDLEventPumpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Error.clear();
        // Xvfb picks a free display itself and writes its number to the pipe.
        int fds[2];
        if (pipe(fds) != 0)
        {
            s_Error = "Xvfb could not be started: no pipe";
            return;
        }
        s_Server = fork();
        if (s_Server == 0)
        {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x1136x24", "-dpi", "120", "-nolisten", "tcp",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (s_Server > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (s_Server < 0 || number.empty())
        {
            s_Error = "Xvfb could not be started (is the xvfb package installed?)";
            return;
        }
        const std::string name = ":" + number;
        setenv("DISPLAY", name.c_str(), 1);
        // The virtual server gives its outputs no physical size: SDL reads the core X
        // screen's, which the server derives from its density.
        setenv("SDL_VIDEO_X11_XRANDR", "0", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
        {
            s_Error = std::string("SDL video did not start under Xvfb: ") + SDL_GetError();
            return;
        }
        s_Window = SDL_CreateWindow("movra", 0, 0, 640, 1136, SDL_WINDOW_SHOWN);
        if (s_Window == nullptr)
            s_Error = std::string("no SDL window under Xvfb: ") + SDL_GetError();
    }
    static void TearDownTestSuite()
    {
        if (s_Window != nullptr)
            SDL_DestroyWindow(s_Window);
        s_Window = nullptr;
        SDL_Quit();
        if (s_Server > 0)
        {
            kill(s_Server, SIGTERM);
            waitpid(s_Server, nullptr, 0);
        }
        s_Server = -1;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Error.empty()) << s_Error;
        Seen().clear();
        SetMainMovraView(&view);
        MovraView::SetTouchHandler(&RecordTouches);
        SDLEventPump::SetKeyHandler(&RecordKey);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        KeyboardDelegate::Destroy();
        MovraView::SetTouchHandler(nullptr);
        SDLEventPump::SetKeyHandler(nullptr);
        SetMainMovraView(nullptr);
    }
    void Push(SDL_Event event)
    {
        event.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void Key(SDL_Keycode key, bool down)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(s_Window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        Push(event);
    }
    void Text(const char* text)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(s_Window);
        strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        Push(event);
    }
    void Mouse(Uint32 type, int x, int y)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
        }
        else
        {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
        }
        Push(event);
    }

    static pid_t s_Server;
    static SDL_Window* s_Window;
    static std::string s_Error;
    MovraView view{CGRectMake(0, 0, 320, 568)};
    SDLEventPump pump{view, 640, 1136};
};

pid_t SDLEventPumpTest::s_Server = -1;
SDL_Window* SDLEventPumpTest::s_Window = nullptr;
std::string SDLEventPumpTest::s_Error;
}

TEST_F(SDLEventPumpTest, LeftButtonIsOneTouchAndKeysAreNamed)
{
    Mouse(SDL_MOUSEBUTTONDOWN, 320, 568);
    Mouse(SDL_MOUSEMOTION, 330, 600);
    Mouse(SDL_MOUSEBUTTONUP, 330, 600);
    Key(SDLK_LCTRL, true);
    Key(SDLK_KP_1, true);
    Key(SDLK_a, false);
    EXPECT_TRUE(pump.PumpEvents());
    const std::vector<std::string> expected = {"began 160,284 of 1", "moved 165,300 of 1", "ended 165,300 of 1",
                                               "down left ctrl", "down [1]", "up a"};
    EXPECT_EQ(Seen(), expected);
}

TEST_F(SDLEventPumpTest, FingersAreTouches)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_FINGERDOWN;
    event.tfinger.fingerId = 5;
    event.tfinger.x = 0.5f;
    event.tfinger.y = 0.25f;
    Push(event);
    event.tfinger.fingerId = 6;
    Push(event);
    event.type = SDL_FINGERUP;
    event.tfinger.fingerId = 5;
    Push(event);
    pump.PumpEvents();
    const std::vector<std::string> expected = {"began 160,142 of 1", "began 160,142 of 2", "ended 160,142 of 2"};
    EXPECT_EQ(Seen(), expected);
}

TEST_F(SDLEventPumpTest, TypingEditsTheKeyboardField)
{
    const struct
    {
        SDL_Keycode ending;
        bool canceled;
        const char* text;
    } cases[] = {{SDLK_RETURN, false, "Zoe"}, {SDLK_ESCAPE, true, "Al"}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(MovraKeyboard_Show(0, false, false, false, false, "Al", ""));
        RunLoop::Main().RunOnce();
        KeyboardDelegate::Instance().setText("");
        Text("Zo\xC3\xAB");
        Key(SDLK_BACKSPACE, true);
        Text("e");
        Key(c.ending, true);
        pump.PumpEvents();
        EXPECT_TRUE(MovraKeyboard_IsDone());
        EXPECT_EQ(MovraKeyboard_WasCanceled(), c.canceled);
        std::string text;
        MovraKeyboard_GetText(text);
        EXPECT_EQ(text, c.text);
    }
    // Text typed while no keyboard is shown goes nowhere.
    Text("x");
    pump.PumpEvents();
}

TEST_F(SDLEventPumpTest, AFocusedNativeFieldTakesTheTypingBeforeTheGameAndTheKeyboard)
{
    UIWindow window(CGRectMake(0, 0, 320, 568), &UIScreen::mainScreen());
    window.makeKeyAndVisible();
    UITextField field(CGRectMake(10, 10, 200, 40));
    window.addSubview(&field);
    field.becomeFirstResponder();
    Text("Zo\xC3\xAB");
    Key(SDLK_BACKSPACE, true);
    Text("e");
    Key(SDLK_a, true);
    pump.PumpEvents();
    EXPECT_EQ(field.text(), "Zoe");
    // The game heard no key while the field had the focus.
    EXPECT_TRUE(Seen().empty());
    Key(SDLK_RETURN, true);
    pump.PumpEvents();
    EXPECT_FALSE(field.isFirstResponder());
    // Without the focus the keys reach the game again.
    Key(SDLK_a, true);
    pump.PumpEvents();
    EXPECT_FALSE(Seen().empty());
    EXPECT_EQ(field.text(), "Zoe");
}

// The desktop's clipboard through the loader once SDL is up: the scripts' 100-byte buffer
// takes 99 bytes, not 100 (the utility module's limit, its own tests check it on the memory
// clipboard).
TEST_F(SDLEventPumpTest, TheClipboardIsTheDesktopsThroughSDL)
{
    ASSERT_NE(sdl::Load(), nullptr);
    for (const size_t length : {size_t(0), size_t(99), size_t(100)})
    {
        const std::string text(length, 'c');
        SDLClipboardSetText(text.c_str());
        std::string got = "unset";
        const bool has = SDLClipboardGetText(&got);
        EXPECT_EQ(has, length > 0) << length;
        if (length > 0)
        {
            EXPECT_EQ(got, text);
        }
        // What another program sees: SDL's own reading of the X selection.
        char* direct = SDL_GetClipboardText();
        EXPECT_EQ(std::string(direct), text);
        SDL_free(direct);
    }
}

TEST_F(SDLEventPumpTest, QuitEndsThePump)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_QUIT;
    Push(event);
    EXPECT_FALSE(pump.PumpEvents());
}

// The window opens through the loaded library and shows a frame read back bottom-up the right
// way up, scaled to its size.
TEST_F(SDLEventPumpTest, AWindowShowsAReadBackFrameTheRightWayUp)
{
    std::string error;
    const std::unique_ptr<SDLWindow> window = SDLWindow::Open("shown", 64, 32, error);
    ASSERT_NE(window, nullptr) << error;
    // Two rows from the bottom up: red, then blue.
    const uint8_t rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    window->Show(rgba, 2, 2, true);
    EXPECT_EQ(window->shownCount(), 1u);
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window->windowID()));
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_LE(surface->format->BytesPerPixel, 4);
    const auto colour = [surface](int x, int y) {
        Uint32 pixel = 0;
        SDL_LockSurface(surface);
        memcpy(&pixel,
               static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel,
               surface->format->BytesPerPixel);
        SDL_UnlockSurface(surface);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
    };
    EXPECT_EQ(colour(4, 2), "0,0,255");
    EXPECT_EQ(colour(60, 29), "255,0,0");
}

// The window reads the density of the display it is on (the server's is 120 dots per inch).
TEST_F(SDLEventPumpTest, TheWindowKnowsItsDisplaysDensity)
{
    std::string error;
    const std::unique_ptr<SDLWindow> window = SDLWindow::Open("dpi", 64, 32, error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_NEAR(window->displayDPI(), 120.0f, 1.0f);
}

// The window lists the modes of its display; the server's screen is 640 by 1136.
TEST_F(SDLEventPumpTest, TheWindowListsItsDisplaysModes)
{
    std::string error;
    const std::unique_ptr<SDLWindow> window = SDLWindow::Open("modes", 64, 32, error);
    ASSERT_NE(window, nullptr) << error;
    const std::vector<SDLWindow::DisplayMode> modes = window->displayModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes[0].width, 640);
    EXPECT_EQ(modes[0].height, 1136);
}

// Opening the window holds the desktop's screen saver off (SDL's video start does); the window
// then lets it start again, or holds it off, as asked.
TEST_F(SDLEventPumpTest, TheWindowHoldsTheScreenSaverOffOnlyWhenAsked)
{
    std::string error;
    const std::unique_ptr<SDLWindow> window = SDLWindow::Open("saver", 64, 32, error);
    ASSERT_NE(window, nullptr) << error;
    window->SetScreenSaverEnabled(true);
    EXPECT_TRUE(window->IsScreenSaverEnabled());
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
    window->SetScreenSaverEnabled(false);
    EXPECT_FALSE(window->IsScreenSaverEnabled());
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
    window->SetScreenSaverEnabled(true);
    EXPECT_TRUE(window->IsScreenSaverEnabled());
}

namespace
{
// The loader set to another library for one test, and back to SDL after it.
struct LoaderLibrary
{
    explicit LoaderLibrary(const char* name) { sdl::ResetForTests(name); }
    ~LoaderLibrary() { sdl::ResetForTests(nullptr); }
};
}

TEST(SDLWindowWithoutTheLibrary, TheWindowFailsWithOneLineAndThePumpStaysQuiet)
{
    {
        const LoaderLibrary missing("libmovra-no-such-sdl.so.0");
        std::string error;
        EXPECT_EQ(SDLWindow::Open("movra", 320, 180, error), nullptr);
        EXPECT_EQ(error.rfind("window: cannot load libmovra-no-such-sdl.so.0: ", 0), 0u) << error;
        EXPECT_NE(error.find("cannot open shared object file"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;

        // The pump has no events to read and names only the keys of its own table.
        MovraView view(CGRectMake(0, 0, 320, 568));
        SDLEventPump pump(view, 640, 1136);
        EXPECT_TRUE(pump.PumpEvents());
        EXPECT_EQ(SDLEventPump::KeyNameForSDLKey(SDLK_LCTRL), "left ctrl");
        EXPECT_EQ(SDLEventPump::KeyNameForSDLKey(SDLK_F1), "");
    }
    EXPECT_EQ(SDLEventPump::KeyNameForSDLKey(SDLK_F1), "f1");
}

// Output devices coming and going change the audio route; a microphone does not.
TEST_F(SDLEventPumpTest, AnOutputDeviceAddedOrRemovedChangesTheAudioRoute)
{
    static int s_Changes;
    s_Changes = 0;
    int owner = 0;
    NSNotificationCenter::defaultCenter().addObserver(&owner, media::kAudioSessionRouteChangeNotification,
                                                      [](const std::string&, void*) { ++s_Changes; });
    const struct
    {
        Uint32 type;
        Uint8 capture;
    } events[] = {{SDL_AUDIODEVICEREMOVED, 0}, {SDL_AUDIODEVICEADDED, 0}, {SDL_AUDIODEVICEADDED, 1},
                  {SDL_AUDIODEVICEREMOVED, 1}};
    for (const auto& e : events)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = e.type;
        event.adevice.iscapture = e.capture;
        Push(event);
    }
    EXPECT_TRUE(pump.PumpEvents());
    NSNotificationCenter::defaultCenter().removeObserver(&owner);
    EXPECT_EQ(s_Changes, 2);
}
