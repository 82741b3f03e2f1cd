#pragma once
// OpenGL ES through EGL without a window: one process-wide display on Mesa's surfaceless
// platform, OpenGL ES 2.0 and 3.x contexts with an optional off-screen (pbuffer) surface,
// making a context current on the calling thread, and entry points looked up by name.
// Not thread-safe beyond what EGL itself allows: open and close the display on one thread.
#include <string>

namespace gles
{
struct DisplayOptions
{
    // Ask Mesa for its software rasteriser (llvmpipe) rather than a GPU driver.
    bool softwareRenderer = true;
};

// Opens the display once; later calls answer the first result. On failure the error names
// what is missing (the EGL extension, the platform or the driver). Waits for a display
// that PrepareDisplay is opening.
bool OpenDisplay(std::string& error, const DisplayOptions& options = DisplayOptions());
// Starts opening the display on a thread of its own and warms the driver there with a
// context of the given major version that is made and dropped again, so that loading the
// driver overlaps the caller's own start-up. OpenDisplay then answers its result (failures
// included); the other calls here wait for it to finish. Does nothing once the display was
// opened or is being opened.
void PrepareDisplay(int warmContextVersion, const DisplayOptions& options = DisplayOptions());
// Waits until PrepareDisplay's thread is done. A process that ends before it opened the
// display calls this first: exit destroys the driver's static objects (and the caller's)
// while that thread may still be building them. Exit handlers run too late for that, as
// objects made after PrepareDisplay go first; the one PrepareDisplay registers is a last
// resort.
void FinishDisplayPreparation();
bool IsDisplayOpen();
// Destroys every context still alive and terminates the display.
void CloseDisplay();
// "EGL 1.5 (Mesa ...)" once open, else empty.
std::string GetDisplayDescription();

struct Context;

// A context of the given major version (2 or 3). With a size above 0 it gets a pbuffer
// surface of that size (RGBA8, 24-bit depth, 8-bit stencil) as its default framebuffer;
// with 0 it renders only into framebuffer objects. With a share context both see the same
// textures, buffers and renderbuffers. Null with the reason in error.
Context* CreateContext(int majorVersion, int width, int height, std::string& error, Context* share = nullptr);
void DestroyContext(Context* context);
int GetContextVersion(const Context* context);
int GetSurfaceWidth(const Context* context);
int GetSurfaceHeight(const Context* context);

// Makes the context (and its surface) current on the calling thread.
bool MakeCurrent(Context* context);
// Leaves the calling thread without a current context.
bool ReleaseCurrent();
// The context last made current on this thread through MakeCurrent, or null.
Context* GetCurrentContext();

// The address of an OpenGL ES or EGL entry point: the process's own symbols first, then
// eglGetProcAddress. Null when neither knows the name.
void* GetProcAddress(const char* name);
}
