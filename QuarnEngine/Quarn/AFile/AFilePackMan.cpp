/*
 * Keeps the numbered layers, each with a base folder and a list of open packages, and finds files
 * across them. FileExists and ReadFileAllBytes go through the layers from 0 upwards; in each they
 * ask the package whose folder begins the path, then the disk if the layer allows it, and the
 * first hit wins. The manager's lock guards the layer table and is taken before a layer's own
 * lock; it is recursive because methods here call one another while holding it. The key words are
 * one global set, replaced as a whole by SelectKeySet.
 */
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "QuarnEngine/Quarn/ACommon/ASmallMemoryPool.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"

AFilePackMan g_AFilePackMan;

namespace
{
// Key words before the first selection, and the fixed set of the reserved selector.
AFilePackKeySet g_KeySet = {0x6A3C91E5, 0x1D8B47F3, 0xC52E7A19, 0x39F0D46B};
const AFilePackKeySet kReservedKeySet = {0x4B1E27D9, 0xA7C3590F, 0x2E96F1B3, 0x7D05C8A1};
// Per word: multiplier and addend of the selector derivation.
const uint32_t kKeyMul[4] = {0x01000193, 0x9E3779B1, 0x85EBCA77, 0xC2B2AE3D};
const uint32_t kKeyAdd[4] = {0x3C6EF372, 0x27D4EB2F, 0x165667B1, 0x5BD1E995};

std::string LowerNormalized(const char* szPath)
{
    std::string s(szPath ? szPath : "");
    // The cast matters: tolower is undefined for negative values, which a plain char gives for
    // bytes above 127 where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    AFilePackage::NormalizeFileName(s);
    return s;
}
}

// ---------------------------------------------------------------------------

char* AFilePackMan::NamePool::Alloc(size_t size)
{
    // A request as large as a block gets a block of its own, and the current block stays in use
    // for the smaller ones that follow.
    if (size >= kNamePoolBlockSize)
    {
        char* block = static_cast<char*>(a_Allocate(size));
        m_Blocks.push_back(block);
        return block;
    }
    // Pieces are packed end to end without alignment, which suits character data only: after
    // requests of 5 and 3 bytes in a new block, m_nFill is 8. When a request does not fit, the
    // rest of the old block stays unused, and the block remains listed for Release.
    if (!m_pCurrent || m_nFill + size > kNamePoolBlockSize)
    {
        m_pCurrent = static_cast<char*>(a_Allocate(kNamePoolBlockSize));
        m_Blocks.push_back(m_pCurrent);
        m_nFill = 0;
    }
    char* p = m_pCurrent + m_nFill;
    m_nFill += size;
    return p;
}

char* AFilePackMan::NamePool::AllocString(const char* sz)
{
    size_t n = std::strlen(sz) + 1;
    char* p = Alloc(n);
    std::memcpy(p, sz, n);
    return p;
}

// Every string handed out by the pool becomes invalid at once. Clearing the current block makes
// the next Alloc start a new one instead of writing into freed memory.
void AFilePackMan::NamePool::Release()
{
    for (int i = 0; i < m_Blocks.size(); i++)
        a_Free(m_Blocks[i]);
    m_Blocks.Free();
    m_pCurrent = nullptr;
    m_nFill = 0;
}

// ---------------------------------------------------------------------------

AFilePackMan::AFilePackMan() = default;

AFilePackMan::~AFilePackMan()
{
    // The packages close before the name pool is released, so strings taken with AllocName are
    // still valid while they do.
    ReleaseAllLayers();
    m_Layers.Free();
    m_NamePool.Release();
}

// The caller must hold m_Lock and keep it while using the result, because SetLayer and
// ReleaseLayer delete layers. Null means either a number outside the table or an empty slot.
AFilePackMan::Layer* AFilePackMan::GetLayerLocked(int layer)
{
    if (layer < 0 || layer >= m_Layers.size())
        return nullptr;
    return m_Layers[layer];
}

bool AFilePackMan::SetLayer(int layer, const char* szBaseFolder, bool bSearchDisk)
{
    if (layer < 0)
        return false;
    RecursiveMutexLocker lock(m_Lock);
    // Setting a layer again starts it afresh: its packages are closed and its flags go back to
    // their defaults.
    ReleaseLayer(layer);
    // Layers may be set in any order. Setting layer 3 in an empty table leaves slots 0 to 2 null,
    // so loops over the table must expect null.
    while (m_Layers.size() <= layer)
        m_Layers.push_back(nullptr);
    Layer* l = new Layer();
    l->m_BaseFolder = szBaseFolder ? szBaseFolder : "";
    l->m_bSearchDisk = bSearchDisk;
    m_Layers[layer] = l;
    return true;
}

bool AFilePackMan::ReleaseLayer(int layer)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l)
        return false;
    // This has to come before the slot is cleared: ClosePackages finds the layer through the
    // table, and would otherwise return false with the packages still open.
    ClosePackages(layer);
    m_Layers[layer] = nullptr;
    delete l;
    return true;
}

void AFilePackMan::ReleaseAllLayers()
{
    RecursiveMutexLocker lock(m_Lock);
    for (int i = 0; i < m_Layers.size(); i++)
        ReleaseLayer(i);
}

// The text belongs to the layer, so the pointer holds only until that layer is set again or
// released. GetLayerFlags copies the folder instead.
const char* AFilePackMan::GetLayerFolder(int layer)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    return l ? l->m_BaseFolder.c_str() : nullptr;
}

bool AFilePackMan::SetLayerReadOnly(int layer, bool bReadOnly)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l)
        return false;
    l->m_bReadOnly = bReadOnly;
    return true;
}

bool AFilePackMan::SetLayerKeepEntryRecords(int layer, bool bKeep)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l)
        return false;
    l->m_bKeepEntryRecords = bKeep;
    return true;
}

// Copies everything under one lock, so the values belong together and the caller needs no Layer
// pointer afterwards. The outputs are untouched when the layer does not exist.
bool AFilePackMan::GetLayerFlags(int layer, bool* pReadOnly, bool* pKeepRecords, std::string* pFolder)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l)
        return false;
    *pReadOnly = l->m_bReadOnly;
    *pKeepRecords = l->m_bKeepEntryRecords;
    *pFolder = l->m_BaseFolder;
    return true;
}

AFilePackage* AFilePackMan::OpenFilePackage(int layer, const char* szPckFile, const char* szFolder, bool bEncrypt)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l || !szPckFile || !szFolder)
        return nullptr;
    AFilePackage* p = new AFilePackage();
    // A package joins the list only once InnerOpen has succeeded. From then on the layer owns it:
    // ClosePackages deletes it, so the caller must neither delete the returned pointer nor use it
    // after that.
    if (!p->InnerOpen(layer, szPckFile, szFolder, AFilePackage::OPENEXIST, bEncrypt, true))
    {
        delete p;
        af_LogError("AFilePackMan::OpenFilePackage(), Can not open package [%s:%s][layer:%d]", szFolder, szPckFile,
                    layer);
        return nullptr;
    }
    RecursiveMutexLocker layerLock(l->m_Lock);
    l->m_Packages.push_back(p);
    return p;
}

AFilePackage* AFilePackMan::CreateFilePackage(int layer, const char* szPckFile, const char* szFolder, bool bEncrypt)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l || !szPckFile || !szFolder)
        return nullptr;
    AFilePackage* p = new AFilePackage();
    if (!p->InnerOpen(layer, szPckFile, szFolder, AFilePackage::CREATENEW, bEncrypt, true))
    {
        delete p;
        af_LogError("AFilePackMan::OpenFilePackage(), Can not open package [%s]", szPckFile);
        return nullptr;
    }
    RecursiveMutexLocker layerLock(l->m_Lock);
    // A newly created package is owned by the layer and takes part in lookups just like an opened
    // one.
    l->m_Packages.push_back(p);
    return p;
}

bool AFilePackMan::ClosePackages(int layer)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l)
        return false;
    RecursiveMutexLocker layerLock(l->m_Lock);
    while (!l->m_Packages.empty())
    {
        AFilePackage* p = l->m_Packages[0];
        // Taken off the list before it is closed, so a lookup made on this thread during Close,
        // which the recursive lock would let in, cannot find it.
        l->m_Packages.erase(0);
        p->Close(true);
        delete p;
    }
    return true;
}

bool AFilePackMan::CloseAllPackages()
{
    RecursiveMutexLocker lock(m_Lock);
    bool ok = true;
    for (int i = 0; i < m_Layers.size(); i++)
    {
        // Empty slots are skipped because ClosePackages returns false for them, which would count
        // as a failure. The layers themselves stay, with their folders and flags.
        if (m_Layers[i] && !ClosePackages(i))
            ok = false;
    }
    return ok;
}

int AFilePackMan::GetNumPackages(int layer)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l)
        return 0;
    RecursiveMutexLocker layerLock(l->m_Lock);
    return l->m_Packages.size();
}

AFilePackage* AFilePackMan::GetPackage(int layer, int index)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l)
        return nullptr;
    RecursiveMutexLocker layerLock(l->m_Lock);
    A_ASSERT(index >= 0 && index < l->m_Packages.size());
    if (index < 0 || index >= l->m_Packages.size())
        return nullptr;
    return l->m_Packages[index];
}

AFilePackage* AFilePackMan::FindPackage(int layer, const char* szPath)
{
    RecursiveMutexLocker lock(m_Lock);
    Layer* l = GetLayerLocked(layer);
    if (!l)
        return nullptr;
    std::string path = LowerNormalized(szPath);
    RecursiveMutexLocker layerLock(l->m_Lock);
    for (int i = 0; i < l->m_Packages.size(); i++)
    {
        AFilePackage* p = l->m_Packages[i];
        const char* folder = p->GetFolder();
        size_t n = std::strlen(folder);
        // The first match in opening order wins, not the longest. If "gfx/" was opened before
        // "gfx/ui/", the path "gfx/ui/a.png" gets the first package and the second is not
        // considered. A package with an empty folder matches every path.
        if (path.size() >= n && std::memcmp(path.data(), folder, n) == 0)
            return p;
    }
    return nullptr;
}

// Returns true only when the path was not yet noted, which lets ReadFileAllBytes log a missing
// file once rather than at each request. Only case is folded: "a/b" and "a\b" count as two paths.
bool AFilePackMan::NoteNotFound(const char* szPath)
{
    std::string lower(szPath);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    RecursiveMutexLocker lock(m_Lock);
    bool added = false;
    m_NotFound.FindOrAdd(AString(lower.c_str()), true, &added);
    return added;
}

void AFilePackMan::ClearNotFound()
{
    RecursiveMutexLocker lock(m_Lock);
    m_NotFound.Clear();
}

char* AFilePackMan::AllocName(const char* sz)
{
    RecursiveMutexLocker lock(m_Lock);
    return m_NamePool.AllocString(sz);
}

bool AFilePackMan::FileExists(const char* szPath)
{
    // A path that climbs out of the layers or is absolute names no file of the game.
    if (!af_IsSafeRelativePath(szPath))
        return false;
    RecursiveMutexLocker lock(m_Lock);
    for (int i = 0; i < m_Layers.size(); i++)
    {
        Layer* l = m_Layers[i];
        if (!l)
            continue;
        // A package that covers the folder but lacks the file does not end the search; the layer's
        // disk folder and the higher layers still follow.
        if (GetNumPackages(i) > 0)
        {
            AFilePackage* p = FindPackage(i, szPath);
            FILEENTRY e;
            if (p && p->CheckFileEntry(szPath, &e))
                return true;
        }
        if (l->m_bSearchDisk)
        {
            std::string full = l->m_BaseFolder.empty() ? std::string(szPath) : l->m_BaseFolder + "/" + szPath;
            struct stat st;
            if (::stat(full.c_str(), &st) == 0)
                return true;
        }
    }
    return false;
}

bool AFilePackMan::SelectKeySet(int selector)
{
    if (selector == kReservedKeySelector)
    {
        g_KeySet = kReservedKeySet;
        return true;
    }
    // Unsigned arithmetic lets the products wrap modulo 2^32 with a defined result, also for
    // negative selectors. The same selector gives the same four words again, and selector 0 gives
    // just the addends.
    uint32_t k = static_cast<uint32_t>(selector);
    uint32_t w[4];
    for (int i = 0; i < 4; i++)
        w[i] = k * kKeyMul[i] + kKeyAdd[i];
    g_KeySet = {w[0], w[1], w[2], w[3]};
    return true;
}

// A reference to the global set, not a copy: a caller that keeps it sees the new words after the
// next SelectKeySet.
const AFilePackKeySet& AFilePackMan::GetKeySet()
{
    return g_KeySet;
}

// ---------------------------------------------------------------------------

bool AFilePackage::ReadFileAllBytes(const char* szPath, unsigned char** ppBuf, uint32_t* pSize, AF_AllocFunc pAlloc,
                                    AF_FreeFunc pFree)
{
    if (!af_IsSafeRelativePath(szPath))
    {
        af_LogError("AFilePackage::ReadFileAllBytes, Refused path [%s]: it must stay inside the data folders",
                    szPath ? szPath : "");
        return false;
    }
    AFilePackMan& man = g_AFilePackMan;
    {
        // Held for the whole search and read, so that no other thread can delete the layer or
        // package in use. Other threads' lookups wait meanwhile.
        RecursiveMutexLocker lock(man.GetLock());
        for (int i = 0; i < man.GetLayerCount(); i++)
        {
            AFilePackMan::Layer* l = man.GetLayerLocked(i);
            if (!l)
                continue;
            if (man.GetNumPackages(i) > 0)
            {
                AFilePackage* p = man.FindPackage(i, szPath);
                if (p && p->OpenSharedFile(szPath, ppBuf, pSize, pAlloc, pFree))
                    return true;
            }
            if (!l->m_bSearchDisk)
                continue;
            std::string full = l->m_BaseFolder.empty() ? std::string(szPath) : l->m_BaseFolder + "/" + szPath;
            FILE* fp = std::fopen(full.c_str(), "rb");
            if (!fp)
                continue;
            // On Linux and Android, fopen can open a directory for reading, so this must be ruled
            // out before the size is taken. A directory ends the search with false; higher layers
            // are not tried.
            if (af_IsDirectory(fp))
            {
                std::fclose(fp);
                return false;
            }
            fseeko(fp, 0, SEEK_END);
            off_t size = ftello(fp);
            fseeko(fp, 0, SEEK_SET);
            // The size is handed back in 32 bits, so 4294967295 bytes is the largest file
            // accepted.
            if (size < 0 || static_cast<uint64_t>(size) > 0xFFFFFFFFull)
            {
                std::fclose(fp);
                af_LogError("AFilePackage::ReadFileAllBytes, File too large [%s]", szPath);
                return false;
            }
            size_t n = static_cast<size_t>(size);
            // malloc(0) may return null, which would look like a lack of memory, so an empty file
            // asks for one byte. On success the caller owns the buffer and must free it with the
            // counterpart of the allocator used.
            unsigned char* buf = static_cast<unsigned char*>(pAlloc ? pAlloc(n) : std::malloc(n ? n : 1));
            if (!buf)
            {
                std::fclose(fp);
                af_LogError("AFilePackage::ReadFileAllBytes, Not enough memory!");
                return false;
            }
            size_t got = n ? std::fread(buf, 1, n, fp) : 0;
            std::fclose(fp);
            // A short read gives the buffer back here, through pFree or free, so pAlloc and pFree
            // must be passed as a matching pair or both be null. The outputs are not set on this
            // path.
            if (got != n)
            {
                if (pFree)
                    pFree(buf);
                else
                    std::free(buf);
                af_LogError("AFilePackage::ReadFileAllBytes, Failed to read file [%s]", szPath);
                return false;
            }
            *ppBuf = buf;
            *pSize = static_cast<uint32_t>(n);
            return true;
        }
    }
    // Reached only when no layer delivered the file. A directory, an oversized file or a failed
    // disk read has returned earlier, so those paths are not noted as missing.
    if (man.NoteNotFound(szPath))
        af_LogError("AFilePackage::ReadFileAllBytes, Failed to find file [%s] in package !", szPath);
    return false;
}
