#pragma once
// The layer a Metal display presents through: its presentation properties and a small pool
// of drawables, each a texture of the layer's drawable size and pixel format. A drawable is
// free again once nobody but the pool holds it; with all of them held, nextDrawable answers
// null (the caller skips that display for the frame).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/metal/Metal.h"

namespace mtl
{

class Drawable : public Object
{
public:
    Drawable();
    TextureRef texture;
};
using DrawableRef = std::shared_ptr<Drawable>;

class MetalLayer : public Object
{
public:
    static constexpr size_t kMaximumDrawableCount = 3;

    MetalLayer();
    void setDevice(const DeviceRef& device);
    Device* device() const { return m_Device.get(); }
    void setPixelFormat(uint32_t format);
    uint32_t pixelFormat() const { return m_PixelFormat; }
    void setFramebufferOnly(bool only);
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setPresentsWithTransaction(bool with);
    bool presentsWithTransaction() const { return m_PresentsWithTransaction; }
    void setDrawsAsynchronously(bool async);
    bool drawsAsynchronously() const { return m_DrawsAsynchronously; }
    void setBackgroundColor(double r, double g, double b, double a);
    const ClearColor& backgroundColor() const { return m_Background; }
    // A new size or format drops the pool: later drawables are made at the new one.
    void setDrawableSize(uint64_t width, uint64_t height);
    uint64_t drawableWidth() const { return m_Width; }
    uint64_t drawableHeight() const { return m_Height; }

    // Null without a device, a size or a free drawable.
    DrawableRef nextDrawable();

private:
    DeviceRef m_Device;
    uint32_t m_PixelFormat = PixelFormatBGRA8Unorm;
    bool m_FramebufferOnly = true;
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    ClearColor m_Background;
    uint64_t m_Width = 0;
    uint64_t m_Height = 0;
    std::vector<DrawableRef> m_Pool;
};
using MetalLayerRef = std::shared_ptr<MetalLayer>;

} // namespace mtl
