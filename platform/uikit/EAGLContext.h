#pragma once
// The OpenGL ES context and the layer it presents into. A context is an EGL context without
// a window surface; a layer's storage is a renderbuffer of the layer's drawable size, and
// presenting reads that renderbuffer back into the layer's contents, which a window (or a
// test) then shows. Contexts made with a share context see the same GL objects.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gles
{
struct Context;
}

class CAEAGLLayer
{
public:
    CAEAGLLayer() = default;
    CAEAGLLayer(const CAEAGLLayer&) = delete;
    CAEAGLLayer& operator=(const CAEAGLLayer&) = delete;

    // Pixel size of the storage a context gives this layer.
    void setDrawableSize(int width, int height);
    int drawableWidth() const { return m_Width; }
    int drawableHeight() const { return m_Height; }

    bool isOpaque() const { return m_Opaque; }
    void setOpaque(bool opaque) { m_Opaque = opaque; }
    // Drawable properties: retained backing, colour format (RGBA8 or RGB565).
    void setDrawableProperties(bool retainedBacking, bool rgba8);
    bool retainedBacking() const { return m_RetainedBacking; }
    bool colorFormatRGBA8() const { return m_RGBA8; }

    // The last presented frame: RGBA, 4 bytes a pixel, rows from the bottom up (as read back).
    const std::vector<uint8_t>& contents() const { return m_Contents; }
    int contentsWidth() const { return m_ContentsWidth; }
    int contentsHeight() const { return m_ContentsHeight; }
    uint64_t presentCount() const { return m_PresentCount; }

    // Called after every present with the new contents (a window copies them to the screen).
    typedef std::function<void(const CAEAGLLayer&)> PresentHandler;
    void setPresentHandler(PresentHandler handler) { m_PresentHandler = std::move(handler); }

private:
    friend class EAGLContext;
    void Presented(std::vector<uint8_t>& pixels, int width, int height);

    int m_Width = 0;
    int m_Height = 0;
    bool m_Opaque = false;
    bool m_RetainedBacking = false;
    bool m_RGBA8 = true;
    std::vector<uint8_t> m_Contents;
    int m_ContentsWidth = 0;
    int m_ContentsHeight = 0;
    uint64_t m_PresentCount = 0;
    PresentHandler m_PresentHandler;
};

class EAGLContext
{
public:
    // A context of API 2 or 3; null with the reason when it cannot be made.
    static EAGLContext* Create(int api, EAGLContext* shareWith, std::string& error);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int API() const { return m_API; }
    // Unique for the process's lifetime (addresses of destroyed contexts come back).
    uint64_t serial() const { return m_Serial; }
    gles::Context* GetNativeContext() const { return m_Context; }

    // Makes the context current on the calling thread (null releases); false on failure.
    static bool setCurrentContext(EAGLContext* context);
    static EAGLContext* currentContext();

    // Gives the renderbuffer bound to the target storage of the layer's size and format; a null
    // layer releases the storage. The context must be current.
    bool renderbufferStorage(unsigned target, CAEAGLLayer* layer);
    // Presents the renderbuffer bound to the target: its pixels become its layer's contents.
    bool presentRenderbuffer(unsigned target);

private:
    EAGLContext(int api, gles::Context* context);

    int m_API;
    gles::Context* m_Context;
    uint64_t m_Serial;
    unsigned m_ReadFramebuffer = 0;
    // Renderbuffers given a layer's storage, by name.
    std::map<unsigned, CAEAGLLayer*> m_Drawables;
    std::vector<uint8_t> m_Scratch;
};
