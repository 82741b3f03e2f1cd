#pragma once
// The update server's version list: project, latest and oldest updatable version, the
// update packs between versions and an optional preview pack.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace PatcherSpace
{
struct VersionTriple
{
    int32_t major;
    int32_t minor;
    int32_t build;
};

inline constexpr VersionTriple kNoVersion{-1, 0, 0};

bool VersionEqual(const VersionTriple& a, const VersionTriple& b);
bool VersionLess(const VersionTriple& a, const VersionTriple& b);
bool VersionGreater(const VersionTriple& a, const VersionTriple& b);
bool VersionGreaterOrEqual(const VersionTriple& a, const VersionTriple& b);
bool VersionValid(const VersionTriple& v);

// Text fields are read into 256-byte fields: a longer token makes its line invalid.
inline constexpr size_t kMaxVersionToken = 255;

struct VERSION_PAIR
{
    VersionTriple VerFrom;
    VersionTriple VerTo;
    std::string Md5;
    // Listed size x 1000 + 500, held in 64 bits: a listed size above 2,147,483 would overflow
    // 32 bits, and the sum over a chain of packs would wrap at 4 GB.
    int64_t Size;
};

struct PatcherEntry
{
    int32_t first;
    int32_t second;
    std::string name;
};

enum PackType
{
    PACK_NONE = 0,
    PACK_PAIR = 1,
    PACK_PREVIEW = 2,
};

struct PACK_INFO
{
    int32_t type = PACK_NONE;
    const VERSION_PAIR* pair = nullptr;
    std::string previewId;
    int64_t size = 0;
};

class VersionMan
{
public:
    // CalcDownloadSize's answer when no pack leads on from the version (sums are 64-bit, so
    // this cannot be a real total).
    static constexpr uint64_t kNoPack = UINT64_MAX;

    VersionMan();
    ~VersionMan();
    VersionMan(const VersionMan&) = delete;
    VersionMan& operator=(const VersionMan&) = delete;

    void Reset();
    bool Load(FILE* stream, bool previewEnabled, std::string* error);
    bool LoadFile(const std::wstring& path, bool previewEnabled, std::string* error);

    const VERSION_PAIR* FindVersionPair(const VersionTriple& version) const;
    uint64_t CalcDownloadSize(const VersionTriple& from, const VersionTriple& target,
                              const std::string& installedPreview) const;
    uint64_t CalcDownloadSizeToLatest(const VersionTriple& from, const std::string& installedPreview) const;
    bool NeedUpdate(const VersionTriple& version, const std::string& installedPreview) const;
    bool CanUpdateFrom(const VersionTriple& version) const;
    bool CountUpdatePacks(const VersionTriple& version, const std::string& installedPreview, uint64_t& count,
                          uint64_t& total) const;
    PACK_INFO GetNextPack(const VersionTriple& version, const std::string& installedPreview) const;
    const std::string& GetPreviewName() const { return m_PreviewId; }

    const std::string& GetProject() const { return m_Project; }
    const VersionTriple& GetLatest() const { return m_Latest; }
    const VersionTriple& GetBase() const { return m_Base; }
    bool IsLoaded() const { return m_Loaded; }
    int32_t GetPatcherNumber() const { return m_PatcherNumber; }
    const std::vector<std::unique_ptr<VERSION_PAIR>>& GetPairs() const { return m_VersionPairs; }
    const std::vector<std::unique_ptr<PatcherEntry>>& GetPatcherEntries() const { return m_PatcherEntries; }
    int64_t GetPreviewSize() const { return m_PreviewSize; }

private:
    bool PreviewDiffers(const std::string& installed) const;

    std::string m_Project;
    VersionTriple m_Latest;
    VersionTriple m_Base;
    bool m_Loaded = false;
    std::vector<std::unique_ptr<VERSION_PAIR>> m_VersionPairs;
    int32_t m_PatcherNumber = -1;
    std::vector<std::unique_ptr<PatcherEntry>> m_PatcherEntries;
    bool m_PreviewEnabled = false;
    std::string m_PreviewId;
    int64_t m_PreviewSize = 0;
};
} // namespace PatcherSpace
