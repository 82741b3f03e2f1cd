#pragma once
// The screen manager: the base that keeps the engine's resolution and orientation
// requests, and the phone's screen manager that answers size, resolution, density,
// orientation and sleep-timeout queries from the screen state the shell reports, and
// delivers the pending platform events to scripts once per frame.
#include <cstdint>
#include <vector>

struct Resolution
{
    int width;
    int height;
    int refreshRate;
};

class LowerResBlitTexture;

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager();

    virtual void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual Resolution GetCurrentResolution() const;
    // The resolutions scripts may choose from: none on this platform, whatever modes the
    // display has (the screen's size is the current resolution).
    virtual std::vector<Resolution> GetResolutions() const { return {}; }
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetIsFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }

    // Applies the requests stored during the frame (the player loop, after presenting): a
    // resolution with its full-screen flag, else a lone full-screen change. True when one ran.
    bool ApplyRequestedChanges();
    bool ApplyPendingResolution() { return ApplyRequestedChanges(); }
    // Requests the resolution again (the shell then rebuilds the surface, e.g. for a new
    // sample count or swap interval): each value from the pending request, else the current one.
    void ReRequestResolution();
    void SetFullScreen(bool fullScreen) { m_RequestedFullScreen = fullScreen ? 1 : 0; }
    void SetIsFullScreenImmediate(bool fullScreen);
    // Each value + 0.5, as an unsigned integer.
    void SetScreenSize(float width, float height);
    // Player-settings default orientation 0..3 requests 1, 2, 4 or 3; others request nothing.
    void RequestDefaultOrientation(int defaultOrientation);
    // The orientations the player settings allow (0 to 3) become the allowed bits 1, 2, 8, 4.
    void EnableOrientationsFromPlayerSettings();
    int GetEnabledOrientations() const { return m_EnabledOrientations; }
    void SetAllowedOrientation(int bit, bool enabled);
    bool GetCursorInsideWindow() const { return m_CursorInside; }
    void SetCursorInsideWindow(bool inside)
    {
        m_CursorInside = inside;
        SetShowCursor(GetShowCursor());
    }
    void SetAllowCursorLock(bool allowed);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    int GetRequestedOrientationBase() const { return m_RequestedOrientation; }
    // The area of the screen the camera being rendered draws into (x, y, width, height).
    void SetRenderArea(int x, int y, int width, int height)
    {
        m_RenderArea[0] = x;
        m_RenderArea[1] = y;
        m_RenderArea[2] = width;
        m_RenderArea[3] = height;
    }
    const int* GetRenderArea() const { return m_RenderArea; }
    // The texture through which a frame rendered below the screen's resolution is presented;
    // made on first use by the factory the texture module installs (null without one).
    LowerResBlitTexture* GetLowerResBlitTexture();

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    bool m_AllowCursorLock = true;
    bool m_CursorInside = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_EnabledOrientations = 0;
    int m_ScreenOrientation = 1;
    int m_RequestedOrientation = 0;
    LowerResBlitTexture* m_LowerResBlitTexture = nullptr;
    int m_RenderArea[4] = {0, 0, 0, 0};
};

// Run when a screen manager's enabled orientations change (the shell re-evaluates the
// device's orientation against them); null for none.
void SetEnabledOrientationsChangedHook(void (*hook)());

// The texture module's maker and destroyer of the lower-resolution blit texture.
void SetLowerResBlitTextureFactory(LowerResBlitTexture* (*create)(), void (*destroy)(LowerResBlitTexture*));

// The screen state the shell and the engine share.
struct IPhoneScreenState
{
    int32_t systemWidth = 0;
    int32_t systemHeight = 0;
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    int32_t currentOrientation = 0;
    int32_t requestedOrientation = 0;
};
IPhoneScreenState& GetIPhoneScreenState();

class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate) override;
    bool SetResolutionImmediate(int, int, bool, int) override { return true; }
    Resolution GetCurrentResolution() const override;
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int value) override;
    int GetWidth() const override { return GetIPhoneScreenState().currentWidth; }
    int GetHeight() const override { return GetIPhoneScreenState().currentHeight; }
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override { return GetIPhoneScreenState().currentOrientation; }
    void SetScreenOrientation(int orientation) override;
};

ScreenManager* GetScreenManagerPtr();
void SetScreenManager(ScreenManager* manager);
void CreateScreenManager();
void CleanupScreenManager();

// Orientation fit: a positive width and height are swapped when their shape does not
// match the orientation (landscape 3, 4 wants width >= height; portrait 1, 2 the reverse).
void FitSizeToOrientation(int32_t& width, int32_t& height, int orientation);

// Shell side.
void UpdateScreenState(int systemWidth, int systemHeight, int orientation);
void SetRenderingSize(int width, int height);
// What the shell reads when it (re)creates the surface.
void GetWantedSurfaceSize(int& width, int& height);
int MovraRequestedOrientation();

// Platform events delivered to scripts once per frame, in the order 1 to 5.
enum PendingPlatformEvent
{
    kDisplaysUpdated = 1,
    kBannerWasClicked = 2,
    kBannerWasLoaded = 3,
    kInterstitialWasLoaded = 4,
    kCaptureAuthorizationFinished = 5,
};
void MarkPendingPlatformEvent(int event);
void DispatchPendingScreenEvents();

// The scripting side that runs the events: a managed static method by class and method
// name (events 1 to 4), and the capture authorisation's completion (event 5).
void SetScreenEventInvoker(void (*invokeStatic)(const char* className, const char* methodName));
void SetCaptureAuthorizationFinished(void (*finished)());
// The idle timer and the screen density the manager reports (the platform's answers).
void SetIdleTimerHooks(bool (*isEnabled)(), void (*setEnabled)(bool));
void SetScreenDPIQuery(float (*dpi)());
// Lists the display's modes (false: the shell cannot tell). By default, and after null, the
// screen's current resolution is its one mode; a window lists its display's. Scripts'
// resolution list does not read it.
void SetDisplayModesQuery(bool (*query)(std::vector<Resolution>& modes));
// Start-up after the player settings are loaded: their allowed orientations, then the default
// orientation (automatic rotation, 5, for their default 4).
void ApplyPlayerSettingsOrientations();
// Sets the render manager's window rectangle after the rendering size changed; installed by
// InstallCameraRendering.
void SetRenderWindowRectHook(void (*setWindowRect)(int width, int height));

// Whether a slot the setters above fill holds a function.
enum ScreenSeam
{
    kScreenSeamEnabledOrientationsChanged,
    kScreenSeamLowerResBlitCreate,
    kScreenSeamLowerResBlitDestroy,
    kScreenSeamEventInvoker,
    kScreenSeamCaptureAuthorizationFinished,
    kScreenSeamIdleTimerIsEnabled,
    kScreenSeamIdleTimerSetEnabled,
    kScreenSeamDPI,
    kScreenSeamDisplayModes,
    kScreenSeamRenderWindowRect,
};
bool IsScreenSeamSet(ScreenSeam seam);
