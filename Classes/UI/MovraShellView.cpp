#include "Classes/UI/MovraShellView.h"

#include <cstdint>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/MovraAppController.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/MovraViewController.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Platform/ShellGlue.h"
#include "platform/uikit/NSNotificationCenter.h"

namespace
{
MovraAppController* AppController()
{
    return dynamic_cast<MovraAppController*>(MovraAppControllerRendering::Current());
}
}

MovraShellView::MovraShellView(const CGRect& frame, double scale) : MovraView(frame)
{
    initImpl(frame, scale);
}

void MovraShellView::initImpl(const CGRect& frame, double scale)
{
    setMultipleTouchEnabled(true);
    setContentScaleFactor(scale);
    // Until a controller rotates it, the content follows the view's aspect.
    _curOrientation = frame.size.width > frame.size.height ? 3 : 1;
    onUpdateSurfaceSize(frame.size);
}

void MovraShellView::onUpdateSurfaceSize(CGSize size)
{
    _surfaceSize = size;
    const float scale = static_cast<float>(contentScaleFactor());
    const unsigned width = static_cast<unsigned>(static_cast<float>(size.width) * scale);
    const unsigned height = static_cast<unsigned>(static_cast<float>(size.height) * scale);
    UpdateScreenState(static_cast<int>(width), static_cast<int>(height), _curOrientation);
}

void MovraShellView::layoutSubviews()
{
    const CGSize bounds = this->bounds().size;
    if (_surfaceSize.width != bounds.width || _surfaceSize.height != bounds.height)
        _recreateView = true;
    onUpdateSurfaceSize(bounds);
}

void MovraShellView::willRotateTo(int orientation)
{
    _curOrientation = orientation;
    NotifyRenderDelegate(kSelOnOrientationChange, reinterpret_cast<void*>(static_cast<intptr_t>(orientation)));
    NSNotificationCenter::defaultCenter().postNotification(kMovraViewWillRotate, this);
}

void MovraShellView::didRotate()
{
    if (_recreateView)
    {
        recreateGLESSurface();
        MovraAppController* controller = AppController();
        if (controller && controller->IsApplicationReady() && !MovraIsPaused())
            MovraRepaint(false);
    }
    NSNotificationCenter::defaultCenter().postNotification(kMovraViewDidRotate, this);
}

void MovraShellView::recreateGLESSurfaceIfNeeded()
{
    if (!DisplayManager::Exists())
        return;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    MovraDisplaySurfaceBase* surface = main ? main->surface() : nullptr;
    if (surface == nullptr)
    {
        recreateGLESSurface();
        return;
    }
    int wantedW = 0, wantedH = 0;
    GetWantedSurfaceSize(wantedW, wantedH);
    const double scale = contentScaleFactor();
    const unsigned systemW = static_cast<unsigned>(_surfaceSize.width * scale);
    const unsigned systemH = static_cast<unsigned>(_surfaceSize.height * scale);
    const int samples = MovraMsaaSampleCount();
    const bool sameSamples = !GetRenderingExtensions().multisampling || surface->msaaSamples == samples;
    if ((surface->use32bitColor != 0) == MovraUse32BitColor() && (surface->use24bitDepth != 0) == MovraUse24BitDepth() &&
        surface->targetW == static_cast<unsigned>(wantedW) && surface->targetH == static_cast<unsigned>(wantedH) &&
        surface->systemW == systemW && surface->systemH == systemH && sameSamples && !_recreateView)
        return;
    recreateGLESSurface();
}

void MovraShellView::recreateGLESSurface()
{
    MovraAppControllerRendering* rendering = MovraAppControllerRendering::Current();
    if (rendering != nullptr && rendering->IsGfxInited() && DisplayManager::Exists())
    {
        int wantedW = 0, wantedH = 0;
        GetWantedSurfaceSize(wantedW, wantedH);
        RenderingSurfaceParams params;
        params.msaaSampleCount = MovraMsaaSampleCount();
        params.renderW = wantedW;
        params.renderH = wantedH;
        params.use32bitColor = MovraUse32BitColor();
        params.use24bitDepth = MovraUse24BitDepth();
        params.useCVTextureCache = false;

        NotifyRenderDelegate(kSelOnBeforeMainDisplaySurfaceRecreate, &params);
        DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        main->recreateSurface(params);
        MovraSetBackBuffer();
        if (MovraDisplaySurfaceBase* surface = main->surface())
        {
            SetRenderingSize(static_cast<int>(surface->targetW), static_cast<int>(surface->targetH));
            GetRenderManager().SetWindowRect(
                Rectf(0.0f, 0.0f, static_cast<float>(surface->targetW), static_cast<float>(surface->targetH)));
            SetCameraDisplayCountQuery(
                [] { return DisplayManager::Exists() ? DisplayManager::Instance().displayCount() : 1; });
        }
        NotifyRenderDelegate(kSelOnAfterMainDisplaySurfaceRecreate);

        MovraAppController* controller = AppController();
        if (controller && controller->IsApplicationReady())
        {
            rendering->SetPresentSuppressed(true);
            if (!MovraIsPaused())
                MovraRepaint(false);
            rendering->SetPresentSuppressed(false);
        }
    }
    _recreateView = false;
}
