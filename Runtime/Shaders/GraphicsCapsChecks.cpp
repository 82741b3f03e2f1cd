/*
 * Answers capability questions from a few inputs and a cached copy of the OpenGL ES extension
 * list. Installing a getter clears the cache, and a later query fills it through that getter.
 * Deferred lighting is decided by a plain test, whose inputs come mostly from the capability
 * record.
 */
#include "Runtime/Shaders/GraphicsCapsChecks.h"

#include <cstring>

#include "Runtime/GfxDevice/DeviceCapabilities.h"

namespace
{
GLExtensionStringGetter gExtensionGetter = nullptr;
std::string gExtensionList;
bool gExtensionListCached = false;
}

bool FindGLExtension(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    // A substring hit is not enough: GL_OES_depth is found inside GL_OES_depth24, fails the end
    // test, and the search goes on one character later.
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
    {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

void SetGLExtensionStringGetter(GLExtensionStringGetter getter)
{
    gExtensionGetter = getter;
    ResetGLExtensionCache();
}

bool HasGLExtensionStringGetter()
{
    return gExtensionGetter != nullptr;
}

bool QueryGLExtension(const char* name)
{
    // A name with a space could match two neighbouring words of the list at once.
    if (!name || !*name || std::strchr(name, ' '))
        return false;
    if (!gExtensionListCached)
    {
        const char* list = gExtensionGetter ? gExtensionGetter() : nullptr;
        // A missing list is not cached, so a query made too early does not fix the answer to
        // false.
        if (!list)
            return false;
        gExtensionList = list;
        gExtensionListCached = true;
    }
    return FindGLExtension(gExtensionList.c_str(), name);
}

void ResetGLExtensionCache()
{
    gExtensionList.clear();
    gExtensionListCached = false;
}

bool IsDeferredLightingAvailable(const DeferredSupportInputs& in)
{
    return in.shaderLevel >= 30 && in.renderTextures && in.depthRenderTextures && in.depthStencilTargets &&
           in.stencil && (in.physicalMemoryMB == 0 || in.physicalMemoryMB > 449);
}

void InitDeferredSupport(DeviceCapabilities& caps, bool depthStencilTargets, int physicalMemoryMB)
{
    DeferredSupportInputs in;
    in.shaderLevel = caps.shaderLevel;
    in.renderTextures = caps.hasRenderToTexture;
    in.depthRenderTextures = caps.hasNativeDepthTexture;
    in.depthStencilTargets = depthStencilTargets;
    in.stencil = caps.hasStencil;
    in.physicalMemoryMB = physicalMemoryMB;
    caps.hasDeferredLighting = IsDeferredLightingAvailable(in);
}

std::string CheckGPUSupported()
{
    return std::string();
}
