/*
 * Builds the mesh for a 3D text component and keeps it attached to the MeshRenderer beside it.
 * Class initialisation hooks two events: adding the component attaches the generated mesh, and a
 * request from the font system rebuilds it. ApplyToMesh does the work: it picks a font, gets the
 * laid-out mesh from TextMeshGenerator, and copies it through the matrix from ComputeTextMatrix
 * into the component's own mesh. The setters only store values, so a change becomes visible at the
 * next ApplyToMesh.
 */
#include "Runtime/Meshes/TextMesh.h"

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "Runtime/TextLayout/UTF16String.h"

IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

namespace TextMeshUnit
{
// Hidden in the hierarchy, not saved, not unloaded with the scene.
constexpr int kGeneratedMeshHideFlags = 13;

// Caches the fallback font by instance ID for all text meshes; 0 makes GetFont look it up again.
int32_t g_BuiltinFontID = 0;

void OnTextMeshDidAddComponent(void* receiver, int, MessageData&)
{
    // The receiver arrives as an untyped pointer and must point to an Object; only then is the
    // checked cast to TextMesh valid.
    if (TextMesh* text = dynamic_cast<TextMesh*>(static_cast<Object*>(receiver)))
        text->SetupMeshRenderer();
}

void ApplyTextMeshHook(Object* object)
{
    if (TextMesh* text = dynamic_cast<TextMesh*>(object))
        text->ApplyToMesh();
}

void RegisterTextMeshRecord()
{
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(TextMesh::kClassId, Component::kClassId, TextMesh::GetClassStringStatic(), sizeof(TextMesh),
                  &ProduceObjectOf<TextMesh>, false);
}

void InitializeTextMeshClass()
{
    RegisterMessageHandler(TextMesh::kClassId, kDidAddComponent, &OnTextMeshDidAddComponent,
                           kDidAddComponent.parameterType);
    GetFontModuleHooks().applyTextMesh = &ApplyTextMeshHook;
}

void CleanupTextMeshClass()
{
    // The hook is cleared only if it is still this one, so a replacement installed by other code
    // survives.
    if (GetFontModuleHooks().applyTextMesh == &ApplyTextMeshHook)
        GetFontModuleHooks().applyTextMesh = nullptr;
    g_BuiltinFontID = 0;
}

MeshRenderer* MeshRendererOf(GameObject* gameObject)
{
    return gameObject != nullptr ? dynamic_cast<MeshRenderer*>(gameObject->FindComponentExact(MeshRenderer::kClassId))
                                 : nullptr;
}
} // namespace TextMeshUnit

// The mesh is looked up by ID, so if something else has destroyed it already, the lookup finds
// nothing and there is nothing to free.
TextMesh::~TextMesh()
{
    if (Object* mesh = m_MeshID != 0 ? FindObjectByInstanceId(m_MeshID) : nullptr)
        DestroyObjectNoChecks(mesh);
    m_MeshID = 0;
}

void TextMesh::SetDefaultValues()
{
    Component::SetDefaultValues();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    GameObject* gameObject = GetGameObject();
    // An inactive object gets no mesh on loading.
    if (gameObject != nullptr && gameObject->IsActive())
    {
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

// Also replaces a mesh that was destroyed elsewhere, because its stored ID then no longer
// resolves. The new mesh needs a nonzero instance ID, since that ID is the component's only link
// to it. If creation fails the ID stays 0 and the next call tries again.
Mesh* TextMesh::GetMesh()
{
    Mesh* mesh = m_MeshID != 0 ? dynamic_cast<Mesh*>(FindObjectByInstanceId(m_MeshID)) : nullptr;
    if (mesh == nullptr)
    {
        mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        if (mesh != nullptr)
        {
            if (mesh->GetInstanceID() == 0)
                Object::AllocateInstanceId(mesh);
            mesh->SetDefaultValues();
            mesh->OnAfterLoad(4);
            mesh->SetHideFlags(TextMeshUnit::kGeneratedMeshHideFlags);
        }
        m_MeshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
    return mesh;
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Get())
        return font;
    using TextMeshUnit::g_BuiltinFontID;
    // A cached ID that no longer resolves to a font falls through to a new lookup, which
    // overwrites it.
    if (g_BuiltinFontID != 0)
        if (Font* font = dynamic_cast<Font*>(PPtrResolve(g_BuiltinFontID)))
            return font;
    Font* font = GetFontModuleHooks().builtinFont != nullptr
                     ? GetFontModuleHooks().builtinFont()
                     : dynamic_cast<Font*>(GetBuiltinResourceTable().GetResource(Font::kClassId, "BuiltinFont.ttf"));
    g_BuiltinFontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

void TextMesh::SetupMeshRenderer()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    if (MeshRenderer* renderer = TextMeshUnit::MeshRendererOf(gameObject))
    {
        Mesh* mesh = GetMesh();
        renderer->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
    }
}

// Takes a layout point to local space. With anchor 4, alignment 1, width 100, height 20, pixel
// scale 0.1 and character size 1, ox is -50 and oy is 10; the alignment adds 50, so x is 0. The
// scale is 0.1 and the translation (0, 1), which maps layout y from 0 to 20 onto 1 to -1.
Matrix4x4f TextMesh::ComputeTextMatrix(float width, float height, float pixelScale) const
{
    // Anchors number a 3 by 3 grid row by row, so 5 means column 2, row 1. Values outside 0 to 8
    // are treated as 0.
    const int anchor = m_Anchor >= 0 && m_Anchor <= 8 ? m_Anchor : 0;
    const int column = anchor % 3;
    const int row = anchor / 3;
    // The text block's corner relative to the origin for the anchor, in layout pixels.
    const float ox = column == 0 ? 0.0f : (column == 1 ? -width * 0.5f : -width);
    const float oy = row == 0 ? 0.0f : (row == 1 ? height * 0.5f : height);
    float x = ox;
    if (m_Alignment == 1)
        x = ox + width * 0.5f;
    else if (m_Alignment == 2)
        x = ox + width;
    const float s = pixelScale * m_CharacterSize;
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 0) = s;
    matrix.Get(1, 1) = -s;
    matrix.Get(2, 2) = s;
    matrix.Get(0, 3) = x * s;
    matrix.Get(1, 3) = oy * s;
    // The depth offset is not multiplied by the scale, so changing the character size does not
    // move the text in depth.
    matrix.Get(2, 3) = m_OffsetZ;
    return matrix;
}

// Returns early, with the generated mesh's contents untouched, when there is no font or no layout
// result. The generator's mesh is only read, as the placement goes into the component's own copy.
void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    if (mesh == nullptr || font == nullptr)
        return;
    const UTF16String text(m_Text.c_str());
    TextMeshGenerator* generator = TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, m_RichText, false, m_Color,
                                                          m_FontSize, 0.0f, m_TabSize, m_LineSpacing, m_FontStyle);
    if (generator == nullptr || generator->GetMesh() == nullptr)
        return;
    const Rectf& rect = generator->GetRect();
    const Matrix4x4f matrix = ComputeTextMatrix(rect.width, rect.height, font->GetPixelScale());
    const Mesh& source = *generator->GetMesh();
    mesh->CopyTransformed(source, matrix);
    // The bounds come from transforming the source box with the same matrix as the vertices, so
    // they match the copied geometry without a pass over it.
    const AABB bounds = TransformAABB(source.GetLocalAABB(), matrix);
    mesh->SetBounds(bounds.m_Center, bounds.m_Extent);
    if (MeshRenderer* renderer = TextMeshUnit::MeshRendererOf(GetGameObject()))
        renderer->SetSharedMesh(mesh->GetInstanceID());
}

void RegisterTextMeshClass()
{
    AddClassRegistration(TextMesh::kClassId, &TextMeshUnit::RegisterTextMeshRecord,
                         &TextMeshUnit::InitializeTextMeshClass, nullptr, &TextMeshUnit::CleanupTextMeshClass);
}
