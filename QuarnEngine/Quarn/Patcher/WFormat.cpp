#include "QuarnEngine/Quarn/Patcher/WFormat.h"

#include <cstring>
#include <cwchar>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AWScriptFile.h"
#include "QuarnEngine/Quarn/Patcher/PatcherText.h"

namespace PatcherSpace
{
namespace
{
class Sink
{
public:
    Sink(wchar_t* out, size_t capacity) : m_Out(out), m_Capacity(capacity) {}
    void Put(wchar_t c)
    {
        if (m_Out && m_Count + 1 < m_Capacity)
            m_Out[m_Count] = c;
        ++m_Count;
    }
    void Repeat(wchar_t c, int n)
    {
        for (int i = 0; i < n; ++i)
            Put(c);
    }
    void Finish()
    {
        if (m_Out && m_Capacity >= 1)
            m_Out[m_Count < m_Capacity ? m_Count : m_Capacity - 1] = 0;
    }
    size_t Count() const { return m_Count; }

private:
    wchar_t* m_Out;
    size_t m_Capacity;
    size_t m_Count = 0;
};

bool IsConversion(wchar_t c)
{
    return std::wcschr(L"diouxXpcsneEgGf", c) != nullptr && c != 0;
}
} // namespace

int WFormatStringV(wchar_t* out, size_t capacity, const wchar_t* format, va_list args)
{
    Sink sink(out, capacity);
    const wchar_t* p = format ? format : L"";
    while (*p)
    {
        if (*p != L'%')
        {
            sink.Put(*p++);
            continue;
        }
        ++p;
        if (!*p)
            break;
        // Not a conversion: the character is copied as it stands ("%%" gives "%").
        if (!std::wcschr(L"-+ #0123456789*.hlLdiouxXpcsneEgGf", *p))
        {
            sink.Put(*p++);
            continue;
        }
        bool left = false, plus = false, space = false, alt = false, zero = false;
        int width = 0, precision = -1, length = 0;
        for (;; ++p)
        {
            if (*p == L'-')
                left = true;
            else if (*p == L'+')
                plus = true;
            else if (*p == L' ')
                space = true;
            else if (*p == L'#')
                alt = true;
            else if (*p == L'0')
                zero = true;
            else
                break;
        }
        if (*p == L'*')
        {
            width = va_arg(args, int);
            if (width < 0)
                left = true, width = -width;
            ++p;
        }
        else
            while (*p >= L'0' && *p <= L'9')
                width = width * 10 + (*p++ - L'0');
        if (*p == L'.')
        {
            ++p;
            precision = 0;
            if (*p == L'*')
            {
                precision = va_arg(args, int);
                ++p;
            }
            else
                while (*p >= L'0' && *p <= L'9')
                    precision = precision * 10 + (*p++ - L'0');
        }
        if (*p == L'h' || *p == L'l' || *p == L'L')
        {
            length = *p == L'h' ? 1 : 2;
            ++p;
            if (*p == L'h' || *p == L'l' || *p == L'L')
                ++p;
        }
        while (*p && !IsConversion(*p))
            ++p;
        if (!*p)
            break;
        wchar_t conv = *p++;
        switch (conv)
        {
        case L'd':
        case L'i':
        case L'o':
        case L'u':
        case L'x':
        case L'X':
        case L'p':
        {
            bool isSigned = conv == L'd' || conv == L'i';
            uint64_t mag;
            bool negative = false;
            if (conv == L'p')
            {
                mag = reinterpret_cast<uintptr_t>(va_arg(args, void*));
                alt = true;
            }
            else if (length == 2)
            {
                int64_t v = va_arg(args, int64_t);
                if (isSigned && v < 0)
                    negative = true, mag = 0 - static_cast<uint64_t>(v);
                else
                    mag = static_cast<uint64_t>(v);
            }
            else
            {
                int v = va_arg(args, int);
                if (length == 1)
                    v = isSigned ? static_cast<int16_t>(v) : static_cast<uint16_t>(v);
                if (isSigned && v < 0)
                    negative = true, mag = 0 - static_cast<uint64_t>(static_cast<int64_t>(v));
                else
                    mag = isSigned ? static_cast<uint64_t>(v) : static_cast<uint32_t>(v);
            }
            int base = conv == L'o' ? 8 : (conv == L'x' || conv == L'X' || conv == L'p') ? 16 : 10;
            const wchar_t* digitsSet = conv == L'X' ? L"0123456789ABCDEF" : L"0123456789abcdef";
            wchar_t digits[72];
            int n = 0;
            do
            {
                digits[n++] = digitsSet[mag % base];
                mag /= base;
            } while (mag);
            bool nonZero = !(n == 1 && digits[0] == L'0');
            int zeros = precision > n ? precision - n : 0;
            std::wstring prefix;
            if (negative)
                prefix = L"-";
            else if (isSigned && plus)
                prefix = L"+";
            else if (isSigned && space)
                prefix = L" ";
            if (alt && nonZero)
            {
                if (conv == L'o')
                    prefix += L"0";
                else if (conv == L'x' || conv == L'p')
                    prefix += L"0x";
                else if (conv == L'X')
                    prefix += L"0X";
            }
            int body = static_cast<int>(prefix.size()) + zeros + n;
            int pad = width > body ? width - body : 0;
            if (!left && !zero)
                sink.Repeat(L' ', pad);
            for (wchar_t c : prefix)
                sink.Put(c);
            if (!left && zero)
                sink.Repeat(L'0', pad);
            sink.Repeat(L'0', zeros);
            while (n > 0)
                sink.Put(digits[--n]);
            if (left)
                sink.Repeat(L' ', pad);
            break;
        }
        case L'c':
            sink.Put(static_cast<wchar_t>(va_arg(args, int)));
            break;
        case L's':
        {
            const wchar_t* s = va_arg(args, const wchar_t*);
            if (!s)
                s = L"(null)";
            size_t len = std::wcslen(s);
            if (precision >= 0 && static_cast<size_t>(precision) < len)
                len = static_cast<size_t>(precision);
            int pad = width > static_cast<int>(len) ? width - static_cast<int>(len) : 0;
            if (!left)
                sink.Repeat(zero ? L'0' : L' ', pad);
            for (size_t i = 0; i < len; ++i)
                sink.Put(s[i]);
            if (left)
                sink.Repeat(L' ', pad);
            break;
        }
        case L'n':
            // Translations reach here only with the conversions of the program's own format
            // (TranslateFormat), so the pointer is one the caller passed for it.
            if (int* target = va_arg(args, int*))
                *target = static_cast<int>(sink.Count());
            break;
        case L'f':
        {
            double v = va_arg(args, double);
            char buf[400];
            std::snprintf(buf, sizeof(buf), "%.*f", precision < 0 ? 6 : (precision > 60 ? 60 : precision), v);
            for (const char* c = buf; *c; ++c)
                sink.Put(static_cast<wchar_t>(*c));
            break;
        }
        default: // e, E, g, G: consumed, nothing printed
            (void)va_arg(args, double);
            break;
        }
    }
    sink.Finish();
    return static_cast<int>(sink.Count());
}

int WFormatString(wchar_t* out, size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = WFormatStringV(out, capacity, format, args);
    va_end(args);
    return n;
}

std::wstring WFormatTextV(size_t capacity, const wchar_t* format, va_list args)
{
    std::vector<wchar_t> buf(capacity ? capacity : 1);
    WFormatStringV(buf.data(), buf.size(), format, args);
    return std::wstring(buf.data());
}

std::wstring WFormatText(size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring s = WFormatTextV(capacity, format, args);
    va_end(args);
    return s;
}

std::wstring WFormatSignature(const std::wstring& format)
{
    std::wstring sig;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != L'%')
            continue;
        ++i;
        if (i >= format.size())
            break;
        if (!std::wcschr(L"-+ #0123456789*.hlLdiouxXpcsneEgGf", format[i]))
            continue;
        std::wstring conv;
        for (; i < format.size(); ++i)
        {
            wchar_t c = format[i];
            if (c == L'*')
                conv += L'*';
            else if (c == L'h' || c == L'l' || c == L'L')
                conv += c;
            else if (IsConversion(c))
            {
                conv += c;
                break;
            }
        }
        sig += conv;
        sig += L'|';
    }
    return sig;
}

void LogFileStream::WriteBom()
{
    static const unsigned char kBom[2] = {0xFF, 0xFE};
    std::fwrite(kBom, 1, 2, m_File);
    std::fflush(m_File);
}

int LogFileStream::Open(const wchar_t* path, int backups, int sizeLimit)
{
    Close();
    if (!path)
    {
        m_File = stdout;
        m_HasPath = false;
        return 0;
    }
    m_Path = path;
    m_HasPath = true;
    m_File = WFopen(m_Path, L"r+b");
    if (!m_File)
        m_File = WFopen(m_Path, L"w+b");
    if (!m_File)
        return -1;
    FileSeek(m_File, 0, SEEK_END);
    if (FileTell(m_File) == 0)
        WriteBom();
    m_Backups = backups;
    m_SizeLimit = sizeLimit;
    Rotate();
    return m_File ? 0 : -1;
}

void LogFileStream::Rotate()
{
    if (!m_HasPath || !m_File || m_SizeLimit <= 0)
        return;
    std::fflush(m_File);
    long size = FileTell(m_File);
    if (size <= m_SizeLimit)
        return;
    if (m_Backups < 1)
    {
        m_File = WFreopen(m_Path, L"wb", m_File);
        if (m_File)
            WriteBom();
        return;
    }
    std::fclose(m_File);
    m_File = nullptr;
    auto backup = [this](int n) { return WFormatText(m_Path.size() + 20, L"%ls_bak%d", m_Path.c_str(), n); };
    WRemove(backup(m_Backups));
    for (int n = m_Backups - 1; n >= 1; --n)
        if (WAccess(backup(n), F_OK) == 0)
            WRename(backup(n), backup(n + 1));
    WRename(m_Path, backup(1));
    m_File = WFopen(m_Path, L"wb");
    if (m_File)
        WriteBom();
}

LogFileStream& LogFileStream::Write(const std::wstring& text)
{
    if (!m_File)
        return *this;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 2);
    for (wchar_t c : text)
    {
        uint32_t u = static_cast<uint32_t>(c);
        bytes.push_back(static_cast<unsigned char>(u & 0xFF));
        bytes.push_back(static_cast<unsigned char>((u >> 8) & 0xFF));
    }
    std::fwrite(bytes.data(), 1, bytes.size(), m_File);
    return *this;
}

void LogFileStream::Flush()
{
    if (m_File)
        std::fflush(m_File);
}

void LogFileStream::Close()
{
    if (m_File && m_File != stdout)
        std::fclose(m_File);
    m_File = nullptr;
    m_HasPath = false;
    m_Path.clear();
}

static bool IsSeparator(uint16_t c) { return c <= 0x20 || c == u',' || c == u';'; }

bool ReadNextToken(AWScriptFile& file, bool crossLines, std::wstring& token)
{
    const uint16_t*& cur = file.m_pCur;
    const uint16_t* end = file.m_pEnd;
    if (!cur || !end)
        return false;
    for (;;)
    {
        while (cur < end && IsSeparator(*cur))
        {
            if (*cur == u'\n')
            {
                if (!crossLines)
                    return false;
                ++file.m_iLine;
            }
            ++cur;
        }
        if (cur >= end)
            return false;
        if (*cur == u'/' && cur + 1 < end && cur[1] == u'/')
        {
            while (cur < end && *cur != u'\n')
                ++cur;
            if (cur >= end || !crossLines)
                return false;
            ++cur;
            ++file.m_iLine;
            continue;
        }
        if (*cur == u'/' && cur + 1 < end && cur[1] == u'*')
        {
            cur += 2;
            bool spanned = false;
            while (cur < end && !(*cur == u'*' && cur + 1 < end && cur[1] == u'/'))
            {
                if (*cur == u'\n')
                {
                    ++file.m_iLine;
                    spanned = true;
                }
                ++cur;
            }
            if (cur >= end)
                return false;
            cur += 2;
            if (spanned && !crossLines)
                return false;
            continue;
        }
        break;
    }
    token.clear();
    if (*cur == u'"' || *cur == u'(')
    {
        uint16_t close = *cur == u'"' ? u'"' : u')';
        ++cur;
        while (cur < end && *cur != close)
        {
            if (token.size() >= 2047)
                return false;
            token += static_cast<wchar_t>(*cur++);
        }
        if (cur < end)
            ++cur;
        return true;
    }
    while (cur < end && !IsSeparator(*cur))
    {
        if (token.size() >= 2047)
            return false;
        token += static_cast<wchar_t>(*cur++);
    }
    return true;
}
} // namespace PatcherSpace
