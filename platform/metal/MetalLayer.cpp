/*
 * Keeps a small pool of drawables for one layer and hands out whichever nobody else holds, making
 * a new one through the device while the pool has room. Changing the device, pixel format or
 * drawable size empties the pool, so every pooled texture matches the current settings. Each
 * setter and each request for a drawable also writes one line to the recorder.
 */
#include "platform/metal/MetalLayer.h"

namespace mtl
{
namespace
{
// The pointer belongs to the object's own name string, so it is good only while that object lives;
// callers here use it within one Linef call.
const char* NameOf(const Object* object) { return object ? object->Name().c_str() : "null"; }
} // namespace

Drawable::Drawable() : Object("drawable") {}

MetalLayer::MetalLayer() : Object("layer") {}

void MetalLayer::setDevice(const DeviceRef& device)
{
    m_Device = device;
    // Pooled textures came from the previous device. A drawable still held by a caller survives
    // through its own reference but never returns to the pool.
    m_Pool.clear();
    Recorder::Get().Linef("%s.setDevice %s", NameOf(this), NameOf(device.get()));
}

void MetalLayer::setPixelFormat(uint32_t format)
{
    if (format != m_PixelFormat)
        m_Pool.clear();
    m_PixelFormat = format;
    Recorder::Get().Linef("%s.setPixelFormat %u", NameOf(this), format);
}

void MetalLayer::setFramebufferOnly(bool only)
{
    m_FramebufferOnly = only;
    Recorder::Get().Linef("%s.setFramebufferOnly %d", NameOf(this), only ? 1 : 0);
}

void MetalLayer::setPresentsWithTransaction(bool with)
{
    m_PresentsWithTransaction = with;
    Recorder::Get().Linef("%s.setPresentsWithTransaction %d", NameOf(this), with ? 1 : 0);
}

void MetalLayer::setDrawsAsynchronously(bool async)
{
    m_DrawsAsynchronously = async;
    Recorder::Get().Linef("%s.setDrawsAsynchronously %d", NameOf(this), async ? 1 : 0);
}

void MetalLayer::setBackgroundColor(double r, double g, double b, double a)
{
    m_Background = ClearColor{r, g, b, a};
    Recorder::Get().Linef("%s.setBackgroundColor %g %g %g %g", NameOf(this), r, g, b, a);
}

void MetalLayer::setDrawableSize(uint64_t width, uint64_t height)
{
    if (width != m_Width || height != m_Height)
        m_Pool.clear();
    m_Width = width;
    m_Height = height;
    Recorder::Get().Linef("%s.setDrawableSize %llux%llu", NameOf(this), static_cast<unsigned long long>(width),
                          static_cast<unsigned long long>(height));
}

DrawableRef MetalLayer::nextDrawable()
{
    DrawableRef chosen;
    // Iterating by reference matters: a copy would raise the count to 2 and no drawable would ever
    // look free.
    for (const DrawableRef& drawable : m_Pool)
        if (drawable.use_count() == 1)
        {
            chosen = drawable;
            break;
        }
    if (!chosen && m_Device && m_Width > 0 && m_Height > 0 && m_Pool.size() < kMaximumDrawableCount)
    {
        TextureDescriptor descriptor;
        descriptor.pixelFormat = m_PixelFormat;
        descriptor.width = m_Width;
        descriptor.height = m_Height;
        TextureRef texture = m_Device->newTextureWithDescriptor(descriptor);
        // A refused descriptor adds nothing to the pool, so the result is null and a later call
        // tries again.
        if (texture)
        {
            chosen = std::make_shared<Drawable>();
            chosen->texture = texture;
            m_Pool.push_back(chosen);
        }
    }
    Recorder::Get().Linef("%s.nextDrawable -> %s", NameOf(this), NameOf(chosen.get()));
    return chosen;
}

} // namespace mtl
