#pragma once
// Small checks around the capability record: whether deferred lighting is available, whether
// the GPU is supported, and whole-word queries of the OpenGL ES extension list.
#include <string>

struct DeviceCapabilities;

// Whole-word search: the name must start the list or follow a space, and end it or be
// followed by one.
bool FindGLExtension(const char* list, const char* name);

// The device's extension list (glGetString(GL_EXTENSIONS)); null when the device has none.
typedef const char* (*GLExtensionStringGetter)();
void SetGLExtensionStringGetter(GLExtensionStringGetter getter);
bool HasGLExtensionStringGetter();
// False for a null or empty name or one with a space. The list is fetched on the first
// query that finds none cached and kept for the process.
bool QueryGLExtension(const char* name);
// Drops the cached list (a new device, or tests).
void ResetGLExtensionCache();

struct DeferredSupportInputs
{
    int shaderLevel = 0;
    bool renderTextures = false;
    bool depthRenderTextures = false;
    bool depthStencilTargets = false;
    bool stencil = false;
    int physicalMemoryMB = 0; // 0: unknown
};
// Shader level 30 or more, the four render features, and memory unknown or over 449 MB.
bool IsDeferredLightingAvailable(const DeferredSupportInputs& inputs);
// Sets the record's deferred-lighting flag once the device has filled it in.
void InitDeferredSupport(DeviceCapabilities& caps, bool depthStencilTargets, int physicalMemoryMB);
// Empty: every GPU that created a device is supported.
std::string CheckGPUSupported();
