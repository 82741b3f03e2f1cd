/*
 * Keeps resolution and orientation requests until they are applied, and answers size queries from
 * one screen state shared by shell and engine. A request goes into the manager's own fields and,
 * for the phone's manager, also into that state after being fitted to the orientation.
 * UpdateScreenState then combines the reported system size with the request to give the current
 * size. Platform services are reached through function slots that other modules fill, and platform
 * events wait as flags until DispatchPendingScreenEvents runs them.
 */
#include "Runtime/Input/ScreenManager.h"

#include <utility>

#include "Runtime/Player/PlayerSettings.h"
#include "base/Logging.h"

namespace
{
// One state for the whole process, not one per manager: it outlives CleanupScreenManager, so a
// manager created later sees the same sizes and requests.
IPhoneScreenState g_State;
ScreenManager* g_ScreenManager = nullptr;
// Indexed directly by event number, 1 to 5, so slot 0 stays false.
bool g_PendingEvents[6] = {false, false, false, false, false, false};
// The slots that start null are tested before every call; without a function the caller uses a
// fallback value or does nothing.
void (*g_InvokeStatic)(const char*, const char*) = nullptr;
void (*g_CaptureAuthorizationFinished)() = nullptr;
bool (*g_IdleTimerEnabled)() = nullptr;
void (*g_SetIdleTimerEnabled)(bool) = nullptr;
float (*g_ScreenDPI)() = nullptr;
void (*g_SetWindowRect)(int, int) = nullptr;
bool ListCurrentModeOnly(std::vector<Resolution>& modes);
bool (*g_DisplayModes)(std::vector<Resolution>&) = &ListCurrentModeOnly;
bool g_IdleTimerFallback = true;
LowerResBlitTexture* (*g_CreateBlitTexture)() = nullptr;
void (*g_DestroyBlitTexture)(LowerResBlitTexture*) = nullptr;

bool IsLandscape(int orientation)
{
    return orientation == 3 || orientation == 4;
}

bool IsPortrait(int orientation)
{
    return orientation == 1 || orientation == 2;
}
}

ScreenManager::~ScreenManager()
{
    if (m_LowerResBlitTexture != nullptr && g_DestroyBlitTexture != nullptr)
        g_DestroyBlitTexture(m_LowerResBlitTexture);
    m_LowerResBlitTexture = nullptr;
}

void SetLowerResBlitTextureFactory(LowerResBlitTexture* (*create)(), void (*destroy)(LowerResBlitTexture*))
{
    g_CreateBlitTexture = create;
    g_DestroyBlitTexture = destroy;
}

// A factory that returns null is asked again at the next call, because only a non-null result ends
// the creation. The manager owns the texture and hands it to the destroy function in its
// destructor.
LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    if (m_LowerResBlitTexture == nullptr && g_CreateBlitTexture != nullptr)
        m_LowerResBlitTexture = g_CreateBlitTexture();
    return m_LowerResBlitTexture;
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::ReRequestResolution()
{
    // -1 marks a value with no pending request. The getters are virtual, so the phone's manager
    // fills the gaps from the shared state, with 60 as the refresh rate, where the base would give
    // 0.
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen != 0 : GetIsFullScreen();
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    RequestResolution(width, height, fullScreen, refreshRate);
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

Resolution ScreenManager::GetCurrentResolution() const
{
    return {GetWidth(), GetHeight(), 0};
}

bool ScreenManager::ApplyRequestedChanges()
{
    bool applied = false;
    // A resolution request consumes the full-screen flag too: all four fields return to -1, so the
    // branch below runs only for a full-screen change made without a size. An unset flag (-1)
    // counts as windowed here.
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen == 1, m_RequestedRefreshRate);
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
        applied = true;
    }
    if (m_RequestedFullScreen != -1)
    {
        SetIsFullScreenImmediate(m_RequestedFullScreen != 0);
        m_RequestedFullScreen = -1;
        applied = true;
    }
    return applied;
}

void ScreenManager::SetIsFullScreenImmediate(bool fullScreen)
{
    // Asking for the mode already in force does nothing; a real change keeps the current size and
    // passes 0 as the refresh rate.
    if (fullScreen != GetIsFullScreen())
        SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
}

void ScreenManager::SetScreenSize(float width, float height)
{
    // Adding 0.5 before the cast drops the fraction rounds to the nearest whole number: 639.5
    // becomes 640 and 639.4 becomes 639.
    m_Width = static_cast<int>(static_cast<unsigned>(width + 0.5f));
    m_Height = static_cast<int>(static_cast<unsigned>(height + 0.5f));
}

void ScreenManager::RequestDefaultOrientation(int defaultOrientation)
{
    // Indexes 2 and 3 map crosswise, to orientations 4 and 3. The bit table in
    // EnableOrientationsFromPlayerSettings crosses the same pair, so the two must change together.
    static const int kRequests[4] = {1, 2, 4, 3};
    if (defaultOrientation >= 0 && defaultOrientation <= 3)
        RequestOrientation(kRequests[defaultOrientation]);
}

void ScreenManager::EnableOrientationsFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    // The bit for orientation n is 1 << (n - 1): index 2 stands for orientation 4 and so gives 8,
    // index 3 for orientation 3 and gives 4. Without loaded settings all four bits are cleared.
    static const int kBits[4] = {1, 2, 8, 4};
    for (unsigned orientation = 0; orientation < 4; ++orientation)
        SetAllowedOrientation(kBits[orientation], settings != nullptr && settings->IsOrientationAllowed(orientation));
}

void ApplyPlayerSettingsOrientations()
{
    ScreenManager* manager = GetScreenManagerPtr();
    if (manager == nullptr)
        return;
    // The allowed set is filled before any orientation is requested, so the request is made with
    // the mask already complete.
    manager->EnableOrientationsFromPlayerSettings();
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    const int defaultOrientation = settings != nullptr ? settings->defaultScreenOrientation : 4;
    if (defaultOrientation == 4)
        manager->RequestOrientation(5);
    else
        manager->RequestDefaultOrientation(defaultOrientation);
}

namespace
{
// A surface without a display of its own has the one mode it is drawn at.
bool ListCurrentModeOnly(std::vector<Resolution>& modes)
{
    // Until a size has been reported the list stays as it was, yet the query still succeeds.
    if (g_State.currentWidth > 0 && g_State.currentHeight > 0)
        modes.push_back({g_State.currentWidth, g_State.currentHeight, 60});
    return true;
}
} // namespace

void SetDisplayModesQuery(bool (*query)(std::vector<Resolution>&))
{
    // Null puts the built-in lister back, so this slot is never empty.
    g_DisplayModes = query != nullptr ? query : &ListCurrentModeOnly;
}

void ScreenManager::SetAllowCursorLock(bool allowed)
{
    m_AllowCursorLock = allowed;
    // Withdrawing the permission also releases a lock that is held; granting it does not take one.
    if (!allowed)
        SetLockCursor(false);
}

namespace
{
void (*g_EnabledOrientationsChanged)() = nullptr;
}

void SetEnabledOrientationsChangedHook(void (*hook)())
{
    g_EnabledOrientationsChanged = hook;
}

void ScreenManager::SetAllowedOrientation(int bit, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= bit;
    else
        m_EnabledOrientations &= ~bit;
    // Runs on every call, even when the mask did not change, so
    // EnableOrientationsFromPlayerSettings triggers it four times, the first three with a partly
    // updated mask.
    if (g_EnabledOrientationsChanged != nullptr)
        g_EnabledOrientationsChanged();
}

IPhoneScreenState& GetIPhoneScreenState()
{
    return g_State;
}

void FitSizeToOrientation(int32_t& width, int32_t& height, int orientation)
{
    if (width <= 0 || height <= 0)
        return;
    // The comparisons are strict, so a square size is never swapped. Orientations outside 1 to 4,
    // such as 5 for automatic rotation, leave the size alone.
    if ((width < height && IsLandscape(orientation)) || (height < width && IsPortrait(orientation)))
        std::swap(width, height);
}

void ScreenManagerIPhone::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    int32_t w = width, h = height;
    if (w > 0 && h > 0)
    {
        // Automatic rotation (5) has no shape of its own, so the size is fitted to the orientation
        // the screen has now. For example, 1136 x 640 requested while the current orientation is 1
        // is stored as 640 x 1136. The base fields keep the size as it was asked for.
        const int orientation = g_State.requestedOrientation == 5 ? g_State.currentOrientation : g_State.requestedOrientation;
        FitSizeToOrientation(w, h, orientation);
    }
    g_State.requestedWidth = w;
    g_State.requestedHeight = h;
}

Resolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return {g_State.currentWidth, g_State.currentHeight, 60};
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    const bool enabled = g_IdleTimerEnabled != nullptr ? g_IdleTimerEnabled() : g_IdleTimerFallback;
    // Only on or off is kept, not the number of seconds: after SetSleepTimeout(30) this returns
    // 15, and after SetSleepTimeout(-1) it returns -1.
    return enabled ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int value)
{
    if (g_SetIdleTimerEnabled != nullptr)
        g_SetIdleTimerEnabled(value != -1);
    else
        g_IdleTimerFallback = value != -1;
}

float ScreenManagerIPhone::GetDPI() const
{
    return g_ScreenDPI != nullptr ? g_ScreenDPI() : 0.0f;
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    g_State.requestedOrientation = orientation;
    // An earlier size request is turned to suit the new orientation. For 5 nothing is swapped
    // here; UpdateScreenState does it once the real orientation is known.
    if (g_State.requestedWidth > 0 && g_State.requestedHeight > 0)
        FitSizeToOrientation(g_State.requestedWidth, g_State.requestedHeight, orientation);
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    // The phone's orientation is read from the shared state, so a value set here would have no
    // effect; the call is only logged.
    ConsolePrintf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager;
}

void SetScreenManager(ScreenManager* manager)
{
    // The manager replaced is not deleted here, but the one installed passes to
    // CleanupScreenManager, which deletes it, so it must come from new.
    g_ScreenManager = manager;
}

void CreateScreenManager()
{
    if (g_ScreenManager == nullptr)
        g_ScreenManager = new ScreenManagerIPhone();
}

void CleanupScreenManager()
{
    delete g_ScreenManager;
    g_ScreenManager = nullptr;
}

void UpdateScreenState(int systemWidth, int systemHeight, int orientation)
{
    g_State.systemWidth = systemWidth;
    g_State.systemHeight = systemHeight;
    int o = orientation;
    // The size wins when it contradicts the reported orientation. With 640 x 1136, landscape 3
    // becomes 2 and 4 becomes 1; with 1136 x 640, portrait 1 becomes 3 and 2 becomes 4. A square
    // size changes nothing.
    if (IsLandscape(o) && systemWidth < systemHeight)
        o = o == 3 ? 2 : 1;
    else if (IsPortrait(o) && systemHeight < systemWidth)
        o = o == 1 ? 3 : 4;
    g_State.currentOrientation = o;
    // Must come before the current size is taken from the request, or a rotated screen would keep
    // the shape of the previous orientation.
    FitSizeToOrientation(g_State.requestedWidth, g_State.requestedHeight, o);
    g_State.currentWidth = g_State.requestedWidth > 0 ? g_State.requestedWidth : systemWidth;
    g_State.currentHeight = g_State.requestedHeight > 0 ? g_State.requestedHeight : systemHeight;
}

void SetRenderingSize(int width, int height)
{
    // Holds until the next UpdateScreenState, which works the current size out again from the
    // request or the system size.
    g_State.currentWidth = width;
    g_State.currentHeight = height;
    if (g_SetWindowRect != nullptr)
        g_SetWindowRect(width, height);
}

void GetWantedSurfaceSize(int& width, int& height)
{
    width = g_State.requestedWidth > 0 ? g_State.requestedWidth : g_State.currentWidth;
    height = g_State.requestedHeight > 0 ? g_State.requestedHeight : g_State.currentHeight;
}

int MovraRequestedOrientation()
{
    return g_State.requestedOrientation;
}

void MarkPendingPlatformEvent(int event)
{
    // Other numbers are ignored, which keeps the index inside the array. Marking an event several
    // times before the dispatch delivers it once.
    if (event >= 1 && event <= 5)
        g_PendingEvents[event] = true;
}

void DispatchPendingScreenEvents()
{
    static const char* const kEvents[5][2] = {{nullptr, nullptr},
                                              {"Display", "FireDisplaysUpdated"},
                                              {"ADBannerView", "FireBannerWasClicked"},
                                              {"ADBannerView", "FireBannerWasLoaded"},
                                              {"ADInterstitialAd", "FireInterstitialWasLoaded"}};
    for (int event = 1; event <= 4; ++event)
    {
        if (g_PendingEvents[event] && g_InvokeStatic != nullptr)
            g_InvokeStatic(kEvents[event][0], kEvents[event][1]);
        // Cleared after the call and even without an invoker, so an event is not saved for later.
        // A callback that marks a higher-numbered event has it delivered in this same pass.
        g_PendingEvents[event] = false;
    }
    if (g_PendingEvents[5])
    {
        if (g_CaptureAuthorizationFinished != nullptr)
            g_CaptureAuthorizationFinished();
        g_PendingEvents[5] = false;
    }
}

void SetScreenEventInvoker(void (*invokeStatic)(const char*, const char*))
{
    g_InvokeStatic = invokeStatic;
}

void SetCaptureAuthorizationFinished(void (*finished)())
{
    g_CaptureAuthorizationFinished = finished;
}

void SetIdleTimerHooks(bool (*isEnabled)(), void (*setEnabled)(bool))
{
    g_IdleTimerEnabled = isEnabled;
    g_SetIdleTimerEnabled = setEnabled;
}

void SetScreenDPIQuery(float (*dpi)())
{
    g_ScreenDPI = dpi;
}

void SetRenderWindowRectHook(void (*setWindowRect)(int, int))
{
    g_SetWindowRect = setWindowRect;
}

bool IsScreenSeamSet(ScreenSeam seam)
{
    switch (seam)
    {
    case kScreenSeamEnabledOrientationsChanged: return g_EnabledOrientationsChanged != nullptr;
    case kScreenSeamLowerResBlitCreate: return g_CreateBlitTexture != nullptr;
    case kScreenSeamLowerResBlitDestroy: return g_DestroyBlitTexture != nullptr;
    case kScreenSeamEventInvoker: return g_InvokeStatic != nullptr;
    case kScreenSeamCaptureAuthorizationFinished: return g_CaptureAuthorizationFinished != nullptr;
    case kScreenSeamIdleTimerIsEnabled: return g_IdleTimerEnabled != nullptr;
    case kScreenSeamIdleTimerSetEnabled: return g_SetIdleTimerEnabled != nullptr;
    case kScreenSeamDPI: return g_ScreenDPI != nullptr;
    case kScreenSeamDisplayModes: return g_DisplayModes != nullptr;
    case kScreenSeamRenderWindowRect: return g_SetWindowRect != nullptr;
    }
    return false;
}
