/*
 * Reads and writes a package: a main file, with a possible second file continuing it, holding
 * stored data, then an entry table and a trailer. Opening checks the trailer, loads the table into
 * an array of records and builds a name tree whose leaves hold indexes into that array. A lookup
 * walks the tree and uses the record to find the bytes. Changes put data at m_header.dwEntryOffset
 * and update memory; the new table reaches the file when Close calls SaveEntries. Records, caches
 * and tree must stay in step, and m_csFR guards the shared file cursor.
 */
#include "QuarnEngine/Quarn/AFile/AFilePackage.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"

namespace
{
// Each packfile copies this value when it opens, so SetSplitSize affects files opened later and
// not those already open.
uint32_t g_SplitSize = AFPCK_SPLIT_SIZE;

const char kNewDescription[] = "Sorvanel File Package, written by the Quarn file module";
// DescriptionHasMark looks for this piece anywhere in the text, so a package whose description
// differs before or after it is still accepted. kNewDescription has to contain it, or packages
// written here would be refused when opened again.
const char kDescriptionMark[] = "anel File Package";
const size_t kTableBatch = 1024 * 1024;
// Two head words, a whole FILEENTRY, which is the largest body MakeCache produces, and 8 spare
// bytes.
const size_t kLargestRecord = 8 + sizeof(FILEENTRY) + 8;

// The copy comes from a_Allocate, so it has to go back through a_Free. The argument must not be
// null, since strlen reads it at once.
char* CopyName(const char* sz)
{
    size_t n = std::strlen(sz);
    char* p = static_cast<char*>(a_Allocate(n + 1));
    std::memcpy(p, sz, n + 1);
    return p;
}

void LowerInPlace(std::string& s)
{
    // tolower is undefined for negative values other than EOF, hence the cast for bytes above 127.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Splits a '\'-separated name into its non-empty parts.
void SplitName(const std::string& name, std::vector<std::string>& parts)
{
    parts.clear();
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('\\', start);
        if (end == std::string::npos)
            end = name.size();
        if (end > start)
            parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
}

bool DescriptionHasMark(const char* desc, size_t size)
{
    // The description is a fixed-size field that may lack a terminator, so the scan stops at size.
    size_t n = strnlen(desc, size);
    std::string text(desc, n);
    return text.find(kDescriptionMark) != std::string::npos;
}

// Lowest byte first, whatever the machine's own order: the bytes 1, 2, 0, 0 give 1 + 2 * 256 =
// 513.
uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Inverse of ReadU32, byte for byte; the two must change together or existing packages become
// unreadable.
void WriteU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Accepts null because ReadEntryTable can fail before every cache slot is filled, and FreeEntries
// then passes the empty slots here.
void FreeEntryCache(FILEENTRYCACHE* c)
{
    if (!c)
        return;
    a_Free(c->pEntryCompressed);
    a_Free(c);
}
}

// Answers with the built-in constant and not g_SplitSize, so SetSplitSize does not change the
// result.
uint32_t PackDLL_MaxPackFileSize()
{
    return AFPCK_SPLIT_SIZE;
}

// pDstSize carries the buffer's capacity in and the inflated size out; on failure it keeps its
// value. The result is 0 on success, -1 for zlib's Z_BUF_ERROR and -2 for any other error.
int zlib_UncompressChecked(const unsigned char* pSrc, uint32_t srcSize, unsigned char* pDst, uint32_t* pDstSize)
{
    // uLongf can be wider than 32 bits, so the length goes through a local instead of a cast
    // pointer.
    uLongf dstLen = *pDstSize;
    int ret = uncompress(pDst, &dstLen, pSrc, srcSize);
    if (ret == Z_OK)
    {
        *pDstSize = static_cast<uint32_t>(dstLen);
        return 0;
    }
    if (ret == Z_BUF_ERROR)
        return -1;
    return -2;
}

// ---------------------------------------------------------------------------
// packfile

bool AFilePackage::packfile::Open(const char* szPath, const char* szMode)
{
    Close();
    m_pMain = std::fopen(szPath, szMode);
    if (!m_pMain)
        return false;
    // The size is measured once here and then kept current by Write and Truncate. The continuation
    // stays closed at this point and counts as 0 bytes until OpenContinuation finds it is needed.
    fseeko(m_pMain, 0, SEEK_END);
    off_t size = ftello(m_pMain);
    fseeko(m_pMain, 0, SEEK_SET);
    m_nMainSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    m_nContSize = 0;
    m_nPos = 0;
    m_nSplit = g_SplitSize;
    m_MainPath = szPath;
    m_Mode = szMode;
    m_ContPath = af_ChangeFileExtString(m_MainPath, ".pkx");
    return true;
}

// Can be called repeatedly, which Open relies on as its first step. Clearing the pointers makes
// later Read, Write and Seek calls fail cleanly instead of using a closed stream.
void AFilePackage::packfile::Close()
{
    if (m_pMain)
        std::fclose(m_pMain);
    if (m_pCont)
        std::fclose(m_pCont);
    m_pMain = nullptr;
    m_pCont = nullptr;
    m_nMainSize = 0;
    m_nContSize = 0;
    m_nPos = 0;
}

// Makes the second file available once nNeeded reaches the split. With a split of 100, a value of
// 99 returns true without opening anything, while 100 opens the continuation.
bool AFilePackage::packfile::OpenContinuation(uint64_t nNeeded)
{
    if (nNeeded < m_nSplit)
        return true;
    if (m_pCont)
        return true;
    if (!m_pMain)
        return false;
    // The main file's mode is reused: "rb" fails if the continuation is absent, "w+b" creates or
    // empties it, and "r+b" needs the extra step below to create one.
    m_pCont = std::fopen(m_ContPath.c_str(), m_Mode.c_str());
    if (!m_pCont)
    {
        // Create only when nothing is there: the layer-relative existence test refuses an
        // absolute path, and creating with "wb" after it would empty an existing continuation.
        struct stat st;
        if (strcasecmp(m_Mode.c_str(), "r+b") == 0 && ::stat(m_ContPath.c_str(), &st) != 0)
            m_pCont = std::fopen(m_ContPath.c_str(), "w+b");
        if (!m_pCont)
            return false;
    }
    fseeko(m_pCont, 0, SEEK_END);
    off_t size = ftello(m_pCont);
    fseeko(m_pCont, 0, SEEK_SET);
    m_nContSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    return true;
}

// Moves only the logical position, which runs through both files as if they were one. No stream is
// touched here; Read and Write position the stream they use themselves.
int AFilePackage::packfile::Seek(int64_t offset, int origin)
{
    if (!m_pMain)
        return -1;
    int64_t base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<int64_t>(m_nPos);
    else if (origin == SEEK_END)
        base = static_cast<int64_t>(m_pCont ? m_nMainSize + m_nContSize : m_nMainSize);
    else if (origin != SEEK_SET)
        return -1;
    int64_t target = base + offset;
    // With a continuation open, a target outside the data is pulled to the nearest end: with 5000
    // bytes in total, 6000 lands on 5000. Without one, a target past the end is kept, which a new
    // package needs because its first data goes behind a header that is not written yet.
    if (m_pCont)
    {
        int64_t total = static_cast<int64_t>(m_nMainSize + m_nContSize);
        target = std::clamp<int64_t>(target, 0, total);
    }
    else if (target < 0)
    {
        return -1;
    }
    m_nPos = static_cast<uint64_t>(target);
    return 0;
}

// Returns the number of bytes, not of items as fread does, so callers compare it with size *
// count. The position advances by what was really read.
size_t AFilePackage::packfile::Read(void* pBuf, size_t size, size_t count)
{
    if (!m_pMain)
        return 0;
    size_t n = size * count;
    unsigned char* out = static_cast<unsigned char*>(pBuf);
    size_t got = 0;
    // Each branch seeks before its transfer. Standard C requires this when an update stream
    // changes between reading and writing, and both happen on the same stream here.
    if (m_nPos + n <= m_nSplit)
    {
        if (fseeko(m_pMain, static_cast<off_t>(m_nPos), SEEK_SET) == 0)
            got = std::fread(out, 1, n, m_pMain);
    }
    else if (m_nPos >= m_nSplit)
    {
        if (m_pCont && fseeko(m_pCont, static_cast<off_t>(m_nPos - m_nSplit), SEEK_SET) == 0)
            got = std::fread(out, 1, n, m_pCont);
    }
    else
    {
        // The range straddles the split. With a split of 100, position 90 and 20 bytes wanted, 10
        // come from the end of the main file and 10 from the start of the continuation. The second
        // part is tried only when the first is complete, so the result has no gap.
        size_t first = static_cast<size_t>(m_nSplit - m_nPos);
        if (fseeko(m_pMain, static_cast<off_t>(m_nPos), SEEK_SET) == 0)
            got = std::fread(out, 1, first, m_pMain);
        if (got == first && m_pCont && fseeko(m_pCont, 0, SEEK_SET) == 0)
            got += std::fread(out + first, 1, n - first, m_pCont);
    }
    m_nPos += got;
    return got;
}

// Mirrors Read, splitting the range at m_nSplit and returning bytes. A short count means that just
// the leading part was written, and the position stands behind that part.
size_t AFilePackage::packfile::Write(const void* pBuf, size_t size, size_t count)
{
    if (!m_pMain)
        return 0;
    size_t n = size * count;
    const unsigned char* in = static_cast<const unsigned char*>(pBuf);
    size_t put = 0;
    if (m_nPos + n <= m_nSplit)
    {
        if (fseeko(m_pMain, static_cast<off_t>(m_nPos), SEEK_SET) == 0)
            put = std::fwrite(in, 1, n, m_pMain);
        m_nPos += put;
        // Writing inside existing data must not shrink the recorded size, hence the maximum.
        m_nMainSize = std::max(m_nMainSize, m_nPos);
        return put;
    }
    size_t first = 0;
    if (m_nPos < m_nSplit)
    {
        first = static_cast<size_t>(m_nSplit - m_nPos);
        if (fseeko(m_pMain, static_cast<off_t>(m_nPos), SEEK_SET) == 0)
            put = std::fwrite(in, 1, first, m_pMain);
        m_nPos += put;
        m_nMainSize = std::max(m_nMainSize, m_nPos);
        if (put != first)
            return put;
    }
    // m_nSplit is passed because any smaller value would report success without opening the file.
    // If the open fails, the bytes already placed in the main file are still counted in the
    // result.
    if (!m_pCont && !OpenContinuation(m_nSplit))
        return put;
    if (fseeko(m_pCont, static_cast<off_t>(m_nPos - m_nSplit), SEEK_SET) == 0)
    {
        size_t more = std::fwrite(in + first, 1, n - first, m_pCont);
        put += more;
        m_nPos += more;
    }
    if (m_nPos > m_nMainSize + m_nContSize)
        m_nContSize = m_nPos - m_nMainSize;
    return put;
}

// length is a logical length across both files. With a split of 100, a length of 130 cuts the
// continuation to 30 bytes, while a length of 100 deletes the continuation and leaves 100 bytes in
// the main file.
bool AFilePackage::packfile::Truncate(uint64_t length)
{
    if (!m_pMain)
        return false;
    // Buffered bytes have to reach the file before ftruncate; written out later, they could
    // lengthen it again.
    Flush();
    if (m_pCont)
    {
        if (length > m_nSplit)
        {
            if (ftruncate(fileno(m_pCont), static_cast<off_t>(length - m_nSplit)) != 0)
                return false;
            m_nContSize = length - m_nSplit;
            return true;
        }
        // The stream is closed before its file is removed, and the size goes to 0 so that totals
        // no longer include it.
        std::fclose(m_pCont);
        m_pCont = nullptr;
        std::remove(m_ContPath.c_str());
        m_nContSize = 0;
    }
    if (ftruncate(fileno(m_pMain), static_cast<off_t>(length)) != 0)
        return false;
    m_nMainSize = length;
    return true;
}

void AFilePackage::packfile::Flush()
{
    if (m_pMain)
        std::fflush(m_pMain);
    if (m_pCont)
        std::fflush(m_pCont);
}

// ---------------------------------------------------------------------------
// entry tree

AFilePackage::entry::entry(const char* szName, bool bOwnsName)
    : m_szName(nullptr), m_bNameOwned(bOwnsName)
{
    // An owned name is copied. A borrowed one is kept as a bare pointer, so its storage must
    // outlive the node; the manager's name pool provides that for read-only packages.
    if (szName)
        m_szName = bOwnsName ? CopyName(szName) : const_cast<char*>(szName);
}

AFilePackage::entry::~entry()
{
    ReleaseName();
}

// Doubles as the answer to whether the parent directory should delete this node. Directories use
// this version, as they are created one by one with new.
bool AFilePackage::entry::OwnsName() const
{
    return true;
}

// The pointer is cleared in both cases, so a second call does nothing.
void AFilePackage::entry::ReleaseName()
{
    if (m_bNameOwned && m_szName)
        a_Free(m_szName);
    m_szName = nullptr;
}

AFilePackage::directory::directory(const char* szName)
    : entry(szName, true)
{
}

AFilePackage::directory::~directory()
{
    clear();
    m_List.Free();
}

// Binary search that ignores case; m_List must be sorted the same way. On a miss the result is the
// place where the name belongs: looking for b in a, c narrows to 1, and inserting there keeps the
// order.
int AFilePackage::directory::SearchItemIndex(const char* szName, bool* pFound) const
{
    int lo = 0;
    int hi = m_List.size();
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        int c = strcasecmp(m_List[mid]->GetName(), szName);
        if (c == 0)
        {
            *pFound = true;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *pFound = false;
    return lo;
}

AFilePackage::entry* AFilePackage::directory::SearchItem(const char* szName)
{
    bool found = false;
    int i = SearchItemIndex(szName, &found);
    return found ? m_List[i] : nullptr;
}

// pos must be the result of SearchItemIndex for this item's name, or the list loses its order and
// later searches miss entries. The directory takes over the node and hands on its package pointer.
void AFilePackage::directory::InsertAt(int pos, entry* pItem)
{
    pItem->SetPackage(m_pPackage);
    m_List.insert(pos, pItem);
}

// Removes the node from the list and deletes it only if it was allocated singly.
void AFilePackage::directory::RemoveAt(int pos)
{
    entry* e = m_List[pos];
    m_List.erase(pos);
    if (e->OwnsName())
        delete e;
}

// Deleting a subdirectory clears it in turn through its destructor, so this empties the whole
// branch. File nodes of a read-only package are left alone, as they live in one shared block that
// ClearDirectory releases.
void AFilePackage::directory::clear()
{
    for (int i = 0; i < m_List.size(); i++)
    {
        if (m_List[i]->OwnsName())
            delete m_List[i];
    }
    m_List.clear();
}

AFilePackage::file::file(const char* szName, int index, bool bOwnsName)
    : entry(szName, bOwnsName), m_index(index)
{
}

bool AFilePackage::file::OwnsName() const
{
    // False marks a node placed in the read-only block with a pooled name; deleting such a node by
    // itself would corrupt the heap.
    return m_bNameOwned;
}

// ---------------------------------------------------------------------------
// package

void AFilePackage::SetSplitSize(uint32_t size)
{
    g_SplitSize = size;
}

uint32_t AFilePackage::GetSplitSize()
{
    return g_SplitSize;
}

AFilePackage::AFilePackage()
{
    // The root gets its package here, and InsertAt passes it on to each node added below.
    m_directory.SetPackage(this);
}

AFilePackage::~AFilePackage()
{
    // Neither Close nor SaveEntries is called here, so pending changes must be closed before the
    // object goes away.
    FreeEntries();
}

void AFilePackage::NormalizeFileName(std::string& name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    if (name.size() > 2 && name[0] == '.' && name[1] == '\\')
        name.erase(0, 2);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
}

void AFilePackage::NormalizeFileName(char* szName)
{
    std::string s(szName);
    NormalizeFileName(s);
    // The steps above replace or remove characters and add none, so the result fits the caller's
    // buffer.
    std::memcpy(szName, s.c_str(), s.size() + 1);
}

// Gives the form in which names are looked up. A null name becomes empty. With bStrip the package
// folder is taken off the front, so callers can pass full paths while the table holds relative
// ones.
void AFilePackage::PrepareName(const char* szFileName, std::string& name, bool bStrip) const
{
    name = szFileName ? szFileName : "";
    NormalizeFileName(name);
    if (bStrip)
    {
        std::string rel;
        af_GetRelativePath(name.c_str(), m_szFolder.c_str(), rel);
        name.swap(rel);
    }
}

// Clearing the whole field first keeps remains of a longer, older text out of the saved header.
void AFilePackage::FillNewDescription()
{
    std::memset(m_header.szDescription, 0, sizeof(m_header.szDescription));
    std::memcpy(m_header.szDescription, kNewDescription, sizeof(kNewDescription));
}

bool AFilePackage::Open(int layer, const char* szPckPath, OPENMODE mode, bool bEncrypt)
{
    if (!szPckPath || !szPckPath[0])
    {
        af_LogError("AFilePackage::Open(), can not open a null or empty file name!");
        return false;
    }
    const char* dot = std::strrchr(szPckPath, '.');
    if (!dot || dot == szPckPath)
    {
        af_LogError("AFilePackage::Open(), only file with extension can be opened!");
        return false;
    }
    // The folder is the path without its extension: data/gfx.pck gives data/gfx\, which DoOpen
    // then lowers and normalizes to data\gfx\.
    std::string folder(szPckPath, static_cast<size_t>(dot - szPckPath));
    folder += '\\';
    return InnerOpen(layer, szPckPath, folder.c_str(), mode, bEncrypt, false);
}

// m_bOpened becomes true only after DoOpen has succeeded completely. Close tests it, so a
// half-opened package is not saved over the file.
bool AFilePackage::InnerOpen(int layer, const char* szPckPath, const char* szFolder, OPENMODE mode, bool bEncrypt,
                             bool bStripFolder)
{
    A_ASSERT(szFolder);
    if (!szFolder || !szPckPath)
        return false;
    // An object that is reused writes its pending changes to the old file before it takes on the
    // new one.
    if (m_bOpened)
        Close(true);
    if (DoOpen(layer, szPckPath, szFolder, mode, bEncrypt, bStripFolder))
    {
        m_bOpened = true;
        return true;
    }
    // Nothing of a refused package is written back.
    m_fpPackageFile.Close();
    FreeEntries();
    return false;
}

// Fills the object from a new or existing file and returns false at the first check that fails. It
// cleans up nothing itself; InnerOpen closes the file and frees the entries afterwards.
bool AFilePackage::DoOpen(int layer, const char* szPckPath, const char* szFolder, OPENMODE mode, bool bEncrypt,
                          bool bStripFolder)
{
    bool bLayerReadOnly = false;
    bool bKeepRecords = true;
    std::string base;
    g_AFilePackMan.GetLayerFlags(layer, &bLayerReadOnly, &bKeepRecords, &base);
    std::string path = base.empty() ? std::string(szPckPath) : base + "/" + szPckPath;

    m_szFolder = szFolder;
    LowerInPlace(m_szFolder);
    NormalizeFileName(m_szFolder);
    // The trailing separator is part of the folder for the relative-path step in PrepareName.
    if (m_szFolder.empty() || m_szFolder.back() != '\\')
        m_szFolder += '\\';
    m_bStripFolder = bStripFolder;
    const AFilePackKeySet& keys = AFilePackMan::GetKeySet();

    if (mode == CREATENEW)
    {
        // Opened for update so that a package can be read back before it is closed.
        if (!m_fpPackageFile.Open(path.c_str(), "w+b"))
        {
            af_LogError("AFilePackage::Open(), Can not create file [%s]", path.c_str());
            return false;
        }
        m_szPckFileName = szPckPath;
        m_bHasSafeHeader = true;
        m_safeHeader[0] = AFPCK_SAFEHEADER_MAGIC0;
        // The end of the package is not known yet; SaveEntries fills this word in on closing.
        m_safeHeader[1] = 0;
        m_safeHeader[2] = AFPCK_SAFEHEADER_MAGIC1;
        std::memset(&m_header, 0, sizeof(m_header));
        m_header.guardByte0 = keys.guard0;
        m_header.dwVersion = AFPCK_VERSION;
        // Leaves room for the leading header, so the first appended data starts right behind it.
        m_header.dwEntryOffset = AFPCK_SAFEHEADER_SIZE;
        m_header.dwFlags = bEncrypt ? AFPCK_ENCRYPT_FLAG : 0;
        FillNewDescription();
        m_header.guardByte1 = keys.guard1;
        FreeEntries();
        m_mode = CREATENEW;
        m_bReadOnly = false;
        m_bChanged = false;
        return true;
    }
    if (mode != OPENEXIST)
    {
        af_LogError("AFilePackage::Open(), Unknown open mode [%d]!", static_cast<int>(mode));
        return false;
    }

    m_bReadOnly = false;
    // A read-only layer never holds a package open for writing.
    if (bLayerReadOnly || !m_fpPackageFile.Open(path.c_str(), "r+b"))
    {
        // Reached for a read-only layer, or when the file can not be opened for update, as with a
        // write-protected file. Such a package still opens, but refuses changes.
        if (!m_fpPackageFile.Open(path.c_str(), "rb"))
        {
            af_LogError("AFilePackage::Open(), Can not open file [%s]", path.c_str());
            return false;
        }
        m_bReadOnly = true;
    }
    if (bLayerReadOnly)
        m_bReadOnly = true;
    m_szPckFileName = szPckPath;

    unsigned char head[AFPCK_SAFEHEADER_SIZE];
    m_bHasSafeHeader = false;
    // Without a leading header the package ends where the main file ends. With one, the length
    // stored in it decides.
    uint64_t end = m_fpPackageFile.GetMainSize();
    if (m_fpPackageFile.Read(head, 1, sizeof(head)) == sizeof(head) && ReadU32(head) == AFPCK_SAFEHEADER_MAGIC0 &&
        ReadU32(head + 8) == AFPCK_SAFEHEADER_MAGIC1)
    {
        m_bHasSafeHeader = true;
        m_safeHeader[0] = AFPCK_SAFEHEADER_MAGIC0;
        m_safeHeader[1] = ReadU32(head + 4);
        m_safeHeader[2] = AFPCK_SAFEHEADER_MAGIC1;
        // Bytes behind this recorded end are ignored, so data appended without a rewritten length
        // does not disturb opening.
        end = m_safeHeader[1];
        // The result is not tested here because the comparison with the physical length below
        // catches a missing continuation. An end exactly at the split needs no bytes from it.
        if (end >= m_fpPackageFile.GetSplitSize())
            m_fpPackageFile.OpenContinuation(end);
    }

    // Everything read from here on is checked against the package's real length.
    uint64_t minimum = AFPCK_TRAILER_SIZE + (m_bHasSafeHeader ? AFPCK_SAFEHEADER_SIZE : 0);
    // Without a continuation, Read can not deliver anything past the split, so main-file bytes
    // beyond it do not count.
    uint64_t physical = m_fpPackageFile.HasContinuation() ? m_fpPackageFile.GetTotalSize()
                                                          : std::min<uint64_t>(m_fpPackageFile.GetMainSize(),
                                                                               m_fpPackageFile.GetSplitSize());
    // Such a length would be cut off in the 32-bit dwEnd; setting it to 0 makes the minimum test
    // refuse the package.
    if (!m_bHasSafeHeader && m_fpPackageFile.GetMainSize() > 0xFFFFFFFFull)
        end = 0;
    if (end < minimum || end > physical)
    {
        af_LogError("AFilePackage::Open(), Package is truncated or corrupt [%s]", szPckPath);
        return false;
    }
    uint32_t dwEnd = static_cast<uint32_t>(end);

    unsigned char trailer[AFPCK_TRAILER_SIZE];
    if (m_fpPackageFile.Seek(dwEnd - AFPCK_TRAILER_SIZE, SEEK_SET) != 0 ||
        m_fpPackageFile.Read(trailer, 1, sizeof(trailer)) != sizeof(trailer))
    {
        af_LogError("AFilePackage::Open(), Package is truncated or corrupt [%s]", szPckPath);
        return false;
    }
    // The trailer is the header structure, then the entry count, then the version as the last four
    // bytes, in the order SaveEntries writes them.
    uint32_t version = ReadU32(trailer + AFPCK_TRAILER_SIZE - 4);
    if (version != AFPCK_VERSION_1 && version != AFPCK_VERSION)
    {
        af_LogError("AFilePackage::Open(), Incorrect version!");
        return false;
    }
    uint32_t count = ReadU32(trailer + AFPCK_TRAILER_SIZE - 8);
    std::memcpy(&m_header, trailer, sizeof(m_header));
    if (!DescriptionHasMark(m_header.szDescription, sizeof(m_header.szDescription)))
        return false;
    // The text has done its work as a mark; from here m_header carries the current description,
    // which the next save writes.
    FillNewDescription();
    if (((m_header.dwFlags & AFPCK_ENCRYPT_FLAG) != 0) != bEncrypt)
    {
        af_LogError("AFilePackage::Open(), wrong encrypt flag");
        return false;
    }
    // The table offset is stored masked. Memory holds the plain value from here on, and
    // SaveEntries masks a copy again.
    m_header.dwEntryOffset ^= keys.mask0;
    if (m_header.guardByte0 != keys.guard0 || m_header.guardByte1 != keys.guard1)
    {
        af_LogError("AFilePackage::Open(), GuardBytes corrupted [%s]", szPckPath);
        return false;
    }

    if (!ReadEntryTable(dwEnd, count, bKeepRecords))
        return false;

    // Must come after ReadEntryTable, which needs the offset of the old table. New data now goes
    // behind the old trailer: with an end of 5000, the first append starts at 5000 and the old
    // table is not overwritten. Without a leading header the offset stays, and new data replaces
    // the old table.
    if (m_bHasSafeHeader)
        m_header.dwEntryOffset = dwEnd;
    m_mode = OPENEXIST;
    m_bChanged = false;
    return true;
}

// Loads the table in one read, then decodes it record by record: two masked head words that must
// agree on the size, then the body. A damaged record refuses the whole package, and whatever was
// built so far is released.
bool AFilePackage::ReadEntryTable(uint32_t dwEnd, uint32_t dwCount, bool bKeepRecords)
{
    const AFilePackKeySet& keys = AFilePackMan::GetKeySet();
    uint32_t dataStart = m_bHasSafeHeader ? AFPCK_SAFEHEADER_SIZE : 0;
    uint32_t tableStart = m_header.dwEntryOffset;
    uint32_t tableEnd = dwEnd - AFPCK_TRAILER_SIZE;
    if (tableStart < dataStart || tableStart > tableEnd)
    {
        af_LogError("AFilePackage::Open(), Entry table lies outside the package [%s]", m_szPckFileName.c_str());
        return false;
    }
    uint32_t tableSize = tableEnd - tableStart;
    // Each record has at least its 8 head bytes, so an 80-byte table can hold 10 at most. This
    // bounds the allocations below before a damaged count can make them huge.
    if (dwCount > tableSize / 8)
    {
        af_LogError("AFilePackage::Open(), Entry count %u does not fit the entry table [%s]", dwCount,
                    m_szPckFileName.c_str());
        return false;
    }

    // Asking for at least one byte means a null result can stand only for lack of memory, not for
    // an empty table.
    unsigned char* table = static_cast<unsigned char*>(std::malloc(tableSize ? tableSize : 1));
    if (!table)
    {
        af_LogError("AFilePackage::Open(), Not enough memory !");
        return false;
    }
    if (m_fpPackageFile.Seek(tableStart, SEEK_SET) != 0 || m_fpPackageFile.Read(table, 1, tableSize) != tableSize)
    {
        std::free(table);
        af_LogError("AFilePackage::Open(), Package is truncated or corrupt [%s]", m_szPckFileName.c_str());
        return false;
    }

    FreeEntries();
    m_aFileEntries.SetSize(static_cast<int>(dwCount), 100);
    if (m_bReadOnly)
    {
        if (dwCount)
        {
            // Read-only records share one block because none is freed singly. Writable records are
            // allocated one by one so that ResortEntries can drop removed ones.
            m_pReadOnlyEntries = static_cast<FILEENTRY_READ*>(std::calloc(dwCount, sizeof(FILEENTRY_READ)));
            if (!m_pReadOnlyEntries)
            {
                std::free(table);
                m_aFileEntries.SetSize(0, 0);
                af_LogError("AFilePackage::Open(), Not enough memory!");
                return false;
            }
        }
    }
    else
    {
        m_aFileEntryCache.SetSize(static_cast<int>(dwCount), 100);
    }

    bool ok = true;
    uint32_t pos = 0;
    FILEENTRY fe;
    for (uint32_t i = 0; i < dwCount && ok; i++)
    {
        // pos never passes tableSize, so this subtraction and the one in the size test below can
        // not wrap.
        if (tableSize - pos < 8)
        {
            af_LogError("AFilePackage::Open(), Entry table is truncated [%s]", m_szPckFileName.c_str());
            ok = false;
            break;
        }
        uint32_t w0 = ReadU32(table + pos);
        uint32_t w1 = ReadU32(table + pos + 4);
        pos += 8;
        uint32_t size = w0 ^ keys.mask0;
        // The second word is the first with mask1 applied as well, so removing both masks must
        // give the same size.
        if ((w1 ^ keys.mask1 ^ keys.mask0) != size)
        {
            af_LogError("AFilePackage::Open(), Check Byte Error!");
            ok = false;
            break;
        }
        if (size > tableSize - pos)
        {
            af_LogError("AFilePackage::Open(), Entry table is truncated [%s]", m_szPckFileName.c_str());
            ok = false;
            break;
        }
        const unsigned char* body = table + pos;
        pos += size;
        // A body of exactly this size is an uncompressed entry. That is unambiguous for records
        // from MakeCache, which keeps a compressed form only when it is smaller.
        if (size == sizeof(FILEENTRY))
        {
            std::memcpy(&fe, body, sizeof(fe));
        }
        else
        {
            uint32_t outLen = sizeof(FILEENTRY);
            if (zlib_UncompressChecked(body, size, reinterpret_cast<unsigned char*>(&fe), &outLen) != 0 ||
                outLen != sizeof(FILEENTRY))
            {
                af_LogError("AFilePackage::Open(), decode file entry fail!");
                ok = false;
                break;
            }
        }
        // A name that fills its field has no terminator, and CopyName would read past it.
        if (strnlen(fe.szFileName, sizeof(fe.szFileName)) >= sizeof(fe.szFileName))
        {
            af_LogError("AFilePackage::Open(), decode file entry fail!");
            ok = false;
            break;
        }
        // Lengths and offsets of the entry are checked when it is read (EntryIsReadable): one
        // damaged entry fails alone and the others stay readable.
        FILEENTRY_READ* r = m_bReadOnly ? &m_pReadOnlyEntries[i]
                                        : static_cast<FILEENTRY_READ*>(a_Allocate(sizeof(FILEENTRY_READ)));
        r->szFileName = CopyName(fe.szFileName);
        r->dwOffset = fe.dwOffset;
        r->dwLength = fe.dwLength;
        r->dwCompressedLength = fe.dwCompressedLength;
        r->iAccessCnt = fe.iAccessCnt;
        r->bRemoved = false;
        m_aFileEntries[static_cast<int>(i)] = r;
        if (!m_bReadOnly)
        {
            FILEENTRYCACHE* c = nullptr;
            // The compressed bytes are kept as they came, so saving can write them back without
            // compressing again. An entry stored plain goes through MakeCache and may become
            // smaller at the next save.
            if (size != sizeof(FILEENTRY))
            {
                c = static_cast<FILEENTRYCACHE*>(a_Allocate(sizeof(FILEENTRYCACHE)));
                c->dwCompressedLength = size;
                c->pEntryCompressed = static_cast<unsigned char*>(a_Allocate(size));
                std::memcpy(c->pEntryCompressed, body, size);
            }
            else
            {
                MakeCache(fe, &c);
            }
            m_aFileEntryCache[static_cast<int>(i)] = c;
        }
    }
    std::free(table);
    if (!ok)
    {
        FreeEntries();
        return false;
    }

    // Has to run before the names are dropped below, since the tree is built from them.
    ResortEntries();
    // The tree nodes carry their own pooled names, so lookups still work. Entry information copied
    // later then has an empty szFileName.
    if (m_bReadOnly && !bKeepRecords)
    {
        for (int i = 0; i < m_aFileEntries.GetSize(); i++)
        {
            a_Free(m_aFileEntries[i]->szFileName);
            m_aFileEntries[i]->szFileName = nullptr;
        }
    }
    return true;
}

// Builds the exact body bytes that SaveEntries writes for an entry, so any change to a record
// needs a new cache. The caller owns the result and releases it with FreeEntryCache.
bool AFilePackage::MakeCache(const FILEENTRY& e, FILEENTRYCACHE** ppCache)
{
    FILEENTRYCACHE* c = static_cast<FILEENTRYCACHE*>(a_Allocate(sizeof(FILEENTRYCACHE)));
    unsigned char packed[sizeof(FILEENTRY)];
    uLongf len = sizeof(packed);
    int ret = compress2(packed, &len, reinterpret_cast<const Bytef*>(&e), sizeof(FILEENTRY), 1);
    // Equal size also falls back to the plain copy, because ReadEntryTable recognises plain
    // entries by that size. A packed buffer too small for the stream makes compress2 fail and ends
    // here too.
    if (ret == Z_OK && len < sizeof(FILEENTRY))
    {
        c->dwCompressedLength = static_cast<uint32_t>(len);
        c->pEntryCompressed = static_cast<unsigned char*>(a_Allocate(len));
        std::memcpy(c->pEntryCompressed, packed, len);
    }
    else
    {
        c->dwCompressedLength = sizeof(FILEENTRY);
        c->pEntryCompressed = static_cast<unsigned char*>(a_Allocate(sizeof(FILEENTRY)));
        std::memcpy(c->pEntryCompressed, &e, sizeof(FILEENTRY));
    }
    *ppCache = c;
    return true;
}

void AFilePackage::ClearDirectory()
{
    // The tree goes first: clear calls OwnsName on every node, including those in the shared
    // block, so they must still be alive.
    m_directory.clear();
    if (m_pFileNodes)
    {
        // The nodes were built with placement new, so destructors are called by hand, and only for
        // the slots in use.
        for (int i = 0; i < m_iUsedFileNodes; i++)
            m_pFileNodes[i].~file();
        a_Free(m_pFileNodes);
        m_pFileNodes = nullptr;
    }
    m_iNumFileNodes = 0;
    m_iUsedFileNodes = 0;
}

// Rebuilds the tree from the record array. In a writable package the removed records are dropped
// first, which shifts indexes; the old tree is therefore discarded at the start.
bool AFilePackage::ResortEntries()
{
    ClearDirectory();

    if (m_bReadOnly)
    {
        A_ASSERT(m_aFileEntryCache.GetSize() == 0);
        // An entry adds at most one file node, so one slot for each is enough and the block never
        // has to grow, which would break the pointers held by the directories.
        m_iNumFileNodes = m_aFileEntries.GetSize();
        if (m_iNumFileNodes)
            m_pFileNodes = static_cast<file*>(a_Allocate(sizeof(file) * static_cast<size_t>(m_iNumFileNodes)));
    }
    else
    {
        // Closes the gaps in both arrays with the same step, so record and cache keep one index.
        // With A, B removed and C, C moves from 2 to 1 and the tree is given 1.
        int j = 0;
        for (int i = 0; i < m_aFileEntries.GetSize(); i++)
        {
            FILEENTRY_READ* r = m_aFileEntries[i];
            FILEENTRYCACHE* c = m_aFileEntryCache[i];
            if (r->bRemoved)
            {
                a_Free(r->szFileName);
                a_Free(r);
                FreeEntryCache(c);
                continue;
            }
            m_aFileEntries[j] = r;
            m_aFileEntryCache[j] = c;
            j++;
        }
        m_aFileEntries.SetSize(j, 0);
        m_aFileEntryCache.SetSize(j, 0);
    }

    for (int i = 0; i < m_aFileEntries.GetSize(); i++)
    {
        FILEENTRY_READ* r = m_aFileEntries[i];
        // The result is ignored: an entry whose path clashes with another stays in the array but
        // can not be found by name.
        if (r->IsValid() && r->szFileName)
            InsertFileToDir(r->szFileName, i);
    }
    return true;
}

void AFilePackage::FreeEntries()
{
    ClearDirectory();

    for (int i = 0; i < m_aFileEntries.GetSize(); i++)
    {
        FILEENTRY_READ* r = m_aFileEntries[i];
        // Slots can still be null after a table that failed halfway.
        if (!r)
            continue;
        if (r->szFileName)
            a_Free(r->szFileName);
        // Records in the read-only block are freed together below; only separately allocated ones
        // go back singly.
        if (!m_pReadOnlyEntries)
            a_Free(r);
    }
    std::free(m_pReadOnlyEntries);
    m_pReadOnlyEntries = nullptr;
    for (int i = 0; i < m_aFileEntryCache.GetSize(); i++)
    {
        FreeEntryCache(m_aFileEntryCache[i]);
    }
    m_aFileEntries.SetSize(0, 0);
    m_aFileEntryCache.SetSize(0, 0);
}

// Returns the index into m_aFileEntries, or -1 for an empty name, a missing part or a path that
// ends at a directory. No lowering is needed, as the directories compare without case.
int AFilePackage::SearchEntry(const char* szFileName)
{
    std::string name(szFileName ? szFileName : "");
    std::replace(name.begin(), name.end(), '/', '\\');
    std::vector<std::string> parts;
    SplitName(name, parts);
    const int count = static_cast<int>(parts.size());
    if (count == 0)
        return -1;
    entry* e = &m_directory;
    for (int i = 0; i < count; i++)
    {
        // A file in the middle of the path has no children to search.
        if (!e->IsContainer())
            return -1;
        e = e->SearchItem(parts[i].c_str());
        if (!e)
            return -1;
    }
    return e->IsContainer() ? -1 : e->GetIndex();
}

// Adds one path to the tree and creates missing directories on the way. An empty name is accepted
// and adds nothing; a clash between a file and a directory of the same name returns false.
bool AFilePackage::InsertFileToDir(const char* szFileName, int index)
{
    std::string name(szFileName ? szFileName : "");
    LowerInPlace(name);
    std::replace(name.begin(), name.end(), '/', '\\');
    std::vector<std::string> parts;
    SplitName(name, parts);
    const int count = static_cast<int>(parts.size());
    if (count == 0)
        return true;
    directory* dir = &m_directory;
    for (int i = 0; i < count - 1; i++)
    {
        bool found = false;
        int pos = dir->SearchItemIndex(parts[i].c_str(), &found);
        if (found)
        {
            entry* e = dir->GetItem(pos);
            if (!e->IsContainer())
            {
                af_LogError("AFilePackage::InsertFileToDir(), Directory conflict:%s", szFileName);
                return false;
            }
            dir = static_cast<directory*>(e);
        }
        else
        {
            directory* d = new directory(parts[i].c_str());
            // The directory is inserted before the walk enters it, because InsertAt gives it the
            // package pointer it hands to its own children.
            dir->InsertAt(pos, d);
            dir = d;
        }
    }
    const std::string& last = parts[count - 1];
    bool found = false;
    int pos = dir->SearchItemIndex(last.c_str(), &found);
    if (found)
    {
        entry* e = dir->GetItem(pos);
        if (e->IsContainer())
            return false;
        // With a repeated name the later entry takes over the node. As the table is read in order,
        // the last entry of that name is the one found.
        static_cast<file*>(e)->SetIndex(index);
        return true;
    }
    file* f = nullptr;
    if (m_bReadOnly)
    {
        if (m_iUsedFileNodes >= m_iNumFileNodes)
            return false;
        // The node sits in the block from ResortEntries and its name in the manager's pool, so
        // neither is freed by the directory.
        f = new (&m_pFileNodes[m_iUsedFileNodes++]) file(g_AFilePackMan.AllocName(last.c_str()), index, false);
    }
    else
    {
        f = new file(last.c_str(), index, true);
    }
    dir->InsertAt(pos, f);
    return true;
}

// Takes the file out of the tree only; its record is left to the caller, and directories that
// become empty stay.
bool AFilePackage::RemoveFileFromDir(const char* szFileName)
{
    A_ASSERT(!IsReadOnly());
    if (IsReadOnly())
        return false;
    std::string name(szFileName ? szFileName : "");
    LowerInPlace(name);
    std::replace(name.begin(), name.end(), '/', '\\');
    std::vector<std::string> parts;
    SplitName(name, parts);
    const int count = static_cast<int>(parts.size());
    if (count == 0)
        return false;
    directory* dir = &m_directory;
    for (int i = 0; i < count - 1; i++)
    {
        entry* e = dir->SearchItem(parts[i].c_str());
        if (!e || !e->IsContainer())
            return false;
        dir = static_cast<directory*>(e);
    }
    bool found = false;
    int pos = dir->SearchItemIndex(parts[count - 1].c_str(), &found);
    if (!found || dir->GetItem(pos)->IsContainer())
        return false;
    dir->RemoveAt(pos);
    return true;
}

// An empty path gives the root. The node belongs to the package and is gone once the tree is
// cleared, so callers must not keep or delete it.
AFilePackage::directory* AFilePackage::GetDirEntry(const char* szPath)
{
    std::string name;
    PrepareName(szPath, name, m_bStripFolder);
    LowerInPlace(name);
    std::vector<std::string> parts;
    SplitName(name, parts);
    const int count = static_cast<int>(parts.size());
    directory* dir = &m_directory;
    for (int i = 0; i < count; i++)
    {
        entry* e = dir->SearchItem(parts[i].c_str());
        if (!e || !e->IsContainer())
            return nullptr;
        dir = static_cast<directory*>(e);
    }
    return dir;
}

void AFilePackage::CopyEntryInfo(FILEENTRY* pEntry, const FILEENTRY_READ* pRead)
{
    // Zeroing the field and copying one byte less than its size leaves a terminator in every case.
    std::memset(pEntry->szFileName, 0, sizeof(pEntry->szFileName));
    if (pRead->szFileName)
        std::strncpy(pEntry->szFileName, pRead->szFileName, sizeof(pEntry->szFileName) - 1);
    pEntry->dwOffset = pRead->dwOffset;
    pEntry->dwLength = pRead->dwLength;
    pEntry->dwCompressedLength = pRead->dwCompressedLength;
    pEntry->iAccessCnt = pRead->iAccessCnt;
}

bool AFilePackage::CheckFileEntryValid(FILEENTRY* pEntry)
{
    if (pEntry->dwCompressedLength > AFPCK_SPLIT_SIZE)
    {
        af_LogError("CheckFileEntryValid, file entry [%s]'s length is not correct!", pEntry->szFileName);
        return false;
    }
    return true;
}

// Takes no lock itself, so callers that share the package hold m_csFR, as CheckFileEntry does.
// pEntry is cleared even when nothing is found, and pIndex is written only on success.
bool AFilePackage::GetFileEntry(const char* szFileName, FILEENTRY* pEntry, int* pIndex)
{
    std::string name;
    PrepareName(szFileName, name, m_bStripFolder);
    std::memset(pEntry, 0, sizeof(*pEntry));
    int idx = SearchEntry(name.c_str());
    if (idx < 0 || idx >= m_aFileEntries.GetSize())
        return false;
    FILEENTRY_READ* r = m_aFileEntries[idx];
    if (!r->IsValid())
        return false;
    CopyEntryInfo(pEntry, r);
    // An entry over the limit is still reported as found, but with both lengths at 0.
    if (!CheckFileEntryValid(pEntry))
    {
        pEntry->dwLength = 0;
        pEntry->dwCompressedLength = 0;
    }
    if (pIndex)
        *pIndex = idx;
    return true;
}

bool AFilePackage::CheckFileEntry(const char* szFileName, FILEENTRY* pEntry, int* pIndex)
{
    RecursiveMutexLocker lock(m_csFR);
    return GetFileEntry(szFileName, pEntry, pIndex);
}

// Seek and read share one cursor, so both run under the lock; another thread moving the cursor in
// between would give wrong bytes.
bool AFilePackage::SafeRead(void* pBuf, uint64_t offset, uint32_t size)
{
    RecursiveMutexLocker lock(m_csFR);
    if (m_fpPackageFile.Seek(static_cast<int64_t>(offset), SEEK_SET) != 0)
        return false;
    return m_fpPackageFile.Read(pBuf, 1, size) == size;
}

bool AFilePackage::EntryIsReadable(const FILEENTRY& e)
{
    // Deflate expands at most about 1032 to 1: a larger length is damage, not data, and
    // must not turn into a huge buffer.
    if (e.dwCompressedLength < e.dwLength &&
        static_cast<uint64_t>(e.dwLength) > static_cast<uint64_t>(e.dwCompressedLength) * 1040 + 1024)
    {
        af_LogError("AFilePackage::ReadFile(), Entry [%s] has impossible lengths [%s]", e.szFileName,
                    m_szPckFileName.c_str());
        return false;
    }
    // An entry is compressed only if its compressed length is smaller than its length, so the
    // smaller of the two is what lies in the file. Working in 64 bits keeps the sum with the
    // offset below from wrapping.
    uint64_t stored = e.dwCompressedLength < e.dwLength ? e.dwCompressedLength : e.dwLength;
    uint64_t dataStart = m_bHasSafeHeader ? AFPCK_SAFEHEADER_SIZE : 0;
    if (e.dwOffset < dataStart || e.dwOffset + stored > m_fpPackageFile.GetTotalSize())
    {
        af_LogError("AFilePackage::ReadFile(), Entry [%s] lies outside the package data [%s]", e.szFileName,
                    m_szPckFileName.c_str());
        return false;
    }
    return true;
}

// pLength is the capacity on entry and the size delivered on success. Uncompressed data goes
// straight into pBuf; compressed data passes through a temporary buffer. pAlloc and pFree must be
// given as a matching pair or both left null, since each falls back to malloc or free separately.
bool AFilePackage::ReadFile(const FILEENTRY& e, unsigned char* pBuf, uint32_t* pLength, AF_AllocFunc pAlloc,
                            AF_FreeFunc pFree)
{
    if (*pLength < e.dwLength)
    {
        af_LogError("AFilePackage::ReadFile(), Buffer is too small!");
        return false;
    }
    if (!EntryIsReadable(e))
        return false;
    if (e.dwCompressedLength >= e.dwLength)
    {
        if (!SafeRead(pBuf, e.dwOffset, e.dwLength))
            return false;
        *pLength = e.dwLength;
        return true;
    }
    unsigned char* tmp = static_cast<unsigned char*>(pAlloc ? pAlloc(e.dwCompressedLength)
                                                            : std::malloc(e.dwCompressedLength ? e.dwCompressedLength : 1));
    if (!tmp)
        return false;
    bool ok = SafeRead(tmp, e.dwOffset, e.dwCompressedLength);
    uint32_t outLen = e.dwLength;
    // A stream that inflates to fewer bytes than recorded is read: the caller gets the inflated size.
    if (ok)
        ok = zlib_UncompressChecked(tmp, e.dwCompressedLength, pBuf, &outLen) == 0;
    if (pFree)
        pFree(tmp);
    else
        std::free(tmp);
    if (!ok)
        return false;
    *pLength = outLen;
    return true;
}

// Allocates the buffer and hands it to the caller, who releases it with the counterpart of pAlloc,
// or with free if that was null. On failure neither output is written.
bool AFilePackage::OpenSharedFile(const char* szFileName, unsigned char** ppBuf, uint32_t* pLength,
                                  AF_AllocFunc pAlloc, AF_FreeFunc pFree)
{
    RecursiveMutexLocker lock(m_csFR);
    FILEENTRY e;
    if (!GetFileEntry(szFileName, &e))
        return false;
    // Tested before allocating, so impossible lengths do not lead to a large request; ReadFile
    // tests again for callers that use it directly.
    if (!EntryIsReadable(e))
    {
        af_LogError("AFilePackage::OpenSharedFile, Failed to read file data [%s] !", szFileName);
        return false;
    }
    // An empty file still gets a one-byte buffer, so success comes with a real pointer and a
    // length of 0.
    size_t n = e.dwLength ? e.dwLength : 1;
    unsigned char* buf = static_cast<unsigned char*>(pAlloc ? pAlloc(n) : std::malloc(n));
    if (!buf)
    {
        af_LogError("AFilePackage::OpenSharedFile, Not enough memory!");
        return false;
    }
    uint32_t len = e.dwLength;
    if (!ReadFile(e, buf, &len, pAlloc, pFree))
    {
        if (pFree)
            pFree(buf);
        else
            std::free(buf);
        af_LogError("AFilePackage::OpenSharedFile, Failed to read file data [%s] !", szFileName);
        return false;
    }
    *ppBuf = buf;
    *pLength = len;
    return true;
}

// Delivers the bytes as they lie in the package, without inflating them. After a short read
// pLength holds the number obtained, although the result is false.
bool AFilePackage::ReadCompressedFile(const FILEENTRY& e, unsigned char* pBuf, uint32_t* pLength)
{
    if (*pLength < e.dwCompressedLength)
    {
        af_LogError("AFilePackage::ReadCompressedFile(), Buffer is too small!");
        return false;
    }
    RecursiveMutexLocker lock(m_csFR);
    if (!EntryIsReadable(e))
        return false;
    if (m_fpPackageFile.Seek(e.dwOffset, SEEK_SET) != 0)
        return false;
    size_t got = m_fpPackageFile.Read(pBuf, 1, e.dwCompressedLength);
    *pLength = static_cast<uint32_t>(got);
    return got == e.dwCompressedLength;
}

bool AFilePackage::CheckWriteRange(const char* szOp, const char* szName, uint32_t dwCompressedLength)
{
    // The data, the table and the trailer must stay below 4 GiB, where offsets end.
    uint64_t end = static_cast<uint64_t>(m_header.dwEntryOffset) + dwCompressedLength;
    // Counts every entry at its largest size, plus one for the file being added, so the check can
    // refuse slightly early.
    uint64_t table = static_cast<uint64_t>(m_aFileEntries.GetSize() + 1) * kLargestRecord + AFPCK_TRAILER_SIZE;
    if (end + table > 0xFFFFFFFFull)
    {
        af_LogError("%s, Package would pass 4 GiB, can not add [%s]", szOp, szName);
        return false;
    }
    return true;
}

// dwEntryOffset is not advanced here. The callers do that after success, so the next write starts
// again at the same place after a failed one.
bool AFilePackage::WriteStoredBytes(const void* pStored, uint32_t dwCompressedLength)
{
    if (m_fpPackageFile.Seek(m_header.dwEntryOffset, SEEK_SET) != 0)
        return false;
    size_t put = dwCompressedLength ? m_fpPackageFile.Write(pStored, 1, dwCompressedLength) : 0;
    m_fpPackageFile.Flush();
    return put == dwCompressedLength;
}

// pStored holds dwCompressedLength bytes ready to be stored, and dwLength is the size after
// inflating. Nothing is compressed here. The data is written first and memory changes only
// afterwards, so a failed write leaves the entries as they were.
bool AFilePackage::AppendFile(const char* szFileName, const void* pStored, uint32_t dwLength,
                              uint32_t dwCompressedLength)
{
    if (m_bReadOnly)
    {
        af_LogError("AFilePackage::AppendFile(), Read only package, can not append!");
        return false;
    }
    RecursiveMutexLocker lock(m_csFR);
    std::string name;
    if (m_bStripFolder)
        PrepareName(szFileName, name, true);
    else
        name = szFileName ? szFileName : "";
    if (name.empty() || name.size() >= AFPCK_MAX_PATH)
    {
        af_LogError("AFilePackage::AppendFile(), Invalid file name [%s]", name.c_str());
        return false;
    }
    FILEENTRY fe;
    std::memset(&fe, 0, sizeof(fe));
    // The terminator comes from the memset above, which is why the length test keeps names below
    // AFPCK_MAX_PATH.
    std::memcpy(fe.szFileName, name.c_str(), name.size());
    fe.dwOffset = m_header.dwEntryOffset;
    fe.dwLength = dwLength;
    fe.dwCompressedLength = dwCompressedLength;
    fe.iAccessCnt = 0;
    if (!CheckFileEntryValid(&fe))
    {
        af_LogError("AFilePackage::AppendFile(), Invalid File Entry!");
        return false;
    }
    if (!CheckWriteRange("AFilePackage::AppendFile()", name.c_str(), dwCompressedLength))
        return false;
    if (!WriteStoredBytes(pStored, dwCompressedLength))
    {
        af_LogError("AFilePackage::AppendFile(), Failed to write file data [%s]", name.c_str());
        return false;
    }
    FILEENTRY_READ* r = static_cast<FILEENTRY_READ*>(a_Allocate(sizeof(FILEENTRY_READ)));
    r->szFileName = CopyName(fe.szFileName);
    r->dwOffset = fe.dwOffset;
    r->dwLength = fe.dwLength;
    r->dwCompressedLength = fe.dwCompressedLength;
    r->iAccessCnt = 0;
    r->bRemoved = false;
    // Record and cache are added as a pair so that both have the same index, which the tree then
    // receives.
    int idx = m_aFileEntries.Add(r);
    FILEENTRYCACHE* c = nullptr;
    MakeCache(fe, &c);
    m_aFileEntryCache.Add(c);
    m_header.dwEntryOffset += dwCompressedLength;
    InsertFileToDir(fe.szFileName, idx);
    m_bChanged = true;
    return true;
}

// The new bytes go to the end, not over the old ones, so the new size is free to differ; the old
// bytes remain as unused space. Index and tree node stay the same, and only the record and its
// cache change.
bool AFilePackage::ReplaceFile(const char* szFileName, const void* pStored, uint32_t dwLength,
                               uint32_t dwCompressedLength)
{
    if (m_bReadOnly)
    {
        af_LogError("AFilePackage::ReplaceFileCompressed(), Read only package, can not replace!");
        return false;
    }
    RecursiveMutexLocker lock(m_csFR);
    FILEENTRY fe;
    int idx = -1;
    if (!GetFileEntry(szFileName, &fe, &idx))
    {
        af_LogError("AFilePackage::ReplaceFile(), Can not find file %s", szFileName);
        return false;
    }
    FILEENTRY_READ* r = m_aFileEntries[idx];
    fe.dwOffset = m_header.dwEntryOffset;
    fe.dwLength = dwLength;
    fe.dwCompressedLength = dwCompressedLength;
    fe.iAccessCnt = r->iAccessCnt;
    if (!CheckFileEntryValid(&fe))
    {
        af_LogError("AFilePackage::ReplaceFile(), Invalid File Entry");
        return false;
    }
    if (!CheckWriteRange("AFilePackage::ReplaceFile()", szFileName, dwCompressedLength))
        return false;
    if (!WriteStoredBytes(pStored, dwCompressedLength))
    {
        af_LogError("AFilePackage::ReplaceFile(), Failed to write file data [%s]", szFileName);
        return false;
    }
    r->dwOffset = fe.dwOffset;
    r->dwLength = dwLength;
    r->dwCompressedLength = dwCompressedLength;
    // SaveEntries writes the cache and not the record, so without this renewal the table would
    // still point at the old data.
    FreeEntryCache(m_aFileEntryCache[idx]);
    FILEENTRYCACHE* c = nullptr;
    MakeCache(fe, &c);
    m_aFileEntryCache[idx] = c;
    m_header.dwEntryOffset += dwCompressedLength;
    m_bChanged = true;
    return true;
}

bool AFilePackage::MarkRemovedFile(const char* szFileName)
{
    if (m_bReadOnly)
    {
        af_LogError("AFilePackage::MarkRemovedFile(), Read only package, can not remove file!");
        return false;
    }
    RecursiveMutexLocker lock(m_csFR);
    if (!MarkRemovedFileQuiet(szFileName))
    {
        af_LogError("AFilePackage::MarkRemovedFile(), Can not find file %s", szFileName);
        return false;
    }
    return true;
}

// Differs from MarkRemovedFile in staying silent about a missing file, though a read-only package
// is still logged. The mutex is recursive, so being called with the lock held is fine.
bool AFilePackage::MarkRemovedFileQuiet(const char* szFileName)
{
    if (m_bReadOnly)
    {
        af_LogError("AFilePackage::MarkRemovedFile(), Read only package, can not remove file!");
        return false;
    }
    RecursiveMutexLocker lock(m_csFR);
    FILEENTRY fe;
    int idx = -1;
    if (!GetFileEntry(szFileName, &fe, &idx))
        return false;
    // The record keeps its slot, because erasing it would shift the indexes held by other tree
    // nodes. SaveEntries leaves invalid records out, and ResortEntries frees removed ones.
    m_aFileEntries[idx]->bRemoved = true;
    std::string name;
    PrepareName(szFileName, name, m_bStripFolder);
    RemoveFileFromDir(name.c_str());
    m_bChanged = true;
    return true;
}

// Writes the table at the end of the data, then the trailer, then the end position in the leading
// header. Records are gathered in a batch buffer to avoid many small writes. Any failed step skips
// the rest and returns false.
bool AFilePackage::SaveEntries()
{
    const AFilePackKeySet& keys = AFilePackMan::GetKeySet();
    uint32_t tableStart = m_header.dwEntryOffset;
    bool ok = m_fpPackageFile.Seek(tableStart, SEEK_SET) == 0;
    unsigned char* batch = static_cast<unsigned char*>(std::malloc(kTableBatch));
    if (!batch)
        ok = false;
    size_t fill = 0;
    uint64_t tableSize = 0;
    uint32_t valid = 0;
    for (int i = 0; ok && i < m_aFileEntries.GetSize(); i++)
    {
        if (!m_aFileEntries[i]->IsValid())
            continue;
        const FILEENTRYCACHE* c = m_aFileEntryCache[i];
        if (fill + kLargestRecord > kTableBatch)
        {
            ok = m_fpPackageFile.Write(batch, 1, fill) == fill;
            fill = 0;
        }
        // These two words are what ReadEntryTable unmasks and compares.
        WriteU32(batch + fill, c->dwCompressedLength ^ keys.mask0);
        WriteU32(batch + fill + 4, c->dwCompressedLength ^ keys.mask0 ^ keys.mask1);
        std::memcpy(batch + fill + 8, c->pEntryCompressed, c->dwCompressedLength);
        fill += 8 + c->dwCompressedLength;
        tableSize += 8 + c->dwCompressedLength;
        // Skipped records must not be counted, so the trailer gets this number and not the array
        // size.
        valid++;
    }
    if (ok && fill)
        ok = m_fpPackageFile.Write(batch, 1, fill) == fill;
    std::free(batch);

    if (ok)
    {
        // The offset is masked in a copy; m_header must keep the plain value, as later appends
        // write at it.
        AFPCK_FILEHEADER header = m_header;
        header.dwEntryOffset = tableStart ^ keys.mask0;
        unsigned char tail[8];
        WriteU32(tail, valid);
        WriteU32(tail + 4, m_header.dwVersion);
        ok = m_fpPackageFile.Write(&header, 1, sizeof(header)) == sizeof(header) &&
             m_fpPackageFile.Write(tail, 1, sizeof(tail)) == sizeof(tail);
    }
    // Cuts off what an older, longer file has behind the new trailer. With a table at 1000 and 200
    // bytes long, the file ends at 1200 plus the trailer.
    if (ok && m_mode == OPENEXIST)
        ok = m_fpPackageFile.Truncate(tableStart + tableSize + AFPCK_TRAILER_SIZE);
    if (ok && m_bHasSafeHeader)
    {
        m_fpPackageFile.Seek(0, SEEK_END);
        uint64_t logical = m_fpPackageFile.GetPos();
        // Written after the table and trailer, because DoOpen takes the end of the package from
        // this word.
        m_safeHeader[1] = static_cast<uint32_t>(logical);
        unsigned char head[AFPCK_SAFEHEADER_SIZE];
        WriteU32(head, m_safeHeader[0]);
        WriteU32(head + 4, m_safeHeader[1]);
        WriteU32(head + 8, m_safeHeader[2]);
        m_fpPackageFile.Seek(0, SEEK_SET);
        ok = m_fpPackageFile.Write(head, 1, sizeof(head)) == sizeof(head);
    }
    m_fpPackageFile.Flush();
    if (!ok)
    {
        af_LogError("AFilePackage::Close(), Failed to write the entry table of [%s]", m_szPckFileName.c_str());
        return false;
    }
    // A CREATENEW package needs no such reset, since Close saves it whether the flag is set or
    // not.
    if (m_mode == OPENEXIST)
        m_bChanged = false;
    return true;
}

// With bFull false the table is written but the package stays open and usable. With bFull true the
// file is closed and the entries are freed even if saving failed, so the result is the caller's
// only sign of it.
bool AFilePackage::Close(bool bFull)
{
    RecursiveMutexLocker lock(m_csFR);
    bool ok = true;
    // A table that could not be written is answered as false: the file no longer lists its entries.
    if (m_bOpened && (m_mode == CREATENEW || m_bChanged))
        ok = SaveEntries();
    if (bFull)
    {
        m_fpPackageFile.Close();
        FreeEntries();
        m_bOpened = false;
    }
    return ok;
}
