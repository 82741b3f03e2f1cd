// afpack: builds and maintains file packages from the command line, so demo data and
// tests use real packages. Run without arguments for the usage text.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/AFile/AFilePackage.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

constexpr char kUsage[] = "usage: afpack [--key N] <command> <package> ...\n"
                          "  create  <package> <folder>       new package of every file under the folder\n"
                          "  update  <package> <folder>       add or replace every file under the folder\n"
                          "  add     <package> <name> <file>  append a file under the name\n"
                          "  replace <package> <name> <file>  replace the entry of the name\n"
                          "  remove  <package> <name>         drop the entry of the name\n"
                          "  list    <package>                length, stored length and name of each entry\n"
                          "  extract <package> <folder>       write every entry under the folder\n"
                          "  compact <package>                rewrite without dead space (via a new file)\n"
                          "--key N selects the package key set N (as af_SelectPackageKey does).\n";

namespace fs = std::filesystem;

namespace
{
const int kToolLayer = 0;

int g_KeySelector = 0;
// While a package opens, the library's complaint is kept for the one line that names the
// package; otherwise it is printed as it comes.
bool g_HoldLog = false;
std::string g_HeldLog;

void PrintLog(int, const char* text)
{
    if (g_HoldLog)
        g_HeldLog = text;
    else
        std::fprintf(stderr, "afpack: %s\n", text);
}

// The library's reason without its function name and the package's name, which the line names.
std::string Reason(std::string text)
{
    if (const size_t comma = text.find("(), "); comma != std::string::npos)
        text.erase(0, comma + 4);
    if (const size_t bracket = text.rfind(" ["); bracket != std::string::npos && text.back() == ']')
        text.erase(bracket);
    return text;
}

// Which key set, of the first few, opens the package; -1 when none does.
int KeySelectorThatOpens(const std::string& name)
{
    int found = -1;
    for (int selector = 0; selector < 256 && found < 0; ++selector)
    {
        if (selector == g_KeySelector)
            continue;
        af_SelectPackageKey(selector);
        AFilePackage probe;
        if (probe.InnerOpen(kToolLayer, name.c_str(), "", AFilePackage::OPENEXIST, false, false))
        {
            found = selector;
            probe.Close(false);
        }
    }
    af_SelectPackageKey(g_KeySelector);
    return found;
}

int Usage()
{
    std::fprintf(stderr,
                 kUsage);
    return 2;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out)
{
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
    {
        std::fprintf(stderr, "afpack: can not read [%s]\n", path.c_str());
        return false;
    }
    out.clear();
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), fp)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    bool ok = !std::ferror(fp);
    std::fclose(fp);
    if (out.size() > 0xFFFFFFFFull)
    {
        std::fprintf(stderr, "afpack: [%s] is too large for a package\n", path.c_str());
        return false;
    }
    return ok;
}

// Stored bytes: a zlib stream when it is shorter than the file, else the file itself.
void StoreBytes(const std::vector<unsigned char>& data, std::vector<unsigned char>& stored, uint32_t& storedLen)
{
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    stored.resize(bound);
    uLongf len = bound;
    if (!data.empty() && compress2(stored.data(), &len, data.data(), static_cast<uLong>(data.size()),
                                   Z_DEFAULT_COMPRESSION) == Z_OK &&
        len < data.size())
    {
        stored.resize(len);
        storedLen = static_cast<uint32_t>(len);
        return;
    }
    stored = data;
    storedLen = static_cast<uint32_t>(data.size());
}

std::string EntryName(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

struct Package
{
    AFilePackage pck;
    // Every refused package gets a line of its own, also when the library refuses it silently.
    bool Open(const std::string& path, AFilePackage::OPENMODE mode)
    {
        fs::path p(path);
        std::string dir = p.parent_path().string();
        if (mode == AFilePackage::CREATENEW)
            movra::tools::MakeOutputFolder(path);
        g_AFilePackMan.SetLayer(kToolLayer, dir.empty() ? "." : dir.c_str(), false);
        g_HoldLog = true;
        g_HeldLog.clear();
        const bool opened = pck.InnerOpen(kToolLayer, p.filename().string().c_str(), "", mode, false, false);
        if (opened)
        {
            g_HoldLog = false;
            return true;
        }
        const std::string reason = Reason(g_HeldLog);
        if (mode == AFilePackage::CREATENEW)
            std::fprintf(stderr, "afpack: can not create package [%s]%s%s\n", path.c_str(), reason.empty() ? "" : ": ",
                         reason.c_str());
        else if (reason.find("GuardBytes") != std::string::npos)
        {
            // The guard bytes are the key set's: a package of another key fails there, whole.
            const int other = KeySelectorThatOpens(p.filename().string());
            if (other >= 0)
                std::fprintf(stderr, "afpack: [%s] was written under another key: --key %d opens it, not --key %d\n",
                             path.c_str(), other, g_KeySelector);
            else
                std::fprintf(stderr,
                             "afpack: [%s] does not open under --key %d (written under another key, or damaged)\n",
                             path.c_str(), g_KeySelector);
        }
        else
            std::fprintf(stderr, "afpack: [%s] is not a readable package%s%s\n", path.c_str(),
                         reason.empty() ? "" : ": ", reason.c_str());
        g_HoldLog = false;
        return false;
    }
};

bool PutFile(AFilePackage& pck, const std::string& name, const std::string& file, int mode)
{
    std::vector<unsigned char> data, stored;
    uint32_t storedLen = 0;
    if (!ReadWholeFile(file, data))
        return false;
    StoreBytes(data, stored, storedLen);
    std::string entry = EntryName(name);
    FILEENTRY fe;
    bool exists = pck.CheckFileEntry(entry.c_str(), &fe);
    // mode 0: add, 1: replace, 2: add or replace
    if (mode == 1 || (mode == 2 && exists))
        return pck.ReplaceFile(entry.c_str(), stored.data(), static_cast<uint32_t>(data.size()), storedLen);
    return pck.AppendFile(entry.c_str(), stored.data(), static_cast<uint32_t>(data.size()), storedLen);
}

bool PutFolder(AFilePackage& pck, const std::string& folder, int mode)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
    {
        std::fprintf(stderr, "afpack: [%s] is not a folder\n", folder.c_str());
        return false;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        if (it->is_regular_file())
            files.push_back(it->path());
    }
    if (ec)
    {
        std::fprintf(stderr, "afpack: can not list [%s]\n", folder.c_str());
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files)
    {
        std::string rel = fs::relative(f, folder).generic_string();
        if (!PutFile(pck, rel, f.string(), mode))
            return false;
    }
    return true;
}

int Create(const std::string& pckPath, const std::string& folder)
{
    Package p;
    if (!p.Open(pckPath, AFilePackage::CREATENEW))
        return 1;
    bool ok = PutFolder(p.pck, folder, 0);
    ok = p.pck.Close(true) && ok;
    if (!ok)
        std::remove(pckPath.c_str());
    return ok ? 0 : 1;
}

int Modify(const std::string& pckPath, const std::vector<std::string>& args, const std::string& cmd)
{
    Package p;
    if (!p.Open(pckPath, AFilePackage::OPENEXIST))
        return 1;
    if (p.pck.IsReadOnly())
    {
        std::fprintf(stderr, "afpack: [%s] can not be written\n", pckPath.c_str());
        p.pck.Close(true);
        return 1;
    }
    bool ok = false;
    if (cmd == "add" && args.size() == 2)
        ok = PutFile(p.pck, args[0], args[1], 0);
    else if (cmd == "replace" && args.size() == 2)
        ok = PutFile(p.pck, args[0], args[1], 1);
    else if (cmd == "remove" && args.size() == 1)
        ok = p.pck.MarkRemovedFile(EntryName(args[0]).c_str());
    else if (cmd == "update" && args.size() == 1)
        ok = PutFolder(p.pck, args[0], 2);
    else
    {
        p.pck.Close(true);
        return movra::tools::RefuseCommandLine("afpack", "unknown command " + cmd);
    }
    // Whatever was appended before a failure is still written into the table.
    ok = p.pck.Close(true) && ok;
    return ok ? 0 : 1;
}

int List(const std::string& pckPath)
{
    Package p;
    if (!p.Open(pckPath, AFilePackage::OPENEXIST))
        return 1;
    for (int i = 0; i < p.pck.GetFileNumber(); i++)
    {
        const FILEENTRY_READ* r = p.pck.GetFileEntryByIndex(i);
        std::printf("%u %u %s\n", r->dwLength, r->dwCompressedLength, r->szFileName ? r->szFileName : "");
    }
    p.pck.Close(true);
    return 0;
}

int Extract(const std::string& pckPath, const std::string& folder)
{
    Package p;
    if (!p.Open(pckPath, AFilePackage::OPENEXIST))
        return 1;
    // A damaged entry is reported and skipped: the others are still written out.
    bool ok = true;
    bool stop = false;
    for (int i = 0; !stop && i < p.pck.GetFileNumber(); i++)
    {
        FILEENTRY fe;
        AFilePackage::CopyEntryInfo(&fe, p.pck.GetFileEntryByIndex(i));
        std::string rel = fe.szFileName;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        // A package from elsewhere must not write outside the target folder.
        if (!af_IsSafeRelativePath(rel.c_str()))
        {
            std::fprintf(stderr, "afpack: refused entry name [%s]\n", fe.szFileName);
            ok = false;
            break;
        }
        // Lengths are checked before a buffer of the recorded length is taken.
        std::vector<unsigned char> buf;
        uint32_t len = fe.dwLength;
        if (p.pck.EntryIsReadable(fe))
            buf.resize(fe.dwLength ? fe.dwLength : 1);
        if (buf.empty() || !p.pck.ReadFile(fe, buf.data(), &len))
        {
            std::fprintf(stderr, "afpack: can not read entry [%s]\n", fe.szFileName);
            ok = false;
            continue;
        }
        fs::path out = fs::path(folder) / rel;
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        FILE* fp = std::fopen(out.string().c_str(), "wb");
        if (!fp || (len && std::fwrite(buf.data(), 1, len, fp) != len))
        {
            std::fprintf(stderr, "afpack: can not write [%s]\n", out.string().c_str());
            ok = false;
            stop = true;
        }
        if (fp)
            std::fclose(fp);
    }
    p.pck.Close(true);
    return ok ? 0 : 1;
}

// Copies the live entries into a new package beside the old one and renames it over the
// old one only when it is complete, so a failure never loses the package.
int Compact(const std::string& pckPath)
{
    fs::path path(pckPath);
    fs::path tmp = path.parent_path() / (path.stem().string() + ".compacting" + path.extension().string());
    std::string tmpCont = af_ChangeFileExtString(tmp.string(), ".pkx");
    std::string oldCont = af_ChangeFileExtString(path.string(), ".pkx");

    Package src;
    if (!src.Open(pckPath, AFilePackage::OPENEXIST))
        return 1;
    AFilePackage dst;
    bool ok = dst.InnerOpen(kToolLayer, tmp.filename().string().c_str(), "", AFilePackage::CREATENEW, false, false);
    std::vector<unsigned char> buf;
    for (int i = 0; ok && i < src.pck.GetFileNumber(); i++)
    {
        FILEENTRY fe;
        AFilePackage::CopyEntryInfo(&fe, src.pck.GetFileEntryByIndex(i));
        if (!src.pck.EntryIsReadable(fe))
        {
            ok = false;
            break;
        }
        buf.resize(fe.dwCompressedLength ? fe.dwCompressedLength : 1);
        uint32_t len = fe.dwCompressedLength;
        ok = src.pck.ReadCompressedFile(fe, buf.data(), &len) &&
             dst.AppendFile(fe.szFileName, buf.data(), fe.dwLength, fe.dwCompressedLength);
    }
    if (ok)
        ok = dst.Close(true);
    else
        dst.Close(true);
    src.pck.Close(true);
    std::error_code ec;
    if (!ok)
    {
        std::fprintf(stderr, "afpack: compaction of [%s] failed, the package is unchanged\n", pckPath.c_str());
        fs::remove(tmp, ec);
        fs::remove(tmpCont, ec);
        return 1;
    }
    fs::rename(tmp, path, ec);
    if (ec)
    {
        std::fprintf(stderr, "afpack: can not replace [%s]: %s\n", pckPath.c_str(), ec.message().c_str());
        fs::remove(tmp, ec);
        fs::remove(tmpCont, ec);
        return 1;
    }
    if (fs::exists(tmpCont, ec))
        fs::rename(tmpCont, oldCont, ec);
    else
        fs::remove(oldCont, ec);
    return ec ? 1 : 0;
}
}

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "afpack", kUsage); status >= 0)
        return status;
    af_SetLogCallback(PrintLog);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    if (args[0] == "--key")
    {
        char* end = nullptr;
        const long key = args.size() >= 2 ? std::strtol(args[1].c_str(), &end, 0) : 0;
        if (args.size() < 2 || args[1].empty() || !end || *end)
            return movra::tools::RefuseCommandLine(
                "afpack", args.size() < 2 ? "--key needs a number" : "--key takes a number, not " + args[1]);
        g_KeySelector = static_cast<int>(key);
        af_SelectPackageKey(g_KeySelector);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return movra::tools::RefuseCommandLine("afpack", "no command");
    const std::string cmd = args[0];
    // The count of arguments after the package each command takes.
    static const std::pair<const char*, size_t> kCommands[] = {
        {"create", 1}, {"update", 1}, {"add", 2},     {"replace", 2},
        {"remove", 1}, {"list", 0},   {"extract", 1}, {"compact", 0},
    };
    const auto* known = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const auto& c) { return cmd == c.first; });
    if (known == std::end(kCommands))
        return movra::tools::RefuseCommandLine("afpack", "unknown command " + cmd);
    if (args.size() != known->second + 2)
        return movra::tools::RefuseCommandLine("afpack", cmd + " takes a package and " +
                                                             std::to_string(known->second) + " more argument" +
                                                             (known->second == 1 ? "" : "s"));
    const std::string pck = args[1];
    std::vector<std::string> rest(args.begin() + 2, args.end());
    if (cmd == "create")
        return Create(pck, rest[0]);
    if (cmd == "list")
        return List(pck);
    if (cmd == "extract")
        return Extract(pck, rest[0]);
    if (cmd == "compact")
        return Compact(pck);
    return Modify(pck, rest, cmd);
}
