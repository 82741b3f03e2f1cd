// Screenshots, image read-back, grabs into render textures of the OpenGL ES 3.0 device:
// they read whatever is bound (a render texture's framebuffer or the back buffer) and
// resolve multisampled sources through scratch framebuffers by blits.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GLES30/FormatsGLES30.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/Textures/ImageReference.h"
#include "base/Logging.h"

namespace
{
// Lists normalized colour formats, which glReadPixels can return as RGBA unsigned bytes. Float and
// integer formats fall to the default and are refused.
bool ScreenshotFormat(GLenum format)
{
    switch (format)
    {
    case GL_RGB8:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_RGB565:
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_R8:
    case GL_RG8: return true;
    default: return false;
    }
}

// Both queries describe the framebuffer bound for drawing, so the answer is about the back buffer
// only while that is bound. The callers therefore ask when no framebuffer object is active and
// before they bind a scratch one.
bool BackBufferMultisampled()
{
    GLint sampleBuffers = 0, samples = 0;
    GLES_CALL(glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers));
    GLES_CALL(glGetIntegerv(GL_SAMPLES, &samples));
    return sampleBuffers > 0 || samples >= 2;
}

// The attachment enums are consecutive, so slot 2 gives GL_COLOR_ATTACHMENT2. A negative slot must
// be turned away beforehand, as both callers do through their null surface test.
GLenum SlotAttachment(int slot)
{
    return GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot);
}
}

// Writes width * 4 bytes per row, bottom row first, so rgba32 must hold width * height * 4 bytes.
// A single-sampled source is read in place; a multisampled one is resolved into a scratch
// framebuffer first, because glReadPixels fails on multisampled framebuffers.
bool GfxDeviceGLES30::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // Blits are clipped by the scissor test.
    ApplyPendingScissor();
    if (!rgba32 || width <= 0 || height <= 0 || left < 0 || bottom < 0)
        return false;
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    if (m_ActiveFramebuffer)
    {
        const int slot = m_ActiveFramebuffer->FirstColorSlot();
        RenderSurfaceGLES30* surface = slot >= 0 ? m_ActiveFramebuffer->GetKey().colors[slot] : nullptr;
        // A framebuffer without a colour slot yields a null surface, which has to be tested before
        // its format is read.
        if (!surface || !ScreenshotFormat(surface->internalFormat))
        {
            ErrorString("Active FBO is not compatible with screenshots");
            return false;
        }
        if (surface->samples > 1)
        {
            // A multisampled blit needs matching formats and identical source and destination
            // rectangles. The scratch therefore takes the surface's own format, and the blit
            // starts at the origin on both sides, which keeps left and bottom valid in the
            // scratch. With left 10 and width 100 it covers x from 0 to 110, and the read then
            // starts at 10.
            FramebufferGLES30* scratch =
                GetFramebufferCache().GetScratchFramebuffer(surface->internalFormat, 0, surface->width, surface->height);
            GLES_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch->GetName()));
            GLES_CALL(glDrawBuffers(1, &drawBuffer));
            // Only the draw binding has moved to the scratch, so this still selects the attachment
            // of the multisampled framebuffer as the blit source.
            GLES_CALL(glReadBuffer(SlotAttachment(slot)));
            GLES_CALL(glBlitFramebuffer(0, 0, left + width, bottom + height, 0, 0, left + width, bottom + height,
                                        GL_COLOR_BUFFER_BIT, GL_NEAREST));
            // glReadPixels takes its data from the read binding, so the scratch has to move there
            // once it has been filled.
            GLES_CALL(glBindFramebuffer(GL_READ_FRAMEBUFFER, scratch->GetName()));
            GLES_CALL(glReadBuffer(GL_COLOR_ATTACHMENT0));
            GLES_CALL(glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32));
            // Both bindings point at the scratch by now; later draws would land in it if the
            // active framebuffer were not bound again.
            m_ActiveFramebuffer->Bind();
            return true;
        }
        GLES_CALL(glReadBuffer(SlotAttachment(slot)));
        GLES_CALL(glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32));
        return true;
    }
    if (BackBufferMultisampled())
    {
        // The scratch only has to reach the upper right corner of the request: left 16 and width
        // 64 need 80 columns.
        FramebufferGLES30* scratch = GetFramebufferCache().GetScratchFramebuffer(BackBufferInternalFormatGLES30(), 0,
                                                                                left + width, bottom + height);
        GLES_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch->GetName()));
        GLES_CALL(glDrawBuffers(1, &drawBuffer));
        GLES_CALL(glBlitFramebuffer(0, 0, left + width, bottom + height, 0, 0, left + width, bottom + height,
                                    GL_COLOR_BUFFER_BIT, GL_NEAREST));
        GLES_CALL(glBindFramebuffer(GL_READ_FRAMEBUFFER, scratch->GetName()));
        GLES_CALL(glReadBuffer(GL_COLOR_ATTACHMENT0));
        GLES_CALL(glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32));
        BindBackBufferFramebufferGLES30();
        // The API's own framebuffer has no colour attachment to name as its read buffer.
        if (GetBackBufferFramebufferGLES30() && GetBackBufferFramebufferGLES30()->GetName() != 0)
            GLES_CALL(glReadBuffer(GL_COLOR_ATTACHMENT0));
        return true;
    }
    GLES_CALL(glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32));
    return true;
}

bool GfxDeviceGLES30::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                   int destY)
{
    if (width <= 0 || height <= 0 || destX < 0 || destY < 0)
        return false;
    // Only the part that lies inside the destination image is written.
    if (destX >= image.GetWidth() || destY >= image.GetHeight())
        return false;
    // The direct path needs rows that match glReadPixels output exactly. A 256 pixel wide RGBA32
    // image with 1024 bytes per row qualifies for a read of width 256 at destX 0, while a read of
    // width 128 goes through the temporary buffer. The height test keeps the read from running
    // past the last row.
    if (image.GetFormat() == kTexFormatRGBA32 && destX == 0 && image.GetRowBytes() == width * 4 &&
        destY + height <= image.GetHeight())
        return CaptureScreenshot(left, bottom, width, height, image.GetRowPtr(destY));
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    if (!CaptureScreenshot(left, bottom, width, height, pixels.data()))
        return false;
    ImageReference source(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    return BlitImageAt(image, destX, destY, source);
}

// Copies the colour rectangle at x, y of the current source to the origin of the destination; the
// depth handle is ignored. Depending on the source it uses a texture copy, one blit, or a resolve
// followed by a blit. Refusals are logged, except for a null destination, which returns silently.
void GfxDeviceGLES30::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                            int height)
{
    // Blits are clipped by the scissor test.
    ApplyPendingScissor();
    RenderSurfaceGLES30* destination = static_cast<RenderSurfaceGLES30*>(color.object);
    if (!destination)
        return;
    // OpenGL ES 3.0 does not allow a blit into a multisampled draw framebuffer.
    if (destination->samples >= 2)
    {
        ErrorString("GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported");
        return;
    }
    GLenum sourceFormat = 0;
    bool sourceMultisampled = false;
    GLenum sourceAttachment = GL_COLOR_ATTACHMENT0;
    // For the back buffer the extent just covers the request, so x 32 and width 256 give 288. An
    // active framebuffer replaces it with the full size of its surface.
    int extentWidth = x + width, extentHeight = y + height;
    if (m_ActiveFramebuffer)
    {
        const int slot = m_ActiveFramebuffer->FirstColorSlot();
        RenderSurfaceGLES30* surface = slot >= 0 ? m_ActiveFramebuffer->GetKey().colors[slot] : nullptr;
        if (!surface || surface->kind == kSurfaceDummyGLES30)
        {
            // Nothing to read from: a depth-only framebuffer has no colour source.
            ErrorString("GrabIntoRenderTexture(): The active framebuffer has no color surface to grab from");
            return;
        }
        sourceFormat = surface->internalFormat;
        sourceMultisampled = surface->samples >= 2;
        sourceAttachment = SlotAttachment(slot);
        extentWidth = surface->width;
        extentHeight = surface->height;
    }
    else
    {
        sourceFormat = BackBufferInternalFormatGLES30();
        sourceMultisampled = BackBufferMultisampled();
    }
    // A blit cannot convert between integer and other colour formats. Testing here, before any
    // binding changes, lets the early return leave GL state as it was.
    if (IsIntegerInternalFormatGLES30(sourceFormat) != IsIntegerInternalFormatGLES30(destination->internalFormat))
    {
        ErrorString(
            "GrabIntoRenderTexture(): Conversion between integer and non-integer RenderSurfaces is not supported");
        return;
    }
    const int sourceChannels = InternalFormatChannelCountGLES30(sourceFormat);
    const int destinationChannels = InternalFormatChannelCountGLES30(destination->internalFormat);
    // glCopyTexSubImage2D cannot read multisampled sources or supply channels the source lacks.
    // RGBA8 into RGB565 passes with 4 against 3 channels; RGB8 into RGBA8 fails and is blitted
    // instead. A channel count of zero also leads to the blit.
    if (destination->kind == kSurfaceTexture2DGLES30 && !m_ActiveFramebuffer && !sourceMultisampled &&
        sourceChannels > 0 && destinationChannels > 0 && sourceChannels >= destinationChannels)
    {
        // The copy writes into the bound 2D texture, so the destination replaces whatever fragment
        // unit 0 held.
        SetTexture(kShaderFragment, 0, 0, destination->textureID, kTexDim2D, 0.0f);
        GLES_CALL(glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height));
        return;
    }
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = destination;
    FramebufferGLES30* target = GetFramebufferCache().GetFramebuffer(key);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    // A multisampled source can go straight to the destination only if formats and rectangles
    // agree, as for RGBA8 into RGBA8 at 0, 0, where the final blit does the resolve. With x 32 the
    // source rectangle starts at 32 and the destination at 0, so the source is first resolved into
    // a scratch of its own format.
    if (sourceMultisampled && (sourceFormat != destination->internalFormat || x != 0 || y != 0))
    {
        FramebufferGLES30* scratch =
            GetFramebufferCache().GetScratchFramebuffer(sourceFormat, 0, extentWidth, extentHeight);
        GLES_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch->GetName()));
        GLES_CALL(glDrawBuffers(1, &drawBuffer));
        GLES_CALL(glReadBuffer(sourceAttachment));
        GLES_CALL(glBlitFramebuffer(0, 0, extentWidth, extentHeight, 0, 0, extentWidth, extentHeight,
                                    GL_COLOR_BUFFER_BIT, GL_NEAREST));
        GLES_CALL(glBindFramebuffer(GL_READ_FRAMEBUFFER, scratch->GetName()));
        GLES_CALL(glReadBuffer(GL_COLOR_ATTACHMENT0));
    }
    else
    {
        GLES_CALL(glReadBuffer(sourceAttachment));
    }
    // A resolved source is drawn into the destination too, not back into its scratch framebuffer.
    GLES_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->GetName()));
    GLES_CALL(glDrawBuffers(1, &drawBuffer));
    // Both rectangles have the same size, so nothing is scaled; the blit only moves the region to
    // the origin and converts the format where it differs.
    GLES_CALL(glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    if (m_ActiveFramebuffer)
        m_ActiveFramebuffer->Bind();
    else
        BindBackBufferFramebufferGLES30();
    GLES_CALL(glReadBuffer(GL_COLOR_ATTACHMENT0));
}
