// Linking batches of procedural materials into one shared kit handle, and the on-disk cache of
// generated outputs for the caching loading behaviours.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Player/Web/DiskCache.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/FileUtilities.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"

namespace
{
ProceduralMaterial* g_LinkingMaterial = nullptr;

bool IsSizeOrSeedName(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

int KitPixelFormatOfTextureFormat(int textureFormat)
{
    switch (textureFormat)
    {
    case 10: return 1;
    case 12: return 17;
    case 32:
    case 33: return 7;
    case 34: return 11;
    default: return 0;
    }
}

struct ShuffleChannelRecord
{
    int32_t uid;
    int32_t channel;
    float levels[2];
};

void WriteShuffle(uint8_t out[68], const ShuffleChannelRecord channels[4], int32_t useLevels, bool argbOrder)
{
    // ARGB32 outputs take alpha first.
    static const int kRgba[4] = {0, 1, 2, 3};
    static const int kArgb[4] = {3, 0, 1, 2};
    const int* order = argbOrder ? kArgb : kRgba;
    for (int i = 0; i < 4; ++i)
        std::memcpy(out + i * 16, &channels[order[i]], 16);
    std::memcpy(out + 64, &useLevels, 4);
}

void MarkBroken(const std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        material->SetFlag(ProceduralMaterial::kBroken);
}

// The package's graphs linked alone, to learn the input UIDs of data that lacks them.
bool FillInputIdentifiers(ProceduralMaterial& material)
{
    KitLinkerContext* context = nullptr;
    KitLinkerHandle* linker = nullptr;
    if (KitLinkerContextInit(&context, 0x10001, 19) != 0 || KitLinkerHandleInit(&linker, context) != 0)
    {
        KitLinkerContextRelease(context);
        return false;
    }
    ProctexArchive* package = material.GetPackage();
    const void* bytes = nullptr;
    size_t length = 0;
    bool ok = KitLinkerPushAssemblyMemory(linker, package->GetBufferData(), static_cast<size_t>(package->GetBufferSize())) == 0;
    // Nothing selected: the link holds every graph output and every input.
    ok = ok && KitLinkerLink(linker, &bytes, &length) == 0;
    if (ok)
    {
        KitHandle* handle = nullptr;
        if (KitHandleInit(&handle, GetProctexSystem()->GetKitContext(), bytes, length, nullptr) == 0)
        {
            for (ProctexInput& input : material.GetInputs())
            {
                KitInputDescription description{};
                if (KitGetInputDescription(handle, input.internalIndex, &description) == 0)
                    input.internalIdentifier = description.uid;
            }
            KitHandleRelease(handle);
        }
    }
    KitLinkerHandleRelease(linker);
    KitLinkerContextRelease(context);
    return ok;
}
}

int ProceduralMaterial::ShuffleOutputs(KitLinkerHandle* linker)
{
    for (ProceduralTexture* output : m_Outputs)
    {
        if (output == nullptr)
            continue;
        output->m_LinkUID = output->GetCurrentUID();
        const int32_t u = static_cast<int32_t>(output->GetCurrentUID());
        ShuffleChannelRecord channels[4] = {};
        int32_t useLevels = 0;
        const int lightmapFormat = output->GetLightmapFormat();
        if (lightmapFormat == 3)
        {
            for (int c = 0; c < 3; ++c)
                channels[c] = {u, 1, {1, 0}};
            channels[3] = {u, 0, {0, 1}};
            useLevels = 1;
        }
        else if (lightmapFormat == 4)
        {
            channels[0] = {u, 0, {0, 1}};
            channels[1] = {u, 1, {1, 0}};
            channels[2] = {u, 2, {0, 1}};
            channels[3] = {u, 3, {0, 1}};
            useLevels = 1;
        }
        else
        {
            // The alpha source's UID in this link: without one (no package UID) the output's own alpha.
            const int32_t a = output->m_AlphaSource != 0 && output->m_AlphaLinkUID != 0
                                  ? static_cast<int32_t>(output->m_AlphaLinkUID)
                                  : u;
            for (int c = 0; c < 3; ++c)
                channels[c] = {u, c, {0, 0}};
            channels[3] = {a, output->m_AlphaSourceIsGrayscale ? 0 : 3, {0, 0}};
        }
        uint8_t shuffle[68];
        WriteShuffle(shuffle, channels, useLevels, output->GetTextureFormat() == kTexFormatARGB32);
        uint32_t newUid = 0;
        const int result = KitLinkerShuffledOutput(linker, &newUid,
                                                   KitPixelFormatOfTextureFormat(output->GetTextureFormat()),
                                                   output->m_Mipmaps, 2, shuffle);
        if (result != 0)
            return result;
        output->SetProctexTextureUID(newUid);
        if (output->m_AlphaSource != 0)
        {
            const uint32_t alphaPackageUid = static_cast<uint32_t>(output->m_AlphaSourceUID >> 32);
            for (ProctexInput& input : m_Inputs)
                if (input.alteredTexturesUID.uids.count(alphaPackageUid) != 0)
                    input.alteredTexturesUID.uids.insert(output->GetPackageUID());
        }
    }
    return 0;
}

void ProceduralMaterial::OnLinkerUIDCollision(void*, int kind, uint32_t oldUid, uint32_t newUid)
{
    ProceduralMaterial* material = g_LinkingMaterial;
    if (material == nullptr)
        return;
    if (kind == kKitCollisionOutput)
    {
        for (ProceduralTexture* output : material->m_Outputs)
        {
            if (output == nullptr)
                continue;
            if (output->GetPackageUID() == oldUid)
                output->SetProctexTextureUID(newUid);
            if (static_cast<uint32_t>(output->m_AlphaSourceUID >> 32) == oldUid)
                output->m_AlphaLinkUID = newUid;
        }
    }
    else if (kind == kKitCollisionInput)
    {
        for (ProctexInput& input : material->m_Inputs)
        {
            if (input.internalIdentifier == oldUid)
            {
                input.linkUID = newUid;
                break;
            }
        }
    }
}

void ProceduralMaterial::PackProctex(std::vector<ProceduralMaterial*> materials)
{
    if (materials.empty())
        return;
    KitLinkerContext* context = nullptr;
    KitLinkerHandle* linker = nullptr;
    if (KitLinkerContextInit(&context, 0x10001, 19) != 0 ||
        KitLinkerSetCallback(context, 4, &ProceduralMaterial::OnLinkerUIDCollision) != 0 ||
        KitLinkerHandleInit(&linker, context) != 0)
    {
        ErrorString("Failed to initialize proctex linker");
        MarkBroken(materials);
        KitLinkerContextRelease(context);
        return;
    }

    std::vector<ProceduralMaterial*> packed;
    for (ProceduralMaterial* material : materials)
    {
        if (material->HasFlag(kBroken))
            continue;
        ProctexArchive* package = material->m_Package;
        if (package == nullptr)
        {
            material->SetFlag(kBroken);
            continue;
        }
        g_LinkingMaterial = material;
        for (ProceduralTexture* output : material->m_Outputs)
            if (output != nullptr)
                output->SetProctexTextureUID(output->GetPackageUID());
        if (!material->m_Inputs.empty() && material->m_Inputs.front().internalIdentifier == 0 &&
            !FillInputIdentifiers(*material))
        {
            ErrorStringObject("Failed to initialize proctex linker", material->GetInstanceID());
            material->SetFlag(kBroken);
            continue;
        }
        for (ProctexInput& input : material->m_Inputs)
            input.linkUID = input.internalIdentifier;
        for (ProceduralTexture* output : material->m_Outputs)
            if (output != nullptr)
                output->m_AlphaLinkUID = static_cast<uint32_t>(output->m_AlphaSourceUID >> 32);
        if (!(package->m_Pushed && package->m_PushedNames.count(material->m_PrototypeName) == 0))
        {
            if (KitLinkerPushAssemblyMemory(linker, package->GetBufferData(),
                                            static_cast<size_t>(package->GetBufferSize())) != 0)
            {
                ErrorStringObject("Failed to pack proctex (proctexLinkerHandlePushAssemblyMemory)",
                                  material->GetInstanceID());
                material->SetFlag(kBroken);
                continue;
            }
            package->m_Pushed = true;
        }
        package->m_PushedNames.insert(material->m_PrototypeName);
        const int shuffled = material->ShuffleOutputs(linker);
        if (shuffled != 0)
        {
            ErrorString(FormatString("Failed to pack proctex (ShuffleOutputs, %d)", shuffled));
            material->SetFlag(kBroken);
            continue;
        }
        if (material->HasFlag(kConstSizeSeed))
        {
            for (ProctexInput& input : material->m_Inputs)
            {
                if (!IsSizeOrSeedName(input.name))
                    continue;
                int32_t values[4];
                for (int i = 0; i < 4; ++i)
                    values[i] = static_cast<int32_t>(input.value.scalar[i]);
                if (KitLinkerFixInput(linker, input.linkUID, values) != 0)
                    break;
            }
        }
        packed.push_back(material);
    }
    g_LinkingMaterial = nullptr;

    ProctexLinkedData* record = nullptr;
    const uint8_t* placed = nullptr;
    size_t placedLength = 0;
    bool placedIsPackageCopy = false;
    bool attachedAny = false;
    const auto finish = [&]() {
        KitLinkerHandleRelease(linker);
        KitLinkerContextRelease(context);
        for (ProceduralMaterial* material : materials)
            if (material->m_Package != nullptr)
            {
                material->m_Package->m_Pushed = false;
                material->m_Package->m_PushedNames.clear();
            }
        if (!attachedAny)
        {
            if (record != nullptr)
            {
                if (record->handle != nullptr)
                    KitHandleRelease(record->handle);
                delete record;
            }
            if (placed != nullptr && !placedIsPackageCopy)
                MOVRA_FREE(MEMORY_LABEL_PROCTEX, const_cast<uint8_t*>(placed));
        }
    };
    if (packed.empty())
    {
        finish();
        return;
    }
    if (KitLinkerSelectOutputs(linker, kKitSelectReset, 0) != 0)
    {
        ErrorString("Failed to pack proctexs (proctexLinkerHandleSelectOutputs)");
        MarkBroken(packed);
        finish();
        return;
    }
    for (size_t i = packed.size(); i-- > 0;)
    {
        ProceduralMaterial* material = packed[i];
        for (ProceduralTexture* output : material->m_Outputs)
        {
            if (output == nullptr)
                continue;
            const int result = KitLinkerSelectOutputs(linker, kKitSelectSelect, output->m_LinkUID);
            if (result != 0)
            {
                ErrorString(FormatString("Failed to pack proctex (Proctex_Linker_Select_Select, %d)", result));
                material->SetFlag(kBroken);
                packed.erase(packed.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    if (packed.empty())
    {
        finish();
        return;
    }
    record = new (std::nothrow) ProctexLinkedData();
    if (record == nullptr)
    {
        ErrorString("Could not allocate memory for Proctex data (PackProctexs)");
        MarkBroken(packed);
        finish();
        return;
    }
    ProceduralMaterial* first = packed.front();
    const bool singleCopy = packed.size() == 1 && first->HasFlag(kInstanceCopy);
    const bool stored = singleCopy && first->m_Package->HasLinkedBinaryData(first->m_PrototypeName);
    const void* linkedBytes = nullptr;
    size_t linkedLength = 0;
    if (!stored && KitLinkerLink(linker, &linkedBytes, &linkedLength) != 0)
    {
        ErrorStringObject("Failed to pack proctexs (proctexLinkerHandleLink)", first->GetInstanceID());
        MarkBroken(packed);
        finish();
        return;
    }
    if (stored)
    {
        placed = first->m_Package->GetLinkedBinaryData(first->m_PrototypeName);
        placedLength = first->m_Package->GetLinkedBinarySize(first->m_PrototypeName);
        placedIsPackageCopy = true;
    }
    else if (singleCopy && first->m_Package->SaveLinkedBinaryData(first->m_PrototypeName, linkedBytes, linkedLength))
    {
        placed = first->m_Package->GetLinkedBinaryData(first->m_PrototypeName);
        placedLength = linkedLength;
        placedIsPackageCopy = true;
    }
    else
    {
        if (singleCopy)
            WarningString(FormatString("Failed to save PTXBIN data for material %s", first->GetName()));
        uint8_t* copy = static_cast<uint8_t*>(AllocateWithLabel(linkedLength != 0 ? linkedLength : 1, 32,
                                                                MEMORY_LABEL_PROCTEX,
                                                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (copy == nullptr)
        {
            ErrorString("Could not allocate memory for Proctex linked data");
            MarkBroken(packed);
            finish();
            return;
        }
        if (linkedLength != 0)
            std::memcpy(copy, linkedBytes, linkedLength);
        placed = copy;
        placedLength = linkedLength;
    }
    for (ProceduralMaterial* material : materials)
        if (material->m_Package != nullptr)
        {
            material->m_Package->m_Pushed = false;
            material->m_Package->m_PushedNames.clear();
        }
    if (KitHandleInit(&record->handle, GetProctexSystem()->GetKitContext(), placed, placedLength, nullptr) != 0)
    {
        record->handle = nullptr;
        ErrorStringObject("Failed to pack proctexs (proctexHandleInit)", first->GetInstanceID());
        MarkBroken(packed);
        finish();
        return;
    }
    record->bytes = placedIsPackageCopy ? nullptr : const_cast<uint8_t*>(placed);
    record->ownsBytes = !placedIsPackageCopy;
    for (ProceduralMaterial* material : packed)
    {
        bool missing = false;
        const bool constants = material->HasFlag(kConstSizeSeed);
        for (ProctexInput& input : material->m_Inputs)
        {
            input.internalIndex = 0xFFFFFFFFu;
            KitInputDescription description{};
            for (uint32_t index = 0; KitGetInputDescription(record->handle, index, &description) == 0; ++index)
            {
                if (description.uid == input.linkUID)
                {
                    input.internalIndex = index;
                    break;
                }
            }
            if (input.internalIndex == 0xFFFFFFFFu && !(constants && IsSizeOrSeedName(input.name)))
                missing = true;
        }
        if (missing)
        {
            ErrorStringObject("Failed to pack proctexs (ProctexInputDesc)", material->GetInstanceID());
            material->SetFlag(kBroken);
            continue;
        }
        material->m_LinkedData = record;
        record->referenceCount += 1;
        attachedAny = true;
    }
    finish();
}

std::string ProceduralMaterial::GetCacheFolder() const
{
    std::string name;
    for (unsigned char byte : m_Hash.bytes)
        name += FormatString("%u", static_cast<unsigned>(byte));
    const std::string folder = GetCachingManager().GetCurrentCache().GetCachePath(name, true);
    if (folder.empty() || (!IsDirectoryAtPath(folder) && !CreateDirectoryRecursive(folder)))
        return std::string();
    return folder;
}

bool ProceduralMaterial::ReadCacheFile(const std::string& folder, ProceduralTexture& output,
                                       std::map<ProceduralTexture*, KitTexture>& map, std::string& path)
{
    path = AppendPathName(folder, FormatString("%u.cache", output.GetPackageUID()));
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    KitTexture record{};
    int32_t count = 0;
    bool ok = std::fread(&record, 16, 1, file) == 1 && std::fread(&count, 4, 1, file) == 1;
    // The count must be what the record's size, format and levels make, and all the file holds.
    if (ok)
    {
        const int levels = record.mipCount != 0 ? record.mipCount : CalculateMipMapCount3D(record.width, record.height, 1);
        const size_t expected = record.width == 0 || record.height == 0
                                    ? 0
                                    : CalculateMipChainSize(record.width, record.height, output.GetTextureFormat(), levels);
        ok = expected != 0 && count > 0 && static_cast<size_t>(count) == expected;
    }
    uint8_t* pixels = nullptr;
    if (ok)
    {
        pixels = static_cast<uint8_t*>(ProctexSystem::OnMalloc(static_cast<size_t>(count), 16));
        ok = pixels != nullptr && std::fread(pixels, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count);
        int extra = std::fgetc(file);
        ok = ok && extra == EOF;
    }
    std::fclose(file);
    if (!ok)
    {
        ProctexSystem::OnFree(pixels);
        return false;
    }
    record.pixels = pixels;
    KitTexture& entry = map[&output];
    ProctexSystem::OnFree(entry.pixels);
    entry = record;
    return true;
}

bool ProceduralMaterial::ReadCachedTextures(std::set<uint32_t>& cached)
{
    if ((m_LoadingBehavior != 4 && m_LoadingBehavior != 5) || HasFlag(kInputsChanged))
        return false;
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return false;
    std::vector<std::string> list;
    ReadCacheInfoFile(folder, nullptr, &list);
    if (list.empty())
        return false;
    bool result = true;
    std::map<ProceduralTexture*, KitTexture> local;
    for (ProceduralTexture* output : m_Outputs)
    {
        if (output == nullptr)
            continue;
        std::string path;
        if (ReadCacheFile(folder, *output, local, path))
            cached.insert(output->GetPackageUID());
        else
        {
            DeleteFileOrDirectory(path);
            list.erase(std::remove(list.begin(), list.end(), path), list.end());
            result = false;
        }
    }
    GetProctexSystem()->AddCachedOutputs(local);
    if (list.empty())
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    const int64_t now = CacheNow();
    WriteCacheInfoFile(folder, list, now);
    GetCachingManager().GetCurrentCache().TouchEntry(folder, static_cast<int32_t>(now));
    return result;
}

bool ProceduralMaterial::WriteCacheFile(const std::string& folder, ProceduralTexture& output, const KitTexture& record,
                                        std::string& path)
{
    path = AppendPathName(folder, FormatString("%u.cache", output.GetPackageUID()));
    const int state = output.GetUploadState();
    if (IsFileAtPath(path) && (state == ProceduralTexture::kUploadBaked || state == ProceduralTexture::kUploadGenerated))
        return true;
    if (record.pixels == nullptr)
        return false;
    const int levels = record.mipCount != 0 ? record.mipCount : CalculateMipMapCount3D(record.width, record.height, 1);
    const size_t n = CalculateMipChainSize(record.width, record.height, output.GetTextureFormat(), levels);
    if (!GetCachingManager().GetCurrentCache().MakeRoom(n + 20))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const int32_t count = static_cast<int32_t>(n);
    bool ok = std::fwrite(&record, 16, 1, file) == 1 && std::fwrite(&count, 4, 1, file) == 1 &&
              std::fwrite(record.pixels, 1, n, file) == n;
    ok = std::fclose(file) == 0 && ok;
    SetNoBackupAttribute(path);
    return ok;
}

void ProceduralMaterial::WriteCachedTextures(const std::map<ProceduralTexture*, KitTexture>& outputs,
                                             const std::set<uint32_t>& cached)
{
    if ((m_LoadingBehavior != 4 && m_LoadingBehavior != 5) || HasFlag(kCacheWritten) || HasFlag(kInputsChanged))
        return;
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return;
    std::vector<std::string> list;
    ReadCacheInfoFile(folder, nullptr, &list);
    for (const auto& entry : outputs)
    {
        if (entry.first == nullptr || cached.count(entry.first->GetPackageUID()) != 0)
            continue;
        std::string path;
        if (WriteCacheFile(folder, *entry.first, entry.second, path))
        {
            if (std::find(list.begin(), list.end(), path) == list.end())
                list.push_back(path);
        }
        else
        {
            DeleteFileOrDirectory(path);
            list.erase(std::remove(list.begin(), list.end(), path), list.end());
        }
    }
    if (list.empty())
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    WriteCacheInfoFile(folder, list, CacheNow());
    SetFlag(kCacheWritten);
}
