// The check scene (see GfxCheckScene.h), drawn through the GfxDevice interface only.
#include "tools/gfxcheck/GfxCheckScene.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/ImageReference.h"

namespace gfxcheck
{
// Sets up fixed-function lighting and draws a fixed sequence of six named draws, reporting each to
// an optional observer before the next changes the state. DrawScene first renders a triangle into
// a texture, then switches to the back buffer for the 3D shapes, a quad that samples that texture,
// and a screen-space batch. The lighting helper uses light slot 0 and turns off the slots from 1
// on; DrawScene uses it for the mesh only and switches lighting off again afterwards. The observer
// is a single global, shared by all callers.
void SetWarmDirectionalLight(GfxDevice& device, const float ambient[4], float x, float y, float z, int colorMaterial)
{
    device.SetFixedFunctionLighting(true, false, colorMaterial);
    device.SetAmbient(ambient);
    VertexLightData light;
    light.type = kLightTypeDirectional;
    light.position[0] = x;
    light.position[1] = y;
    light.position[2] = z;
    light.color = ColorRGBAf(1.0f, 0.95f, 0.85f, 1.0f);
    device.SetLight(0, light);
    device.DisableLights(1);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device.SetMaterial(white, white, black, black, 0.2f);
}

namespace
{
DrawObserver g_Observer;
void Observe(GfxDevice& device, const char* draw)
{
    if (g_Observer)
        g_Observer(device, draw);
}
} // namespace

// Replaces the previous observer; nullptr removes it. An observer that captures locals must be
// removed before they go out of scope, since the global keeps it.
void SetDrawObserver(DrawObserver observer) { g_Observer = std::move(observer); }

namespace
{
// Binds each channel whose bit is set in the mask to its default shader target; channels outside
// the mask stay unbound.
ShaderChannelBindings BindingsFor(uint32_t channelMask)
{
    ShaderChannelBindings bindings;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            bindings.Bind(c, ShaderChannelBindings::DefaultTarget(c));
    return bindings;
}

// Tightly packed at 32 bytes, with the normal at byte 12 and the texture coordinates at byte 24.
// DrawScene writes these offsets out by hand in its channel table, so both must change together.
struct MeshVertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// A UV sphere: position, normal and texture coordinates, 16-bit indices.
void MakeSphere(int rings, int segments, float radius, std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices)
{
    // Both loops include their end value, giving (rings + 1) * (segments + 1) vertices. The first
    // and last column share positions but not texture coordinates (u * 4 is 0 and 4), which keeps
    // the texture from running backwards across the seam. Both counts must be at least 1, because
    // they are divisors.
    for (int r = 0; r <= rings; ++r)
    {
        const float v = static_cast<float>(r) / rings;
        const float phi = v * 3.14159265f;
        for (int s = 0; s <= segments; ++s)
        {
            const float u = static_cast<float>(s) / segments;
            const float theta = u * 6.2831853f;
            const float n[3] = {std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            vertices.push_back({{n[0] * radius, n[1] * radius, n[2] * radius}, {n[0], n[1], n[2]}, {u * 4.0f, v * 2.0f}});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // a is a vertex and b the one below it in the next ring. With 24 segments a row has 25
            // vertices, so r = 1, s = 2 gives a = 27, b = 52 and the triangles (27, 52, 28) and
            // (28, 52, 53). Indices are 16 bits wide, so a sphere may have at most 65536 vertices;
            // the scene's 16 by 24 sphere has 425.
            const uint16_t a = static_cast<uint16_t>(r * (segments + 1) + s);
            const uint16_t b = static_cast<uint16_t>(a + segments + 1);
            const uint16_t quad[6] = {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b,
                                      static_cast<uint16_t>(b + 1)};
            indices.insert(indices.end(), quad, quad + 6);
        }
}

// A null env gives combiners with no texture, for untextured draws. The new combiners become
// current, and the caller has to delete the returned handle.
TextureCombinersHandle UseTexture(GfxDevice& device, const Prismel::TexEnv* env)
{
    const Prismel::TexEnv* envs[1] = {env};
    TextureCombinersHandle handle = device.CreateTextureCombiners(env ? 1 : 0, envs, nullptr, true, false);
    device.SetTextureCombiners(handle, nullptr);
    return handle;
}

void SetCamera(GfxDevice& device, float aspect)
{
    Matrix4x4f projection;
    projection.SetPerspective(45.0f, aspect, 0.5f, 50.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    // Moves the world 6 units in front of the camera. At z = 0 a 45 degree view then shows about 6
    // * tan(22.5) = 2.49 units each way from the centre, which holds the shapes placed below.
    view.SetTranslate(Vector3f(0.0f, 0.0f, -6.0f));
    device.SetViewMatrix(view);
}
}

bool DrawScene(GfxDevice& device, int size, std::vector<unsigned char>& pixels)
{
    GfxDepthState depthDesc;
    depthDesc.depthWrite = 1;
    depthDesc.depthFunc = kFuncLEqual;
    GfxRasterState rasterDesc;
    // With culling off, the scene does not depend on the winding of its triangles and quads.
    rasterDesc.cullMode = kCullOff;
    GfxBlendState blendDesc;
    DeviceDepthState* depthState = device.CreateDepthState(depthDesc);
    DeviceRasterState* rasterState = device.CreateRasterState(rasterDesc);
    DeviceBlendState* blendState = device.CreateBlendState(blendDesc);

    // A checkerboard texture for the mesh.
    const int texSize = 64;
    std::vector<uint8_t> checker(static_cast<size_t>(texSize) * texSize * 4);
    for (int y = 0; y < texSize; ++y)
        for (int x = 0; x < texSize; ++x)
        {
            uint8_t* p = &checker[(static_cast<size_t>(y) * texSize + x) * 4];
            // Squares of 8 by 8 texels, coloured by the parity of their column plus row: texel (8,
            // 0) gives 1 and is dark, texel (8, 8) gives 2 and is light.
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = light ? 240 : 40;
            p[1] = light ? 220 : 90;
            p[2] = light ? 200 : 160;
            p[3] = 255;
        }
    const TextureID checkerTexture = device.CreateTextureID();
    device.UploadTexture2D(checkerTexture, kTexDim2D, checker.data(), static_cast<int>(checker.size()), texSize,
                            texSize, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    device.SetTextureParams(checkerTexture, kTexDim2D, 1, 0, 1, false, 0);

    // The render texture: a 64 x 64 colour surface with depth.
    const TextureID renderTexture = device.CreateTextureID();
    RenderSurfaceHandle rtColor = device.CreateRenderColorSurface(renderTexture, 64, 64, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle rtDepth = device.CreateRenderDepthSurface(0, 64, 64, 1, kTexDim2D, 2, 0);

    device.BeginFrame();

    // Render-texture pass: a yellow background with a red and blue triangle.
    device.SetRenderTargets(1, &rtColor, rtDepth, 0, 0);
    device.SetViewport(0, 0, 64, 64);
    const float yellow[4] = {0.95f, 0.85f, 0.2f, 1.0f};
    device.Clear(7, yellow, 1.0f, 0);
    device.SetBlendState(blendState, 0.0f);
    device.SetDepthState(depthState);
    device.SetRasterState(rasterState);
    TextureCombinersHandle none = UseTexture(device, nullptr);
    Matrix4x4f ortho;
    // Maps -1..1 straight onto the viewport, so the vertices below are screen-space positions. The
    // quad batch at the end uses the same matrix.
    ortho.SetOrthoLike(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    device.SetFixedFunctionLighting(false, false, 0);
    device.ImmediateBegin(kPrimitiveTriangles);
    // The colour is set before each vertex, so the triangle blends between a red, a blue and a
    // green corner.
    device.ImmediateColor(0.85f, 0.1f, 0.1f, 1.0f);
    device.ImmediateVertex(-0.8f, -0.8f, 0.0f);
    device.ImmediateColor(0.1f, 0.2f, 0.9f, 1.0f);
    device.ImmediateVertex(0.8f, -0.8f, 0.0f);
    device.ImmediateColor(0.1f, 0.7f, 0.2f, 1.0f);
    device.ImmediateVertex(0.0f, 0.8f, 0.0f);
    device.ImmediateEnd();
    Observe(device, "render-texture pass");

    // Back to the back buffer.
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    // The texture must stop being the render target before the quad below samples it. The viewport
    // has to follow, from 64 x 64 to the full back buffer.
    device.SetRenderTargets(1, &backColor, device.GetBackBufferDepthSurface(), 0, 0);
    device.SetViewport(0, 0, size, size);
    const float background[4] = {0.12f, 0.14f, 0.22f, 1.0f};
    device.Clear(7, background, 1.0f, 0);
    device.SetDepthState(depthState);
    SetCamera(device, 1.0f);

    // Immediate shapes: cube (top left) and sphere (top right).
    const float orange[4] = {0.95f, 0.55f, 0.15f, 1.0f};
    device.SetColor(orange);
    device.ImmediateShape(0, -1.3f, 1.2f, 0.0f, 0.7f);
    Observe(device, "cube");
    const float green[4] = {0.3f, 0.85f, 0.4f, 1.0f};
    device.SetColor(green);
    device.ImmediateShape(1, 1.3f, 1.2f, 0.0f, 0.5f);
    Observe(device, "sphere");

    // The lit textured mesh from a vertex buffer (bottom left).
    std::vector<MeshVertex> sphere;
    std::vector<uint16_t> sphereIndices;
    MakeSphere(16, 24, 0.9f, sphere, sphereIndices);
    VBO* vbo = device.CreateVBO();
    VertexBufferData vertexData;
    vertexData.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    vertexData.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
    vertexData.channels[kShaderChannelTexCoord0] = {0, 24, kChannelFormatFloat, 2};
    vertexData.streams[0].channelMask = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord0;
    vertexData.streams[0].offset = 0;
    vertexData.streams[0].stride = sizeof(MeshVertex);
    vertexData.vertexCount = static_cast<int>(sphere.size());
    // The vertex and index data point into the two vectors, which live until the end of the
    // function and are not resized after this.
    vertexData.buffer = reinterpret_cast<uint8_t*>(sphere.data());
    vertexData.dataSize = static_cast<uint32_t>(sphere.size() * sizeof(MeshVertex));
    vbo->UpdateVertexData(vertexData);
    IndexBufferData indexData;
    indexData.indices = sphereIndices.data();
    indexData.count = static_cast<int>(sphereIndices.size());
    vbo->UpdateIndexData(indexData);

    Prismel::TexEnv checkerEnv;
    checkerEnv.SetTexture(checkerTexture, kTexDim2D);
    TextureCombinersHandle textured = UseTexture(device, &checkerEnv);
    const float ambient[4] = {0.25f, 0.25f, 0.3f, 1.0f};
    SetWarmDirectionalLight(device, ambient, -0.5f, -0.6f, -1.0f);
    Matrix4x4f world;
    // Only the mesh needs a world matrix: its vertices are centred on the origin, and this moves
    // them to the bottom left.
    world.SetTranslate(Vector3f(-1.2f, -1.1f, 0.0f));
    device.SetWorldMatrix(world);
    vbo->DrawVBO(BindingsFor(vertexData.streams[0].channelMask), 0, static_cast<uint32_t>(sphereIndices.size()),
                 kPrimitiveTriangles, 0, static_cast<uint32_t>(sphere.size()));
    Observe(device, "lit mesh");
    // Lighting would otherwise carry over to the quad and the batch, which are meant to show their
    // plain texture and vertex colours.
    device.SetFixedFunctionLighting(false, false, 0);
    device.DisableLights(0);

    // The render texture on a quad (bottom right).
    Prismel::TexEnv renderEnv;
    renderEnv.SetTexture(renderTexture, kTexDim2D);
    TextureCombinersHandle onQuad = UseTexture(device, &renderEnv);
    // Replaces the mesh's translation, which would otherwise still be the current world matrix
    // when the quad is drawn.
    device.SetWorldMatrix(Matrix4x4f());
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.SetColor(white);
    device.ImmediateBegin(kPrimitiveQuads);
    // Texture coordinates go before the vertex they belong to. (0, 0) is at the quad's bottom left
    // and (1, 1) at its top right.
    device.ImmediateTexCoordAll(0.0f, 0.0f, 0.0f);
    device.ImmediateVertex(0.35f, -1.95f, 0.0f);
    device.ImmediateTexCoordAll(1.0f, 0.0f, 0.0f);
    device.ImmediateVertex(2.05f, -1.95f, 0.0f);
    device.ImmediateTexCoordAll(1.0f, 1.0f, 0.0f);
    device.ImmediateVertex(2.05f, -0.25f, 0.0f);
    device.ImmediateTexCoordAll(0.0f, 1.0f, 0.0f);
    device.ImmediateVertex(0.35f, -0.25f, 0.0f);
    device.ImmediateEnd();
    Observe(device, "render texture on a quad");

    // A dynamic batch of quads along the bottom edge, in screen space.
    TextureCombinersHandle plain = UseTexture(device, nullptr);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    // The batch is an overlay, so the depth test and depth writes are off and earlier depth values
    // cannot hide it.
    device.SetDepthState(device.CreateDepthState(GfxDepthState{0, {}, kFuncDisabled}));
    // Must match quadMask: a three-float position followed by a packed 32-bit colour, 16 bytes per
    // vertex.
    struct QuadVertex
    {
        float position[3];
        uint32_t color;
    };
    const int quads = 8;
    void* vertices = nullptr;
    void* indices = nullptr;
    DynamicVBO& dynamic = device.GetDynamicVBO();
    const uint32_t quadMask = kShaderChannelMaskVertex | kShaderChannelMaskColor;
    // Asks for room for 32 vertices and no indices. When no chunk is given, the batch is skipped
    // and its observer call with it, so an observer sees five draws instead of six.
    if (dynamic.GetChunk(quadMask, quads * 4, 0, kDrawQuads, &vertices, &indices))
    {
        QuadVertex* v = static_cast<QuadVertex*>(vertices);
        for (int q = 0; q < quads; ++q)
        {
            // Quads are 0.2 wide at a pitch of 0.24, so the eighth runs from 0.73 to 0.93 and
            // stays on screen. Odd quads are 0.04 taller.
            const float x0 = -0.95f + q * 0.24f, x1 = x0 + 0.2f, y0 = -0.98f, y1 = -0.9f + (q % 2) * 0.04f;
            // Each varying byte must stay within 0..255 or it would spill into its neighbour. For
            // q = 0 the bytes are 40 and 200, giving 0xFF28C8FF; for q = 7 they are 215 and 60.
            const uint32_t color = 0xFF000000u | (static_cast<uint32_t>(40 + q * 25) << 16) |
                                   (static_cast<uint32_t>(200 - q * 20) << 8) | 255u;
            const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            for (int c = 0; c < 4; ++c)
                v[q * 4 + c] = {{corners[c][0], corners[c][1], 0.0f}, color};
        }
        // Writing ends here: the chunk is released with the number of vertices filled in, and only
        // then drawn.
        dynamic.ReleaseChunk(quads * 4, 0);
        dynamic.DrawChunk(BindingsFor(quadMask));
        Observe(device, "quad batch");
    }

    device.EndFrame();
    // Zero-filled first, so the buffer has its full size and no old contents even when the capture
    // fails.
    pixels.assign(static_cast<size_t>(size) * size * 4, 0);
    // Captured before PresentFrame, because a back buffer need not keep its contents once it has
    // been presented.
    const bool captured = device.CaptureScreenshot(0, 0, size, size, pixels.data());
    device.PresentFrame();

    // The combiners are kept until the frame is finished, since each set stays current until the
    // next one replaces it.
    device.DeleteTextureCombiners(none);
    device.DeleteTextureCombiners(textured);
    device.DeleteTextureCombiners(onQuad);
    device.DeleteTextureCombiners(plain);
    device.DeleteVBO(vbo);
    device.DestroyRenderSurface(rtColor);
    device.DestroyRenderSurface(rtDepth);
    device.DeleteTexture(checkerTexture);
    return captured;
}
}
