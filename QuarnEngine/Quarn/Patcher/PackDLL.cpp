/*
 * Keeps a fixed set of packages, each a .png file that may run on into a .pkx, in one layer of the
 * package manager: opens and closes them, adds, removes, hashes and lists files, and compacts
 * packages with much dead space. OpenAll first undoes what a killed run left and then saves a
 * journal per writable package; PackFinalize drops the journals after a successful close. The
 * global g_Pack carries root, log function and clean-up marks between calls. CalcCleanUpPackFile
 * has to run before CleanUpPackFile, which works from its marks.
 */
#include "QuarnEngine/Quarn/Patcher/PackDLL.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "QuarnEngine/Quarn/AFile/ADirImage.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/AFile/AFilePackage.h"
#include "QuarnEngine/Quarn/Patcher/PatcherText.h"

namespace PatcherSpace
{
// OpenAll and PackSet_OpenBase open the packages in this order and other functions fetch them with
// GetPackage(PACK_LAYER, row), so the row doubles as the package number. The second column carries
// no extension, because .png, .pkx, .jnl and .zip are added to it.
const BasePackRow BasePackTable[PackFileNum] = {
    {"3rd", "package/3rd"},         {"arts", "package/arts"},         {"automove", "package/automove"},
    {"buildings", "package/buildings"}, {"configs", "package/configs"}, {"data", "package/data"},
    {"lua", "package/lua"},         {"maps", "package/maps"},         {"models", "package/models"},
    {"scenes", "package/scenes"},   {"scripts", "package/scripts"},   {"shaders", "package/shaders"},
    {"skybox", "package/skybox"},   {"terrain", "package/terrain"},   {"textures", "package/textures"},
    {"sound", "package/sound"},     {"surfaces", "package/surfaces"},
};

namespace
{
void SilentLog(const char*, ...) {}

// `marks`, `bytesToMove` and `largestPack` carry the results of CalcCleanUpPackFile to the
// functions after it. `log` is never null: it starts as SilentLog, and PackSetLogFunc puts that
// back when given null.
struct PackState
{
    PackLogFunc log = SilentLog;
    std::string root;
    bool initialised = false;
    bool marks[PackFileNum] = {};
    uint64_t bytesToMove = 0;
    uint64_t largestPack = 0;
};
PackState g_Pack;

bool Cancelled(const PackCancelFlag* cancel) { return cancel && cancel->load(); }

std::string PngName(int row) { return std::string(BasePackTable[row].packPath) + ".png"; }
std::string PkxName(int row) { return std::string(BasePackTable[row].packPath) + ".pkx"; }

std::string JoinFolder(const std::string& folder, const std::string& rel)
{
    if (folder.empty())
        return rel;
    return folder + "/" + rel;
}

uint64_t FileSize(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// The .pkx is the continuation of the .png, so it counts for nothing when the .png is missing or
// empty.
void GetPackFileSizes(const std::string& folder, int row, uint64_t& png, uint64_t& pkx)
{
    png = FileSize(JoinFolder(folder, PngName(row)));
    pkx = png ? FileSize(JoinFolder(folder, PkxName(row))) : 0;
}

// Journal: magic, png size, pkx size, data end, then the first 12 bytes of the package
// and every byte from the data end to its logical end (entry table and trailer).
constexpr uint32_t kJournalMagic = 0x4C4E524A;

std::string JournalPath(const std::string& folder, int row)
{
    return JoinFolder(folder, std::string(BasePackTable[row].packPath) + ".jnl");
}

// Reads from the package as if .png and .pkx were one run of bytes. With a .png of 100 bytes, 30
// bytes at offset 90 are 10 from the .png at 90 and 20 from the .pkx at 0. A short read fails the
// whole call.
bool ReadLogical(const std::string& png, const std::string& pkx, uint64_t pngSize, uint64_t offset, size_t n,
                 std::vector<unsigned char>& out)
{
    out.resize(n);
    size_t got = 0;
    while (got < n)
    {
        uint64_t o = offset + got;
        bool inPng = o < pngSize;
        FILE* fp = std::fopen(inPng ? png.c_str() : pkx.c_str(), "rb");
        if (!fp)
            return false;
        uint64_t local = inPng ? o : o - pngSize;
        size_t want = n - got;
        if (inPng && o + want > pngSize)
            want = static_cast<size_t>(pngSize - o);
        FileSeek(fp, static_cast<long>(local), SEEK_SET);
        size_t r = std::fread(out.data() + got, 1, want, fp);
        std::fclose(fp);
        if (r != want)
            return false;
        got += r;
    }
    return true;
}

// Saves what later changes may overwrite. The file data between the 12-byte header and the data
// end is not saved, so a rollback relies on it being left in place. Returns false without a
// journal when the .png is shorter than the header or the data end lies past the package.
bool WriteJournal(const std::string& folder, int row, uint64_t dataEnd)
{
    std::string png = JoinFolder(folder, PngName(row)), pkx = JoinFolder(folder, PkxName(row));
    uint64_t pngSize = FileSize(png), pkxSize = FileSize(pkx);
    uint64_t total = pngSize + pkxSize;
    if (dataEnd > total || pngSize < 12)
        return false;
    std::vector<unsigned char> head, tail;
    if (!ReadLogical(png, pkx, pngSize, 0, 12, head) ||
        !ReadLogical(png, pkx, pngSize, dataEnd, static_cast<size_t>(total - dataEnd), tail))
        return false;
    // The magic is at 0, the three sizes at 4, the header at 28 and the tail at 40. RestoreJournal
    // reads the same layout, so both have to change together.
    std::vector<unsigned char> buf(4 + 24 + head.size() + tail.size());
    uint64_t fields[3] = {pngSize, pkxSize, dataEnd};
    std::memcpy(buf.data(), &kJournalMagic, 4);
    std::memcpy(buf.data() + 4, fields, 24);
    std::memcpy(buf.data() + 28, head.data(), head.size());
    if (!tail.empty())
        std::memcpy(buf.data() + 40, tail.data(), tail.size());
    return WWriteWholeFileAtomic(Utf8ToWide(JournalPath(folder, row)), buf.data(), buf.size());
}

bool WriteAt(const std::string& path, uint64_t offset, const unsigned char* bytes, size_t n)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return false;
    bool ok = ::pwrite(fd, bytes, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    return ok;
}

// Puts a package back to its state when the journal was written: header, tail, then both file
// lengths. Without a journal there is nothing to do and the result is true. A journal with a wrong
// magic or length is deleted, the package is left alone and the result is false.
bool RestoreJournal(const std::string& folder, int row)
{
    std::string jpath = JournalPath(folder, row);
    FILE* fp = std::fopen(jpath.c_str(), "rb");
    if (!fp)
        return true;
    std::vector<unsigned char> buf;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), fp)) > 0)
        buf.insert(buf.end(), chunk, chunk + n);
    std::fclose(fp);
    uint32_t magic = 0;
    uint64_t fields[3] = {0, 0, 0};
    if (buf.size() < 40)
    {
        std::remove(jpath.c_str());
        return false;
    }
    std::memcpy(&magic, buf.data(), 4);
    std::memcpy(fields, buf.data() + 4, 24);
    uint64_t pngSize = fields[0], pkxSize = fields[1], dataEnd = fields[2];
    // The tail must be exactly as long as the sizes say. A .png of 1000 bytes, no .pkx and a data
    // end of 900 need 100 tail bytes, a journal of 140 bytes.
    if (magic != kJournalMagic || dataEnd > pngSize + pkxSize || buf.size() - 40 != pngSize + pkxSize - dataEnd)
    {
        std::remove(jpath.c_str());
        return false;
    }
    std::string png = JoinFolder(folder, PngName(row)), pkx = JoinFolder(folder, PkxName(row));
    bool ok = WriteAt(png, 0, buf.data() + 28, 12);
    const unsigned char* tail = buf.data() + 40;
    size_t tailLen = buf.size() - 40;
    // The tail may cross from one file to the other. With sizes 1000 and 300 and a data end of
    // 900, 100 bytes go to the .png at 900 and 300 to the .pkx at 0; with a data end of 1100, 200
    // bytes go to the .pkx at 100.
    if (dataEnd < pngSize)
    {
        size_t inPng = static_cast<size_t>(std::min<uint64_t>(tailLen, pngSize - dataEnd));
        ok = WriteAt(png, dataEnd, tail, inPng) && ok;
        if (tailLen > inPng)
            ok = WriteAt(pkx, 0, tail + inPng, tailLen - inPng) && ok;
    }
    else if (tailLen)
        ok = WriteAt(pkx, dataEnd - pngSize, tail, tailLen) && ok;
    // Cuts off what was appended after the journal. A .pkx that was missing or empty then is
    // removed instead.
    ok = ::truncate(png.c_str(), static_cast<off_t>(pngSize)) == 0 && ok;
    if (pkxSize)
        ok = ::truncate(pkx.c_str(), static_cast<off_t>(pkxSize)) == 0 && ok;
    else
        std::remove(pkx.c_str());
    // The journal goes last and only after success. Each step writes fixed bytes at fixed places,
    // so a restore that was cut short can be run again from the start.
    if (ok)
        std::remove(jpath.c_str());
    g_Pack.log("PackRecoverJournals, restored %s", PngName(row).c_str());
    return ok;
}

void DropJournals(const std::string& folder)
{
    for (int row = 0; row < PackFileNum; ++row)
        std::remove(JournalPath(folder, row).c_str());
}

// Finishes a defragmentation that a killed run left between its renames.
void RecoverDefragSwap(const std::string& folder, int row)
{
    std::string png = JoinFolder(folder, PngName(row));
    std::string backupPng = JoinFolder(folder, "patcher/temp/tempbackup.png");
    std::string backupPkx = JoinFolder(folder, "patcher/temp/tempbackup.pkx");
    // CleanUpPackFile moves the old .png away first, so a missing .png beside a backup marks the
    // gap. The .pkx backup is tested on its own, because the run may have ended between the two
    // moves, or the package may have had no .pkx.
    if (::access(png.c_str(), F_OK) != 0 && ::access(backupPng.c_str(), F_OK) == 0)
    {
        std::rename(backupPng.c_str(), png.c_str());
        if (::access(backupPkx.c_str(), F_OK) == 0)
            std::rename(backupPkx.c_str(), JoinFolder(folder, PkxName(row)).c_str());
    }
}

void PrepareLayer(const std::string& folder)
{
    af_SelectPackageKey(kPackKeySet);
    af_Initialize();
    af_SetPackageLayer(PACK_LAYER, folder.c_str(), false);
}

AFilePackage* FindPack(const std::string& path) { return g_AFilePackMan.FindPackage(PACK_LAYER, path.c_str()); }
} // namespace

void PackSetLogFunc(PackLogFunc func) { g_Pack.log = func ? func : SilentLog; }

void PackSetRootFolder(const char* folder)
{
    g_Pack.root = folder ? folder : "";
    if (g_Pack.root.size() > 1023)
        g_Pack.root.resize(1023);
    af_SetPackageLayer(PACK_LAYER, g_Pack.root.c_str(), false);
}

const std::string& PackGetRootFolder() { return g_Pack.root; }

// A path that starts with a slash or backslash, or has a colon anywhere, is taken as complete.
// Others are put under the layer's folder, not under g_Pack.root, so the layer has to be set
// before.
std::string PackMakeFullPath(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return path;
    if (path.find(':') != std::string::npos)
        return path;
    const char* folder = af_GetLayerFolder(PACK_LAYER);
    return std::string(folder ? folder : "") + "/" + path;
}

// Strips one leading "./", so "./data/a" becomes "data/a".
std::string PackNormalizePath(const std::wstring& path)
{
    if (path.size() >= 2 && path[0] == L'.' && path[1] == L'/')
        return WideToUtf8(path.substr(2));
    return WideToUtf8(path);
}

void PackRecoverJournals(const std::string& folder)
{
    for (int row = 0; row < PackFileNum; ++row)
    {
        // The swap has to be finished first: RestoreJournal creates a missing .png, and
        // RecoverDefragSwap would then take the package as present and leave the backup unused.
        RecoverDefragSwap(folder, row);
        RestoreJournal(folder, row);
    }
}

// Opens the whole set or nothing: a cancel or a failed package closes those opened so far.
// `alwaysNew` skips the attempt to open, while `create` makes a new package where opening fails.
// Recovery comes before the first open, because it rewrites the files that the packages are read
// from.
static bool OpenAll(bool create, bool alwaysNew, const PackCancelFlag* cancel, const char* cancelText,
                    const char* failText)
{
    PrepareLayer(g_Pack.root);
    af_SetLayerReadOnly(PACK_LAYER, false);
    PackRecoverJournals(g_Pack.root);
    for (int row = 0; row < PackFileNum; ++row)
    {
        if (Cancelled(cancel))
        {
            PackFinalize();
            g_Pack.log("%s", cancelText);
            return false;
        }
        std::string name = PngName(row);
        std::string full = PackMakeFullPath(name);
        MakeParentFolders(full);
        ChangeFileMode(full, 0600);
        AFilePackage* p = nullptr;
        if (!alwaysNew)
            p = g_AFilePackMan.OpenFilePackage(PACK_LAYER, name.c_str(), BasePackTable[row].folder, false);
        if (!p && (create || alwaysNew))
            p = g_AFilePackMan.CreateFilePackage(PACK_LAYER, name.c_str(), BasePackTable[row].folder, false);
        if (!p)
        {
            g_Pack.log(failText, name.c_str());
            PackFinalize();
            return false;
        }
    }
    // Saved now, before any change: a run killed from here on is rolled back on the next opening.
    for (int row = 0; row < PackFileNum; ++row)
    {
        AFilePackage* p = g_AFilePackMan.GetPackage(PACK_LAYER, row);
        if (p && !p->IsReadOnly())
        {
            p->Close(false); // a new package writes its table and trailer first
            // WriteJournal reads the files by path, so buffered bytes have to reach them first.
            p->GetPackFile().Flush();
            WriteJournal(g_Pack.root, row, p->GetDataEnd());
        }
    }
    g_Pack.initialised = true;
    return true;
}

bool PackInitialize(bool create, const PackCancelFlag* cancel)
{
    if (g_Pack.initialised)
    {
        if (!create)
            return true;
        PackFinalize();
    }
    g_Pack.log("PackInitialize, Start with create=%s", create ? "true" : "false");
    if (!OpenAll(create, false, cancel, "PackInitialize, canceled", "Fail to open package: %s"))
        return false;
    g_Pack.log("PackInitialize OK");
    return true;
}

bool PackCreateNew(const PackCancelFlag* cancel)
{
    // PackSet_OpenBase opens packages without setting `initialised`, so the number of packages is
    // tested too.
    if (g_Pack.initialised || g_AFilePackMan.GetNumPackages(PACK_LAYER) > 0)
        PackFinalize();
    g_Pack.log("PackCreateNew, Start");
    if (!OpenAll(true, true, cancel, "PackCreateNew, canceled", "Fail to create package: %s"))
        return false;
    g_Pack.log("PackCreateNew OK");
    return true;
}

// Closing comes before the journals go: if it fails, they stay and the next opening rolls the
// packages back. `hadPacks` keeps a call without a finished OpenAll from deleting journals of an
// earlier run.
bool PackFinalize()
{
    if (g_AFilePackMan.GetNumPackages(PACK_LAYER) > 0)
        g_Pack.log("PackFinalize");
    bool hadPacks = g_Pack.initialised;
    bool ok = af_CloseAllPackages();
    if (!ok)
        g_Pack.log("PackFinalize, fail to CloseAllPackages");
    else if (hadPacks)
        DropJournals(g_Pack.root);
    g_Pack.initialised = false;
    g_AFilePackMan.ReleaseAllLayers();
    af_Finalize();
    return ok;
}

bool PackIsInitialized() { return g_Pack.initialised; }

bool IsPathInPack(const std::wstring& path) { return FindPack(PackNormalizePath(path)) != nullptr; }

bool PackFileExists(const std::wstring& path) { return af_FileExists(PackNormalizePath(path).c_str()); }

// A record is 8 bytes of header, the magic and the uncompressed size, followed by the stored data;
// `length` counts both. The size limit bounds what WriteCompressedFile allocates.
bool IsCompressedFileRecord(const unsigned char* record, uint32_t length)
{
    if (!record || length < 8)
        return false;
    uint32_t magic, size;
    std::memcpy(&magic, record, 4);
    std::memcpy(&size, record + 4, 4);
    return magic == kCompressedFileMagic && size <= kMaxUncompressedFile;
}

// Strips the 8-byte header and hands over the stored bytes without inflating them. The entry test
// chooses between replacing and appending, so a path that already has an entry goes to
// ReplaceFile. Returns false when the record is malformed or no package covers the path.
bool AddFileToPack(const std::wstring& path, const unsigned char* record, uint32_t length)
{
    if (!IsCompressedFileRecord(record, length))
        return false;
    std::string name = PackNormalizePath(path);
    AFilePackage* p = FindPack(name);
    if (!p)
        return false;
    uint32_t size;
    std::memcpy(&size, record + 4, 4);
    FILEENTRY e;
    if (p->CheckFileEntry(name.c_str(), &e))
        return p->ReplaceFile(name.c_str(), record + 8, size, length - 8);
    return p->AppendFile(name.c_str(), record + 8, size, length - 8);
}

void RemoveFileFromPack(const std::wstring& path)
{
    std::string name = PackNormalizePath(path);
    AFilePackage* p = FindPack(name);
    FILEENTRY e;
    if (!p || !p->CheckFileEntry(name.c_str(), &e))
        return;
    if (!p->MarkRemovedFile(name.c_str()))
        g_Pack.log("RemoveFileFromPack, fail to RemoveFile %s", name.c_str());
}

// Hashes the file in its record form, with the header rebuilt in front of the stored bytes, so the
// sum can be compared with that of a record for AddFileToPack. `out` takes 32 digits and a zero;
// it is emptied first, so a failure leaves an empty string.
bool CalcPackFileMd5(const std::wstring& path, char out[33])
{
    out[0] = 0;
    std::string name = PackNormalizePath(path);
    AFilePackage* p = FindPack(name);
    FILEENTRY e;
    if (!p || !p->CheckFileEntry(name.c_str(), &e))
        return false;
    if (e.dwCompressedLength > kMaxUncompressedFile)
        return false;
    std::vector<unsigned char> record(8 + static_cast<size_t>(e.dwCompressedLength));
    uint32_t got = e.dwCompressedLength;
    if (got && !p->ReadCompressedFile(e, record.data() + 8, &got))
        return false;
    if (got < e.dwCompressedLength)
        return false;
    std::memcpy(record.data(), &kCompressedFileMagic, 4);
    std::memcpy(record.data() + 4, &e.dwLength, 4);
    Md5Hex(record.data(), record.size(), out);
    return true;
}

// Returns 0 on success, 1 for a bad record and 2 when writing fails.
int WriteCompressedFile(const std::wstring& diskPath, const unsigned char* record, uint32_t length)
{
    if (!IsCompressedFileRecord(record, length))
        return 1;
    uint32_t size;
    std::memcpy(&size, record + 4, 4);
    // Fewer stored bytes than the uncompressed size mean compressed data; otherwise the first
    // `size` bytes are written as they are. With a size of 100, a record length of 68 leaves 60
    // bytes to inflate and a length of 108 leaves 100 plain bytes.
    uint32_t stored = length - 8;
    std::vector<unsigned char> plain;
    const unsigned char* bytes = record + 8;
    // Inflated before the file is touched: a broken record leaves the old file whole, not empty.
    if (stored < size)
    {
        plain.resize(size);
        uint32_t outLen = size;
        if (zlib_UncompressChecked(record + 8, stored, plain.data(), &outLen) != 0 || outLen != size)
            return 1;
        bytes = plain.data();
    }
    WChangeFileMode(diskPath, 0600);
    return WWriteWholeFileAtomic(diskPath, bytes, size) ? 0 : 2;
}

void RemoveOldZipPacks()
{
    for (int row = 0; row < PackFileNum; ++row)
        std::remove(JoinFolder(g_Pack.root, std::string(BasePackTable[row].packPath) + ".zip").c_str());
}

// Marks the packages worth compacting and adds up their live bytes. Unless it is cancelled, the
// packages stay open afterwards and CleanUpPackFile closes them. A cancel during the loop returns
// true if something was marked by then.
bool CalcCleanUpPackFile(const PackCancelFlag* cancel, bool force)
{
    if (!PackInitialize(false, nullptr))
        return false;
    if (Cancelled(cancel))
    {
        PackFinalize();
        af_Finalize();
        return false;
    }
    std::memset(g_Pack.marks, 0, sizeof(g_Pack.marks));
    g_Pack.bytesToMove = 0;
    g_Pack.largestPack = 0;
    const uint64_t pkxLimit = static_cast<uint64_t>(PackDLL_MaxPackFileSize()) - 0xFA00000ull;
    for (int row = 0; row < PackFileNum; ++row)
    {
        if (Cancelled(cancel))
        {
            bool any = g_Pack.bytesToMove != 0;
            PackFinalize();
            af_Finalize();
            return any;
        }
        uint64_t png, pkx;
        GetPackFileSizes(g_Pack.root, row, png, pkx);
        uint64_t size = png + pkx;
        if (size < 10000000ull && !force)
            continue;
        if (size > g_Pack.largestPack)
            g_Pack.largestPack = size;
        AFilePackage* p = g_AFilePackMan.GetPackage(PACK_LAYER, row);
        uint64_t live = 0;
        for (int i = 0; p && i < p->GetFileNumber(); ++i)
            if (p->GetFileEntryByIndex(i)->IsValid())
                live += p->GetFileEntryByIndex(i)->dwCompressedLength;
        // A package is marked by force, by a .pkx near the size limit, or by less than 70 percent
        // live data: 60,000,000 live bytes in 100,000,000 give 0.6. Testing `size` first avoids a
        // division by zero for a missing package.
        bool mark = force || pkx > pkxLimit || (size && static_cast<double>(live) / static_cast<double>(size) < 0.7);
        if (mark)
        {
            g_Pack.marks[row] = true;
            g_Pack.bytesToMove += live;
            // The sum also answers whether something is marked, so a package without live data
            // must not leave it at 0.
            if (g_Pack.bytesToMove == 0)
                g_Pack.bytesToMove = 1;
            g_Pack.log("CalcCleanUpPackFile, will clean up %s, fileSize=%llu, dataSize=%llu", PngName(row).c_str(),
                       static_cast<unsigned long long>(size), static_cast<unsigned long long>(live));
        }
    }
    return g_Pack.bytesToMove != 0;
}

// Packages are compacted one at a time, so the figure is one copy of the largest examined package
// plus a reserve.
uint64_t GetCleanUpSpaceNeeded() { return g_Pack.largestPack + 10000000ull; }

bool PackIsMarkedForCleanUp(int row) { return row >= 0 && row < PackFileNum && g_Pack.marks[row]; }

// Copies the live entries of each marked package into a temporary one and then swaps the files. A
// package that cannot be opened is skipped. The result is true even after a cancel.
bool CleanUpPackFile(bool (*progress)(double), const PackCancelFlag* cancel)
{
    const std::string tempPng = "patcher/temp/temp.png", tempPkx = "patcher/temp/temp.pkx";
    const std::string backPng = "patcher/temp/tempbackup.png", backPkx = "patcher/temp/tempbackup.pkx";
    // The files are renamed below, so the package manager must not hold them open. PackFinalize
    // also releases the layer, whose folder PackMakeFullPath needs, so PrepareLayer sets it again.
    PackFinalize();
    PrepareLayer(g_Pack.root);
    uint64_t copied = 0;
    double bytesCopied = 0;
    auto full = [](const std::string& rel) { return PackMakeFullPath(rel); };
    for (int row = 0; row < PackFileNum && !Cancelled(cancel); ++row)
    {
        if (!g_Pack.marks[row])
            continue;
        std::string png = PngName(row), pkx = PkxName(row);
        ChangeFileMode(full(png), 0600);
        ChangeFileMode(full(pkx), 0600);
        g_Pack.log("CleanUpPackFile, Start defrag %s", png.c_str());
        AFilePackage src;
        if (!src.InnerOpen(PACK_LAYER, png.c_str(), BasePackTable[row].folder, AFilePackage::OPENEXIST, false, true))
        {
            g_Pack.log("Fail to open pack %s", png.c_str());
            continue;
        }
        MakeParentFolders(full(tempPng));
        std::remove(full(tempPng).c_str());
        std::remove(full(tempPkx).c_str());
        AFilePackage dst;
        if (!dst.InnerOpen(PACK_LAYER, tempPng.c_str(), BasePackTable[row].folder, AFilePackage::CREATENEW, false,
                           true))
        {
            g_Pack.log("Fail to create new pack %s", png.c_str());
            src.Close();
            continue;
        }
        std::vector<unsigned char> buf;
        int n = src.GetFileNumber();
        for (int i = 0; i < n; ++i)
        {
            if (Cancelled(cancel))
            {
                // This package's own files have not been replaced yet, so dropping the temporary
                // ones is enough. Packages swapped earlier stay compacted.
                src.Close();
                dst.Close();
                g_Pack.bytesToMove = 0;
                af_Finalize();
                std::remove(full(tempPng).c_str());
                std::remove(full(tempPkx).c_str());
                return true;
            }
            FILEENTRY_READ* r = src.GetFileEntryByIndex(i);
            if (!r->IsValid())
                continue;
            FILEENTRY e;
            AFilePackage::CopyEntryInfo(&e, r);
            buf.resize(e.dwCompressedLength ? e.dwCompressedLength : 1);
            uint32_t got = e.dwCompressedLength;
            if (got && !src.ReadCompressedFile(e, buf.data(), &got))
                continue;
            // The entry's name lacks the package folder, which is put back in front for
            // AppendFile. The stored bytes go over as they are, with e.dwLength as the
            // uncompressed size.
            std::string name = std::string(BasePackTable[row].folder) + "/" + e.szFileName;
            dst.AppendFile(name.c_str(), buf.data(), e.dwLength, got);
            bytesCopied += got;
            if ((copied + static_cast<uint64_t>(i)) % 10 == 1 && progress)
                progress(g_Pack.bytesToMove ? bytesCopied / static_cast<double>(g_Pack.bytesToMove) : 1.0);
        }
        copied += static_cast<uint64_t>(n);
        src.Close();
        dst.Close();
        std::remove(full(backPng).c_str());
        std::remove(full(backPkx).c_str());
        // RecoverDefragSwap depends on this order: the old files become the backup before the new
        // ones take their names, and the backup is deleted after the new .png is in place. If that
        // rename fails, the backup stays for the next recovery.
        std::rename(full(png).c_str(), full(backPng).c_str());
        std::rename(full(pkx).c_str(), full(backPkx).c_str());
        if (std::rename(full(tempPng).c_str(), full(png).c_str()) == 0)
        {
            std::rename(full(tempPkx).c_str(), full(pkx).c_str());
            std::remove(full(backPng).c_str());
            std::remove(full(backPkx).c_str());
        }
        uint64_t a, b;
        GetPackFileSizes(g_Pack.root, row, a, b);
        g_Pack.log("Finish defragment, current pack size = %llu", static_cast<unsigned long long>(a + b));
    }
    g_Pack.bytesToMove = 0;
    af_Finalize();
    return true;
}

// Closes whatever is open, then opens the whole set from `folder`; if one package fails, none
// stays open. It writes no journals and does not set `initialised`, so a caller that changes files
// has to write the journals itself.
bool PackSet_OpenBase(const char* folder)
{
    af_CloseAllPackages();
    g_AFilePackMan.ReleaseAllLayers();
    af_Finalize();
    PrepareLayer(folder ? folder : "");
    for (int row = 0; row < PackFileNum; ++row)
    {
        std::string name = PngName(row);
        if (!g_AFilePackMan.OpenFilePackage(PACK_LAYER, name.c_str(), BasePackTable[row].folder, false))
        {
            af_CloseAllPackages();
            g_AFilePackMan.ReleaseAllLayers();
            af_Finalize();
            return false;
        }
    }
    return true;
}

// `mode` is a sum of 1 for files and 2 for folders. Names come back without the folder, and a
// given `ext` filters folders too. `out` is emptied first, so a folder that cannot be opened gives
// an empty list.
void PackSet_ListFolder(int mode, int layer, const std::string& folder, const char* ext,
                        std::vector<std::string>& out)
{
    out.clear();
    ADirImage dir;
    if (!dir.OpenInLayer(layer, folder.c_str()))
        return;
    AFileFindData data;
    while (dir.FindNext(data))
    {
        if (data.name == "." || data.name == "..")
            continue;
        bool isDir = data.bDirectory != 0;
        if (!((isDir && (mode & 2)) || (!isDir && (mode & 1))))
            continue;
        if (ext && !af_CheckFileExt(data.name.c_str(), ext, static_cast<int>(std::strlen(ext)),
                                    static_cast<int>(data.name.size())))
            continue;
        out.push_back(data.name);
    }
    dir.Close();
}

void PackSet_ListSubfolders(int layer, const std::string& folder, std::vector<std::string>& out)
{
    PackSet_ListFolder(2, layer, folder, nullptr, out);
}

// Adds to `out` without clearing it, because the recursion shares the one list. Subfolders are
// listed without the extension filter, which could otherwise hide files below them, and their
// files come before the folder's own.
void PackSet_WalkFiles(int layer, const std::string& folder, const char* ext, std::vector<std::string>& out)
{
    std::vector<std::string> subs;
    PackSet_ListSubfolders(layer, folder, subs);
    for (const std::string& sub : subs)
        PackSet_WalkFiles(layer, folder + "/" + sub, ext, out);
    std::vector<std::string> files;
    PackSet_ListFolder(1, layer, folder, ext, files);
    for (const std::string& f : files)
        out.push_back(folder + "/" + f);
}

void PackSet_ListFiles(int layer, const std::string& folder, const char* ext, std::vector<std::string>& out)
{
    out.clear();
    PackSet_WalkFiles(layer, folder, ext, out);
}

// Both package sets use the same layer, so the source is listed in full and closed before the
// target is opened. Returns 0 on success, 1 when closing fails and 2 when a set cannot be opened.
int PackSet_RemoveFilesPresentIn(const char* target, const char* source)
{
    if (!PackSet_OpenBase(source))
        return 2;
    std::vector<std::string> all, part;
    for (int row = 0; row < PackFileNum; ++row)
    {
        PackSet_ListFiles(PACK_LAYER, BasePackTable[row].folder, nullptr, part);
        all.insert(all.end(), part.begin(), part.end());
    }
    bool closed = af_CloseAllPackages();
    g_AFilePackMan.ReleaseAllLayers();
    af_Finalize();
    if (!closed)
        return 1;
    std::string targetFolder = target ? target : "";
    // The target does not go through OpenAll, so its protection is done here: recovery before
    // opening, journals before the first change.
    PackRecoverJournals(targetFolder);
    if (!PackSet_OpenBase(target))
        return 2;
    for (int row = 0; row < PackFileNum; ++row)
        if (AFilePackage* p = g_AFilePackMan.GetPackage(PACK_LAYER, row))
            WriteJournal(targetFolder, row, p->GetDataEnd());
    for (const std::string& path : all)
        if (AFilePackage* p = FindPack(path))
            p->MarkRemovedFileQuiet(path.c_str());
    closed = af_CloseAllPackages();
    // After a failed close the journals stay, so the next recovery can roll the target back.
    if (closed)
        DropJournals(targetFolder);
    g_AFilePackMan.ReleaseAllLayers();
    af_Finalize();
    return closed ? 0 : 1;
}
} // namespace PatcherSpace
