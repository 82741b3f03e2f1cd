/*
 * Keeps the main screen, the connected external screens, the observers of connections and a list
 * of the live windows. The screen list is changed before observers are told, so an observer that
 * calls screens() sees the new state. Windows enter and leave their list by themselves on
 * construction and destruction, and the list does not own them.
 */
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <map>

namespace
{
// The landscape phone the shell shows unless told otherwise.
constexpr double kDefaultMainWidth = 1136.0;
constexpr double kDefaultMainHeight = 640.0;

std::vector<std::unique_ptr<UIScreen>>& ExternalScreens()
{
    static std::vector<std::unique_ptr<UIScreen>> screens;
    return screens;
}

// Tokens count up from 1 and are not reused, so an old token cannot remove a newer observer.
struct Observers
{
    int next = 1;
    std::map<int, UIScreen::Observer> entries;
};

Observers& GetObservers()
{
    static Observers observers;
    return observers;
}

// Never destroyed: controllers and windows that outlive static destruction still look it up.
std::vector<UIWindow*>& AllWindows()
{
    static auto* windows = new std::vector<UIWindow*>;
    return *windows;
}

void Notify(UIScreen& screen, bool connected)
{
    // Observers may add or remove observers while they run.
    const std::map<int, UIScreen::Observer> entries = GetObservers().entries;
    // Runs over the copy in token order: an observer removed during the round is still called in
    // it, and one added waits for the next.
    for (const auto& entry : entries)
        entry.second(screen, connected);
}
}

// A scale of zero, below zero or NaN becomes 1.
UIScreen::UIScreen(double widthPoints, double heightPoints, double scale)
    : m_Width(widthPoints), m_Height(heightPoints), m_Scale(scale > 0.0 ? scale : 1.0)
{
}

UIScreen& UIScreen::mainScreen()
{
    static UIScreen screen(kDefaultMainWidth, kDefaultMainHeight, 1.0);
    return screen;
}

std::vector<UIScreen*> UIScreen::screens()
{
    std::vector<UIScreen*> result{&mainScreen()};
    for (const auto& screen : ExternalScreens())
        result.push_back(screen.get());
    return result;
}

void UIScreen::setBounds(double widthPoints, double heightPoints)
{
    m_Width = widthPoints;
    m_Height = heightPoints;
}

void UIScreen::SetMainScreenSize(double widthPoints, double heightPoints)
{
    mainScreen().setBounds(widthPoints, heightPoints);
}

UIScreen* UIScreen::ConnectScreen(double widthPoints, double heightPoints, double scale)
{
    ExternalScreens().push_back(std::make_unique<UIScreen>(widthPoints, heightPoints, scale));
    // The list holds pointers, so this address stays valid when the list grows, until the screen
    // is disconnected.
    UIScreen* screen = ExternalScreens().back().get();
    Notify(*screen, true);
    return screen;
}

void UIScreen::DisconnectScreen(UIScreen* screen)
{
    auto& screens = ExternalScreens();
    // The main screen is not in this list, so passing it, null or an unknown pointer changes
    // nothing.
    auto found = std::find_if(screens.begin(), screens.end(), [&](const auto& s) { return s.get() == screen; });
    if (found == screens.end())
        return;
    // Moved out of the list but held until the function returns, so observers can still read the
    // screen; afterwards its pointer is dead.
    std::unique_ptr<UIScreen> owned = std::move(*found);
    screens.erase(found);
    Notify(*owned, false);
}

int UIScreen::AddObserver(Observer observer)
{
    Observers& observers = GetObservers();
    const int token = observers.next++;
    observers.entries[token] = std::move(observer);
    return token;
}

void UIScreen::RemoveObserver(int token)
{
    GetObservers().entries.erase(token);
}

UIWindow::UIWindow(const CGRect& frame, UIScreen* screen) : UIView(frame), m_Screen(screen)
{
    AllWindows().push_back(this);
}

UIWindow::~UIWindow()
{
    // No other window takes over when the key window dies; the slot stays empty until the next
    // makeKeyAndVisible.
    if (KeyWindowSlot() == this)
        KeyWindowSlot() = nullptr;
    auto& windows = AllWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void UIWindow::makeKeyAndVisible()
{
    // The old key window loses its flag before the slot changes. A window that is already key has
    // its flag cleared and set again.
    if (KeyWindowSlot() != nullptr)
        KeyWindowSlot()->m_KeyWindow = false;
    KeyWindowSlot() = this;
    m_KeyWindow = true;
    setHidden(false);
}

const std::vector<UIWindow*>& UIWindow::windows()
{
    // This is the live list, so making or destroying a window while iterating over it invalidates
    // the iterators.
    return AllWindows();
}
