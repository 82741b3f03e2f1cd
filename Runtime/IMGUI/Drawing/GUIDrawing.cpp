#include "Runtime/IMGUI/Drawing/GUIDrawing.h"

#include <cmath>

#include <algorithm>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIElements/GUIDrawBatch.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "Runtime/TextLayout/UTF16String.h"

namespace
{
int32_t g_ClipTexture = 0;
int32_t g_ClipMaterial = 0;
int32_t g_TextClipMaterial = 0;

Material* MaterialByID(int32_t id)
{
    return static_cast<Material*>(ObjectIfDerived(FindObjectByInstanceId(id), Material::kClassId));
}

void ActiveTargetSize(int& width, int& height)
{
    if (RenderTexture* target = RenderTexture::GetActive())
    {
        width = target->GetWidth();
        height = target->GetHeight();
        return;
    }
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    width = hooks.screenWidth != nullptr ? hooks.screenWidth() : 0;
    height = hooks.screenHeight != nullptr ? hooks.screenHeight() : 0;
}

void ApplyClipSetup(const GUIClipDeviceSetup& setup)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(static_cast<int>(std::floor(setup.viewport.x + 0.5f)),
        static_cast<int>(std::floor(setup.viewport.y + 0.5f)), static_cast<int>(std::floor(setup.viewport.width + 0.5f)),
        static_cast<int>(std::floor(setup.viewport.height + 0.5f)));
    // An empty clip still needs a usable projection; the clip texture hides everything.
    const float right = setup.right != setup.left ? setup.right : setup.left + 1.0f;
    const float bottom = setup.bottom != setup.top ? setup.bottom : setup.top + 1.0f;
    // The clip's placement goes into the projection, so that view and world stay free for
    // what draws in local coordinates (text moves by its offset through the view).
    Matrix4x4f projection;
    projection.SetOrthoLike(setup.left, right, bottom, setup.top, -1.0f, 100.0f);
    projection.Multiply(setup.world);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
}

// _GUIClipTextureMatrix is one of the device's built-in matrices: every GUI shader reads
// the value of the last clip rectangle from there.
void SetClipMatrix(const Matrix4x4f& matrix)
{
    static const int s_ClipMatrixIndex = []
    {
        int index = -1;
        BuiltinShaderParams::FindMatrix("_GUIClipTextureMatrix", index);
        return index;
    }();
    if (s_ClipMatrixIndex >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(s_ClipMatrixIndex, matrix);
}

Texture* FindTexture(int32_t texture)
{
    return static_cast<Texture*>(ObjectIfDerived(FindObjectByInstanceId(texture), Texture::kClassId));
}

bool TextureExists(int32_t texture)
{
    return FindTexture(texture) != nullptr;
}

bool TextureSize(int32_t texture, float& width, float& height)
{
    Texture* found = FindTexture(texture);
    if (found == nullptr)
        return false;
    width = static_cast<float>(found->GetDataWidth());
    height = static_cast<float>(found->GetDataHeight());
    return true;
}

Rectf LessPadding(const Rectf& r, const RectOffset& padding)
{
    return Rectf(r.x + static_cast<float>(padding.left), r.y + static_cast<float>(padding.top),
        r.width - static_cast<float>(padding.left + padding.right),
        r.height - static_cast<float>(padding.top + padding.bottom));
}

Font* FindFont(int32_t font)
{
    return static_cast<Font*>(ObjectIfDerived(FindObjectByInstanceId(font), Font::kClassId));
}

// The cached layout of a request.
TextMeshGenerator* GeneratorFor(const GUITextRequest& request)
{
    const GUIContent& content = *request.content;
    const UTF16String text(content.text.data(), static_cast<uint32_t>(content.text.size()));
    const GUIColorBytes& c = request.color;
    return TextMeshGenerator::Get(text, FindFont(request.font), request.alignment, kTextAlignmentFromAnchor,
        request.richText, true, ColorRGBA32(c.r, c.g, c.b, c.a), request.fontSize, request.wrapWidth, 16.0f, 1.0f,
        request.fontStyle);
}

// The layout of a style's text in a rectangle (padding already taken off).
TextMeshGenerator* GUITextGenerator(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
    GUIColorBytes color)
{
    GUITextRequest request;
    if (!MakeGUITextRequest(style, rect, content, color, request))
        return nullptr;
    return GeneratorFor(request);
}

bool LayoutText(const GUITextRequest& request, Vector2f& size)
{
    TextMeshGenerator* generator = GeneratorFor(request);
    if (generator == nullptr)
        return false;
    size = Vector2f(generator->GetRect().width, generator->GetRect().height);
    return true;
}

bool TextCursorPosition(const GUITextRequest& request, const Rectf& rect, int index, Vector2f& position)
{
    TextMeshGenerator* generator = GeneratorFor(request);
    if (generator == nullptr)
        return false;
    position = generator->GetCursorPosition(rect, index);
    return true;
}

float FontLineSpacing(int32_t font, int fontSize)
{
    Font* found = FindFont(font);
    return found != nullptr ? found->GetLineSpacing(fontSize) : 0.0f;
}

bool MeasureStyleText(const GUIStyle& style, const Rectf& rect, const GUIContent& content, GUIColorBytes color,
    Vector2f& size)
{
    TextMeshGenerator* generator = GUITextGenerator(style, LessPadding(rect, style.m_Padding), content, color);
    if (generator == nullptr)
        return false;
    size = Vector2f(generator->GetRect().width, generator->GetRect().height);
    return true;
}

void DrawStyleText(const GUIStyle& style, const Rectf& layoutRect, const Rectf& textRect, const GUIContent& content,
    GUIColorBytes color)
{
    TextMeshGenerator* generator = GUITextGenerator(style, LessPadding(layoutRect, style.m_Padding), content, color);
    Material* material = GetGUITextClipMaterial();
    if (generator == nullptr || material == nullptr)
        return;
    static FastPropertyName s_Color("_Color");
    static FastPropertyName s_MainTex("_MainTex");
    Font* font = FindFont(style.GetFont());
    Object* texture = font != nullptr ? font->GetTexture() : nullptr;
    if (texture == nullptr && font != nullptr)
    {
        if (Material* fontMaterial = font->GetDefaultMaterialPPtr().Get())
            texture = fontMaterial->GetTexture(s_MainTex.index);
    }
    // The text colour travels in the vertex colours.
    material->SetColor(s_Color.index, MaterialColor{1.0f, 1.0f, 1.0f, 1.0f});
    const Vector2f offset = generator->GetTextOffset(textRect);
    uint32_t vertexCount = 0, indexCount = 0;
    const uint16_t* indices = nullptr;
    const void* vertices = generator->UseDrawVertices(vertexCount, indices, indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return;
    if (HoldGUIDraw(*material, texture, vertices, vertexCount, indices, indexCount, offset.x, offset.y))
        return;
    material->SetTexture(s_MainTex.index, texture);

    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view;
    Matrix4x4f world;
    device.GetViewMatrix(view);
    device.GetWorldMatrix(world);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(moved);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        if (const ShaderChannelBindings* bindings = material->SetPass(pass))
            generator->DrawTextMesh(*bindings);
    }
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

void DrawStyleTexture(const Rectf& rect, int32_t texture, const RectOffset& borders, GUIColorBytes color)
{
    Texture* found = FindTexture(texture);
    Material* material = GetGUITextureClipMaterial();
    if (found == nullptr || material == nullptr)
        return;
    DrawGUITextureWithBorders(rect, found, borders.left, borders.right, borders.top, borders.bottom,
                              ColorRGBA32(color.r, color.g, color.b, color.a), material);
}
} // namespace

Texture2D* InitGUIClipTexture()
{
    if (Texture2D* existing =
            static_cast<Texture2D*>(ObjectIfDerived(FindObjectByInstanceId(g_ClipTexture), Texture2D::kClassId)))
        return existing;
    Texture2D* texture = BuildTexture(16, 16, kTexFormatAlpha8,
        [](uint8_t* p, int x, int y, int, int) { p[0] = GUIClipTexel(x, y); }, false);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(13);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    g_ClipTexture = texture->GetInstanceID();
    static FastPropertyName s_ClipTexture("_GUIClipTexture");
    Prismel::GetGlobalProperties().SetTexture(s_ClipTexture.index, texture);
    return texture;
}

Material* GetGUITextureClipMaterial()
{
    if (Material* existing = static_cast<Material*>(ObjectIfDerived(FindObjectByInstanceId(g_ClipMaterial),
            Material::kClassId)))
        return existing;
    Object* shader = GetBuiltinResourceTable().GetResource(Shader::kClassId, "Internal-GUITextureClip.shader");
    if (shader == nullptr)
        return nullptr;
    SetGUITextureClipMaterial(Material::CreateMaterial(shader, 13));
    return static_cast<Material*>(FindObjectByInstanceId(g_ClipMaterial));
}

Material* GetGUITextClipMaterial()
{
    if (Material* existing = MaterialByID(g_TextClipMaterial))
        return existing;
    Object* shader = GetBuiltinResourceTable().GetResource(Shader::kClassId, "Internal-GUITextureClipText.shader");
    if (shader == nullptr)
        return nullptr;
    SetGUITextClipMaterial(Material::CreateMaterial(shader, 13));
    return MaterialByID(g_TextClipMaterial);
}

void SetGUITextClipMaterial(Material* material)
{
    g_TextClipMaterial = material != nullptr ? material->GetInstanceID() : 0;
    SetGUIDrawBatchMaterials(g_ClipMaterial, g_TextClipMaterial);
    InitGUIClipTexture();
}

void SetGUITextureClipMaterial(Material* material)
{
    g_ClipMaterial = material != nullptr ? material->GetInstanceID() : 0;
    SetGUIDrawBatchMaterials(g_ClipMaterial, g_TextClipMaterial);
    InitGUIClipTexture();
}

void ResetGUIDrawing()
{
    g_ClipTexture = 0;
    g_ClipMaterial = 0;
    g_TextClipMaterial = 0;
    SetGUIDrawBatchMaterials(0, 0);
}

void InstallGUIDrawing()
{
    GUIClipDevice device;
    device.getTargetSize = &ActiveTargetSize;
    device.applySetup = &ApplyClipSetup;
    device.setClipMatrix = &SetClipMatrix;
    device.beginPass = &OpenGUIDrawBatch;
    device.endPass = &CloseGUIDrawBatch;
    SetGUIClipDevice(device);
    GUIStyleRenderer renderer = GetGUIStyleRenderer();
    renderer.textureExists = &TextureExists;
    renderer.getTextureSize = &TextureSize;
    renderer.drawTexture = &DrawStyleTexture;
    renderer.measureText = &MeasureStyleText;
    renderer.drawText = &DrawStyleText;
    renderer.layoutText = &LayoutText;
    renderer.cursorPosition = &TextCursorPosition;
    renderer.lineSpacing = &FontLineSpacing;
    SetGUIStyleRenderer(renderer);
}
