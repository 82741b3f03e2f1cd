#include "Runtime/Shaders/Material.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/BuiltinResourceTable.h"

namespace MaterialUnit
{
constexpr MemoryLabel kMaterialLabel = 40;
constexpr int kShaderClassId = 48;
constexpr int kDefaultHideFlags = 13;

int32_t g_DefaultMaterialID = 0;

void RegisterMaterialRecord()
{
    if (FindClassRecord(NamedObject::kClassId) == nullptr)
        EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(Material::kClassId, NamedObject::kClassId, Material::GetClassStringStatic(), sizeof(Material),
                  &ProduceObjectOf<Material>, false);
}
} // namespace MaterialUnit

Material* Material::CreateMaterial(Object* shader, int hideFlags)
{
    if (shader == nullptr)
        return nullptr;
    Object* produced = ProduceObject(kClassId, 0, MaterialUnit::kMaterialLabel, kCreateObjectDefault);
    Material* material = dynamic_cast<Material*>(produced);
    if (material == nullptr)
    {
        if (produced != nullptr)
            DestroyObjectNoChecks(produced);
        return nullptr;
    }
    material->SetHideFlags(hideFlags);
    material->SetName(shader->GetName());
    material->m_ShaderID = shader->GetInstanceID();
    return material;
}

Material* Material::GetDefault()
{
    if (Material* kept = dynamic_cast<Material*>(PPtrResolve(MaterialUnit::g_DefaultMaterialID)))
        return kept;
    Object* shader = GetBuiltinResourceTable().GetResource(MaterialUnit::kShaderClassId, "Internal-ErrorShader.shader");
    Material* material = CreateMaterial(shader, MaterialUnit::kDefaultHideFlags);
    MaterialUnit::g_DefaultMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void RegisterMaterialClass()
{
    // A procedural material without its own code is still a material.
    SetPlaceholderBase<Material>(Material::kClassId);
    AddClassRegistration(Material::kClassId, &MaterialUnit::RegisterMaterialRecord);
}
