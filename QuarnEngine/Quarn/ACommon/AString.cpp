#include "QuarnEngine/Quarn/ACommon/AString.h"

#include <cctype>
#include <cstdio>

void* acommon_detail::WideAlloc(size_t n)
{
    return std::malloc(n);
}

void acommon_detail::WideFree(void* p)
{
    std::free(p);
}

void AString::MakeLower()
{
    if (GetLength() == 0)
        return;
    MakeUnique();
    for (int i = 0; i < GetLength(); i++)
        m_pStr[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(m_pStr[i])));
}

void AString::Format(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    FormatV(szFormat, args);
    va_end(args);
}

void AString::FormatV(const char* szFormat, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    int iLen = std::vsnprintf(nullptr, 0, szFormat, measure);
    va_end(measure);
    if (iLen <= 0)
    {
        Release();
        return;
    }
    Header* h = GetHeader();
    int iMaxLen = iLen + 1;
    if (h->iRefs == 1 && iLen < h->iCapacity)
    {
        int iNumWritten = std::vsnprintf(m_pStr, static_cast<size_t>(h->iCapacity) + 1, szFormat, args);
        A_ASSERT(iNumWritten < iMaxLen);
        h->iLength = static_cast<int32_t>(std::strlen(m_pStr));
        return;
    }
    char* p = AllocBuffer(0, acommon_detail::StringCapacityFor(iLen + 1));
    Header* hp = reinterpret_cast<Header*>(p) - 1;
    int iNumWritten = std::vsnprintf(p, static_cast<size_t>(iMaxLen), szFormat, args);
    A_ASSERT(iNumWritten < iMaxLen);
    hp->iLength = static_cast<int32_t>(std::strlen(p));
    Release();
    m_pStr = p;
}

uint64_t a_HashString(const char* sz)
{
    uint64_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(sz); *p; ++p)
        h = h * 31 + *p;
    return h;
}

uint64_t a_HashWideString(const wchar_t* sz)
{
    uint64_t h = 0;
    for (const wchar_t* p = sz; *p; ++p)
        h = h * 31 + static_cast<uint64_t>(*p);
    return h;
}
