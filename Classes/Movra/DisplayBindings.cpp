/*
 * Carries calls and data between the managed Display class and the native display code. In one
 * direction, small adapters turn a script's untyped screen pointer and result pointers into calls
 * on the display layer. In the other, a changed screen list or a pending screen event is turned
 * into an invocation of a managed method. Both outward paths look up the scripting manager's
 * common classes at the moment of the call, so they do nothing while no scripting manager exists.
 */
#include "Classes/Movra/DisplayBindings.h"

#include <cstdint>
#include <string>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/DisplayQueries.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
// The managed RenderBuffer value: the render texture's instance identifier, then the native
// buffer pointer (the second field, which the native side fills).
struct ManagedRenderBuffer
{
    // The order and types of these two fields are a memory contract with the managed value, as the
    // native side writes straight into it. With 8-byte pointers the second field sits at offset 8,
    // after 4 bytes of padding.
    int32_t renderTextureInstanceID;
    void* bufferPtr;
};

// System and rendering sizes give the same values: the display's surface size, its surface
// made first when missing.
void Display_GetSystemExtImpl(void* screen, int32_t* width, int32_t* height)
{
    // The sizes start at zero, and either result pointer may be null when the caller wants just
    // one dimension.
    int32_t w = 0, h = 0;
    DisplaySurfaceSize(screen, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void Display_GetRenderingBuffersImpl(void* screen, ManagedRenderBuffer* color, ManagedRenderBuffer* depth)
{
    // Only the buffer pointer of each managed value is written; the instance identifier stays as
    // the script set it. A surface that is not filled in reaches the script as a null pointer.
    RenderSurfaceBase* colorSurface = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    DisplayImpl::GetRenderingBuffersImpl(screen, &colorSurface, &depthSurface);
    if (color)
        color->bufferPtr = colorSurface;
    if (depth)
        depth->bufferPtr = depthSurface;
}

void Display_SetRenderingResolutionImpl(void* screen, int32_t width, int32_t height)
{
    DisplayImpl::SetRenderingResolutionImpl(screen, width, height);
}

void Display_ActivateDisplayImpl(void*) {}

CommonScriptingClasses* DisplayCommonClasses()
{
    ScriptingManager* manager = GetScriptingManager();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// The connected screens become the managed display list: one pointer-sized entry per screen.
void SendDisplayListToScripts(void* const* screens, int count)
{
    CommonScriptingClasses* common = DisplayCommonClasses();
    if (common == nullptr || !common->recreateDisplayList || !common->intPtr || count < 0)
        return;
    // Each element is the raw screen pointer, so two screens give an array of two pointers in the
    // order received. A count of 0 still invokes the method, with an empty array.
    ScriptingArrayPtr list = ScriptApi::NewArray(common->intPtr, count);
    for (int i = 0; i < count; ++i)
        *static_cast<void**>(ScriptApi::ArrayElementAddress(list, i, sizeof(void*))) = screens[i];
    ScriptingInvocation invocation(common->recreateDisplayList);
    invocation.AddObject(reinterpret_cast<ScriptingObjectPtr>(list));
    invocation.Invoke();
}

// The screen manager's pending events reach the static methods the scripting manager
// resolved at start-up; a method the program lacks is skipped.
void InvokeScreenEvent(const char* className, const char* methodName)
{
    CommonScriptingClasses* common = DisplayCommonClasses();
    if (common == nullptr || className == nullptr || methodName == nullptr)
        return;
    // Class and method are joined into one key, so "Display" and "FireDisplaysUpdated" select the
    // displays-updated handle. A pair that matches no branch leaves the handle empty and nothing
    // is invoked.
    const std::string name = std::string(className) + "." + methodName;
    ScriptingMethodHandle method = ScriptingMethodHandle();
    if (name == "Display.FireDisplaysUpdated")
        method = common->fireDisplaysUpdated;
    else if (name == "ADBannerView.FireBannerWasClicked")
        method = common->bannerWasClicked;
    else if (name == "ADBannerView.FireBannerWasLoaded")
        method = common->bannerWasLoaded;
    else if (name == "ADInterstitialAd.FireInterstitialWasLoaded")
        method = common->interstitialWasLoaded;
    if (!method)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.Invoke();
}
} // namespace

void InstallDisplayEventDelivery()
{
    DisplayManager::SetDisplayListReceiver(&SendDisplayListToScripts);
    SetScreenEventInvoker(&InvokeScreenEvent);
}

void RegisterDisplayBindings()
{
    static const InternalCallBody s_Bodies[] = {
        {"MovraEngine.Display::GetSystemExtImpl", tressel::InternalCallOf<&Display_GetSystemExtImpl>()},
        {"MovraEngine.Display::GetRenderingExtImpl", tressel::InternalCallOf<&Display_GetSystemExtImpl>()},
        {"MovraEngine.Display::GetRenderingBuffersImpl", tressel::InternalCallOf<&Display_GetRenderingBuffersImpl>()},
        {"MovraEngine.Display::SetRenderingResolutionImpl",
         tressel::InternalCallOf<&Display_SetRenderingResolutionImpl>()},
        {"MovraEngine.Display::ActivateDisplayImpl", tressel::InternalCallOf<&Display_ActivateDisplayImpl>()},
    };
    (void)s_Bodies;
}
