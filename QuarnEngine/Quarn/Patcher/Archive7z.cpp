/*
 * Lists the entries of a 7z archive through libarchive, decompresses them one at a time, and can
 * unpack everything into a folder. Open walks the headers with a temporary reader and keeps names,
 * kinds and sizes; ExtractEntry works with a second reader, opened when first needed, whose
 * progress m_NextHeader counts. An index is a place in header order, so both passes rely on the
 * file staying unchanged. Ascending extraction needs one pass over the archive.
 */
#include "QuarnEngine/Quarn/Patcher/Archive7z.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <cstring>

#include "QuarnEngine/Quarn/Patcher/PatcherText.h"

namespace PatcherSpace
{
static struct archive* OpenReader(const std::string& path)
{
    struct archive* a = archive_read_new();
    if (!a)
        return nullptr;
    archive_read_support_format_7zip(a);
    archive_read_support_filter_all(a);
    // Reads in 64 KiB blocks. On success the caller owns the reader and must free it.
    if (archive_read_open_filename(a, path.c_str(), 1 << 16) != ARCHIVE_OK)
    {
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

// The 7z start header: six signature bytes, two version bytes, then the CRC-32 of the 20
// bytes that follow it (where the archive's own header lies). libarchive does not check it.
static bool StartHeaderIntact(const std::string& path)
{
    static const unsigned char kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
    unsigned char head[32];
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const size_t got = std::fread(head, 1, sizeof(head), f);
    std::fclose(f);
    if (got < 6 || std::memcmp(head, kSignature, 6) != 0)
        return true; // not a 7z start: libarchive decides
    // The signature matched, so a file shorter than the 32-byte header is a truncated archive.
    if (got < sizeof(head))
        return false;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < sizeof(head); ++i)
    {
        crc ^= head[i];
        // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied exactly for set bits.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    // Stored low byte first; the shifts give the same value on any host byte order.
    const uint32_t stored = uint32_t(head[8]) | (uint32_t(head[9]) << 8) | (uint32_t(head[10]) << 16) |
                            (uint32_t(head[11]) << 24);
    return crc == stored;
}

int Archive7z::Open(const std::wstring& path)
{
    Close();
    m_Path = path;
    if (!StartHeaderIntact(WideToUtf8(path)))
        return -1;
    struct archive* a = OpenReader(WideToUtf8(path));
    if (!a)
        return -1;
    struct archive_entry* e;
    int r;
    bool ok = true;
    // A warning still delivers an entry. The last result stays in r, so that after the loop
    // ARCHIVE_EOF tells a complete listing from a broken one.
    while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK || r == ARCHIVE_WARN)
    {
        if (static_cast<int>(m_Entries.size()) >= kMaxEntries)
        {
            ok = false;
            break;
        }
        Entry entry;
        const char* utf8 = archive_entry_pathname_utf8(e);
        entry.name = Utf8ToWide(utf8 ? utf8 : "");
        entry.directory = archive_entry_filetype(e) == AE_IFDIR;
        // libarchive lists folders with a trailing '/' the archive does not store.
        if (entry.directory && entry.name.size() > 1 && entry.name.back() == L'/')
            entry.name.pop_back();
        int64_t size = archive_entry_size(e);
        entry.size = size > 0 ? static_cast<uint64_t>(size) : 0;
        m_Entries.push_back(std::move(entry));
    }
    if (r != ARCHIVE_EOF)
        ok = false;
    archive_read_free(a);
    if (!ok)
    {
        // Drops the partial listing, so a failed Open leaves no entries behind.
        Close();
        return -1;
    }
    m_Open = true;
    return 0;
}

void Archive7z::Close()
{
    if (m_Archive)
        archive_read_free(m_Archive);
    m_Archive = nullptr;
    m_Open = false;
    m_Entries.clear();
    m_NextHeader = 0;
    // The swap gives the memory back, where clear() would keep the capacity, up to 1 GiB after a
    // large entry.
    std::vector<unsigned char>().swap(m_Output);
}

// A closed archive gives -1, which keeps it apart from an open one with 0 entries.
int Archive7z::GetEntryCount() const { return m_Open ? static_cast<int>(m_Entries.size()) : -1; }

bool Archive7z::IsDirectory(int index) const
{
    if (!m_Open || index < 0 || index >= static_cast<int>(m_Entries.size()))
        return false;
    return m_Entries[index].directory;
}

int Archive7z::GetEntryName(int index, int capacity, wchar_t* out) const
{
    if (!m_Open)
        return 0;
    if (index < 0 || index >= static_cast<int>(m_Entries.size()))
        return -1;
    const std::wstring& name = m_Entries[index].name;
    // Counts the terminating null. A name of 1024 characters needs 1025 units: a caller offering
    // 1024 gets -2, one offering 2000 gets -3.
    size_t units = name.size() + 1;
    if (name.empty())
        return -1;
    if (capacity < 0 || static_cast<size_t>(capacity) < units)
        return -2;
    if (units > static_cast<size_t>(kMaxNameUnits))
        return -3;
    std::memcpy(out, name.c_str(), units * sizeof(wchar_t));
    return 0;
}

bool Archive7z::Reopen()
{
    if (m_Archive)
        archive_read_free(m_Archive);
    m_Archive = OpenReader(WideToUtf8(m_Path));
    // Must go back together with the reader, since it counts the headers that reader has passed.
    m_NextHeader = 0;
    return m_Archive != nullptr;
}

int Archive7z::ExtractEntry(int index, const unsigned char** data, uint64_t* size)
{
    if (!m_Open || index < 0 || index >= static_cast<int>(m_Entries.size()))
        return -1;
    if (m_Entries[index].size > kMaxEntrySize)
        return -1;
    // After entry 4, m_NextHeader is 5: index 7 continues forward, while 4 or lower starts over.
    // Asking for the same entry twice therefore reopens too, as its data has already been
    // consumed.
    if (!m_Archive || index < m_NextHeader)
        if (!Reopen())
            return -1;
    struct archive_entry* e = nullptr;
    // From 5 to index 7 this reads three headers and ends at 8, leaving the reader at the data of
    // entry 7.
    while (m_NextHeader <= index)
    {
        int r = archive_read_next_header(m_Archive, &e);
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
        {
            // With the reader dropped, the next call starts from a fresh one instead of a stream
            // in an unknown place.
            archive_read_free(m_Archive);
            m_Archive = nullptr;
            return -1;
        }
        ++m_NextHeader;
    }
    uint64_t expected = m_Entries[index].size;
    m_Output.resize(expected);
    uint64_t got = 0;
    for (;;)
    {
        // One byte more than announced is asked for, so a longer entry is noticed.
        unsigned char extra;
        void* dst = got < expected ? static_cast<void*>(m_Output.data() + got) : &extra;
        size_t want = got < expected ? static_cast<size_t>(expected - got) : 1;
        la_ssize_t n = archive_read_data(m_Archive, dst, want);
        if (n < 0 || (n > 0 && got >= expected))
        {
            archive_read_free(m_Archive);
            m_Archive = nullptr;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<uint64_t>(n);
    }
    // An entry shorter than listed fails as well, so success means exactly the announced size.
    if (got != expected)
        return -1;
    *data = m_Output.empty() ? reinterpret_cast<const unsigned char*>("") : m_Output.data();
    *size = expected;
    return 0;
}

bool IsSafeRelativeName(const std::wstring& name)
{
    if (name.empty() || name[0] == L'/')
        return false;
    size_t start = 0;
    // Runs one step past the last character so that the final component is checked too: in "a/.."
    // the end at i = 4 closes "..", which is refused. Names like "a..b", empty components and
    // single dots pass.
    for (size_t i = 0; i <= name.size(); ++i)
    {
        if (i < name.size())
        {
            wchar_t c = name[i];
            // An embedded null would cut the path short in C string calls; colon and backslash
            // have special meaning in Windows paths.
            if (c == 0 || c == L':' || c == L'\\')
                return false;
            if (c != L'/')
                continue;
        }
        if (name.compare(start, i - start, L"..") == 0 && i - start == 2)
            return false;
        start = i + 1;
    }
    return true;
}

bool Extract7zAll(const std::wstring& archivePath, const std::wstring& folder)
{
    // An empty folder would put every file at the root of the file system, and a name that
    // climbs out of the folder (IsSafeRelativeName) anywhere else.
    if (folder.empty())
        return false;
    Archive7z a;
    if (a.Open(archivePath) != 0)
        return false;
    int n = a.GetEntryCount();
    std::vector<wchar_t> name(Archive7z::kMaxNameUnits);
    for (int i = 0; i < n; ++i)
    {
        // An unnamed entry or one over 1023 characters fails the whole extraction, folders
        // included, since this comes before the directory test. Files written for earlier entries
        // stay on disk after any failure in this loop.
        if (a.GetEntryName(i, Archive7z::kMaxNameUnits, name.data()) != 0)
            return false;
        // Folder entries are skipped, so a folder without files in the archive gets no step of its
        // own here.
        if (a.IsDirectory(i))
            continue;
        std::wstring entryName(name.data());
        if (!IsSafeRelativeName(entryName))
            return false;
        const unsigned char* data = nullptr;
        uint64_t size = 0;
        if (a.ExtractEntry(i, &data, &size) != 0)
            return false;
        std::wstring target = folder + L"/" + entryName;
        WMakeDirs(target);
        if (!WWriteWholeFile(target, data, static_cast<size_t>(size), false))
            return false;
    }
    return true;
}
} // namespace PatcherSpace
