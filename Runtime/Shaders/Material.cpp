/*
 * Ties a shader to the property values, keywords and render queue it is drawn with. Values live
 * twice: unconverted in the saved maps, which are written to the asset, and in a property sheet,
 * which the passes read. BuildProperties makes the sheet, fills gaps in the saved maps from the
 * shader's defaults and lays the maps over the sheet; later setters update the sheet and refresh
 * the hashes that depend on the changed name. Setting a pass adds the material's keywords to the
 * global ones for the call, makes sure there is a sheet and applies the pass with the cached state
 * key.
 */
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnvTexture.h"
#include "base/Logging.h"

// The stored form of the saved properties: each map a list of (name text, value) pairs.
namespace MaterialTransferForm
{
// Supplies the type name for the stored reference. The reference is resolved elsewhere by ID and
// then cast to TexEnvTexture, so this type needs no members.
struct TextureRef
{
    static const char* GetClassStringStatic() { return "Texture"; }
};

// Carries the name as text, because name IDs belong to the running process and must not reach the
// file. TransferMaterial turns one into the other.
struct PropertyName
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "name");
    }
    std::string text;
};

struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct TexEnv
{
    static const char* GetTypeString() { return "MovraTexEnv"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(scale, "m_Scale", 0x200000);
        transfer.Transfer(offset, "m_Offset", 0x200000);
    }
    PPtr<TextureRef> texture;
    Vector2 scale;
    Vector2 offset;
};

struct Color
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.r, "r");
        transfer.Transfer(value.g, "g");
        transfer.Transfer(value.b, "b");
        transfer.Transfer(value.a, "a");
    }
    MaterialColor value;
};

// Mirrors MovraPropertySheet with texts as keys. The entries keep the order they were added in, so
// the sorted order given when writing is the order stored, and a name stored twice is still there
// twice until TransferMaterial drops the second.
struct SavedProperties
{
    static const char* GetTypeString() { return "MovraPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(texEnvs, "m_TexEnvs");
        transfer.Transfer(floats, "m_Floats");
        transfer.Transfer(colors, "m_Colors");
    }
    VectorMap<PropertyName, TexEnv> texEnvs;
    VectorMap<PropertyName, float> floats;
    VectorMap<PropertyName, Color> colors;
};
} // namespace MaterialTransferForm

// The least bytes each stored item takes, so that a count larger than the bytes left is
// refused before anything is allocated.
template <class Form, size_t kMinSize>
struct MaterialFormTraits
{
    static const char* GetTypeString() { return Form::GetTypeString(); }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = kMinSize;
    template <class TransferFunction>
    static void Transfer(Form& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
template <>
struct SerializeTraits<MaterialTransferForm::PropertyName> : MaterialFormTraits<MaterialTransferForm::PropertyName, 4>
{
};
// Two vectors of two floats take 16 bytes, which leaves 8 of the 24 for the texture reference.
template <>
struct SerializeTraits<MaterialTransferForm::TexEnv> : MaterialFormTraits<MaterialTransferForm::TexEnv, 24>
{
};
template <>
struct SerializeTraits<MaterialTransferForm::Color> : MaterialFormTraits<MaterialTransferForm::Color, 16>
{
};

namespace MaterialUnit
{
constexpr MemoryLabel kMaterialLabel = 40;
constexpr int kProduceMode = 4;
constexpr int kSharedHideFlags = 13;
int g_InstanceCloneClass = 0;
Material::InstanceCloneFunction g_InstanceClone = nullptr;

// Instance IDs instead of pointers: once the material has been destroyed the ID no longer resolves
// to one, and the getter makes a new material. 0 means none has been made.
int32_t g_DefaultMaterialID = 0;
int32_t g_EmptyMaterialID = 0;

Shader* ResolveShaderID(int32_t id)
{
    if (id == 0)
        return nullptr;
    Object* object = PPtrResolve(id);
    // Looked up at every pass: an object of exactly the shader type skips the cast's
    // hierarchy walk; anything else still goes through the cast.
    if (object != nullptr && typeid(*object) == typeid(Shader))
        return static_cast<Shader*>(object);
    return dynamic_cast<Shader*>(object);
}

// Sets the ID straight into the name object and asks for its text; PropertyNameID goes the other
// way.
std::string PropertyNameText(int nameID)
{
    FastPropertyName name;
    name.index = nameID;
    return name.GetName();
}

int PropertyNameID(const std::string& text)
{
    return FastPropertyName(text.c_str()).index;
}

// Sorted by name text as byte strings.
template <class Value>
std::vector<std::pair<std::string, Value>> SortedByName(const std::map<int, Value>& entries)
{
    // The maps are ordered by name ID, not by text. Sorting by text makes the written order depend
    // on the names alone, and the remap step in TransferMaterial relies on getting the same order
    // twice.
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(entries.size());
    for (const auto& entry : entries)
        out.emplace_back(PropertyNameText(entry.first), entry.second);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        // Plain byte order without regard to locale: capitals come before the underscore and the
        // underscore before small letters, as in Zeta, _Color, alpha.
        return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    return out;
}

// The material's keywords are added to the global ones while a pass is set up.
class ScopedMaterialKeywords
{
public:
    explicit ScopedMaterialKeywords(ShaderKeywordSet keywords) : m_Saved(GlobalShaderKeywords)
    {
        // With global bits 0101 and material bits 0010 the passes see 0111.
        GlobalShaderKeywords = m_Saved | keywords;
    }
    // Puts the whole saved set back, on early returns too. A change made to the global keywords
    // during the scope is therefore lost.
    ~ScopedMaterialKeywords() { GlobalShaderKeywords = m_Saved; }
    ScopedMaterialKeywords(const ScopedMaterialKeywords&) = delete;
    ScopedMaterialKeywords& operator=(const ScopedMaterialKeywords&) = delete;

private:
    ShaderKeywordSet m_Saved;
};

void RegisterMaterialRecord()
{
    if (FindClassRecord(NamedObject::kClassId) == nullptr)
        EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(Material::kClassId, NamedObject::kClassId, Material::GetClassStringStatic(), sizeof(Material),
                  &ProduceObjectOf<Material>, false);
}
} // namespace MaterialUnit

// ---- Saved properties ----

void MovraPropertySheet::CopyMissingFrom(const MovraPropertySheet& source)
{
    // Inserting into a map leaves existing keys alone: {1: 0.5} with a source of {1: 0.9, 2: 3}
    // becomes {1: 0.5, 2: 3}.
    texEnvs.insert(source.texEnvs.begin(), source.texEnvs.end());
    floats.insert(source.floats.begin(), source.floats.end());
    colors.insert(source.colors.begin(), source.colors.end());
}

// Fills gaps from a shader's defaults without touching what is there: a saved float of 0.7 stays
// 0.7 when the default is 0.1. Entries this shader does not declare stay too, so values set for
// another shader are still there after switching back to it.
void MovraPropertySheet::AddMissingFromShader(const Prismel::PropertySheet& defaults)
{
    for (const auto& entry : defaults.GetFloatEntries())
        floats.emplace(entry.first, entry.second);
    const auto& textures = defaults.GetTextureEntries();
    for (const auto& entry : defaults.GetVectorEntries())
    {
        // A texture's placement and texel-size companions are not properties of their own.
        const float* address = entry.second.data();
        // A texture entry points at the floats of its companion vectors, so comparing addresses
        // finds them without knowing how they are named.
        bool companion = false;
        for (const auto& texture : textures)
            companion = companion || texture.second.scaleOffset == address || texture.second.texelSize == address;
        if (companion)
            continue;
        colors.emplace(entry.first, MaterialColor{entry.second[0], entry.second[1], entry.second[2], entry.second[3]});
    }
    for (const auto& entry : textures)
    {
        if (texEnvs.count(entry.first) != 0)
            continue;
        MovraTexEnv saved;
        // The shader's placement becomes the saved one: scaleOffset {2, 2, 0.5, 0} gives scale (2,
        // 2) and offset (0.5, 0). The texture itself is not taken over, so textureID keeps its
        // initial value.
        if (const Prismel::TexEnv* env = entry.second.texEnv.get())
        {
            saved.scale[0] = env->scaleOffset[0];
            saved.scale[1] = env->scaleOffset[1];
            saved.offset[0] = env->scaleOffset[2];
            saved.offset[1] = env->scaleOffset[3];
        }
        texEnvs.emplace(entry.first, saved);
    }
}

// Writes the saved values over a sheet, but just for names the sheet already has. Values saved for
// another shader stay in the maps and out of the sheet.
void MovraPropertySheet::ApplyToSheet(Prismel::PropertySheet& sheet) const
{
    for (const auto& entry : floats)
    {
        if (sheet.FindFloat(entry.first) != nullptr)
            sheet.SetFloat(entry.first, entry.second);
    }
    for (const auto& entry : colors)
    {
        if (sheet.FindVector(entry.first) == nullptr)
            continue;
        // Colours are saved unconverted and converted on their way into the sheet, while plain
        // vectors go in as they are. Storing the converted value back in the map would convert it
        // again at the next rebuild.
        const MaterialColor value =
            sheet.IsColorProperty(entry.first) ? ColorToActiveSpace(entry.second) : entry.second;
        sheet.SetVector(entry.first, value.r, value.g, value.b, value.a);
    }
    for (const auto& entry : texEnvs)
    {
        if (sheet.FindTexEnv(entry.first) == nullptr)
            continue;
        // An ID that leads to no texture gives null here; the scale and offset are still set.
        Prismel::TexEnvTexture* texture = dynamic_cast<Prismel::TexEnvTexture*>(PPtrResolve(entry.second.textureID));
        sheet.SetTextureWithScaleOffset(entry.first, texture, entry.second.scale[0], entry.second.scale[1],
                                        entry.second.offset[0], entry.second.offset[1]);
    }
}

std::vector<std::pair<std::string, MovraTexEnv>> MovraPropertySheet::SortedTexEnvs() const
{
    return MaterialUnit::SortedByName(texEnvs);
}

std::vector<std::pair<std::string, float>> MovraPropertySheet::SortedFloats() const
{
    return MaterialUnit::SortedByName(floats);
}

std::vector<std::pair<std::string, MaterialColor>> MovraPropertySheet::SortedColors() const
{
    return MaterialUnit::SortedByName(colors);
}

// ---- Object life ----

Material::Material(MemoryLabel label, int mode) : NamedObject(label, mode) {}

Material::~Material()
{
    DropSheet();
}

// Clears the owner before giving up the reference: the sheet is released, not deleted, so another
// holder may keep it alive and must not reach a material that is gone.
void Material::DropSheet()
{
    if (m_Sheet == nullptr)
        return;
    m_Sheet->SetOwner(nullptr);
    m_Sheet->Release();
    m_Sheet = nullptr;
}

// Resets the queue, the sheet and the saved maps; the shader reference and the keyword names stay.
// With neither its own shader nor a default one there is nothing to build from, so it stops with
// empty maps and no sheet, and a later GetProperties tries again.
void Material::SetDefaultValues()
{
    m_CustomRenderQueue = -1;
    DropSheet();
    m_PropertiesDirty = true;
    m_SavedProperties.Clear();
    if (ResolveShader() == nullptr && Shader::GetDefault() == nullptr)
        return;
    UpdateKeywordSet();
    BuildProperties();
}

void Material::OnAfterLoad(int)
{
    // The stored names must become bits first: BuildProperties ends by hashing passes with
    // m_KeywordSet, and an old set would give hashes for the wrong keywords.
    UpdateKeywordSet();
    DropSheet();
    m_PropertiesDirty = true;
    BuildProperties();
}

int Material::GetRuntimeMemorySize() const
{
    int size = NamedObject::GetRuntimeMemorySize();
    if (m_Sheet != nullptr)
        size += static_cast<int>(m_Sheet->GetMemorySize());
    return size;
}

// ---- Stored form ----

namespace MaterialUnit
{
// One routine serves writing, reading, remapping and type-tree building, so the field order cannot
// differ between them. Modes other than reading first copy the saved maps into the stored form;
// reading and remapping copy their results back afterwards.
template <class TransferFunction>
void TransferMaterial(Material& material, int32_t& shaderID, std::vector<std::string>& keywords,
                      int32_t& customQueue, MovraPropertySheet& saved, TransferFunction& transfer)
{
    using namespace MaterialTransferForm;
    transfer.SetVersion(3);
    material.NamedObject::Transfer(transfer);
    // A local reference carries the ID through the transfer. It is written back after reading and
    // remapping, while saving leaves the material's field alone.
    PPtr<Shader> shader(shaderID);
    transfer.Transfer(shader, "m_Shader");
    transfer.Transfer(keywords, "m_ShaderKeywords");
    transfer.Transfer(customQueue, "m_CustomRenderQueue");

    SavedProperties form;
    if constexpr (!TransferFunction::kIsReading)
    {
        for (const auto& entry : saved.SortedTexEnvs())
        {
            TexEnv env;
            env.texture = PPtr<TextureRef>(entry.second.textureID);
            env.scale = Vector2{entry.second.scale[0], entry.second.scale[1]};
            env.offset = Vector2{entry.second.offset[0], entry.second.offset[1]};
            form.texEnvs.entries.emplace_back(PropertyName{entry.first}, env);
        }
        for (const auto& entry : saved.SortedFloats())
            form.floats.entries.emplace_back(PropertyName{entry.first}, entry.second);
        for (const auto& entry : saved.SortedColors())
            form.colors.entries.emplace_back(PropertyName{entry.first}, Color{entry.second});
    }
    transfer.Transfer(form, "m_SavedProperties");

    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemap)
        shaderID = shader.GetInstanceID();
    if constexpr (TransferFunction::kIsReading)
    {
        // File order; of a name stored twice the first entry stays.
        saved.Clear();
        for (const auto& entry : form.texEnvs.entries)
        {
            MovraTexEnv env;
            env.textureID = entry.second.texture.GetInstanceID();
            env.scale[0] = entry.second.scale.x;
            env.scale[1] = entry.second.scale.y;
            env.offset[0] = entry.second.offset.x;
            env.offset[1] = entry.second.offset.y;
            saved.texEnvs.emplace(PropertyNameID(entry.first.text), env);
        }
        for (const auto& entry : form.floats.entries)
            saved.floats.emplace(PropertyNameID(entry.first.text), entry.second);
        for (const auto& entry : form.colors.entries)
            saved.colors.emplace(PropertyNameID(entry.first.text), entry.second.value);
    }
    if constexpr (TransferFunction::kIsRemap)
    {
        // The texture references were visited in name order.
        const auto sorted = saved.SortedTexEnvs();
        // The names are unchanged since the form was filled, so position i means the same texture
        // in both lists: with _BumpMap and _MainTex saved, entry 1 holds the new ID of _MainTex.
        // Just the IDs are replaced; scale and offset stay.
        for (size_t i = 0; i < sorted.size() && i < form.texEnvs.entries.size(); ++i)
            saved.texEnvs[PropertyNameID(sorted[i].first)].textureID =
                form.texEnvs.entries[i].second.texture.GetInstanceID();
    }
}
} // namespace MaterialUnit

// When there is a sheet, BuildProperties has already filled the maps from the shader. Without one
// it is done here, through the material's own shader alone, so a missing shader does not bring the
// default shader's properties into the asset.
void Material::VirtualWrite(BinaryWriteTransfer& transfer)
{
    // The written asset lists every property its shader declares.
    if (m_Sheet == nullptr)
    {
        Shader* shader = MaterialUnit::ResolveShaderID(m_ShaderID);
        if (shader != nullptr && shader->GetRuntimeShader() != nullptr && shader->GetRuntimeShader()->defaultSheet)
            m_SavedProperties.AddMissingFromShader(*shader->GetRuntimeShader()->defaultSheet);
    }
    MaterialUnit::TransferMaterial(*this, m_ShaderID, m_ShaderKeywords, m_CustomRenderQueue, m_SavedProperties,
                                   transfer);
}

// Replaces the stored values but not the keyword bits, the sheet or the hashes; OnAfterLoad must
// follow to rebuild those.
void Material::VirtualRead(BinaryReadTransfer& transfer)
{
    MaterialUnit::TransferMaterial(*this, m_ShaderID, m_ShaderKeywords, m_CustomRenderQueue, m_SavedProperties,
                                   transfer);
}

void Material::VirtualRemapPPtrs(PPtrRemapTransfer& transfer)
{
    MaterialUnit::TransferMaterial(*this, m_ShaderID, m_ShaderKeywords, m_CustomRenderQueue, m_SavedProperties,
                                   transfer);
}

void Material::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginField("Base", GetClassStringStatic(), this, 0);
    MaterialUnit::TransferMaterial(*this, m_ShaderID, m_ShaderKeywords, m_CustomRenderQueue, m_SavedProperties,
                                   transfer);
    transfer.EndField();
}

// Adds the same fields as VirtualBuildTypeTree without opening the Base node, so they land under
// the node the caller has open.
void Material::BuildMaterialTypeTreeFields(TypeTreeBuildTransfer& transfer)
{
    MaterialUnit::TransferMaterial(*this, m_ShaderID, m_ShaderKeywords, m_CustomRenderQueue, m_SavedProperties,
                                   transfer);
}

// ---- Creation ----

Material* Material::Produce(int mode)
{
    Object* produced = ProduceObject(kClassId, 0, MaterialUnit::kMaterialLabel, kCreateObjectDefault);
    Material* material = dynamic_cast<Material*>(produced);
    if (material == nullptr)
    {
        // An object of another type was created but nobody will hold it, so it is destroyed before
        // giving up.
        if (produced != nullptr)
            DestroyObjectNoChecks(produced);
        return nullptr;
    }
    // No shader has been set yet, so both calls work with the default shader, and the properties
    // it declares end up in the saved maps.
    material->SetDefaultValues();
    material->OnAfterLoad(mode);
    return material;
}

// Null, or an object that is not a shader, gives null. The shader reference is set directly and
// BuildProperties runs once after it, replacing the sheet Produce made for the default shader.
Material* Material::CreateMaterial(Object* shaderObject, int hideFlags)
{
    Shader* shader = dynamic_cast<Shader*>(shaderObject);
    if (shader == nullptr)
        return nullptr;
    Material* material = Produce(MaterialUnit::kProduceMode);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader->GetName());
    material->m_ShaderID = shader->GetInstanceID();
    material->BuildProperties();
    return material;
}

// Builds a fresh sheet from the merged saved maps. Values the source holds in its sheet alone,
// such as matrices and buffers, are not carried over this way; GetInstantiated copies the sheet
// itself.
Material* Material::CreateMaterialCopy(const Material& source, int hideFlags)
{
    Material* material = Produce(MaterialUnit::kProduceMode);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_ShaderID = source.m_ShaderID;
    // The new material's saved maps already hold the error shader's declared properties;
    // the source's values win only where the name is new, as stored.
    material->m_SavedProperties.CopyMissingFrom(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

// The shader must have its text and be loaded before CreateMaterial runs, because BuildProperties
// reads the runtime shader. Shader and material get the same hide flags.
Material* Material::CreateMaterialFromShaderText(const std::string& text, int hideFlags)
{
    Object* produced = ProduceObject(Shader::kClassId, 0, MaterialUnit::kMaterialLabel, kCreateObjectDefault);
    Shader* shader = dynamic_cast<Shader*>(produced);
    if (shader == nullptr)
    {
        if (produced != nullptr)
            DestroyObjectNoChecks(produced);
        return nullptr;
    }
    shader->SetDefaultValues();
    shader->SetHideFlags(hideFlags);
    shader->SetScript(text, true);
    shader->OnAfterLoad(MaterialUnit::kProduceMode);
    return CreateMaterial(shader, hideFlags);
}

// Tries the kept ID, then the shader named Diffuse, then the default shader. If no material can be
// made, 0 is kept and the next call tries again.
Material* Material::GetDefault()
{
    if (Material* kept = dynamic_cast<Material*>(PPtrResolve(MaterialUnit::g_DefaultMaterialID)))
        return kept;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader("Diffuse");
    if (shader == nullptr)
        shader = Shader::GetDefault();
    Material* material = CreateMaterial(shader, MaterialUnit::kSharedHideFlags);
    MaterialUnit::g_DefaultMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Sets no shader of its own, so GetShader answers with the default one when the material is drawn.
Material* Material::GetEmptyMaterial()
{
    if (Material* kept = dynamic_cast<Material*>(PPtrResolve(MaterialUnit::g_EmptyMaterialID)))
        return kept;
    Material* material = Produce(MaterialUnit::kProduceMode);
    if (material != nullptr)
        material->SetHideFlags(MaterialUnit::kSharedHideFlags);
    MaterialUnit::g_EmptyMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Gives the owner a material of its own, with null standing for the default material. Renderer 12
// asking for a material owned by 0 gets a copy owned by 12; asking again with that copy returns
// the same object, so repeated calls do not pile up copies.
Material* Material::GetInstantiated(Material* material, Object* owner, bool allowInEditMode)
{
    if (material == nullptr)
        material = GetDefault();
    if (material == nullptr)
        return nullptr;
    const int32_t ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (material->m_OwnerInstanceID == ownerID)
        return material;
    // This just logs; the copy is still made.
    if (!allowInEditMode && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          ownerID);
    // The class must match exactly. The registered function can then make an object of that class,
    // where Produce would give a plain Material.
    const bool ownClone = MaterialUnit::g_InstanceClone != nullptr &&
                          material->GetClassIdOfInstance() == MaterialUnit::g_InstanceCloneClass;
    Material* copy = ownClone ? MaterialUnit::g_InstanceClone(*material) : Produce(MaterialUnit::kProduceMode);
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_ShaderID = material->m_ShaderID;
    copy->m_OwnerInstanceID = ownerID;
    // Copying the sheet instead of rebuilding it keeps values that are not in the saved maps, such
    // as matrices and buffers. The sheet Produce made is dropped first, and the copied one gets
    // the new material as its owner.
    if (material->m_Sheet != nullptr)
    {
        copy->DropSheet();
        copy->m_Sheet = new Prismel::PropertySheet(*material->m_Sheet);
        copy->m_Sheet->SetOwner(copy);
    }
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_KeywordSet = material->m_KeywordSet;
    // The hashes come from the shader, sheet and keywords taken over above, so they are copied
    // rather than computed again.
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_ShadowCollectorHash = material->m_ShadowCollectorHash;
    copy->m_StateKey = material->m_StateKey;
    return copy;
}

// There is room for one class: a later call replaces the earlier registration, and a null function
// removes it.
void Material::SetInstanceCloneFunction(int classID, InstanceCloneFunction clone)
{
    MaterialUnit::g_InstanceCloneClass = classID;
    MaterialUnit::g_InstanceClone = clone;
}

bool Material::HasInstanceCloneFunction(int classID)
{
    return MaterialUnit::g_InstanceClone != nullptr && MaterialUnit::g_InstanceCloneClass == classID;
}

// ---- Shader and passes ----

Shader* Material::ResolveShader() const
{
    return MaterialUnit::ResolveShaderID(m_ShaderID);
}

// Null clears the reference and leaves the current sheet in place. Otherwise the sheet is rebuilt
// for the new shader before the display lists are released; saved values under names that both
// shaders declare carry over.
void Material::SetShader(Shader* shader)
{
    if (shader == nullptr)
    {
        m_ShaderID = 0;
        return;
    }
    m_ShaderID = shader->GetInstanceID();
    BuildProperties();
    ReleaseDisplayLists();
}

// Drawing, the pass count and the render queue go through this fallback, and the answer is still
// null when there is no default shader. GetTag and the hashes use ResolveShader instead, so for
// them a missing shader is no shader.
Shader* Material::GetShader() const
{
    if (Shader* shader = ResolveShader())
        return shader;
    return Shader::GetDefault();
}

// Counts the passes of the active subshader. A negative or too large activeSubShader, like a
// missing shader, gives 0.
int Material::GetPassCount()
{
    Shader* shader = GetShader();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        static_cast<size_t>(runtime->activeSubShader) >= runtime->subShaders.size())
        return 0;
    return runtime->subShaders[static_cast<size_t>(runtime->activeSubShader)]->passCount;
}

bool Material::IsPassSupported(int pass)
{
    Shader* shader = GetShader();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        static_cast<size_t>(runtime->activeSubShader) >= runtime->subShaders.size())
        return false;
    const Prismel::SubShader& sub = *runtime->subShaders[static_cast<size_t>(runtime->activeSubShader)];
    if (pass < 0 || pass >= sub.passCount)
        return false;
    const QualitySettings* quality = GetQualitySettings();
    const uint32_t available = quality != nullptr && quality->GetCurrent().softVegetation ? 1u : 0u;
    // The low 16 bits name the options the pass requires, and it is refused if one of them is not
    // available. Requiring 1 with soft vegetation off gives 1 & 0xFFFF = 1, unsupported; with it
    // on, 1 & 0xFFFE = 0, supported. Bit 0 is the one option offered here, so a pass requiring 2
    // is refused either way.
    const uint32_t required = sub.passes[static_cast<size_t>(pass)]->lightModeAndOptions & 0xFFFFu;
    return (required & (available ^ 0xFFFFu)) == 0;
}

std::string Material::GetTag(const std::string& tagName, bool activeSubShaderOnly, const std::string& defaultValue)
{
    Shader* shader = ResolveShader();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return defaultValue;
    // A negative result means that no subshader has the tag, and the caller's default is returned.
    const int found = runtime->FindSubShaderByTag(Prismel::GetTagID(tagName), activeSubShaderOnly ? 1 : 0);
    return found >= 0 ? Prismel::GetTagName(found) : defaultValue;
}

// A custom queue wins from 0 upwards; the -1 set by SetDefaultValues hands the choice to the
// shader. With no runtime shader at all the answer is 2000.
int Material::GetActualRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->renderQueue : 2000;
}

namespace
{
void (*g_PendingDrawFlush)() = nullptr;
}

// Holds a single callback; a later call replaces it and null turns the flushing off.
void SetPendingDrawFlush(void (*flush)())
{
    g_PendingDrawFlush = flush;
}

void FlushPendingDraws()
{
    if (g_PendingDrawFlush != nullptr)
        g_PendingDrawFlush();
}

const ShaderChannelBindings* Material::ApplyShaderPass(Shader& shader, Prismel::Pass* pass)
{
    // Draws still waiting were queued under the state set so far, so they must go out before a new
    // pass changes it. This happens even if no pass is applied afterwards.
    FlushPendingDraws();
    if (pass == nullptr || m_Sheet == nullptr)
        return nullptr;
    return Prismel::Pass::ApplyPass(*pass, m_StateKey, m_Sheet, &shader);
}

const ShaderChannelBindings* Material::SetPass(int pass, int subShader)
{
    return SetPassWithSubShader(pass, nullptr, subShader);
}

// Applies a pass of the material's own shader, or of another shader with this material's values
// and keywords. A null result means that nothing was applied: no runtime shader, no sheet, or a
// subshader or pass index out of range.
const ShaderChannelBindings* Material::SetPassWithSubShader(int pass, Shader* shader, int subShader)
{
    // The material's own shader is resolved once per pass, for the comparison and the draw.
    Shader* own = GetShader();
    const bool ownShader = shader == nullptr || shader == own;
    if (ownShader)
        shader = own;
    // Must stand before BuildProperties and the pass, so that both run with the combined keywords;
    // the old set comes back on each return below.
    MaterialUnit::ScopedMaterialKeywords keywords(m_KeywordSet);
    if (m_Sheet == nullptr)
        BuildProperties();
    // Display lists recorded with old property values are dropped before the next use. Drawing
    // with another shader skips this.
    if (ownShader && m_PropertiesDirty)
        ReleaseDisplayLists();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return nullptr;
    if (subShader < 0)
        subShader = runtime->activeSubShader;
    // Still negative when the caller passed a negative index and the shader has no active
    // subshader.
    if (subShader < 0 || static_cast<size_t>(subShader) >= runtime->subShaders.size())
        return nullptr;
    const Prismel::SubShader& sub = *runtime->subShaders[static_cast<size_t>(subShader)];
    if (pass < 0 || pass >= sub.passCount || static_cast<size_t>(pass) >= sub.passes.size())
        return nullptr;
    return ApplyShaderPass(*shader, sub.passes[static_cast<size_t>(pass)]);
}

const ShaderChannelBindings* Material::SetShadowCasterPass(int subShader)
{
    return SetShadowCasterPassWithShader(nullptr, subShader);
}

// Null means the material's own shader or the default one. The shader may have no caster pass for
// this subshader; ApplyShaderPass takes the null and returns null.
const ShaderChannelBindings* Material::SetShadowCasterPassWithShader(Shader* shader, int subShader)
{
    MaterialUnit::ScopedMaterialKeywords keywords(m_KeywordSet);
    if (shader == nullptr)
        shader = GetShader();
    if (shader == nullptr)
        return nullptr;
    if (m_Sheet == nullptr)
        BuildProperties();
    return ApplyShaderPass(*shader, shader->GetShadowCasterPass(subShader));
}

const ShaderChannelBindings* Material::SetShadowCollectorPass(int subShader)
{
    return SetShadowCollectorPassWithShader(nullptr, subShader);
}

// Works like SetShadowCasterPassWithShader: the keywords go in first, then the sheet is ensured,
// because ApplyShaderPass does nothing without one.
const ShaderChannelBindings* Material::SetShadowCollectorPassWithShader(Shader* shader, int subShader)
{
    MaterialUnit::ScopedMaterialKeywords keywords(m_KeywordSet);
    if (shader == nullptr)
        shader = GetShader();
    if (shader == nullptr)
        return nullptr;
    if (m_Sheet == nullptr)
        BuildProperties();
    return ApplyShaderPass(*shader, shader->GetShadowCollectorPass(subShader));
}

// ---- Keywords ----

void Material::SetShaderKeywords(const std::vector<std::string>& keywords)
{
    // The names are what gets stored; the bit set is derived from them and the hashes from the bit
    // set, so the three must be updated in this order.
    m_ShaderKeywords = keywords;
    UpdateKeywordSet();
    UpdateHashes();
}

void Material::EnableKeyword(const std::string& name)
{
    // A name already in the list is not added again, and the hashes are then still right.
    if (std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name) != m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.push_back(name);
    UpdateKeywordSet();
    UpdateHashes();
}

void Material::DisableKeyword(const std::string& name)
{
    auto it = std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name);
    if (it == m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.erase(it);
    UpdateKeywordSet();
    UpdateHashes();
}

// Looks at the material's own list; a keyword enabled globally does not show here.
bool Material::IsKeywordEnabled(const std::string& name) const
{
    return std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name) != m_ShaderKeywords.end();
}

void Material::UpdateKeywordSet()
{
    // Rebuilt from nothing, so that a name taken out of the list also loses its bit.
    m_KeywordSet = 0;
    for (const std::string& keyword : m_ShaderKeywords)
        ::EnableKeyword(m_KeywordSet, ShaderKeywordMap::Create(keyword));
}

// ---- Sheet and hashes ----

Prismel::PropertySheet* Material::GetProperties()
{
    // Built on first use. The answer can still be null, when neither the material's shader nor the
    // default one has a runtime shader, and callers check for that.
    if (m_Sheet == nullptr)
        BuildProperties();
    return m_Sheet;
}

// Makes a new sheet from the shader and the saved maps. Values set on the old sheet but not kept
// in the maps, such as matrices and buffers, do not survive. Without a runtime shader the material
// is left with no sheet.
void Material::BuildProperties()
{
    DropSheet();
    Shader* shader = GetShader();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return;
    m_Sheet = runtime->CreatePropertySheet();
    m_Sheet->SetOwner(this);
    // Defaults fill the gaps first and the saved values go over the sheet after that. With 0.7
    // saved and a shader default of 0.1, the map keeps 0.7 and the sheet ends at 0.7. The hashes
    // read the sheet, so they come last.
    if (runtime->defaultSheet != nullptr)
        m_SavedProperties.AddMissingFromShader(*runtime->defaultSheet);
    m_SavedProperties.ApplyToSheet(*m_Sheet);
    UpdateHashes();
}

// Computes the requested hashes and leaves the others as they are. It needs the material's own
// shader and an existing sheet, and does nothing without them; it does not build the sheet, as
// BuildProperties calls it through UpdateHashes.
void Material::CollectHashes(bool caster, bool collector, bool state)
{
    Shader* shader = ResolveShader();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || m_Sheet == nullptr)
        return;
    // A shader without the pass gives 0, the same value UpdateHashes starts from.
    auto hashOf = [this](Prismel::Pass* pass) {
        return pass != nullptr ? static_cast<int32_t>(Prismel::Pass::ComputeParameterHash(*pass, m_KeywordSet, m_Sheet))
                               : 0;
    };
    if (caster)
        m_ShadowCasterHash = hashOf(shader->GetShaderWideShadowCasterPass());
    if (collector)
        m_ShadowCollectorHash = hashOf(shader->GetShaderWideShadowCollectorPass());
    if (state)
    {
        // The key is a hash over the properties that the shader's render states read. The state
        // objects for it are made at once, as ApplyShaderPass later hands this same key to the
        // pass.
        m_StateKey = static_cast<int32_t>(Prismel::HashPropertyFloats(runtime->stateProperties, *m_Sheet));
        runtime->CreateStateObjectsForKey(m_StateKey, m_Sheet);
    }
}

void Material::ReleaseAllDisplayLists()
{
    std::vector<Object*> materials;
    FindAllObjectsOfClass(kClassId, &materials, false);
    for (Object* object : materials)
        if (Material* material = dynamic_cast<Material*>(object))
            material->ReleaseDisplayLists();
}

void Material::UpdateAllHashes()
{
    std::vector<Object*> materials;
    FindAllObjectsOfClass(kClassId, &materials, false);
    for (Object* object : materials)
        if (Material* material = dynamic_cast<Material*>(object))
            material->UpdateHashes();
}

void Material::UpdateHashes()
{
    // Cleared first because CollectHashes may return early; the hashes of an earlier shader or
    // sheet would otherwise remain.
    m_ShadowCollectorHash = 0;
    m_ShadowCasterHash = 0;
    m_StateKey = 0;
    CollectHashes(true, true, true);
}

// Cheaper than UpdateHashes after a single change: a name that neither shadow pass nor a render
// state reads costs two lookups and a search, and the hashes stay as they are.
void Material::UpdateHashesForProperty(int nameID)
{
    Shader* shader = ResolveShader();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || m_Sheet == nullptr)
        return;
    // Only what reads the name is hashed again.
    Prismel::Pass* caster = shader->GetShaderWideShadowCasterPass();
    Prismel::Pass* collector = shader->GetShaderWideShadowCollectorPass();
    const bool state = std::find(runtime->stateProperties.begin(), runtime->stateProperties.end(), nameID) !=
                       runtime->stateProperties.end();
    CollectHashes(caster != nullptr && caster->UsesProperty(nameID), collector != nullptr && collector->UsesProperty(nameID),
                  state);
}

// ---- Property operations ----

void Material::SetFloat(int nameID, float value)
{
    // An existing saved entry is updated so that the value is stored and survives a rebuild. A
    // name the maps do not have gets no entry and lives in the sheet alone.
    auto saved = m_SavedProperties.floats.find(nameID);
    if (saved != m_SavedProperties.floats.end())
        saved->second = value;
    if (Prismel::PropertySheet* sheet = GetProperties())
    {
        // Marks the sheet as changed, which makes the next SetPassWithSubShader with the own
        // shader release the display lists.
        SetPropertiesDirty();
        sheet->SetFloat(nameID, value);
    }
    UpdateHashesForProperty(nameID);
}

float Material::GetFloat(int nameID)
{
    Prismel::PropertySheet* sheet = GetProperties();
    // A name the sheet does not have, or a missing sheet, reads as 0.
    const float* value = sheet != nullptr ? sheet->FindFloat(nameID) : nullptr;
    return value != nullptr ? *value : 0.0f;
}

void Material::SetColor(int nameID, const MaterialColor& color)
{
    auto saved = m_SavedProperties.colors.find(nameID);
    if (saved != m_SavedProperties.colors.end())
        saved->second = color;
    if (Prismel::PropertySheet* sheet = GetProperties())
    {
        SetPropertiesDirty();
        // The map above keeps the colour as given, the sheet gets it in the active colour space,
        // and GetColor converts it back.
        const MaterialColor value = sheet->IsColorProperty(nameID) ? ColorToActiveSpace(color) : color;
        sheet->SetVector(nameID, value.r, value.g, value.b, value.a);
    }
    UpdateHashesForProperty(nameID);
}

void Material::SetColorComponent(int nameID, int index, float value)
{
    // 0 to 3 stand for r, g, b and a; other indices change nothing.
    if (index < 0 || index > 3)
        return;
    auto saved = m_SavedProperties.colors.find(nameID);
    if (saved != m_SavedProperties.colors.end())
    {
        // MaterialColor has named members, so this table turns the index into the right one: index
        // 2 writes b.
        float* channels[4] = {&saved->second.r, &saved->second.g, &saved->second.b, &saved->second.a};
        *channels[index] = value;
    }
    if (Prismel::PropertySheet* sheet = GetProperties())
    {
        SetPropertiesDirty();
        // The index goes along with the value, so that the conversion knows which channel it
        // handles.
        const float converted = sheet->IsColorProperty(nameID) ? ColorComponentToActiveSpace(index, value) : value;
        sheet->SetVectorComponent(nameID, index, converted);
    }
    UpdateHashesForProperty(nameID);
}

MaterialColor Material::GetColor(int nameID)
{
    Prismel::PropertySheet* sheet = GetProperties();
    const float* four = sheet != nullptr ? sheet->FindVector(nameID) : nullptr;
    if (four == nullptr)
        return MaterialColor{};
    const MaterialColor value{four[0], four[1], four[2], four[3]};
    // Undoes the conversion made when the colour went into the sheet, so callers get the colour in
    // the space they set it in.
    return sheet->IsColorProperty(nameID) ? ColorFromActiveSpace(value) : value;
}

void Material::SetMatrix(int nameID, const Matrix4x4f& matrix)
{
    // Matrices have no place in the saved maps: they are not written to the asset and are lost
    // when BuildProperties makes a new sheet.
    if (Prismel::PropertySheet* sheet = GetProperties())
    {
        SetPropertiesDirty();
        sheet->SetValueBlock(nameID, 16, matrix.GetPtr());
    }
    UpdateHashesForProperty(nameID);
}

Matrix4x4f Material::GetMatrix(int nameID)
{
    Matrix4x4f answer;
    Prismel::PropertySheet* sheet = GetProperties();
    int count = 0;
    const float* values = sheet != nullptr ? sheet->FindMatrix(nameID, count) : nullptr;
    // A value block of another length is not a 4 x 4 matrix; the default-constructed matrix is
    // returned then.
    if (values != nullptr && count == 16)
        answer.CopyFrom(values);
    return answer;
}

// Passing null, or an object that is not a texture, clears the saved reference to 0 and sets a
// null texture in the sheet.
void Material::SetTexture(int nameID, Object* texture)
{
    // A reference of another class counts as no texture.
    Prismel::TexEnvTexture* usable = dynamic_cast<Prismel::TexEnvTexture*>(texture);
    auto saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved != m_SavedProperties.texEnvs.end())
        saved->second.textureID = usable != nullptr ? texture->GetInstanceID() : 0;
    // The sheet is touched only if the material's own shader is there. The saved ID is updated
    // before that in either case, so the texture takes effect once a sheet is built from the maps.
    Shader* shader = ResolveShader();
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
    {
        if (Prismel::PropertySheet* sheet = GetProperties())
        {
            SetPropertiesDirty();
            sheet->SetTexture(nameID, usable);
        }
    }
    UpdateHashesForProperty(nameID);
}

Object* Material::GetTexture(int nameID)
{
    // Called for its side effect: building the sheet adds the shader's textures to the saved maps,
    // which are searched next.
    GetProperties();
    auto saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved == m_SavedProperties.texEnvs.end())
        return nullptr;
    // Resolved again from the ID at each call, so a texture that no longer exists gives null
    // instead of a stale pointer.
    Object* object = PPtrResolve(saved->second.textureID);
    return dynamic_cast<Prismel::TexEnvTexture*>(object) != nullptr ? object : nullptr;
}

void Material::SetTextureOffset(int nameID, float x, float y)
{
    auto saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved != m_SavedProperties.texEnvs.end())
    {
        saved->second.offset[0] = x;
        saved->second.offset[1] = y;
    }
    // Offset and scale are set apart from the texture, so placement can change while the texture
    // stays.
    if (Prismel::PropertySheet* sheet = GetProperties())
    {
        SetPropertiesDirty();
        sheet->SetTextureOffset(nameID, x, y);
    }
    UpdateHashesForProperty(nameID);
}

void Material::SetTextureScale(int nameID, float x, float y)
{
    auto saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved != m_SavedProperties.texEnvs.end())
    {
        saved->second.scale[0] = x;
        saved->second.scale[1] = y;
    }
    if (Prismel::PropertySheet* sheet = GetProperties())
    {
        SetPropertiesDirty();
        sheet->SetTextureScale(nameID, x, y);
    }
    UpdateHashesForProperty(nameID);
}

// The slots follow the sheet's scaleOffset order: 0 and 1 are the scale, 2 and 3 the offset. Index
// 2 therefore writes offset[0] in the saved entry.
void Material::SetTextureScaleOffsetComponent(int nameID, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    auto saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved != m_SavedProperties.texEnvs.end())
    {
        float* slots[4] = {&saved->second.scale[0], &saved->second.scale[1], &saved->second.offset[0],
                           &saved->second.offset[1]};
        *slots[index] = value;
    }
    if (Prismel::PropertySheet* sheet = GetProperties())
    {
        SetPropertiesDirty();
        sheet->SetTextureScaleOffsetComponent(nameID, index, value);
    }
    UpdateHashesForProperty(nameID);
}

std::array<float, 2> Material::GetTextureOffset(int nameID)
{
    Prismel::PropertySheet* sheet = GetProperties();
    // The sheet comes first, with the offset in slots 2 and 3. The saved entry answers for names
    // the current shader does not declare, and 0, 0 for unknown ones.
    if (const Prismel::TexEnv* env = sheet != nullptr ? sheet->FindTexEnv(nameID) : nullptr)
        return {env->scaleOffset[2], env->scaleOffset[3]};
    auto saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved != m_SavedProperties.texEnvs.end())
        return {saved->second.offset[0], saved->second.offset[1]};
    return {0.0f, 0.0f};
}

std::array<float, 2> Material::GetTextureScale(int nameID)
{
    Prismel::PropertySheet* sheet = GetProperties();
    // Slots 0 and 1 hold the scale. The last fallback is 1, 1, which leaves texture coordinates
    // unchanged.
    if (const Prismel::TexEnv* env = sheet != nullptr ? sheet->FindTexEnv(nameID) : nullptr)
        return {env->scaleOffset[0], env->scaleOffset[1]};
    auto saved = m_SavedProperties.texEnvs.find(nameID);
    if (saved != m_SavedProperties.texEnvs.end())
        return {saved->second.scale[0], saved->second.scale[1]};
    return {1.0f, 1.0f};
}

void Material::SetBuffer(int nameID, uint64_t handle)
{
    // Like a matrix, a buffer handle lives in the sheet alone and goes away with it. No hash is
    // computed again for it.
    if (Prismel::PropertySheet* sheet = GetProperties())
    {
        SetPropertiesDirty();
        sheet->SetBuffer(nameID, handle);
    }
}

// Asks the sheet, building it if needed; a name found just in the saved maps does not count.
bool Material::HasProperty(int nameID)
{
    Prismel::PropertySheet* sheet = GetProperties();
    return sheet != nullptr && sheet->HasProperty(nameID);
}

// Takes over the other material's values but keeps this one's shader, keywords and queue.
void Material::CopyPropertiesFromMaterial(Material& other)
{
    // Copying from itself would release the sheet in DropSheet and then read from it.
    if (&other == this)
        return;
    m_SavedProperties = other.m_SavedProperties;
    // This may build the other material's sheet, which is why `other` is not const.
    Prismel::PropertySheet* source = other.GetProperties();
    DropSheet();
    if (source != nullptr)
    {
        // A separate copy, so later changes to one material do not reach the other.
        m_Sheet = new Prismel::PropertySheet(*source);
        m_Sheet->SetOwner(this);
    }
    SetPropertiesDirty();
    // The values changed as a whole, so all three hashes are computed again, with this material's
    // own shader and keywords.
    UpdateHashes();
}

void RegisterMaterialClass()
{
    // A procedural material without its own code is still a material.
    SetPlaceholderBase<Material>(Material::kClassId);
    AddClassRegistration(Material::kClassId, &MaterialUnit::RegisterMaterialRecord);
}
