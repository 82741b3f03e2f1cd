/*
 * Turns SDL's event queue into touches, key names and text for a MovraView and the shell's text
 * fields. PumpEvents drains the queue into HandleEvent; pointer events then pass through
 * WindowToView for scaling and Deliver for the view's touch callbacks. Live touches are owned by
 * the mouse slot and the finger map, and move to a retired list once ended, so that their
 * addresses are not reused straight away. A key press is offered to a focused text field, an
 * edited web page or the on-screen keyboard before it can reach the key handler, which all pumps
 * share.
 */
#include "platform/uikit/SDLEventPump.h"

#include <cctype>

#include "platform/media/MoviePlayerController.h"
#include "platform/sdl/SDLLibrary.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/NSNotificationCenter.h"

namespace
{
// One handler for the whole process, null until set; while it is null, HandleEvent drops key
// events at its last step.
SDLEventPump::KeyHandler g_KeyHandler = nullptr;
// An ended touch is freed once 256 more have been retired after it, which bounds the list and also
// how long a kept pointer stays valid.
const size_t kRetiredTouchLimit = 256;

std::string Lower(const std::string& text)
{
    std::string result = text;
    // tolower is defined for unsigned char values; without the inner cast a negative char, such as
    // a byte of a UTF-8 sequence, would be undefined behaviour.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}
}

// Keeps a reference to the view, so the view must outlive the pump.
SDLEventPump::SDLEventPump(MovraView& view, int windowWidth, int windowHeight)
    : m_View(view), m_WindowWidth(windowWidth), m_WindowHeight(windowHeight)
{
}

SDLEventPump::~SDLEventPump() = default;

void SDLEventPump::SetKeyHandler(KeyHandler handler)
{
    g_KeyHandler = handler;
}

SDLEventPump::KeyHandler SDLEventPump::GetKeyHandler() { return g_KeyHandler; }

// Tries the table, then printable codes, then SDL's own name: SDLK_KP_1 gives "[1]", SDLK_a (97)
// gives "a", and SDLK_F1 gives "f1" from SDL's "F1". The table has to come before SDL, which would
// call the first one "Keypad 1".
std::string SDLEventPump::KeyNameForSDLKey(int keycode)
{
    static const std::map<int, const char*> kSpecial = {
        {SDLK_KP_0, "[0]"}, {SDLK_KP_1, "[1]"}, {SDLK_KP_2, "[2]"}, {SDLK_KP_3, "[3]"}, {SDLK_KP_4, "[4]"},
        {SDLK_KP_5, "[5]"}, {SDLK_KP_6, "[6]"}, {SDLK_KP_7, "[7]"}, {SDLK_KP_8, "[8]"}, {SDLK_KP_9, "[9]"},
        {SDLK_KP_PERIOD, "[.]"}, {SDLK_KP_DIVIDE, "[/]"}, {SDLK_KP_MULTIPLY, "[*]"}, {SDLK_KP_MINUS, "[-]"},
        {SDLK_KP_PLUS, "[+]"}, {SDLK_KP_ENTER, "enter"}, {SDLK_KP_EQUALS, "equals"}, {SDLK_NUMLOCKCLEAR, "numlock"},
        {SDLK_CAPSLOCK, "caps lock"}, {SDLK_SCROLLLOCK, "scroll lock"}, {SDLK_LGUI, "left cmd"},
        {SDLK_RGUI, "right cmd"}, {SDLK_MODE, "alt gr"}, {SDLK_PRINTSCREEN, "print screen"},
        {SDLK_SYSREQ, "sys req"}, {SDLK_PAGEUP, "page up"}, {SDLK_PAGEDOWN, "page down"},
        {SDLK_RETURN, "return"}, {SDLK_ESCAPE, "escape"}, {SDLK_BACKSPACE, "backspace"}, {SDLK_TAB, "tab"},
        {SDLK_SPACE, "space"}, {SDLK_DELETE, "delete"}, {SDLK_CLEAR, "clear"}, {SDLK_PAUSE, "pause"},
        {SDLK_LCTRL, "left ctrl"}, {SDLK_RCTRL, "right ctrl"}, {SDLK_LSHIFT, "left shift"},
        {SDLK_RSHIFT, "right shift"}, {SDLK_LALT, "left alt"}, {SDLK_RALT, "right alt"}};
    const auto found = kSpecial.find(keycode);
    if (found != kSpecial.end())
        return found->second;
    // Printable keys are their character; SDL names the rest the way the table does, in other case.
    if (keycode > 32 && keycode < 127)
        return std::string(1, static_cast<char>(keycode));
    const sdl::Functions* library = sdl::Load();
    // Without the library, or without a name from it, the result is empty and HandleEvent reports
    // no key.
    const char* name = library != nullptr ? library->GetKeyName(static_cast<SDL_Keycode>(keycode)) : nullptr;
    return name != nullptr ? Lower(name) : std::string();
}

void SDLEventPump::SetWindowSize(int width, int height)
{
    m_WindowWidth = width;
    m_WindowHeight = height;
}

// Scales by the ratio of view to window: in a 1136x640 window over 568x320 bounds, (200, 100)
// becomes (100, 50). A size of zero or less leaves that coordinate unscaled, which avoids dividing
// by zero.
CGPoint SDLEventPump::WindowToView(double x, double y) const
{
    const CGRect bounds = m_View.bounds();
    CGPoint point;
    point.x = m_WindowWidth > 0 ? x * bounds.size.width / m_WindowWidth : x;
    point.y = m_WindowHeight > 0 ? y * bounds.size.height / m_WindowHeight : y;
    return point;
}

// The mouse touch comes first, then the fingers in order of their ids. The pointers are borrowed,
// and the list is free of nulls only because HandleEvent fills or erases a finger's slot before it
// delivers anything.
std::vector<UITouch*> SDLEventPump::LiveTouches() const
{
    std::vector<UITouch*> live;
    if (m_MouseTouch)
        live.push_back(m_MouseTouch.get());
    for (const auto& entry : m_Fingers)
        live.push_back(entry.second.get());
    return live;
}

// Stamps the touch and passes it to the view with the list of live ones. An ending touch must
// still be in its slot here, since the view gets it in both lists; callers retire it afterwards.
void SDLEventPump::Deliver(UITouch* touch, UITouchPhase phase)
{
    touch->phase = phase;
    const sdl::Functions* library = sdl::Load();
    // SDL counts milliseconds and the touch carries seconds: 1500 ticks become 1.5.
    touch->timestamp = library != nullptr ? static_cast<double>(library->GetTicks64()) / 1000.0 : 0.0;
    const std::vector<UITouch*> changed = {touch};
    const std::vector<UITouch*> all = LiveTouches();
    switch (phase)
    {
    case UITouchPhaseBegan: m_View.touchesBegan(changed, all); break;
    case UITouchPhaseEnded: m_View.touchesEnded(changed, all); break;
    case UITouchPhaseCancelled: m_View.touchesCancelled(changed, all); break;
    default: m_View.touchesMoved(changed, all); break;
    }
}

// Empties the queue even after a quit event, so later events of the same batch are still handled.
// The quit flag is never cleared, so the answer stays false from then on.
bool SDLEventPump::PumpEvents()
{
    const sdl::Functions* library = sdl::Load();
    if (library == nullptr)
        return !m_QuitRequested;
    SDL_Event event;
    while (library->PollEvent(&event))
        HandleEvent(event);
    return !m_QuitRequested;
}

void SDLEventPump::HandleEvent(const SDL_Event& event)
{
    // Takes ownership of an ended touch and frees the oldest one past the limit; the front of the
    // vector is the oldest because touches are added at the back.
    auto retire = [this](std::unique_ptr<UITouch> touch) {
        m_Retired.push_back(std::move(touch));
        if (m_Retired.size() > kRetiredTouchLimit)
            m_Retired.erase(m_Retired.begin());
    };
    switch (event.type)
    {
    case SDL_QUIT:
        m_QuitRequested = true;
        break;
    case SDL_AUDIODEVICEADDED:
    case SDL_AUDIODEVICEREMOVED:
        // An output device coming or going (headphones plugged in or pulled) changes the audio
        // route; recording devices are no part of it.
        if (event.adevice.iscapture == 0)
            NSNotificationCenter::defaultCenter().postNotification(media::kAudioSessionRouteChangeNotification,
                                                                   nullptr);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            SetWindowSize(event.window.data1, event.window.data2);
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL also reports finger touches as mouse events under SDL_TOUCH_MOUSEID. They are
        // skipped in all three mouse cases, or one finger would arrive as two touches. A second
        // press while a touch is held is ignored.
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID && !m_MouseTouch)
        {
            m_MouseTouch = std::make_unique<UITouch>();
            m_MouseTouch->view = &m_View;
            m_MouseTouch->location = WindowToView(event.button.x, event.button.y);
            m_MouseTouch->previousLocation = m_MouseTouch->location;
            // SDL counts the clicks, so the second press of a double click arrives with a tapCount
            // of 2.
            m_MouseTouch->tapCount = event.button.clicks;
            Deliver(m_MouseTouch.get(), UITouchPhaseBegan);
        }
        break;
    case SDL_MOUSEMOTION:
        if (m_MouseTouch && event.motion.which != SDL_TOUCH_MOUSEID)
        {
            // The old position must be saved before it is overwritten, as views can take the
            // movement from the pair.
            m_MouseTouch->previousLocation = m_MouseTouch->location;
            m_MouseTouch->location = WindowToView(event.motion.x, event.motion.y);
            Deliver(m_MouseTouch.get(), UITouchPhaseMoved);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && m_MouseTouch && event.button.which != SDL_TOUCH_MOUSEID)
        {
            m_MouseTouch->previousLocation = m_MouseTouch->location;
            m_MouseTouch->location = WindowToView(event.button.x, event.button.y);
            Deliver(m_MouseTouch.get(), UITouchPhaseEnded);
            // The move leaves m_MouseTouch null, which is what lets the next press start a new
            // touch.
            retire(std::move(m_MouseTouch));
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        const long long id = static_cast<long long>(event.tfinger.fingerId);
        // SDL gives finger positions as fractions of the window, so they become window units
        // first: x 0.5 in a 1136 wide window is 568, and 284 in a 568 wide view.
        const CGPoint point = WindowToView(event.tfinger.x * m_WindowWidth, event.tfinger.y * m_WindowHeight);
        // The lookup creates an empty slot for an unknown id, so each path below either fills the
        // slot or erases it.
        std::unique_ptr<UITouch>& finger = m_Fingers[id];
        if (event.type == SDL_FINGERDOWN)
        {
            // The earlier touch of a reused id is retired instead of freed, so the new one cannot
            // be allocated at its address.
            if (finger)
                retire(std::move(finger));
            finger = std::make_unique<UITouch>();
            finger->view = &m_View;
            finger->location = point;
            finger->previousLocation = point;
            Deliver(finger.get(), UITouchPhaseBegan);
            break;
        }
        if (!finger)
        {
            // Motion or release without a press: the slot just created is removed, or LiveTouches
            // would return a null.
            m_Fingers.erase(id);
            break;
        }
        finger->previousLocation = finger->location;
        finger->location = point;
        if (event.type == SDL_FINGERMOTION)
        {
            Deliver(finger.get(), UITouchPhaseMoved);
            break;
        }
        Deliver(finger.get(), UITouchPhaseEnded);
        retire(std::move(finger));
        // Retiring left a null pointer in the slot, so the slot goes too.
        m_Fingers.erase(id);
        break;
    }
    case SDL_TEXTINPUT:
        // A focused native text field takes the keyboard first, then a page's editable
        // element, then the engine's keyboard.
        if (UITextField* field = UITextField::focused())
            field->insertText(event.text.text);
        else if (UIWebView* web = UIWebView::editingView())
            web->insertText(event.text.text);
        else if (KeyboardDelegate::Exists() && KeyboardDelegate::Instance().active())
            KeyboardDelegate::Instance().typeText(event.text.text);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const bool down = event.type == SDL_KEYDOWN;
        UITextField* field = UITextField::focused();
        // Only presses stop here, repeats included, so a held Backspace keeps deleting. Releases
        // go on to the key handler, which lets a key pressed before the field took focus come up
        // again.
        if (down && field != nullptr)
        {
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
                field->returnKey();
            else if (key == SDLK_BACKSPACE)
                field->deleteBackward();
            // The game hears no keys typed into the field.
            break;
        }
        UIWebView* web = field == nullptr ? UIWebView::editingView() : nullptr;
        if (down && web != nullptr)
        {
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
                web->returnKey();
            else if (key == SDLK_BACKSPACE)
                web->deleteBackward();
            // Nor keys typed into the page.
            break;
        }
        // Unlike the two cases above, this one does not end the event: the key handler hears the
        // same key as well. Repeats are left out, so a held Backspace deletes once.
        if (down && event.key.repeat == 0 && KeyboardDelegate::Exists() && KeyboardDelegate::Instance().active())
        {
            KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
            {
                if (keyboard.multiline())
                    keyboard.textInputDone();
                else
                    keyboard.textFieldShouldReturn();
            }
            else if (key == SDLK_ESCAPE)
                keyboard.textInputCancel();
            else if (key == SDLK_BACKSPACE)
                keyboard.typeBackspace();
        }
        // The handler gets one press and one release per key, without the repeats in between.
        if (event.key.repeat != 0 || g_KeyHandler == nullptr)
            break;
        const std::string name = KeyNameForSDLKey(event.key.keysym.sym);
        // The name lives in a local string, so the handler must copy it if it keeps it.
        if (!name.empty())
            g_KeyHandler(name.c_str(), down);
        break;
    }
    default:
        break;
    }
}
