/*
 * Registers the procedural classes and manages the linked bytes a package stores for its
 * materials. The archive's registration also carries the functions that create and destroy the
 * processing system, so the system lives as long as the class system. Linked bytes are copied in
 * once per prototype name, handed out as plain pointers and freed in the destructor, after the
 * system has dropped all work on the package.
 */
#include "Runtime/Textures/Procedural/ProctexArchive.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexSystem.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(ProctexArchive)

namespace
{
void RegisterProctexArchiveRecord()
{
    // The base class must have its record first, because the registration below names it as the
    // parent.
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(ProctexArchive::kClassId, NamedObject::kClassId, "ProctexArchive", sizeof(ProctexArchive),
                  &ProduceObjectOf<ProctexArchive>, false);
}

void InitProctexArchiveClass() {}

// Tools start the class system without a graphics device: with nothing to upload to they get no
// processing system, and no worker thread that a quick exit would leave running.
void CreateProctexSystem()
{
    if (IsGfxDeviceCreated())
        ProctexSystem::CreateGlobal();
}

void DestroyProctexSystem()
{
    ProctexSystem::DestroyGlobal();
}

void RegisterProceduralMaterialRecord()
{
    EnsureClassRegistered(Material::kClassId);
    RegisterClass(ProceduralMaterial::kClassId, Material::kClassId, "ProceduralMaterial", sizeof(ProceduralMaterial),
                  &ProduceObjectOf<ProceduralMaterial>, false);
    // A renderer's own copy of a procedural material is a procedural material sharing its outputs.
    Material::SetInstanceCloneFunction(ProceduralMaterial::kClassId, [](Material& source) -> Material* {
        ProceduralMaterial* procedural = dynamic_cast<ProceduralMaterial*>(&source);
        // A null result tells the caller that no clone was made.
        return procedural != nullptr ? procedural->CloneForInstance() : nullptr;
    });
}
}

void ProctexArchive::RegisterClass()
{
    // A repeated call does nothing. The check on this one identifier also covers the material and
    // texture registrations below, as the three are added together.
    if (HasClassRegistration(kClassId))
        return;
    AddClassRegistration(kClassId, &RegisterProctexArchiveRecord, &InitProctexArchiveClass, &CreateProctexSystem,
                         &DestroyProctexSystem);
    AddClassRegistration(ProceduralMaterial::kClassId, &RegisterProceduralMaterialRecord);
    AddClassRegistration(ProceduralTexture::kClassId, &ProceduralTexture::RegisterClass);
}

ProctexArchive::ProctexArchive(MemoryLabel label, int mode) : NamedObject(label, mode) {}

ProctexArchive::~ProctexArchive()
{
    if (ProctexSystem* system = GetProctexSystem())
    {
        // Removal waits for a pack step or a computation of one of this package's materials.
        UnlockObjectMap();
        // The object map is released during the wait, so a thread that needs it can go on and let
        // the wait end. The caller must therefore hold the map lock when it destroys an archive.
        system->RemoveArchive(this);
        LockObjectMap();
    }
    // The bytes go only after the removal above, when no job of this package is left that could
    // read them.
    for (auto& entry : m_LinkedData)
        MOVRA_FREE(MEMORY_LABEL_PROCTEX, entry.second.bytes);
    m_LinkedData.clear();
}

bool ProctexArchive::SaveLinkedBinaryData(const std::string& prototypeName, const void* bytes, size_t size)
{
    // Replacing an entry would free or lose bytes that earlier callers of GetLinkedBinaryData may
    // still point to, so the first save wins.
    if (m_LinkedData.count(prototypeName) != 0)
    {
        WarningString("Trying to save linked proctex data to a package that already has it");
        return false;
    }
    // An empty input still gets a one-byte block. The stored pointer is then never null, and a
    // null from GetLinkedBinaryData means that the name is absent.
    uint8_t* copy = static_cast<uint8_t*>(AllocateWithLabel(size != 0 ? size : 1, 32, MEMORY_LABEL_PROCTEX,
                                                            kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                                            __LINE__));
    if (copy == nullptr)
    {
        WarningString("Could not allocate memory for a Proctex package linked data");
        return false;
    }
    if (size != 0)
        std::memcpy(copy, bytes, size);
    m_LinkedData[prototypeName] = LinkedBytes{copy, size};
    return true;
}

bool ProctexArchive::HasLinkedBinaryData(const std::string& prototypeName) const
{
    return m_LinkedData.count(prototypeName) != 0;
}

const uint8_t* ProctexArchive::GetLinkedBinaryData(const std::string& prototypeName) const
{
    auto found = m_LinkedData.find(prototypeName);
    return found == m_LinkedData.end() ? nullptr : found->second.bytes;
}

size_t ProctexArchive::GetLinkedBinarySize(const std::string& prototypeName) const
{
    auto found = m_LinkedData.find(prototypeName);
    // Zero stands for a missing name as well as for an empty entry; HasLinkedBinaryData tells them
    // apart.
    return found == m_LinkedData.end() ? 0 : found->second.size;
}
