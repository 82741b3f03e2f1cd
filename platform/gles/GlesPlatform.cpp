/*
 * Opens one EGL display for the process on Mesa's surfaceless platform, then makes, switches and
 * destroys OpenGL ES contexts on it. Open does the work, either straight from OpenDisplay or on
 * the thread that PrepareDisplay starts, and leaves its outcome in g_Display and g_OpenError.
 * These globals have no lock of their own: OpenDisplay, CreateContext and CloseDisplay go through
 * JoinPreparation first, and that join hands the state over. Contexts stay in g_Contexts until
 * DestroyContext takes them out, while t_Current records per thread which one MakeCurrent bound
 * last.
 */
#include "platform/gles/GlesPlatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace gles
{
// Allocated by CreateContext, freed by DestroyContext. Without a pbuffer the surface is
// EGL_NO_SURFACE and both sizes are 0, even if the caller passed one positive size.
struct Context
{
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    int version = 0;
    int width = 0;
    int height = 0;
};

namespace
{
EGLDisplay g_Display = EGL_NO_DISPLAY;
// Set by the first attempt. If it is true and g_Display is still EGL_NO_DISPLAY after the join,
// that attempt failed and g_OpenError holds the reason.
bool g_Tried = false;
std::string g_OpenError;
std::vector<Context*> g_Contexts;
thread_local Context* t_Current = nullptr;
// The thread of PrepareDisplay until it is joined; never destroyed with the process, so a
// thread still running at exit cannot end it (the exit handler joins it first).
std::mutex g_PrepareMutex;
std::thread* g_Preparing = nullptr;

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifndef EGL_OPENGL_ES3_BIT_KHR
#define EGL_OPENGL_ES3_BIT_KHR 0x00000040
#endif

// Call it right after the failing EGL call: eglGetError answers for the latest call on this thread
// and resets the code as it does so.
std::string EglErrorText(const char* what)
{
    char text[96];
    snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

// Matches whole names in a space-separated list. A plain strstr would find "EGL_KHR_image" inside
// "EGL_KHR_image_base"; here the character after the match is '_', so endOk is false and the
// search goes on one character later. A null list counts as having no extensions.
bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* p = strstr(list, name); p != nullptr; p = strstr(p + 1, name))
    {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[length] == '\0' || p[length] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

void SelectRenderer(const DisplayOptions& options)
{
    // With the flag off the environment is left as it stands, so a value set outside still counts.
    if (options.softwareRenderer)
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

// The environment is chosen by the caller (SelectRenderer): setenv is not safe while
// another thread reads the environment.
bool Open(std::string& error)
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        error = "EGL client extension EGL_MESA_platform_surfaceless missing (Mesa's EGL, Debian libegl-mesa0)";
        return false;
    }
    typedef EGLDisplay (*GetPlatformDisplayFunc)(EGLenum, void*, const EGLint*);
    GetPlatformDisplayFunc getPlatformDisplay =
        reinterpret_cast<GetPlatformDisplayFunc>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        error = "EGL entry point eglGetPlatformDisplayEXT missing (EGL_EXT_platform_base)";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        error = EglErrorText("eglGetPlatformDisplayEXT(surfaceless)");
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        error = EglErrorText("eglInitialize on the surfaceless display") +
                ": no usable Mesa driver (Debian libgl1-mesa-dri provides llvmpipe)";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        // The text is taken before eglTerminate, whose own result would replace the error code.
        error = EglErrorText("eglBindAPI(EGL_OPENGL_ES_API)");
        eglTerminate(display);
        return false;
    }
    // Stored last, so a display in g_Display is one that is initialised and has the API bound.
    g_Display = display;
    return true;
}

bool ChooseConfig(int majorVersion, bool pbuffer, EGLConfig& config, std::string& error)
{
    const EGLint renderable = majorVersion >= 3 ? EGL_OPENGL_ES3_BIT_KHR : EGL_OPENGL_ES2_BIT;
    // The surface type is given even when it is 0, which accepts configs of whatever surface kind.
    // Left out, EGL would fall back to asking for window support, which a display without windows
    // need not offer.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, renderable,
                                 EGL_SURFACE_TYPE, pbuffer ? EGL_PBUFFER_BIT : 0,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
                                 EGL_NONE};
    EGLint count = 0;
    // Finding no match is a success with a count of 0 for EGL, hence both tests.
    if (!eglChooseConfig(g_Display, attributes, &config, 1, &count) || count < 1)
    {
        char text[128];
        snprintf(text, sizeof(text), "no EGL config for OpenGL ES %d.x with RGBA8, depth 24, stencil 8%s",
                 majorVersion, pbuffer ? " and pbuffers" : "");
        error = text;
        return false;
    }
    return true;
}

// The first context of a display costs the driver's one-time set-up (its code generator
// among others); paying it here leaves the contexts made later the cheap part.
void WarmDriver(int majorVersion)
{
    // Failures end the warm-up quietly: it is no more than a head start, and CreateContext reports
    // the same trouble with a text when a context is really wanted.
    EGLConfig config = nullptr;
    std::string error;
    if (!ChooseConfig(majorVersion, false, config, error))
        return;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, majorVersion, EGL_NONE};
    EGLContext context = eglCreateContext(g_Display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return;
    // Unbound again before it is destroyed, as EGL puts off destroying a context that is still
    // current.
    if (eglMakeCurrent(g_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        eglMakeCurrent(g_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g_Display, context);
}

// The mutex is held through the join, so a second caller blocks until the display state is final
// instead of finding a null pointer too early. The thread's own code must therefore not call a
// function that joins, or both would wait for each other.
void JoinPreparation()
{
    std::lock_guard<std::mutex> lock(g_PrepareMutex);
    if (g_Preparing == nullptr)
        return;
    g_Preparing->join();
    delete g_Preparing;
    g_Preparing = nullptr;
}
}

void PrepareDisplay(int warmContextVersion, const DisplayOptions& options)
{
    std::lock_guard<std::mutex> lock(g_PrepareMutex);
    if (g_Tried || g_Preparing != nullptr)
        return;
    // Must come before the thread starts, since Open and the driver may read the environment
    // there.
    SelectRenderer(options);
    g_Tried = true;
    // PrepareDisplay can get this far again after CloseDisplay has reset g_Tried; the flag keeps
    // the handler from being registered twice.
    static bool s_ExitHandlerRegistered = false;
    if (!s_ExitHandlerRegistered)
    {
        s_ExitHandlerRegistered = true;
        atexit(&JoinPreparation);
    }
    // Until the join, only this thread touches the display state.
    try
    {
        g_Preparing = new std::thread([warmContextVersion] {
            if (!Open(g_OpenError))
            {
                g_Display = EGL_NO_DISPLAY;
                return;
            }
            // With another version, such as 0, the display is opened but no context is made.
            if (warmContextVersion == 2 || warmContextVersion == 3)
                WarmDriver(warmContextVersion);
            eglReleaseThread();
        });
    }
    catch (const std::exception&)
    {
        // No thread to be had: OpenDisplay opens the display itself.
        g_Preparing = nullptr;
        g_Tried = false;
    }
}

void FinishDisplayPreparation()
{
    JoinPreparation();
}

// The options count just for the call that does the opening. A failure is kept too: g_Tried stays
// true and CloseDisplay returns early without a display, so later calls give the same error again.
bool OpenDisplay(std::string& error, const DisplayOptions& options)
{
    JoinPreparation();
    if (!g_Tried)
    {
        g_Tried = true;
        SelectRenderer(options);
        if (!Open(g_OpenError))
            g_Display = EGL_NO_DISPLAY;
    }
    if (g_Display == EGL_NO_DISPLAY)
    {
        error = g_OpenError;
        return false;
    }
    return true;
}

bool IsDisplayOpen()
{
    JoinPreparation();
    return g_Display != EGL_NO_DISPLAY;
}

void CloseDisplay()
{
    JoinPreparation();
    if (g_Display == EGL_NO_DISPLAY)
        return;
    ReleaseCurrent();
    // DestroyContext removes the entry it is given, which is what ends this loop. It needs the
    // display for its EGL calls, so the loop runs before eglTerminate and before g_Display is
    // cleared.
    while (!g_Contexts.empty())
        DestroyContext(g_Contexts.back());
    eglTerminate(g_Display);
    eglReleaseThread();
    g_Display = EGL_NO_DISPLAY;
    // Lets OpenDisplay or PrepareDisplay start afresh, possibly with other options.
    g_Tried = false;
}

std::string GetDisplayDescription()
{
    JoinPreparation();
    if (g_Display == EGL_NO_DISPLAY)
        return std::string();
    const char* version = eglQueryString(g_Display, EGL_VERSION);
    const char* vendor = eglQueryString(g_Display, EGL_VENDOR);
    return std::string("EGL ") + (version ? version : "?") + " (" + (vendor ? vendor : "?") + ")";
}

Context* CreateContext(int majorVersion, int width, int height, std::string& error, Context* share)
{
    JoinPreparation();
    if (g_Display == EGL_NO_DISPLAY)
    {
        error = "the EGL display is not open";
        return nullptr;
    }
    if (majorVersion != 2 && majorVersion != 3)
    {
        error = "only OpenGL ES 2 and 3 contexts are made";
        return nullptr;
    }
    // Both sides must be positive: 640 by 0 gives a context without a surface, and GetSurfaceWidth
    // then answers 0, not 640.
    const bool pbuffer = width > 0 && height > 0;
    if (!pbuffer && !HasExtension(eglQueryString(g_Display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    {
        error = "EGL extension EGL_KHR_surfaceless_context missing";
        return nullptr;
    }
    EGLConfig config = nullptr;
    if (!ChooseConfig(majorVersion, pbuffer, config, error))
        return nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, majorVersion, EGL_NONE};
    EGLContext eglContext = eglCreateContext(g_Display, config, share ? share->context : EGL_NO_CONTEXT, contextAttributes);
    if (eglContext == EGL_NO_CONTEXT)
    {
        error = EglErrorText("eglCreateContext");
        return nullptr;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    if (pbuffer)
    {
        const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface = eglCreatePbufferSurface(g_Display, config, surfaceAttributes);
        if (surface == EGL_NO_SURFACE)
        {
            error = EglErrorText("eglCreatePbufferSurface");
            // Nothing owns the new context yet, so it is dropped here; the Context object is made
            // once no step can fail in EGL any more.
            eglDestroyContext(g_Display, eglContext);
            return nullptr;
        }
    }
    Context* context = new Context;
    context->context = eglContext;
    context->surface = surface;
    context->version = majorVersion;
    context->width = pbuffer ? width : 0;
    context->height = pbuffer ? height : 0;
    g_Contexts.push_back(context);
    return context;
}

void DestroyContext(Context* context)
{
    if (context == nullptr)
        return;
    // Released first, so that t_Current does not point at freed memory and EGL can destroy the
    // context at once. This looks at the calling thread's binding alone.
    if (t_Current == context)
        ReleaseCurrent();
    for (size_t i = 0; i < g_Contexts.size(); ++i)
    {
        if (g_Contexts[i] == context)
        {
            g_Contexts.erase(g_Contexts.begin() + static_cast<long>(i));
            break;
        }
    }
    if (g_Display != EGL_NO_DISPLAY)
    {
        if (context->surface != EGL_NO_SURFACE)
            eglDestroySurface(g_Display, context->surface);
        eglDestroyContext(g_Display, context->context);
    }
    delete context;
}

int GetContextVersion(const Context* context)
{
    return context ? context->version : 0;
}

int GetSurfaceWidth(const Context* context)
{
    return context ? context->width : 0;
}

int GetSurfaceHeight(const Context* context)
{
    return context ? context->height : 0;
}

bool MakeCurrent(Context* context)
{
    if (context == nullptr)
        return ReleaseCurrent();
    if (g_Display == EGL_NO_DISPLAY)
        return false;
    // On failure EGL keeps the earlier binding, and t_Current is left alone to match it.
    if (!eglMakeCurrent(g_Display, context->surface, context->surface, context->context))
        return false;
    t_Current = context;
    return true;
}

bool ReleaseCurrent()
{
    // Cleared before the display check, so GetCurrentContext answers null afterwards even if there
    // is no display or EGL refuses.
    t_Current = nullptr;
    if (g_Display == EGL_NO_DISPLAY)
        return true;
    return eglMakeCurrent(g_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

Context* GetCurrentContext()
{
    return t_Current;
}

void* GetProcAddress(const char* name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    if (void* symbol = dlsym(RTLD_DEFAULT, name))
        return symbol;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
}
