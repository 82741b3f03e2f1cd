#pragma once
// The layered package manager through which every native file read goes: numbered layers,
// each with a base folder, its open packages and flags; a path is looked up from layer 0
// upwards, first in the layer's matching package, then on disk under the base folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "QuarnEngine/Quarn/ACommon/AString.h"
#include "QuarnEngine/Quarn/ACommon/HashTable.h"
#include "QuarnEngine/Quarn/ACommon/PointerVector.h"
#include "QuarnEngine/Quarn/ACommon/RecursiveMutex.h"
#include "QuarnEngine/Quarn/AFile/AFilePackage.h"

// The four words under which packages are written and read.
struct AFilePackKeySet
{
    uint32_t guard0;
    uint32_t guard1;
    uint32_t mask0;
    uint32_t mask1;
};

class AFilePackMan
{
public:
    enum
    {
        kReservedKeySelector = 0,
        kNamePoolBlockSize = 65536,
    };

    class Layer
    {
    public:
        std::string m_BaseFolder;
        PointerVector<AFilePackage*> m_Packages;
        bool m_bSearchDisk = false;
        bool m_bReadOnly = false;
        bool m_bKeepEntryRecords = true;
        RecursiveMutex m_Lock;
    };

    // Names of read-only packages' file nodes, carved from 64 KiB blocks and freed only
    // with the manager.
    class NamePool
    {
    public:
        NamePool() = default;
        ~NamePool() { Release(); }
        NamePool(const NamePool&) = delete;
        NamePool& operator=(const NamePool&) = delete;

        char* Alloc(size_t size);
        char* AllocString(const char* sz);
        void Release();

    private:
        PointerVector<char*> m_Blocks;
        char* m_pCurrent = nullptr;
        size_t m_nFill = 0;
    };

    AFilePackMan();
    ~AFilePackMan();
    AFilePackMan(const AFilePackMan&) = delete;
    AFilePackMan& operator=(const AFilePackMan&) = delete;

    bool SetLayer(int layer, const char* szBaseFolder, bool bSearchDisk);
    bool ReleaseLayer(int layer);
    void ReleaseAllLayers();
    const char* GetLayerFolder(int layer);
    bool SetLayerReadOnly(int layer, bool bReadOnly);
    bool SetLayerKeepEntryRecords(int layer, bool bKeep);
    // Flags of a layer as a package opening into it sees them; false when the layer is missing.
    bool GetLayerFlags(int layer, bool* pReadOnly, bool* pKeepRecords, std::string* pFolder);

    AFilePackage* OpenFilePackage(int layer, const char* szPckFile, const char* szFolder, bool bEncrypt);
    AFilePackage* CreateFilePackage(int layer, const char* szPckFile, const char* szFolder, bool bEncrypt);
    bool ClosePackages(int layer);
    bool CloseAllPackages();
    int GetNumPackages(int layer);
    AFilePackage* GetPackage(int layer, int index);
    AFilePackage* FindPackage(int layer, const char* szPath);

    bool FileExists(const char* szPath);
    bool SelectKeySet(int selector);
    static const AFilePackKeySet& GetKeySet();

    char* AllocName(const char* sz);

    // Missing-path reports: each lower-cased path once per run.
    bool NoteNotFound(const char* szPath);
    void ClearNotFound();

    // Guards the layer vector, the layer flags, the not-found set and the name pool;
    // package reads may come from worker threads.
    RecursiveMutex& GetLock() { return m_Lock; }
    Layer* GetLayerLocked(int layer);
    int GetLayerCount() const { return m_Layers.size(); }

private:
    PointerVector<Layer*> m_Layers;
    NamePool m_NamePool;
    HashTable<AString, bool> m_NotFound{100};
    RecursiveMutex m_Lock;
};

extern AFilePackMan g_AFilePackMan;
