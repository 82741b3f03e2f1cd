#pragma once
// Render surfaces of the Metal device (colour with its multisampled and resolve textures,
// depth with its stencil texture) and the operations that read rendered pixels back or copy
// them into another texture. Read-back regions are clipped to the surface and to the
// caller's image; y counts from the bottom, as on the other devices.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Metal/MetalFrame.h"

class ImageReference;

// Render-texture format to pixel format (the sRGB column when flags have 0x04).
uint32_t MetalRenderTextureFormatToPixelFormat(int format, bool sRGB);

MetalRenderSurface* MetalCreateColorSurface(uint64_t textureID, int width, int height, int samples, int dimension,
                                            int format, uint32_t flags);
MetalRenderSurface* MetalCreateDepthSurface(uint64_t textureID, int width, int height, int samples, int dimension,
                                            int depthFormat, uint32_t flags);
// Nothing for null or a back-buffer surface; the pointer becomes null.
void MetalDestroySurface(MetalRenderSurface*& surface);
void MetalResolveColorSurface(MetalRenderSurface* source, MetalRenderSurface* destination);
void MetalRefreshSurfaceFlags(MetalRenderSurface* surface);
// The shell's own textures: the record's texture ID, or without a record a new ID of the
// current device; a non-zero ID is registered with the texture. Returns the ID.
uint64_t MetalRegisterExternalTexture(MetalRenderSurface* record, const mtl::TextureRef& texture);

struct MetalReadback
{
    int width = 0;
    int height = 0;
    int format = 0; // the engine's texture format
    size_t rowBytes = 0;
    std::vector<uint8_t> pixels; // rows from the top of the region down
};
// Ends the pass, commits the frame so far and waits for it, and reads the region (clipped to
// the surface) of its resolved colour; the frame continues on a new command buffer.
bool MetalReadPixels(const MetalRenderSurface& surface, int x, int y, int width, int height, MetalReadback& out);

// Format 4 pixels, 4 x width bytes a row, flipped so that row 0 is the region's bottom.
bool MetalCaptureScreenshot(int x, int y, int width, int height, uint8_t* out);
bool MetalReadbackImage(const ImageReference& image, int x, int y, int width, int height, int destX, int destY);
void MetalGrabIntoRenderTexture(MetalRenderSurface* color, int x, int y, int width, int height);
