#pragma once
// DeviceCapabilities: the one capability record the chosen device's detection fills before
// the device exists, read by the devices and by the rendering, texture and shader code.
// The devices' detection adds its own fields; these are the ones the device core reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// The fixed part of the record: plain values only, so that it can be copied as bytes (the
// graphics worker hands it back through its command stream).
struct DeviceCapabilitiesFixed
{
    // Until a device fills the record in: a modest device of shader level 20.
    int rendererKind = 4;
    int shaderLevel = 20;
    int maxRenderTextureSize = 128;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxTextureUnits = 8;
    int textureUnitLimit = 1;
    int varyingVectorLimit = 8;
    int maxLights = 8;
    int maxAnisotropy = 1;
    // Colour targets a device can render into at once.
    int maxRenderTargets = 1;
    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasStencil = false;
    bool hasTwoSidedStencil = false;
    bool hasNativeDepthTexture = false;
    bool hasDeferredLighting = false;
    bool usesOpenGLTextureCoords = true;
    bool needsHalfTexelOffset = false;
    // Vertex data in half floats can be drawn (meshes keep their half and byte layouts).
    bool halfFloatVertices = false;
    // The device clear honours a viewport smaller than the target.
    bool partialViewportClear = false;
    // Texture support the texture classes take over at graphics start-up: non-power-of-two
    // sizes (0 none, 1 without mip maps and clamped only, 2 full), DXT, volume and R16 textures.
    int nonPowerOfTwoTextures = 2;
    bool dxtTextures = false;
    bool volumeTextures = false;
    bool r16Textures = false;
    // Render textures beyond size and cube support: the colour formats that can be targets,
    // multisampled targets (and whether the device resolves them by itself), native shadow
    // maps, depth buffers that can be sampled, render-texture mip maps.
    bool renderTextureFormats[21] = {true, false, false, false, false, false, false, false, false, true};
    // Texture formats (the engine's numbering) the device samples; formats 0 to 14 until a
    // device says otherwise.
    bool textureFormats[60] = {true, true, true, true, true, true, true, true,
                               true, true, true, true, true, true, true};
    bool hasMultisampleRenderTextures = false;
    bool resolvesMultisampleItself = false;
    bool hasNativeShadowMap = false;
    // Shadows collected into a screen-sized texture by the shaders' collector passes before the
    // receivers draw; the OpenGL ES devices leave it off and their receivers read the map itself.
    bool hasScreenSpaceShadows = false;
    // The rendering code refuses soft shadows (the OpenGL ES 2.0 device).
    bool softShadowsUnavailable = false;
    bool hasSampleableDepthBuffer = false;
    bool renderTextureMipMaps = false;
    // sRGB (linear) reading and writing; the player settings answer the gamma space without it.
    bool hasSRGBReadWrite = false;
};

struct DeviceCapabilities : DeviceCapabilitiesFixed
{
    std::string rendererText;
    std::string vendorText;
    std::string versionText;
};

// Bytes the fixed part takes when copied out: its values, zero after them.
constexpr size_t kDeviceCapabilitiesFixedBytes = 288;
static_assert(std::is_trivially_copyable_v<DeviceCapabilitiesFixed> &&
                  sizeof(DeviceCapabilitiesFixed) <= kDeviceCapabilitiesFixedBytes,
              "the fixed part of the capabilities is copied as bytes");
void WriteDeviceCapabilitiesFixedPart(const DeviceCapabilitiesFixed& caps, uint8_t out[kDeviceCapabilitiesFixedBytes]);
// Fills caps from bytes written by the writer above; false (caps untouched) when fewer bytes than
// the fixed part's values are given.
bool ReadDeviceCapabilitiesFixedPart(const uint8_t* bytes, size_t size, DeviceCapabilitiesFixed& caps);

DeviceCapabilities& GetDeviceCapabilities();
