#pragma once
// What the OpenGL ES 3.0 device detects beyond the shared OpenGL ES record: the facts it
// reads from the driver (so tests can feed any driver's answers), and the capability flags
// only this device and its buffers, skinning and uploads read.
#include <string>

#include "Runtime/GfxDevice/GLES/ContextGLES.h"

struct DeviceCapabilities;

// The driver's answers the detection turns into capabilities.
struct DriverFactsGLES30
{
    std::string renderer;
    std::string extensions;
    int maxCombinedTextureUnits = 32;
    int maxColorAttachments = 4;
    int maxTextureSize = 2048;
    int maxCubeMapSize = 2048;
    int maxRenderbufferSize = 2048;
    int maxAnisotropy = 1;
    int maxUniformBlockSize = 16384;
    int maxVertexUniformComponents = 1024;
};

struct GLES30Capabilities
{
    bool textureFormatUsable[60] = {};
    bool srgbTextures = false;
    bool renderTextureMipMaps = false;
    bool softShadowsOff = false;
    bool stencilInDepthTexture = false;
    bool depthStencilTextures = false;
    bool renderToTexture = false;
    bool renderToCubeMap = false;
    bool onMaliEmulator = false;
    bool mappedVertexStreams = true;
    bool uniformBufferSkinning = true;
    bool dynamicBuffersNeverMapped = false;
    bool transformFeedbackSkinning = true;
    int uniformBlockSizeLimit = 16384;
    int vertexUniformComponentLimit = 1024;
    int textureSizeLimit = 2048;
    int shaderLevel = 30;
};

GLES30Capabilities& GetGLES30Caps();

// Fills the OpenGL ES 3.0 entry-point table (extension rows by name, the others linked) and
// makes it the current table.
void LoadGLES30EntryPoints();
// Multisampled render-to-texture by extension; the flag and the sample-count query enum.
void DetectMultisampleRenderToTextureGLES30(const std::string& extensions, bool& renderToTexture,
                                            int& sampleCountQuery);
// The shared capability steps of the OpenGL ES 3.0 device (context current).
void DetectSharedCapsGLES30(DeviceCapabilities& caps);
// Queries the driver's limits for the detection.
DriverFactsGLES30 QueryDriverFactsGLES30();
// The device's own capability values from the facts (no API calls).
void ApplyCapsGLES30(const DriverFactsGLES30& facts, DeviceCapabilities& caps);
// The whole detection: shared steps, then the device's values from the driver's facts.
void DetectCapsGLES30(DeviceCapabilities& caps);
