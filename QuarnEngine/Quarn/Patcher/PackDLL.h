#pragma once
// The patcher's pack layer: the 17 resource packs of layer 0, single stored files in them,
// their MD5s, loose copies on disk and the defragmentation of packs with much dead space.
// Also the base pack set (opening any folder's 17 packs, listing and removing their files).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace PatcherSpace
{
enum
{
    PACK_LAYER = 0,
    PackFileNum = 17,
    // The package key set every pack operation selects.
    kPackKeySet = 0,
};

struct BasePackRow
{
    const char* folder;
    const char* packPath;
};
extern const BasePackRow BasePackTable[PackFileNum];

inline constexpr uint32_t kCompressedFileMagic = 0x005AAF58;
// A record longer than this is refused before anything is allocated for it.
inline constexpr uint32_t kMaxUncompressedFile = 512u * 1024u * 1024u;

typedef void (*PackLogFunc)(const char* format, ...);
typedef std::atomic<bool> PackCancelFlag;

void PackSetLogFunc(PackLogFunc func);
void PackSetRootFolder(const char* folder);
const std::string& PackGetRootFolder();
std::string PackMakeFullPath(const std::string& path);
std::string PackNormalizePath(const std::wstring& path);

bool PackInitialize(bool create, const PackCancelFlag* cancel);
bool PackFinalize();
bool PackCreateNew(const PackCancelFlag* cancel);
bool PackIsInitialized();

bool IsPathInPack(const std::wstring& path);
bool PackFileExists(const std::wstring& path);
bool AddFileToPack(const std::wstring& path, const unsigned char* record, uint32_t length);
void RemoveFileFromPack(const std::wstring& path);
bool CalcPackFileMd5(const std::wstring& path, char out[33]);
// 0 written, 1 the record is broken, 2 the file cannot be written. The file is written
// beside its place and renamed over it, so it is never left half-written.
int WriteCompressedFile(const std::wstring& diskPath, const unsigned char* record, uint32_t length);
// Whether a record is well formed: magic, header and a believable length.
bool IsCompressedFileRecord(const unsigned char* record, uint32_t length);
void RemoveOldZipPacks();

bool CalcCleanUpPackFile(const PackCancelFlag* cancel, bool force);
uint64_t GetCleanUpSpaceNeeded();
bool CleanUpPackFile(bool (*progress)(double), const PackCancelFlag* cancel);
bool PackIsMarkedForCleanUp(int row);

// The journal that keeps packs consistent across a killed run: before a pack is changed
// its header and entry table are saved beside it; an unclean end restores them on the
// next opening, so the pack reads as it did before the run.
void PackRecoverJournals(const std::string& folder);

bool PackSet_OpenBase(const char* folder);
void PackSet_ListFolder(int mode, int layer, const std::string& folder, const char* ext,
                        std::vector<std::string>& out);
void PackSet_ListSubfolders(int layer, const std::string& folder, std::vector<std::string>& out);
void PackSet_WalkFiles(int layer, const std::string& folder, const char* ext, std::vector<std::string>& out);
void PackSet_ListFiles(int layer, const std::string& folder, const char* ext, std::vector<std::string>& out);
int PackSet_RemoveFilesPresentIn(const char* target, const char* source);
} // namespace PatcherSpace
