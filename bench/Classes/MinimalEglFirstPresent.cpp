// The least a program needs for the player's first present: the surfaceless EGL display,
// an OpenGL ES 3.0 context, an 1136 x 640 target cleared and one pixel read back. The
// start-up benchmark runs it paired with the player, as the baseline of the whole process.
// With MOVRA_FIRST_PRESENT_CLOCK set it reports "first present: SECONDS" as the player does.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
// Fallback for EGL headers that lack the Mesa extension's name; the value has to match the one the
// driver knows.
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace
{
int Fail(const char* what)
{
    // The code printed is EGL's alone. The framebuffer and read-back checks fail on the GL side,
    // so for them it normally shows 0x3000, EGL's success value.
    std::fprintf(stderr, "minimal EGL program: %s failed (EGL error 0x%x)\n", what, eglGetError());
    return 1;
}
} // namespace

int main()
{
    // An extension entry point, so it is looked up at run time instead of being linked.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return Fail("eglGetPlatformDisplayEXT lookup");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return Fail("eglInitialize");
    // The surface type is named because EGL otherwise asks for window support, which a surfaceless
    // display has no reason to offer.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, so the count is checked as well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return Fail("eglChooseConfig");
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return Fail("eglBindAPI");
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // With no surface bound there is no default framebuffer to draw to, hence the renderbuffer
    // target below.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return Fail("eglCreateContext");

    GLuint colour = 0, framebuffer = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1136, 640);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Fail("framebuffer");
    glViewport(0, 0, 1136, 640);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Reading the centre pixel makes the program wait for the clear to be carried out, so the
    // clock below is read after the rendering and not just after queueing it.
    glReadPixels(568, 320, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The clear's alpha of 1.0 reads back as 255. The array starts at zero, so a read that writes
    // nothing fails here too.
    if (pixel[3] != 255)
        return Fail("read-back");

    const char* wanted = std::getenv("MOVRA_FIRST_PRESENT_CLOCK");
    if (wanted != nullptr && *wanted != '\0')
    {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // This is an absolute monotonic time, from which the parent process subtracts its own
        // start time. The nanoseconds are padded to nine digits: 5 s and 42 ns print as
        // 5.000000042, where unpadded they would read as 5.42.
        std::fprintf(stderr, "first present: %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    }
    // A context that is still current is only marked for deletion, so it is unbound first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return 0;
}
