#pragma once
// Reader of 7z archives (update packs and the game's own archives): lists the entries at
// opening and decompresses one entry at a time. Reading goes forward; going back reopens.
#include <cstdint>
#include <string>
#include <vector>

struct archive;

namespace PatcherSpace
{
class Archive7z
{
public:
    // Archives with more entries, or entries larger than this, are refused before allocating.
    static constexpr int kMaxEntries = 1000000;
    static constexpr uint64_t kMaxEntrySize = 1ull << 30;
    static constexpr int kMaxNameUnits = 1024;

    Archive7z() = default;
    ~Archive7z() { Close(); }
    Archive7z(const Archive7z&) = delete;
    Archive7z& operator=(const Archive7z&) = delete;

    int Open(const std::wstring& path);
    void Close();
    int GetEntryCount() const;
    bool IsDirectory(int index) const;
    // 0, -1 empty name, -2 capacity too small, -3 name too long.
    int GetEntryName(int index, int capacity, wchar_t* out) const;
    // The bytes stay valid until the next ExtractEntry or Close.
    int ExtractEntry(int index, const unsigned char** data, uint64_t* size);

private:
    struct Entry
    {
        std::wstring name; // UTF-16 units
        bool directory;
        uint64_t size;
    };
    bool Reopen();

    std::wstring m_Path;
    struct archive* m_Archive = nullptr;
    bool m_Open = false;
    std::vector<Entry> m_Entries;
    int m_NextHeader = 0; // index of the entry whose header comes next
    std::vector<unsigned char> m_Output;
};

// Refuses an empty destination and any entry whose name could leave it.
bool Extract7zAll(const std::wstring& archivePath, const std::wstring& folder);
// A relative path that stays below its base: no leading separator, no "..", ":", '\\' or NUL.
bool IsSafeRelativeName(const std::wstring& name);
} // namespace PatcherSpace
