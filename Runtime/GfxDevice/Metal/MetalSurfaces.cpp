/*
 * Creates the colour and depth surfaces the device renders into and moves rendered pixels out of
 * them, to memory or to another texture. Creation makes a record first, then hangs textures on it
 * and registers them under the record's texture ID. The read-back functions go through
 * MetalReadPixels, which ends the running pass, submits the command buffer and waits for the GPU
 * before it copies. They work on the shared frame state, so after a read the encoder is gone and
 * the frame waits for a new one on the same target.
 */
#include "Runtime/GfxDevice/Metal/MetalSurfaces.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"

// The sRGB choice changes the result for formats 0, 20, 7 and 16 only; the others ignore it. A
// format without a case gives 0, which the pipeline cache treats as no attachment.
uint32_t MetalRenderTextureFormatToPixelFormat(int format, bool sRGB)
{
    switch (format)
    {
        case 0:
        case 20: return sRGB ? 81 : 80;
        case 2: return 115;
        case 4: return 40;
        case 5: return 42;
        case 6: return 41;
        case 7: return sRGB ? 71 : 70;
        case 8: return 90;
        case 9: return 92;
        case 11: return 125;
        case 12: return 105;
        case 13: return 65;
        case 14: return 55;
        case 15: return 25;
        case 16: return sRGB ? 11 : 10;
        case 17: return 123;
        case 18: return 103;
        case 19: return 53;
        default: return 0;
    }
}

namespace
{
mtl::TextureDescriptor SurfaceDescriptor(const MetalRenderSurface& record, int dimension, uint32_t pixelFormat)
{
    mtl::TextureDescriptor d;
    // The cube dimension is tested first, so the sample count decides only between the two flat
    // types.
    d.textureType = dimension == 4 ? mtl::TextureTypeCube
                    : record.samples < 2 ? mtl::TextureType2D
                                         : mtl::TextureType2DMultisample;
    d.width = static_cast<uint64_t>(std::max(record.width, 1));
    d.height = static_cast<uint64_t>(std::max(record.height, 1));
    d.pixelFormat = pixelFormat;
    d.mipmapLevelCount = (record.flags & MetalRenderSurface::kFlagMipmaps)
                             ? static_cast<uint64_t>(CalculateMipMapCount3D(record.width, record.height, 1))
                             : 1;
    // A request for 8 samples is made with 4.
    d.sampleCount = static_cast<uint64_t>(std::min(record.samples, 4));
    return d;
}

mtl::TextureRef MakeTexture(const mtl::TextureDescriptor& d)
{
    mtl::Device* device = GetMetalSystemDevice();
    return device ? device->newTextureWithDescriptor(d) : nullptr;
}

void RegisterSurfaceTexture(MetalRenderSurface& record)
{
    // ID 0 means that the surface is not known to the texture map, and a texture that could not be
    // made is not registered.
    if (record.textureID != 0 && record.texture)
        MetalRegisterTexture(record.textureID, record.texture, false);
}

// Ends the pass keeping the target, commits and waits, and continues on a new buffer.
void FlushForReadback()
{
    MetalFrameState& s = GetMetalFrameState();
    // Marks of 0 go with keeping the contents, so that the pass opened after the read goes on from
    // what is drawn so far.
    if (MetalRenderSurface* color = s.target.colors[0])
        color->loadMark = color->storeMark = 0;
    if (MetalRenderSurface* depth = s.target.depth)
        depth->loadMark = depth->storeMark = 0;
    // Metal allows one open encoder per command buffer and no commit while one is open, so the
    // render encoder has to end before the blit and the commit below.
    if (s.encoderState == kMetalEncoderOpen && s.encoder)
        s.encoder->endEncoding();
    s.encoder.reset();
    MetalRenderSurface* color = s.target.colors[0];
    // The mip levels are filled only when the surface both has them and asks for their generation.
    // This has to happen on this buffer, before the commit, for the read to see finished levels.
    if (color && color->texture && (color->flags & MetalRenderSurface::kFlagMipmaps) &&
        (color->flags & MetalRenderSurface::kFlagGenerateMips) && s.commandBuffer)
        if (mtl::BlitCommandEncoderRef blit = s.commandBuffer->blitCommandEncoder())
        {
            blit->generateMipmapsForTexture(color->texture);
            blit->endEncoding();
        }
    if (s.commandBuffer)
    {
        s.commandBuffer->commit();
        s.commandBuffer->waitUntilCompleted();
        // A committed buffer takes no more commands, so the rest of the frame needs a new one;
        // without a queue it is null.
        s.commandBuffer = s.queue ? s.queue->commandBuffer() : nullptr;
    }
}

void FinishReadback()
{
    MetalFrameState& s = GetMetalFrameState();
    // The encoder is gone but the target is still chosen. A new encoder inherits no bindings, so
    // the device is told to forget what it has set, if it gave a callback for that.
    s.encoderState = kMetalEncoderTargetSet;
    if (MetalFrameDevice* device = GetMetalFrameDevice())
        if (device->invalidateState)
            device->invalidateState();
}

// Values 70 and 71 are the linear and sRGB forms of one layout and share a format. The remaining
// ones are read as 14, the engine format that MetalTextureFormatToPixelFormat pairs with 80 and
// 81.
int ImageFormatOf(uint32_t pixelFormat)
{
    if (pixelFormat == 115)
        return 17;
    if (pixelFormat == 70 || pixelFormat == 71)
        return 4;
    return 14;
}
} // namespace

// The descriptor is made from the record, not from the arguments, so the record must exist first.
// A dummy surface returns without textures.
MetalRenderSurface* MetalCreateColorSurface(uint64_t textureID, int width, int height, int samples, int dimension,
                                            int format, uint32_t flags)
{
    const uint32_t pixelFormat = MetalRenderTextureFormatToPixelFormat(format, (flags & MetalRenderSurface::kFlagSRGB) != 0);
    MetalRenderSurface* record =
        MetalCreateRenderSurface(nullptr, true, textureID, MetalSurfaceSize{width, height, samples, 0}, flags);
    if (record->flags & MetalRenderSurface::kFlagDummy)
        return record;
    mtl::TextureDescriptor d = SurfaceDescriptor(*record, dimension, pixelFormat);
    record->texture = MakeTexture(d);
    record->secondTexture.reset();
    RegisterSurfaceTexture(*record);
    // With 4 samples the first texture is multisampled and the second is a plain 2D one of the
    // same size and format, to hold the resolved image. The texture ID names the first until a
    // resolve registers the second.
    if (record->samples > 1)
    {
        d.sampleCount = 1;
        d.textureType = mtl::TextureType2D;
        record->secondTexture = MakeTexture(d);
    }
    return record;
}

// Depth format 0 gives an invalid pixel format, other values a 32-bit float depth, and 2 adds a
// stencil texture. The second texture thus means stencil here but resolved colour on a colour
// surface, so code that uses it must check which kind it has.
MetalRenderSurface* MetalCreateDepthSurface(uint64_t textureID, int width, int height, int samples, int dimension,
                                            int depthFormat, uint32_t flags)
{
    const uint32_t pixelFormat = depthFormat != 0 ? mtl::PixelFormatDepth32Float : mtl::PixelFormatInvalid;
    MetalRenderSurface* record =
        MetalCreateRenderSurface(nullptr, false, textureID, MetalSurfaceSize{width, height, samples, 0}, flags);
    if (record->flags & MetalRenderSurface::kFlagDummy)
        return record;
    mtl::TextureDescriptor d = SurfaceDescriptor(*record, dimension, pixelFormat);
    record->texture = MakeTexture(d);
    record->secondTexture.reset();
    RegisterSurfaceTexture(*record);
    if (depthFormat == 2)
    {
        // Only the pixel format changes, so stencil and depth agree in size and sample count, as
        // attachments of one pass must.
        d.pixelFormat = mtl::PixelFormatStencil8;
        record->secondTexture = MakeTexture(d);
    }
    return record;
}

void MetalDestroySurface(MetalRenderSurface*& surface)
{
    if (surface == nullptr || surface->backBuffer)
        return;
    // The ID is read from the record and removed from the texture map before the record goes, so
    // no ID keeps the texture alive.
    if (surface->textureID != 0)
        MetalDeleteTexture(surface->textureID);
    MetalDestroyRenderSurface(surface);
    surface = nullptr;
}

// Copies no pixels: the destination takes a reference to the source's second texture and shares it
// from then on. The source must have one, which creation gives only to surfaces with more than one
// sample.
void MetalResolveColorSurface(MetalRenderSurface* source, MetalRenderSurface* destination)
{
    if (!source || !destination)
        return;
    destination->texture = source->secondTexture;
    if (destination->textureID != 0 && destination->texture)
        MetalRegisterTexture(destination->textureID, destination->texture, false);
}

void MetalRefreshSurfaceFlags(MetalRenderSurface* surface)
{
    if (surface)
        surface->loadMark = 2;
}

uint64_t MetalRegisterExternalTexture(MetalRenderSurface* record, const mtl::TextureRef& texture)
{
    uint64_t id = 0;
    // A record with ID 0 gets no new one: nothing is registered and the answer is 0.
    if (record != nullptr)
        id = record->textureID;
    else if (texture)
        if (GfxDevice* device = CurrentGfxDevice())
            id = device->CreateTextureID();
    if (id != 0)
        MetalRegisterTexture(id, texture, false);
    return id;
}

bool MetalReadPixels(const MetalRenderSurface& surface, int x, int y, int width, int height, MetalReadback& out)
{
    FlushForReadback();
    // Multisampled colour is read from its resolved texture. The colour test keeps a depth surface
    // from handing out its stencil instead.
    const mtl::TextureRef& source = surface.secondTexture && surface.color ? surface.secondTexture : surface.texture;
    bool ok = false;
    if (source)
    {
        const int surfaceW = static_cast<int>(source->width());
        const int surfaceH = static_cast<int>(source->height());
        // The region clipped to the surface.
        const int x0 = std::clamp(x, 0, surfaceW), y0 = std::clamp(y, 0, surfaceH);
        // The lower bound x0 keeps the width from going negative. On a surface 100 wide, x -10 and
        // width 50 give columns 0 to 40; x 150 gives an empty region and the answer false.
        const int x1 = std::clamp(x + std::max(width, 0), x0, surfaceW);
        const int y1 = std::clamp(y + std::max(height, 0), y0, surfaceH);
        out.width = x1 - x0;
        out.height = y1 - y0;
        out.format = ImageFormatOf(source->pixelFormat());
        out.rowBytes = GetRowBytes(out.width, out.format);
        out.pixels.assign(out.rowBytes * static_cast<size_t>(out.height) + static_cast<size_t>(GetImagePadding()), 0);
        // Metal counts rows from the top, the caller from the bottom. On a surface 100 high, y 10
        // and height 20 give y1 = 30, so the read starts at row 70 and ends with row 89.
        ok = out.width > 0 && out.height > 0 &&
             source->getBytes(out.pixels.data(), out.rowBytes,
                              mtl::Region{{static_cast<uint64_t>(x0), static_cast<uint64_t>(surfaceH - y1), 0},
                                          {static_cast<uint64_t>(out.width), static_cast<uint64_t>(out.height), 1}},
                              0);
    }
    // Needed even when nothing was read, because the flush has already ended the encoder.
    FinishReadback();
    return ok;
}

bool MetalCaptureScreenshot(int x, int y, int width, int height, uint8_t* out)
{
    if (out == nullptr || width <= 0 || height <= 0)
        return false;
    MetalReadback readback;
    if (!MetalReadPixels(GetMetalFrameState().backBufferColor, x, y, width, height, readback))
        return false;
    ImageReference source(readback.width, readback.height, static_cast<int>(readback.rowBytes), readback.format,
                          readback.pixels.data());
    source.FlipImageY();
    // The read region may have been clipped: it lands at the bottom-left of the caller's buffer.
    ImageReference target(width, height, 4 * width, 4, out);
    // Only the part that was read is written. If 80 of 100 requested columns lie on the surface,
    // each 400-byte row gets 320 new bytes and keeps the rest. The blit also converts to format 4.
    target.ClipImage(0, 0, readback.width, readback.height).BlitImage(source);
    return true;
}

bool MetalReadbackImage(const ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    MetalRenderSurface* color = GetMetalFrameState().target.colors[0];
    if (color == nullptr || image.GetImageData() == nullptr || destX < 0 || destY < 0)
        return false;
    // Clip the request to what the destination can hold.
    width = std::min(width, image.GetWidth() - destX);
    // An image 64 high with destY 60 has room for 4 rows, whatever height was asked for.
    height = std::min(height, image.GetHeight() - destY);
    if (width <= 0 || height <= 0)
        return false;
    MetalReadback readback;
    if (!MetalReadPixels(*color, x, y, width, height, readback))
        return false;
    ImageReference source(readback.width, readback.height, static_cast<int>(readback.rowBytes), readback.format,
                          readback.pixels.data());
    source.FlipImageY();
    image.ClipImage(destX, destY, readback.width, readback.height).BlitImage(source);
    return true;
}

// Copies from colour 0 of the current target while a pass is open, in one of two ways: equal pixel
// formats are copied by the GPU within the frame's command buffer, without waiting; different ones
// are read back, converted and written by the CPU.
void MetalGrabIntoRenderTexture(MetalRenderSurface* color, int x, int y, int width, int height)
{
    MetalFrameState& s = GetMetalFrameState();
    if (color == nullptr || !color->texture || s.encoderState != kMetalEncoderOpen || !s.target.colors[0])
        return;
    const MetalRenderSurface& from = *s.target.colors[0];
    const mtl::TextureRef source = from.secondTexture ? from.secondTexture : from.texture;
    if (!source)
        return;
    // Clip the region to the source and to the destination (copied to its origin).
    const int sw = static_cast<int>(source->width()), sh = static_cast<int>(source->height());
    const int x0 = std::clamp(x, 0, sw), y0 = std::clamp(y, 0, sh);
    // From a source 200 wide, x 150 and width 100 leave 50 columns; a destination 32 wide cuts
    // that to 32.
    const int w = std::min({std::clamp(x + width, x0, sw) - x0, static_cast<int>(color->texture->width())});
    const int h = std::min({std::clamp(y + height, y0, sh) - y0, static_cast<int>(color->texture->height())});
    if (source->pixelFormat() == color->texture->pixelFormat())
    {
        // The pass is interrupted in the middle of its drawing, so its colour has to be kept for
        // the encoder that follows. The render encoder must also end before a blit encoder can
        // open.
        if (MetalRenderSurface* c = s.target.colors[0])
            c->loadMark = c->storeMark = 0;
        if (s.encoder)
            s.encoder->endEncoding();
        s.encoder.reset();
        if (w > 0 && h > 0 && s.commandBuffer)
            if (mtl::BlitCommandEncoderRef blit = s.commandBuffer->blitCommandEncoder())
            {
                blit->copyFromTexture(source, 0, 0, mtl::Origin{static_cast<uint64_t>(x0), static_cast<uint64_t>(y0), 0},
                                      mtl::Size{static_cast<uint64_t>(w), static_cast<uint64_t>(h), 1}, color->texture,
                                      0, 0, mtl::Origin{});
                blit->endEncoding();
            }
        // No flush took place, but the encoder is gone all the same, so the frame state needs the
        // same repair as after a read.
        FinishReadback();
        return;
    }
    MetalReadback readback;
    // MetalReadPixels does the flush and the state repair itself. An empty region makes it answer
    // false and leaves the destination as it was.
    if (MetalReadPixels(from, x0, y0, w, h, readback))
    {
        const size_t rowBytes = GetRowBytes(readback.width, 17);
        std::vector<uint8_t> converted(rowBytes * static_cast<size_t>(readback.height) +
                                       static_cast<size_t>(GetImagePadding()));
        ImageReference target(readback.width, readback.height, static_cast<int>(rowBytes), 17, converted.data());
        target.BlitImage(ImageReference(readback.width, readback.height, static_cast<int>(readback.rowBytes),
                                        readback.format, readback.pixels.data()));
        // The CPU writes straight into the texture. The read above has waited for the commands
        // recorded so far, so they cannot land on top of this.
        color->texture->replaceRegion(mtl::Region{{0, 0, 0},
                                                  {static_cast<uint64_t>(readback.width),
                                                   static_cast<uint64_t>(readback.height), 1}},
                                      0, 0, converted.data(), rowBytes, 0);
    }
}
