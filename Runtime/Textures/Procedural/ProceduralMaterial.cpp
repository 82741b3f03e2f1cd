// The procedural material as an object: its serialized form, load hooks, copies for instances,
// global reloads and linked-data release.
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

#include <algorithm>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"

namespace
{
// Wraps a Hash128 by reference so that it passes through the generic transfer as sixteen
// separately named one-byte fields. The reference means that a read fills the caller's hash
// directly, so the wrapper must not outlive it.
struct ProctexHashField
{
    Hash128& hash;
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
        {
            // Each byte goes through a local and is stored back unconditionally: on a read the
            // local then holds the loaded value, on a write it is put back unchanged.
            uint8_t byte = hash.bytes[i];
            transfer.Transfer(byte, kNames[i]);
            hash.bytes[i] = byte;
        }
    }
};

// A referenced object of the class; on the loading thread through the persistent manager's
// loading-safe lookup (the referenced object may not have been read yet).
template <class T>
T* ResolveReference(int32_t instanceID, bool threaded, int classId)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = nullptr;
    if (threaded)
    {
        object = FindObjectByInstanceId(instanceID);
        if (object == nullptr)
            if (IPersistentManager* manager = GetPersistentManagerPtr())
                object = manager->LoadObjectFromAnyThread(instanceID);
    }
    else
        object = PPtrResolve(instanceID);
    // The class check comes before the cast, so an id that now belongs to an object of another
    // class does not come back as a T.
    return static_cast<T*>(ObjectIfDerived(object, classId));
}
}

int ProctexComponentCount(int internalType)
{
    // Indexed by internalType: 3 gives four components, 4 gives one, 8 to 10 give two to four.
    // Type 5, the image input, and types 6 and 7 give zero, as does a number outside the table.
    // Callers use zero to mean that there are no scalars to compare or copy.
    static const int kCounts[11] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};
    return internalType >= 0 && internalType <= 10 ? kCounts[internalType] : 0;
}

template <class TransferFunction>
void ProctexInputValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    // The texture is held as a plain instance ID but transferred as a PPtr, so that reference
    // handling such as the remap transfer sees it. The ID is taken back afterwards because the
    // transfer may have replaced it.
    PPtr<Texture2D> reference(texture);
    transfer.Transfer(reference, "texture");
    texture = reference.GetInstanceID();
}

template <class TransferFunction>
void ProctexUIDSet::Transfer(TransferFunction& transfer)
{
    // The set travels as an array. Only a reading transfer rebuilds the set from it, which also
    // drops duplicates: a stored 7, 3, 7 becomes {3, 7}.
    std::vector<uint32_t> items(uids.begin(), uids.end());
    transfer.TransferSTLArray(items);
    if constexpr (TransferFunction::kIsReading)
        uids = std::set<uint32_t>(items.begin(), items.end());
}

template <class TransferFunction>
void ProctexInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    // Every input that was read starts dirty, whatever was stored, because no kit handle has
    // received its value yet. Pass 0 of ApplyInputs then pushes it. A stored hint request is
    // dropped.
    if constexpr (TransferFunction::kIsReading)
        flags = (flags & ~static_cast<uint32_t>(kFlagHintRequested | kFlagDirty)) | kFlagDirty;
}

// Destroying or moving a slot involves deleting its Image, which needs the complete type, so these
// members are defaulted here. Moves keep the heap storage of the image and of buffer16, so the
// pixel pointer in the description stays valid when the slot vector grows.
TextureInputSlot::TextureInputSlot() = default;
TextureInputSlot::TextureInputSlot(TextureInputSlot&&) noexcept = default;
TextureInputSlot& TextureInputSlot::operator=(TextureInputSlot&&) noexcept = default;
TextureInputSlot::~TextureInputSlot() = default;

// One function serves reading, writing, remapping and the type tree, so the order of fields and
// Align calls is the same for all of them. Changing it changes the stored layout.
template <class TransferFunction>
void ProceduralMaterial::TransferOwnFields(TransferFunction& transfer)
{
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    uint32_t flags = m_Flags.load();
    transfer.Transfer(flags, "m_Flags");
    if constexpr (TransferFunction::kIsReading)
    {
        // Bit 0 of the stored flags gives a first value for the loading behaviour and is then
        // removed from the flags. The transfer of m_LoadingBehavior further down can replace that
        // value, so it has to stay after this step.
        m_LoadingBehavior = static_cast<int32_t>(flags & 1);
        flags &= ~0x1u;
        // Whether the processing system still holds the material is known only in memory: a
        // stored "removed" bit would keep the destructor from taking it out of the queues.
        const uint32_t removed = m_Flags.load() & kRemoved;
        m_Flags.store((flags & ~static_cast<uint32_t>(kInputsChanged | kRemoved)) | removed);
    }
    else
        ClearFlag(kInputsChanged);
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_ProctexPackage, "m_ProctexPackage");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    transfer.Align();
    // The fallback is applied after the transfer, so a name that was read wins and only an empty
    // one is replaced by the object's own name.
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    ProctexHashField hash{m_Hash};
    transfer.Transfer(hash, "m_Hash");
}

// The base class part comes first here, in VirtualRead and in the type tree alike. The three must
// agree, or the material's own fields would be read from the wrong offset.
void ProceduralMaterial::VirtualWrite(BinaryWriteTransfer& transfer)
{
    Material::VirtualWrite(transfer);
    TransferOwnFields(transfer);
}

void ProceduralMaterial::VirtualRead(BinaryReadTransfer& transfer)
{
    Material::VirtualRead(transfer);
    TransferOwnFields(transfer);
}

void ProceduralMaterial::VirtualRemapPPtrs(PPtrRemapTransfer& transfer)
{
    Material::VirtualRemapPPtrs(transfer);
    TransferOwnFields(transfer);
}

void ProceduralMaterial::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginField("Base", GetClassStringStatic(), this, 0);
    BuildMaterialTypeTreeFields(transfer);
    TransferOwnFields(transfer);
    transfer.EndField();
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, int mode) : Material(label, mode)
{
    if (ProctexSystem* system = GetProctexSystem())
        m_GenerationStamp = system->GetGeneration();
}

ProceduralMaterial::~ProceduralMaterial()
{
    // The system has to let go of the material before its linked data is released below, as a
    // computation still running would use the kit handle.
    if (ProctexSystem* system = GetProctexSystem())
    {
        // Removal may wait for the worker, which must not find the object map taken.
        UnlockObjectMap();
        // The removed flag may stem from one of its outputs, after which the material can have been
        // asked for again: it leaves every list and waits for a computation of its linked data anyway.
        ClearFlag(kRemoved);
        system->RemoveMaterial(this);
        LockObjectMap();
    }
    ReleaseLinkedData();
    m_TextureInputSlots.clear();
}

void ProceduralMaterial::RegisterClass()
{
    ProctexArchive::RegisterClass();
}

// Bit 2 of the mode decides whether references are resolved and the material is queued here. With
// it set, only the registration for animation takes place. Behaviours 0 and 5 are not queued on
// load and wait for an explicit request.
void ProceduralMaterial::OnAfterLoad(int mode)
{
    Material::OnAfterLoad(mode);
    ProctexSystem* system = GetProctexSystem();
    if ((mode & 2) == 0)
    {
        ResolveReferences(false);
        // Needs m_Outputs, which ResolveReferences has just filled; the threaded path keeps the
        // same order.
        FixAlphaSourceUIDs();
        if (system != nullptr && m_LoadingBehavior != 0 && m_LoadingBehavior != 5)
            system->QueueProctex(this);
    }
    if (system != nullptr)
        system->RegisterAnimated(this);
}

// Loading-thread counterpart of OnAfterLoad: it resolves through the threaded lookup and hands
// only behaviours 1 and 4 on for packing.
void ProceduralMaterial::OnAfterLoadThreaded()
{
    ResolveReferences(true);
    FixAlphaSourceUIDs();
    if (m_LoadingBehavior == 1 || m_LoadingBehavior == 4)
        if (ProctexSystem* system = GetProctexSystem())
            system->QueuePackProctex(this);
}

// Returns null when no object of this class could be produced, destroying an object of the wrong
// class first. The defaults are set before OnAfterLoad, which already reads the textures and the
// loading behaviour.
ProceduralMaterial* ProceduralMaterial::CreateForCopy(int mode, MemoryLabel label)
{
    Object* object = ProduceObject(kClassId, 0, label, kCreateObjectDefault);
    ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(object);
    if (material == nullptr)
    {
        if (object != nullptr)
            DestroyObjectNoChecks(object);
        return nullptr;
    }
    material->SetDefaultValues();
    material->OnAfterLoad(mode);
    return material;
}

ProceduralMaterial* ProceduralMaterial::CloneForInstance()
{
    // Mode 4 leaves bit 2 clear, so OnAfterLoad resolves references on a copy that has not
    // received its fields yet. That is why they are resolved again at the end.
    ProceduralMaterial* copy = CreateForCopy(4, 40);
    if (copy == nullptr)
        return nullptr;
    copy->m_ProctexPackage = m_ProctexPackage;
    copy->m_PrototypeName = m_PrototypeName;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_Textures = m_Textures;
    copy->m_AnimationUpdateRate = m_AnimationUpdateRate;
    copy->m_Inputs = m_Inputs;
    copy->m_LoadingBehavior = m_LoadingBehavior;
    // Replaces all flags of the copy, including a kBroken set while it had no textures. The copy
    // shares the source's output textures until InstantiateOutputs, which RequestGeneration calls
    // the first time, and its size and seed count as ordinary inputs again.
    copy->m_Flags.store((GetFlags() & ~static_cast<uint32_t>(kOutputsNotOwn | kConstSizeSeed | kInstanceCopy)) |
                        kOutputsNotOwn | kInstanceCopy);
    copy->ResolveReferences(false);
    return copy;
}

void ProceduralMaterial::InstantiateOutputs()
{
    // Cleared before the early return too, so that RequestGeneration does not come back here each
    // time.
    ClearFlag(kOutputsNotOwn);
    if (IsWorldPlaying() && m_LoadingBehavior == 3)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* current = entry.Get();
        ProceduralTexture* clone = current != nullptr ? ProceduralTexture::CloneForMaterial(*current, this) : nullptr;
        // An entry without a texture, or whose clone failed, becomes ID 0. ResolveReferences below
        // then marks the material broken.
        entry = PPtr<ProceduralTexture>(clone != nullptr ? clone->GetInstanceID() : 0);
    }
    // The new textures hold none of the earlier results, so all inputs count as unapplied.
    for (ProctexInput& input : m_Inputs)
        input.flags |= ProctexInput::kFlagDirty;
    ResolveReferences(false);
    if (m_LoadingBehavior == 0 || m_LoadingBehavior == 5)
        SetFlag(kGenerateAlways);
    if (ProctexSystem* system = GetProctexSystem())
        system->QueuePackProctex(this);
}

// Resets the upload record of baked and generated outputs, then brings them back in one of two
// ways. Behaviour 3 uploads its outputs directly, because RequestGeneration does nothing for it
// while playing; other materials are generated again. With unload alone, outputs of every
// behaviour leave the device and nothing is requested.
void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    std::vector<int32_t> ids;
    FindAllObjectIdsOfClass(kClassId, &ids, false);
    if (ids.empty())
        return;
    ProctexSystem* system = GetProctexSystem();
    // The outputs are changed from this thread, so the queued work has to be finished first. The
    // second wait, at the end, covers the generations requested in the loop.
    if (system != nullptr)
        system->WaitUntilProcessed(nullptr);
    for (int32_t id : ids)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(ObjectIfDerived(FindObjectByInstanceId(id), kClassId));
        if (material == nullptr)
            continue;
        bool needsGeneration = false;
        for (ProceduralTexture* output : material->m_Outputs)
        {
            if (output == nullptr)
                continue;
            const int state = output->GetUploadState();
            if (state == ProceduralTexture::kUploadBaked || state == ProceduralTexture::kUploadGenerated)
            {
                output->ResetUploadRecord();
                needsGeneration = needsGeneration || reload;
            }
        }
        if (material->m_LoadingBehavior == 3 || (unload && !reload))
        {
            for (ProceduralTexture* output : material->m_Outputs)
            {
                if (output == nullptr)
                    continue;
                if (unload)
                    output->UnloadFromGfxDevice(false);
                if (reload)
                    output->UploadToGfxDevice();
            }
        }
        if (needsGeneration)
            material->RequestGeneration();
    }
    if (system != nullptr)
        system->WaitUntilProcessed(nullptr);
}

// Turns the stored references into m_Package, the image slots and m_Outputs. No textures, an
// unresolved texture, or a missing package with a behaviour other than 3 sets kBroken, on which
// StartComputation returns at once.
void ProceduralMaterial::ResolveReferences(bool threaded)
{
    if (m_Textures.empty())
    {
        SetFlag(kBroken);
        return;
    }
    m_Package = ResolveReference<ProctexArchive>(m_ProctexPackage.GetInstanceID(), threaded, ProctexArchive::kClassId);
    if (m_Package == nullptr)
        m_ProctexPackage = PPtr<ProctexArchive>();
    if (m_Package == nullptr && m_LoadingBehavior != 3)
    {
        SetFlag(kBroken);
        return;
    }
    // The slot number is the position among the image inputs alone, not among all inputs. With
    // internal types 0, 5, 4, 5 the second input gets slot 0 and the fourth slot 1. ApplyInputs
    // and ApplyTextureInput count the same way, so the three must stay in step.
    size_t imageIndex = 0;
    for (ProctexInput& input : m_Inputs)
    {
        if (input.internalType != 5)
            continue;
        if (m_TextureInputSlots.size() < imageIndex + 1)
            m_TextureInputSlots.resize(imageIndex + 1);
        Texture2D* source = ResolveReference<Texture2D>(input.value.texture, threaded, Texture2D::kClassId);
        if (source == nullptr)
            input.value.texture = 0;
        m_TextureInputSlots[imageIndex].sourceTexture = source != nullptr ? source->GetInstanceID() : 0;
        ++imageIndex;
    }
    m_Outputs.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture =
            ResolveReference<ProceduralTexture>(m_Textures[i].GetInstanceID(), threaded, ProceduralTexture::kClassId);
        m_Outputs[i] = texture;
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            SetFlag(kBroken);
            break;
        }
        texture->SetOwnerIfMissing(this);
    }
}

// Completes alpha source UIDs whose upper 32 bits are still zero. The upper half comes from the
// first output whose type equals m_AlphaSource, the lower half is kept: 0x5 with a source UID of
// 0x700000002 becomes 0x700000005. Without a matching output the value stays as it is.
void ProceduralMaterial::FixAlphaSourceUIDs()
{
    for (ProceduralTexture* output : m_Outputs)
    {
        if (output == nullptr || output->m_AlphaSource == 0 || (output->m_AlphaSourceUID >> 32) != 0)
            continue;
        for (ProceduralTexture* other : m_Outputs)
        {
            if (other != nullptr && other->m_Type == output->m_AlphaSource)
            {
                output->m_AlphaSourceUID =
                    (other->m_ProctexTextureUID & 0xFFFFFFFF00000000ull) | (output->m_AlphaSourceUID & 0xFFFFFFFFull);
                break;
            }
        }
    }
}

// The pointer goes into m_Inputs and is valid only until that vector changes. Of inputs with equal
// names the first one is found.
ProctexInput* ProceduralMaterial::FindInput(const std::string& name)
{
    for (ProctexInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

// Linked data can be shared by several materials. The last one to leave frees it, the handle
// before the bytes; the others only lower the count. Either way this material no longer points to
// it, so a second call is harmless.
void ProceduralMaterial::ReleaseLinkedData()
{
    if (m_LinkedData != nullptr)
    {
        if (m_LinkedData->referenceCount <= 1)
        {
            if (m_LinkedData->handle != nullptr)
                KitHandleRelease(m_LinkedData->handle);
            // By who owns the bytes, not by the last material's copy flag: one batch may link
            // copies, whose bytes are the package's, together with materials whose bytes are not.
            if (m_LinkedData->ownsBytes && m_LinkedData->bytes != nullptr)
                MOVRA_FREE(MEMORY_LABEL_PROCTEX, m_LinkedData->bytes);
            delete m_LinkedData;
        }
        else
            m_LinkedData->referenceCount -= 1;
        m_LinkedData = nullptr;
    }
    // A later handle knows none of the current values, so each input has to be pushed again, even
    // those that did not change.
    for (ProctexInput& input : m_Inputs)
        input.flags |= ProctexInput::kFlagDirty;
}

// One mutex shared by the inputs of all materials. As a function-local static it is created on
// first use, which C++ makes thread-safe.
Mutex& GetProctexInputMutex()
{
    static Mutex mutex;
    return mutex;
}
