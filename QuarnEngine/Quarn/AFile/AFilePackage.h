#pragma once
// One file package: an archive holding the files of one folder, with a masked entry table
// and a trailer at its end, read and written through a file pair that may continue past
// 0x7FFFFF00 bytes in a ".pkx" file. A directory tree of the entry names serves lookups.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "QuarnEngine/Quarn/ACommon/AArray.h"
#include "QuarnEngine/Quarn/ACommon/PointerVector.h"
#include "QuarnEngine/Quarn/ACommon/RecursiveMutex.h"

constexpr uint32_t AFPCK_VERSION_1 = 0x00020001;
constexpr uint32_t AFPCK_VERSION = 0x00020002;
constexpr uint32_t AFPCK_SAFEHEADER_MAGIC0 = 0x4DCA23EF;
constexpr uint32_t AFPCK_SAFEHEADER_MAGIC1 = 0x56A089B7;
constexpr uint32_t AFPCK_ENCRYPT_FLAG = 0x80000000;
constexpr uint32_t AFPCK_SPLIT_SIZE = 0x7FFFFF00;
constexpr uint32_t AFPCK_MAX_PATH = 260;

#pragma pack(push, 1)
struct FILEENTRY
{
    char szFileName[AFPCK_MAX_PATH];
    uint32_t dwOffset;
    uint32_t dwLength;
    uint32_t dwCompressedLength;
    uint32_t iAccessCnt; // reserved
};

struct AFPCK_FILEHEADER
{
    uint32_t guardByte0;
    uint32_t dwVersion;
    uint32_t dwEntryOffset;
    uint32_t dwFlags;
    char szDescription[252];
    uint32_t guardByte1;
};
#pragma pack(pop)
static_assert(sizeof(FILEENTRY) == 276, "FILEENTRY is 276 bytes");
static_assert(sizeof(AFPCK_FILEHEADER) == 272, "package header is 272 bytes");

constexpr uint32_t AFPCK_TRAILER_SIZE = sizeof(AFPCK_FILEHEADER) + 8;
constexpr uint32_t AFPCK_SAFEHEADER_SIZE = 12;

struct FILEENTRY_READ
{
    char* szFileName; // null once released
    uint32_t dwOffset;
    uint32_t dwLength;
    uint32_t dwCompressedLength;
    uint32_t iAccessCnt;
    bool bRemoved;

    bool IsValid() const { return !bRemoved; }
};

// A table record ready to be written back.
struct FILEENTRYCACHE
{
    uint32_t dwCompressedLength;
    unsigned char* pEntryCompressed;
};

typedef void* (*AF_AllocFunc)(size_t size);
typedef void (*AF_FreeFunc)(void* p);

class AFilePackage
{
public:
    enum OPENMODE
    {
        OPENEXIST = 0,
        CREATENEW = 1,
    };

    // The byte range of a package over its main file and its continuation.
    class packfile
    {
    public:
        packfile() = default;
        ~packfile() { Close(); }
        packfile(const packfile&) = delete;
        packfile& operator=(const packfile&) = delete;

        bool Open(const char* szPath, const char* szMode);
        void Close();
        bool OpenContinuation(uint64_t nNeeded);
        int Seek(int64_t offset, int origin);
        size_t Read(void* pBuf, size_t size, size_t count);
        size_t Write(const void* pBuf, size_t size, size_t count);
        bool Truncate(uint64_t length);
        void Flush();

        uint64_t GetPos() const { return m_nPos; }
        uint64_t GetMainSize() const { return m_nMainSize; }
        uint64_t GetTotalSize() const { return m_nMainSize + m_nContSize; }
        bool HasContinuation() const { return m_pCont != nullptr; }
        uint64_t GetSplitSize() const { return m_nSplit; }
        const std::string& GetContinuationPath() const { return m_ContPath; }

    private:
        std::string m_MainPath;
        std::string m_ContPath;
        std::string m_Mode;
        FILE* m_pMain = nullptr;
        FILE* m_pCont = nullptr;
        uint64_t m_nMainSize = 0;
        uint64_t m_nContSize = 0;
        uint64_t m_nPos = 0;
        uint64_t m_nSplit = AFPCK_SPLIT_SIZE;
    };

    class directory;

    // A node of the entry-name tree.
    class entry
    {
    public:
        entry(const char* szName, bool bOwnsName);
        virtual ~entry();
        entry(const entry&) = delete;
        entry& operator=(const entry&) = delete;

        virtual bool IsContainer() const = 0;
        virtual int GetIndex() const = 0;
        virtual entry* SearchItem(const char* szName) = 0;
        virtual bool OwnsName() const;
        void ReleaseName();

        const char* GetName() const { return m_szName ? m_szName : ""; }
        AFilePackage* GetPackage() const { return m_pPackage; }
        void SetPackage(AFilePackage* p) { m_pPackage = p; }

    protected:
        char* m_szName;
        AFilePackage* m_pPackage = nullptr;
        bool m_bNameOwned;
    };

    class directory : public entry
    {
    public:
        explicit directory(const char* szName);
        ~directory() override;

        bool IsContainer() const override { return true; }
        int GetIndex() const override { return -1; }
        entry* SearchItem(const char* szName) override;

        // The sorted place of a name: its index when present, else where it would go.
        int SearchItemIndex(const char* szName, bool* pFound) const;
        void InsertAt(int pos, entry* pItem);
        void RemoveAt(int pos);
        void clear();
        int GetEntryCount() const { return m_List.size(); }
        entry* GetItem(int i) { return (i >= 0 && i < m_List.size()) ? m_List[i] : nullptr; }

    private:
        PointerVector<entry*> m_List;
    };

    class file : public entry
    {
    public:
        file(const char* szName, int index, bool bOwnsName);
        ~file() override = default;

        bool IsContainer() const override { return false; }
        int GetIndex() const override { return m_index; }
        entry* SearchItem(const char*) override { return nullptr; }
        bool OwnsName() const override;
        void SetIndex(int index) { m_index = index; }

    private:
        int m_index;
    };

    AFilePackage();
    ~AFilePackage();
    AFilePackage(const AFilePackage&) = delete;
    AFilePackage& operator=(const AFilePackage&) = delete;

    bool InnerOpen(int layer, const char* szPckPath, const char* szFolder, OPENMODE mode, bool bEncrypt,
                   bool bStripFolder);
    bool Open(int layer, const char* szPckPath, OPENMODE mode, bool bEncrypt);
    bool Close(bool bFull = true);

    bool CheckFileEntry(const char* szFileName, FILEENTRY* pEntry, int* pIndex = nullptr);
    bool GetFileEntry(const char* szFileName, FILEENTRY* pEntry, int* pIndex = nullptr);
    static void CopyEntryInfo(FILEENTRY* pEntry, const FILEENTRY_READ* pRead);

    bool ReadFile(const FILEENTRY& entry, unsigned char* pBuf, uint32_t* pLength, AF_AllocFunc pAlloc = nullptr,
                  AF_FreeFunc pFree = nullptr);
    bool OpenSharedFile(const char* szFileName, unsigned char** ppBuf, uint32_t* pLength,
                        AF_AllocFunc pAlloc = nullptr, AF_FreeFunc pFree = nullptr);
    bool ReadCompressedFile(const FILEENTRY& entry, unsigned char* pBuf, uint32_t* pLength);
    // Whether the entry's lengths are believable and its stored bytes lie inside the package;
    // reports the entry when not. Every read checks it, so a damaged entry fails on its own.
    bool EntryIsReadable(const FILEENTRY& entry);

    // Whole-file read through every package layer (packages first, then disk); a path
    // found nowhere is reported once per run.
    static bool ReadFileAllBytes(const char* szPath, unsigned char** ppBuf, uint32_t* pSize,
                                 AF_AllocFunc pAlloc = nullptr, AF_FreeFunc pFree = nullptr);

    bool AppendFile(const char* szFileName, const void* pStored, uint32_t dwLength, uint32_t dwCompressedLength);
    bool ReplaceFile(const char* szFileName, const void* pStored, uint32_t dwLength, uint32_t dwCompressedLength);
    bool MarkRemovedFile(const char* szFileName);
    // The same, failing without a report when the name is missing.
    bool MarkRemovedFileQuiet(const char* szFileName);

    directory* GetDirEntry(const char* szPath);
    bool InsertFileToDir(const char* szFileName, int index);
    bool RemoveFileFromDir(const char* szFileName);
    // Entry index of a normalised name, -1 when the tree does not hold it.
    int SearchEntry(const char* szFileName);

    int GetFileNumber() const { return m_aFileEntries.GetSize(); }
    FILEENTRY_READ* GetFileEntryByIndex(int i) { return m_aFileEntries[i]; }

    bool IsReadOnly() const { return m_bReadOnly; }
    bool IsModified() const { return m_bChanged; }
    bool HasSafeHeader() const { return m_bHasSafeHeader; }
    const char* GetFolder() const { return m_szFolder.c_str(); }
    const char* GetPckFileName() const { return m_szPckFileName.c_str(); }
    uint32_t GetVersion() const { return m_header.dwVersion; }
    // Where new data goes: the end of the entry data.
    uint32_t GetDataEnd() const { return m_header.dwEntryOffset; }
    packfile& GetPackFile() { return m_fpPackageFile; }
    RecursiveMutex& GetLock() { return m_csFR; }

    // Normalises in place: '/' to '\', a leading ".\" dropped, trailing blanks cut.
    static void NormalizeFileName(std::string& name);
    static void NormalizeFileName(char* szName);

    // Where a package is split into its continuation. Only tests lower it, so that the
    // split logic runs without 2 GiB files; packages opened afterwards use the new value.
    static void SetSplitSize(uint32_t size);
    static uint32_t GetSplitSize();

private:
    bool DoOpen(int layer, const char* szPckPath, const char* szFolder, OPENMODE mode, bool bEncrypt,
                bool bStripFolder);
    bool ReadEntryTable(uint32_t dwEnd, uint32_t dwCount, bool bKeepRecords);
    bool ResortEntries();
    // Drops the directory tree and its file nodes; the entry records stay.
    void ClearDirectory();
    void FreeEntries();
    bool CheckFileEntryValid(FILEENTRY* pEntry);
    bool MakeCache(const FILEENTRY& e, FILEENTRYCACHE** ppCache);
    void PrepareName(const char* szFileName, std::string& name, bool bStrip) const;
    bool SaveEntries();
    void FillNewDescription();
    bool WriteStoredBytes(const void* pStored, uint32_t dwCompressedLength);
    bool CheckWriteRange(const char* szOp, const char* szName, uint32_t dwCompressedLength);
    bool SafeRead(void* pBuf, uint64_t offset, uint32_t size);

    bool m_bChanged = false;
    bool m_bReadOnly = false;
    bool m_bStripFolder = false;
    AFPCK_FILEHEADER m_header{};
    OPENMODE m_mode = OPENEXIST;
    AArray<FILEENTRY_READ*> m_aFileEntries{0, 100};
    FILEENTRY_READ* m_pReadOnlyEntries = nullptr;
    AArray<FILEENTRYCACHE*> m_aFileEntryCache{0, 100};
    RecursiveMutex m_csFR;
    packfile m_fpPackageFile;
    std::string m_szPckFileName;
    std::string m_szFolder;
    directory m_directory{nullptr};
    file* m_pFileNodes = nullptr;
    int m_iNumFileNodes = 0;
    int m_iUsedFileNodes = 0;
    bool m_bHasSafeHeader = false;
    uint32_t m_safeHeader[3] = {0, 0, 0};
    bool m_bOpened = false;
};

uint32_t PackDLL_MaxPackFileSize();
// 0 on success (the size is updated), -1 when the destination is too small, -2 otherwise.
int zlib_UncompressChecked(const unsigned char* pSrc, uint32_t srcSize, unsigned char* pDst, uint32_t* pDstSize);
