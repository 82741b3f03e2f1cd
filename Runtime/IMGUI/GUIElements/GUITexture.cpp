/*
 * Draws textures as screen-space rectangles, optionally cut into a nine-piece grid whose borders
 * keep their pixel size. GUITexture elements draw in pixel coordinates with y upward, through a
 * property sheet of their own. DrawGUITexture and its wrappers take a rectangle with y downward
 * and an optional material, and their draws may be held for batching. Both routes share the grid
 * builder and a default material that is remembered by instance ID. An element's sheet depends on
 * the texture's size and mip skip, so RenderGUIElement rebuilds it when either has changed.
 */
#include "Runtime/IMGUI/GUIElements/GUITexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/ScreenOperations.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/IMGUI/GUIElements/GUIDrawBatch.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/PowerOfTwo.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

namespace GUITextureUnit
{
// Position, colour and first texture coordinate.
constexpr uint32_t kChannels = 13;
int32_t g_MaterialID = 0;

Material* SharedMaterial()
{
    // Resolving the ID on each call notices a material that has gone away, and a new one is then
    // made from the built-in shader.
    if (g_MaterialID != 0)
    {
        if (Material* m = dynamic_cast<Material*>(PPtrResolve(g_MaterialID)))
            return m;
    }
    Shader* shader =
        dynamic_cast<Shader*>(GetBuiltinResourceTable().GetResource(Shader::kClassId, "Internal-GUITexture.shader"));
    // Nothing is remembered on this path, so a later call looks for the shader again.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 13);
    g_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void CleanUp()
{
    // A later SharedMaterial call then starts from the shader instead of resolving an old ID.
    g_MaterialID = 0;
}

float RoundPixel(float v)
{
    // Callers round edges rather than sizes, so two rectangles that share an edge meet on the same
    // pixel without a gap or overlap.
    return std::floor(v + 0.5f);
}

uint8_t ToByte(float v)
{
    // Clamping comes before the cast, because converting an out-of-range float to uint8_t is
    // undefined. The added 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    const float c = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// A 2D texture the device could only take padded to a power of two keeps an unscaled copy:
// the original pixels in the corner of the padded size. Sampling that copy over the data's
// part of it shows the texture exactly instead of resampled. Answers the coordinate scale.
bool UnscaledPlacement(const Texture& texture, float& sx, float& sy)
{
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // Only a 2D texture with at least one side that is not a power of two gets past this test. On
    // false the outputs are left alone, so callers set them to 1 beforehand.
    if (texture.GetDimension() != kTexDim2D || (IsPowerOfTwo(width) && IsPowerOfTwo(height)) ||
        texture.IsNonPowerOfTwoSizeUsable() || texture.GetLightmapFormat() == 6)
        return false;
    // The mask keeps the shift count between 0 and 31, the range in which shifting a 32-bit int is
    // defined.
    const int skip = texture.HasMipMap() ? (Texture::GetMasterTextureLimit() & 31) : 0;
    const int glWidth = texture.GetGLWidth() >> skip, glHeight = texture.GetGLHeight() >> skip;
    // The share of the padded size that holds real pixels: a width of 100 in a device width of 128
    // gives 0.78125. A size shifted down to 0 answers 1 instead of dividing by zero.
    sx = glWidth < 1 ? 1.0f : static_cast<float>(width >> skip) / static_cast<float>(glWidth);
    sy = glHeight < 1 ? 1.0f : static_cast<float>(height >> skip) / static_cast<float>(glHeight);
    return true;
}

// Writes the geometry into a dynamic-buffer chunk and draws it with every pass of the material.
// `bounds`: the corners of the geometry, whose indices are all in range.
void DrawChunk(const GUITextureVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
               const GUIDrawBounds& bounds, Texture& texture, Material& material)
{
    float sx = 1.0f, sy = 1.0f;
    // The flush below sends earlier held draws out first, so this texture still lands on top of
    // them. Otherwise the batch is offered the geometry, and if it accepts there is nothing left
    // to do here.
    const bool unscaled = UnscaledPlacement(texture, sx, sy);
    // Placed textures set more than the main texture, so they are drawn at once.
    if (unscaled)
        FlushGUIDrawBatch();
    else if (HoldGUIDrawWithin(material, &texture, vertices, vertexCount, indices, indexCount, 0.0f, 0.0f, bounds))
        return;
    // Reached when the texture needs a placement or the batch declined the draw.
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* v = nullptr;
    void* i = nullptr;
    // Without buffer memory the draw is dropped; both pointers must be valid for the copies that
    // follow.
    if (!vbo.GetChunk(kChannels, vertexCount, indexCount, kPrimitiveTriangles, &v, &i) || v == nullptr || i == nullptr)
        return;
    // A raw copy, so the field order of GUITextureVertex has to match the buffer layout that
    // kChannels selects.
    std::memcpy(v, vertices, vertexCount * sizeof(GUITextureVertex));
    std::memcpy(i, indices, indexCount * sizeof(uint16_t));
    vbo.ReleaseChunk(vertexCount, indexCount);
    static FastPropertyName s_MainTex("_MainTex");
    // The plain texture goes in first, and the placement below then replaces that entry for an
    // unscaled copy.
    material.SetTexture(s_MainTex.index, &texture);
    if (unscaled)
    {
        if (Prismel::PropertySheet* sheet = material.GetProperties())
        {
            const int glWidth = texture.GetGLWidth(), glHeight = texture.GetGLHeight();
            // The sheet is written directly rather than through a material setter, so the material
            // has to be told that its properties changed.
            material.SetPropertiesDirty();
            sheet->SetTextureWithPlacement(s_MainTex.index, texture.GetUnscaledTextureID(), glWidth, glHeight,
                                           1.0f / static_cast<float>(glWidth > 0 ? glWidth : 1),
                                           1.0f / static_cast<float>(glHeight > 0 ? glHeight : 1),
                                           sx * texture.GetUVScaleX(), sy * texture.GetUVScaleY());
        }
    }
    const int passes = material.GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass without bindings is skipped and the rest still draw.
        if (const ShaderChannelBindings* bindings = material.SetPass(pass))
            vbo.DrawChunk(*bindings);
    }
}

// Writes the geometry into a dynamic-buffer chunk and draws it with every pass of sub-shader 0
// of the shared material's shader, given the element's own sheet.
void DrawElementChunk(const GUITextureVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                      uint32_t indexCount, Shader& shader, const Prismel::PropertySheet& sheet)
{
    Prismel::Shader* runtime = shader.GetRuntimeShader();
    // Only sub-shader 0 is used, so a shader without one draws nothing, and held draws are not
    // flushed for it.
    if (runtime == nullptr || runtime->subShaders.empty() || runtime->subShaders[0] == nullptr)
        return;
    // Held draws of the shared material come first.
    FlushGUIDrawBatch();
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* v = nullptr;
    void* i = nullptr;
    if (!vbo.GetChunk(kChannels, vertexCount, indexCount, kPrimitiveTriangles, &v, &i) || v == nullptr || i == nullptr)
        return;
    std::memcpy(v, vertices, vertexCount * sizeof(GUITextureVertex));
    std::memcpy(i, indices, indexCount * sizeof(uint16_t));
    vbo.ReleaseChunk(vertexCount, indexCount);
    // The count comes from the sub-shader itself because no material takes part in this draw.
    const int passCount = runtime->subShaders[0]->passCount;
    for (int pass = 0; pass < passCount; ++pass)
    {
        // The sheet goes along with each pass, which lets elements share one shader while keeping
        // separate textures.
        if (const ShaderChannelBindings* bindings = shader.ApplyPass(0, pass, 0, &sheet))
            vbo.DrawChunk(*bindings);
    }
}

// The nine-piece grid's corners, folded in vertex order as a scan of its vertices would.
GUIDrawBounds GridBounds(const float xs[4], const float ys[4])
{
    // All four values are folded because the outer ones need not be the extremes. A rect from 0 to
    // 10 with a left border of 20 gives xs of 0, 20, 10, 10, so the maximum is 20. DrawGUITexture
    // also passes its ys in descending order.
    GUIDrawBounds b{xs[0], ys[0], xs[0], ys[0]};
    for (int k = 1; k < 4; ++k)
    {
        b.x0 = std::min(b.x0, xs[k]);
        b.x1 = std::max(b.x1, xs[k]);
        b.y0 = std::min(b.y0, ys[k]);
        b.y1 = std::max(b.y1, ys[k]);
    }
    return b;
}

void RegisterRecord()
{
    // The parent record must be present before the derived class is registered under it.
    if (FindClassRecord(GUIElement::kClassId) == nullptr)
        EnsureClassRegistered(GUIElement::kClassId);
    RegisterClass(GUITexture::kClassId, GUIElement::kClassId, GUITexture::GetClassStringStatic(), sizeof(GUITexture),
                  &ProduceObjectOf<GUITexture>, false);
}
} // namespace GUITextureUnit

void BuildGUITextureGrid(const float xs[4], const float us[4], const float ys[4], const float vs[4],
                         ColorRGBA32 color, GUITextureVertex vertices[16], uint16_t indices[54])
{
    // Vertices are stored row by row, so the one at row 2, column 1 has index 9. The index loop
    // below relies on this numbering.
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = GUITextureVertex{xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    }
    int k = 0;
    // Three by three cells of two triangles each fill exactly 9 * 6 = 54 indices, the size of the
    // caller's array.
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const uint16_t i = static_cast<uint16_t>(4 * row + column);
            // Two triangles that share the diagonal from i + 1 to i + 4. The centre cell has i = 5
            // and gives 5, 9, 6 and 6, 9, 10.
            const uint16_t cell[6] = {i, uint16_t(i + 4), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + 4),
                                      uint16_t(i + 5)};
            for (uint16_t index : cell)
                indices[k++] = index;
        }
    }
}

GUITexture::GUITexture(MemoryLabel label, int mode) : GUIElement(label, mode) {}

GUITexture::~GUITexture()
{
    // The element holds its sheet by a raw pointer, so it has to give it up itself.
    if (m_Sheet != nullptr)
        m_Sheet->Release();
}

void GUITexture::OnAfterLoad(int mode)
{
    GUIElement::OnAfterLoad(mode);
    // The sheet is built from the texture reference, so this has to wait until loading has filled
    // that in.
    BuildSheet();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    if (texture != nullptr)
    {
        // Records the state the sheet is about to be built for; RenderGUIElement compares against
        // it to detect a texture that changed size later.
        m_TextureWidth = texture->GetDataWidth();
        m_TextureHeight = texture->GetDataHeight();
        m_MipSkip = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    }
    else
        m_MipSkip = Texture::GetMasterTextureLimit();
    BuildSheet();
}

void GUITexture::BuildSheet()
{
    Material* material = GUITextureUnit::SharedMaterial();
    Texture* texture = m_Texture.Get();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Without a texture or a runtime shader the present sheet, if there is one, stays in place.
    // RenderGUIElement checks the texture itself before drawing.
    if (texture == nullptr || runtime == nullptr)
        return;
    // The old sheet is released before its pointer is overwritten, since nothing else in this
    // class refers to it.
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = shader->CreatePropertySheet();
    static FastPropertyName s_MainTex("_MainTex");
    m_Sheet->SetTexture(s_MainTex.index, texture);
    const Prismel::TextureEntry* entry = m_Sheet->FindTextureEntry(s_MainTex.index);
    // The sheet has an entry only if it took the texture under this name; without one there is no
    // scale or placement to adjust.
    if (entry == nullptr || entry->texEnv == nullptr)
        return;
    // The environment's own scale is (1, 1), whatever the shader's default tiling; its
    // coordinate scale is the texture's, or the unscaled copy's placement.
    float sx = 1.0f, sy = 1.0f;
    if (GUITextureUnit::UnscaledPlacement(*texture, sx, sy))
    {
        // The texel size is the reciprocal of the device size, so a width of 128 gives 0.0078125.
        // A zero size is replaced by 1 to avoid dividing by zero.
        const int glWidth = texture->GetGLWidth(), glHeight = texture->GetGLHeight();
        m_Sheet->SetTextureWithPlacement(s_MainTex.index, texture->GetUnscaledTextureID(), glWidth, glHeight,
                                         1.0f / static_cast<float>(glWidth > 0 ? glWidth : 1),
                                         1.0f / static_cast<float>(glHeight > 0 ? glHeight : 1),
                                         sx * texture->GetUVScaleX(), sy * texture->GetUVScaleY());
    }
    m_Sheet->SetTextureScale(s_MainTex.index, 1.0f, 1.0f);
    m_Sheet->SetTextureOffset(s_MainTex.index, 0.0f, 0.0f);
}

void GUITexture::SetDefaultValues()
{
    GUIElement::SetDefaultValues();
    // Zero borders collapse the outer grid cells, so the centre cell covers the whole rectangle.
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf();
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Vector2f p, s;
    if (!GetGUIElementPlacement(*this, p, s))
        return Rectf();
    // The transform's scale is a fraction of the camera rect, centred on the position, and the
    // inset is added in pixels. With a width of 800, p.x = 0.5, s.x = 0.25 and an inset of x = 10,
    // width = 20, left is 310 and right is 530. A zero scale leaves the inset alone to set the
    // size.
    const float left = cameraRect.width * (p.x - s.x / 2.0f) + m_PixelInset.x;
    const float right = cameraRect.width * (p.x + s.x / 2.0f) + m_PixelInset.x + m_PixelInset.width;
    const float bottom = cameraRect.height * (p.y - s.y / 2.0f) + m_PixelInset.y;
    const float top = cameraRect.height * (p.y + s.y / 2.0f) + m_PixelInset.y + m_PixelInset.height;
    return Rectf(left, bottom, right - left, top - bottom);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture.Get();
    Material* material = GUITextureUnit::SharedMaterial();
    if (texture == nullptr || material == nullptr || material->GetShader() == nullptr || !IsGfxDeviceCreated())
        return;
    const int mipSkip = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    // The sheet carries a placement computed from the texture's size, so a resize or a new mip
    // limit makes it stale. The first draw without a sheet builds one here as well.
    if (m_Sheet == nullptr || texture->GetDataWidth() != m_TextureWidth || texture->GetDataHeight() != m_TextureHeight ||
        mipSkip != m_MipSkip)
    {
        m_TextureWidth = texture->GetDataWidth();
        m_TextureHeight = texture->GetDataHeight();
        m_MipSkip = mipSkip;
        BuildSheet();
    }
    // BuildSheet can return without making a sheet, for instance while the shader has no runtime
    // form.
    if (m_Sheet == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixSaver saver(device);
    // The projection spans the same camera size that GetScreenRect multiplies by, so its result
    // can be used directly as pixel coordinates.
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
    device.SetWorldMatrix(Matrix4x4f());

    const Rectf r = GetScreenRect(cameraRect);
    // Each edge is rounded by itself: x = 10.4 with width 20.4 gives edges 10 and 31, a drawn
    // width of 21.
    const float X0 = GUITextureUnit::RoundPixel(r.x), X1 = GUITextureUnit::RoundPixel(r.x + r.width);
    const float Y0 = GUITextureUnit::RoundPixel(r.y), Y1 = GUITextureUnit::RoundPixel(r.y + r.height);
    const float TW = static_cast<float>(texture->GetDataWidth()), TH = static_cast<float>(texture->GetDataHeight());
    // A texture without data has no size to divide the borders by: nothing is drawn.
    if (TW <= 0.0f || TH <= 0.0f)
        return;
    const float l = static_cast<float>(m_LeftBorder), rb = static_cast<float>(m_RightBorder);
    const float t = static_cast<float>(m_TopBorder), b = static_cast<float>(m_BottomBorder);
    // Borders keep their size in pixels and the middle column takes the rest: edges 100 and 300
    // with borders 10 and 20 give 100, 110, 280, 300.
    const float xs[4] = {X0, X0 + l, X1 - rb, X1};
    // The same borders measured in the texture: 10 and 20 texels of a width of 64 give 0, 0.15625,
    // 0.6875, 1.
    const float us[4] = {0.0f, l / TW, 1.0f - rb / TW, 1.0f};
    // Y grows upward here, so the bottom border comes first and pairs with v = 0.
    const float ys[4] = {Y0, Y0 + b, Y1 - t, Y1};
    const float vs[4] = {0.0f, b / TH, 1.0f - t / TH, 1.0f};
    const ColorRGBA32 color(GUITextureUnit::ToByte(m_Color.r), GUITextureUnit::ToByte(m_Color.g),
                            GUITextureUnit::ToByte(m_Color.b), GUITextureUnit::ToByte(m_Color.a));
    GUITextureVertex vertices[16];
    uint16_t indices[54];
    BuildGUITextureGrid(xs, us, ys, vs, color, vertices, indices);
    GUITextureUnit::DrawElementChunk(vertices, 16, indices, 54, *material->GetShader(), *m_Sheet);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& source, int left, int right, int top,
                    int bottom, ColorRGBA32 color, Material* material)
{
    // A null texture is reported as a caller's error, whereas a null material merely selects the
    // shared one.
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (material == nullptr)
        material = GUITextureUnit::SharedMaterial();
    if (material == nullptr || !IsGfxDeviceCreated())
        return;
    const float X0 = GUITextureUnit::RoundPixel(screenRect.x);
    const float X1 = GUITextureUnit::RoundPixel(screenRect.x + screenRect.width);
    const float Y0 = GUITextureUnit::RoundPixel(screenRect.y);
    const float Y1 = GUITextureUnit::RoundPixel(screenRect.y + screenRect.height);
    // The source rectangle is in texture coordinates, where (0, 0, 1, 1) is the whole texture.
    const float u0 = source.x, v0 = source.y, u1 = source.x + source.width, v1 = source.y + source.height;
    // Without borders one quad is enough, and the texture's size is not needed, so this path also
    // serves a texture that reports none.
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        // Y1 is the lower edge on screen because y grows downward here, so it takes v0, the bottom
        // of the source.
        const GUITextureVertex vertices[4] = {{X0, Y1, 0.0f, color, u0, v0},
                                              {X1, Y1, 0.0f, color, u1, v0},
                                              {X0, Y0, 0.0f, color, u0, v1},
                                              {X1, Y0, 0.0f, color, u1, v1}};
        // The two triangles share the edge between vertices 1 and 2.
        const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
        // Folded in vertex order, as a scan of the four corners would.
        const GUIDrawBounds bounds{std::min(X0, X1), std::min(Y1, Y0), std::max(X0, X1), std::max(Y1, Y0)};
        GUITextureUnit::DrawChunk(vertices, 4, indices, 6, bounds, *texture, *material);
        return;
    }
    const float TW = static_cast<float>(texture->GetDataWidth()), TH = static_cast<float>(texture->GetDataHeight());
    // A texture without data has no size to divide the borders by: nothing is drawn.
    if (TW <= 0.0f || TH <= 0.0f)
        return;
    const float xs[4] = {X0, X0 + left, X1 - right, X1};
    // Borders count texels of the whole texture, inward from the source's edges. With u0 = 0.25,
    // left = 10 and a texture width of 100, the second column is at 0.35.
    const float us[4] = {u0, u0 + left / TW, u1 - right / TW, u1};
    // Runs from the lower edge up, to match vs: Y0 = 50, Y1 = 150, bottom = 10 and top = 20 give
    // 150, 140, 70, 50.
    const float ys[4] = {Y1, Y1 - bottom, Y0 + top, Y0};
    const float vs[4] = {v0, v0 + bottom / TH, v1 - top / TH, v1};
    GUITextureVertex vertices[16];
    uint16_t indices[54];
    BuildGUITextureGrid(xs, us, ys, vs, color, vertices, indices);
    GUITextureUnit::DrawChunk(vertices, 16, indices, 54, GUITextureUnit::GridBounds(xs, ys), *texture, *material);
}

void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, material);
}

void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder,
                               int topBorder, int bottomBorder, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder,
                   bottomBorder, color, material);
}

void SetGUITextureSharedMaterial(Material* material)
{
    // Null resets the ID, so the next use creates the built-in material again.
    GUITextureUnit::g_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
}

void RegisterGUITextureClass()
{
    // The base class must be registered as well, and the call does nothing if the text classes
    // already did so.
    RegisterGUIElementClass();
    AddClassRegistration(GUITexture::kClassId, &GUITextureUnit::RegisterRecord, nullptr, nullptr,
                         &GUITextureUnit::CleanUp);
}
