#include "QuarnEngine/Quarn/Patcher/PatcherText.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QuarnEngine/Quarn/Codec/Md5.h"

namespace PatcherSpace
{
static void AppendCodePoint(uint32_t cp, std::string& out)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string& WideToUtf8Append(const wchar_t* begin, const wchar_t* end, std::string& out)
{
    for (const wchar_t* p = begin; p < end; ++p)
    {
        uint32_t unit = static_cast<uint32_t>(*p) & 0xFFFF;
        // A high surrogate joins the following unit; one at the very end stands for itself.
        if (unit >= 0xD800 && unit <= 0xDBFF && p + 1 < end)
        {
            uint32_t next = static_cast<uint32_t>(p[1]) & 0xFFFF;
            unit = (unit - 0xD800) * 0x400 + (next - 0xDC00) + 0x10000;
            ++p;
        }
        AppendCodePoint(unit & 0x1FFFFF, out);
    }
    return out;
}

std::string WideToUtf8(const WString& text)
{
    std::string out;
    return WideToUtf8Append(text.data(), text.data() + text.size(), out);
}

void Utf8AppendToWide(const char* begin, const char* end, WString& out)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(begin);
    const unsigned char* e = reinterpret_cast<const unsigned char*>(end);
    while (p < e)
    {
        uint32_t c = *p++;
        int extra = 0;
        if ((c & 0xE0) == 0xC0)
            c &= 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            c &= 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            c &= 0x07, extra = 3;
        for (; extra > 0 && p < e; --extra)
            c = (c << 6) | (*p++ & 0x3F);
        if (c < 0x10000)
            out += static_cast<wchar_t>(c);
        else
        {
            out += static_cast<wchar_t>((c >> 10) + 0xD7C0);
            out += static_cast<wchar_t>(0xDC00 | (c & 0x3FF));
        }
    }
}

WString Utf8ToWide(const std::string& text)
{
    WString out;
    Utf8AppendToWide(text.data(), text.data() + text.size(), out);
    return out;
}

WString WideFromUtf16(const char16_t* begin, const char16_t* end)
{
    WString out;
    for (const char16_t* p = begin; p < end; ++p)
        out += static_cast<wchar_t>(*p);
    return out;
}

WString WideFromUtf16z(const char16_t* text)
{
    if (!text)
        return WString();
    const char16_t* e = text;
    while (*e)
        ++e;
    return WideFromUtf16(text, e);
}

std::u16string Utf16FromWide(const WString& text)
{
    std::u16string out;
    for (wchar_t c : text)
        out += static_cast<char16_t>(static_cast<uint32_t>(c) & 0xFFFF);
    return out;
}

FILE* WFopen(const WString& path, const WString& mode)
{
    return std::fopen(WideToUtf8(path).c_str(), WideToUtf8(mode).c_str());
}

FILE* WFreopen(const WString& path, const WString& mode, FILE* file)
{
    return std::freopen(WideToUtf8(path).c_str(), WideToUtf8(mode).c_str(), file);
}

int FileSeek(FILE* file, long offset, int origin) { return std::fseek(file, offset, origin); }
long FileTell(FILE* file) { return std::ftell(file); }

int MakeDir(const std::string& path) { return ::mkdir(path.c_str(), 0700); }
int WMakeDir(const WString& path) { return MakeDir(WideToUtf8(path)); }
int WAccess(const WString& path, int mode) { return ::access(WideToUtf8(path).c_str(), mode); }
int WRemove(const WString& path) { return std::remove(WideToUtf8(path).c_str()); }
int WRename(const WString& from, const WString& to)
{
    return std::rename(WideToUtf8(from).c_str(), WideToUtf8(to).c_str());
}
int ChangeFileMode(const std::string& path, unsigned mode) { return ::chmod(path.c_str(), mode); }
int WChangeFileMode(const WString& path, unsigned mode) { return ChangeFileMode(WideToUtf8(path), mode); }
bool WDeleteFile(const WString& path) { return WRemove(path) != 0; }

WString WGetFileName(const WString& path)
{
    size_t slash = path.rfind(L'/');
    if (slash != WString::npos)
        return path.substr(slash + 1);
    size_t back = path.rfind(L'\\');
    if (back != WString::npos)
        return path.substr(back + 1);
    return path;
}

void AppendSlash(WString& text)
{
    if (!text.empty() && text.back() != L'/')
        text += L'/';
}

void WMakeDirs(const WString& path)
{
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] != L'/' && path[i] != L'\\')
            continue;
        if (i == 0 || path[i - 1] == L'/' || path[i - 1] == L'\\')
            continue;
        WMakeDir(path.substr(0, i));
    }
}

void MakeParentFolders(const std::string& path)
{
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/' && path[i - 1] != '/')
            ::mkdir(path.substr(0, i).c_str(), 0700);
}

bool WWriteWholeFile(const WString& path, const void* bytes, size_t length, bool textMode)
{
    FILE* fp = WFopen(path, textMode ? L"w" : L"wb");
    if (!fp)
        return false;
    if (length)
        std::fwrite(bytes, 1, length, fp);
    std::fclose(fp);
    return true;
}

bool WWriteWholeFileAtomic(const WString& path, const void* bytes, size_t length)
{
    std::string target = WideToUtf8(path);
    std::string temp = target + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const char* p = static_cast<const char*>(bytes);
    size_t left = length;
    bool ok = true;
    while (left > 0)
    {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0)
        {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    ::close(fd);
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0)
    {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

static void HexDigest(const uint8_t digest[16], char out[33])
{
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i)
    {
        out[i * 2] = kHex[digest[i] >> 4];
        out[i * 2 + 1] = kHex[digest[i] & 15];
    }
    out[32] = 0;
}

void Md5Hex(const void* bytes, size_t length, char out[33])
{
    uint8_t digest[16];
    QNET::Codec::Md5Digest(static_cast<const uint8_t*>(bytes), length, digest);
    HexDigest(digest, out);
}

bool CalcBufferMd5(const void* bytes, size_t length, char out[33])
{
    Md5Hex(bytes, length, out);
    return true;
}

bool WCalcFileMd5(const WString& path, char out[33], VerifyProgress* progress)
{
    out[0] = 0;
    FILE* fp = WFopen(path, L"rb");
    if (!fp)
        return true;
    FileSeek(fp, 0, SEEK_END);
    long size = FileTell(fp);
    FileSeek(fp, 0, SEEK_SET);
    QNET::Codec::Md5Context ctx;
    QNET::Codec::Md5Init(ctx);
    uint8_t chunk[8192];
    uint64_t done = 0;
    for (;;)
    {
        size_t n = std::fread(chunk, 1, sizeof(chunk), fp);
        QNET::Codec::Md5Update(ctx, chunk, n);
        done += n;
        if (progress)
            progress->OnVerifyProgress(done, size < 0 ? 0 : static_cast<uint64_t>(size));
        if (n < sizeof(chunk))
            break;
    }
    uint8_t digest[16];
    QNET::Codec::Md5Final(ctx, digest);
    HexDigest(digest, out);
    std::fclose(fp);
    return true;
}

bool WCheckFileMd5(const WString& path, const char* expected, bool deleteOnMismatch, VerifyProgress* progress)
{
    char actual[33];
    WCalcFileMd5(path, actual, progress);
    bool equal = std::strcmp(actual, expected ? expected : "") == 0;
    if (!equal && deleteOnMismatch)
    {
        WRemove(path);
        return false;
    }
    return equal;
}

WString FormatSizeText(uint64_t bytes)
{
    char buf[64];
    if (bytes >= (1ull << 30))
        std::snprintf(buf, sizeof(buf), "%.1f G", static_cast<double>(bytes) / (1ull << 30));
    else if (bytes < (1ull << 20))
        std::snprintf(buf, sizeof(buf), "%.1f K", static_cast<double>(bytes) / (1ull << 10));
    else
        std::snprintf(buf, sizeof(buf), "%.1f M", static_cast<double>(bytes) / (1ull << 20));
    return Utf8ToWide(buf);
}
} // namespace PatcherSpace
