#pragma once
// Reference-counted strings of the maker's native code: AString (bytes) and AWideString
// (the platform's 4-byte wide characters). A string is one pointer to the characters of
// a shared buffer whose header (reference count, length, capacity) lies just before them.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"

namespace acommon_detail
{
struct StringHeader
{
    int32_t iRefs;     // 0 marks the static empty string
    int32_t iLength;   // characters without the terminator
    int32_t iCapacity; // most characters the buffer holds
};

// Capacity classes of a buffer for a text of the given length.
inline int32_t StringCapacityFor(int32_t iLength)
{
    if (iLength <= 63)
        return 63;
    if (iLength <= 127)
        return 127;
    if (iLength <= 255)
        return 255;
    if (iLength <= 511)
        return 511;
    return iLength;
}

// Wide strings live on the system heap.
void* WideAlloc(size_t n);
void WideFree(void* p);

// Copies and compares eight bytes at a time, then byte by byte for the rest.
inline void StringCopyBytes(void* dst, const void* src, size_t n)
{
    std::memcpy(dst, src, n);
}
}

template <typename CharT, void* (*AllocFn)(size_t), void (*FreeFn)(void*)>
class AStringBase
{
public:
    typedef acommon_detail::StringHeader Header;

    AStringBase() : m_pStr(EmptyChars()) {}
    AStringBase(const CharT* sz)
        : m_pStr(EmptyChars())
    {
        if (sz && sz[0])
            m_pStr = AllocCopy(sz, Length(sz));
    }
    AStringBase(const CharT* sz, int iLen)
        : m_pStr(EmptyChars())
    {
        if (sz && iLen > 0)
            m_pStr = AllocCopy(sz, iLen);
    }
    AStringBase(const AStringBase& other)
        : m_pStr(other.m_pStr)
    {
        Header* h = GetHeader();
        if (h->iRefs > 0)
            h->iRefs++;
    }
    ~AStringBase() { Release(); }

    AStringBase& operator=(const CharT* sz)
    {
        if (!sz || !sz[0])
        {
            Release();
            return *this;
        }
        int32_t iLen = Length(sz);
        Header* h = GetHeader();
        if (h->iRefs < 2 && h->iCapacity >= iLen && h->iRefs != 0)
        {
            // The text may lie inside our own buffer; memmove keeps that safe.
            std::memmove(m_pStr, sz, sizeof(CharT) * iLen);
            m_pStr[iLen] = 0;
            h->iLength = iLen;
            return *this;
        }
        CharT* pNew = AllocCopy(sz, iLen);
        Release();
        m_pStr = pNew;
        return *this;
    }

    AStringBase& operator=(const AStringBase& other)
    {
        if (other.m_pStr == m_pStr)
            return *this;
        if (other.GetLength() == 0)
        {
            Release();
            return *this;
        }
        Release();
        m_pStr = other.m_pStr;
        GetHeader()->iRefs++;
        return *this;
    }

    friend AStringBase operator+(const AStringBase& a, const AStringBase& b)
    {
        return Concat(a.m_pStr, a.GetLength(), b.m_pStr, b.GetLength());
    }
    friend AStringBase operator+(const AStringBase& a, const CharT* sz)
    {
        return Concat(a.m_pStr, a.GetLength(), sz, sz ? Length(sz) : 0);
    }

    bool operator==(const AStringBase& other) const
    {
        if (m_pStr == other.m_pStr)
            return true;
        if (GetLength() != other.GetLength())
            return false;
        return std::memcmp(m_pStr, other.m_pStr, sizeof(CharT) * GetLength()) == 0;
    }
    bool operator!=(const AStringBase& other) const { return !(*this == other); }

    int GetLength() const { return GetHeader()->iLength; }
    bool IsEmpty() const { return GetLength() == 0; }
    operator const CharT*() const { return m_pStr; }
    const CharT* GetBuffer() const { return m_pStr; }

    // Buffer facts for tests and diagnostics.
    int GetCapacity() const { return GetHeader()->iCapacity; }
    int GetRefCount() const { return GetHeader()->iRefs; }

protected:
    Header* GetHeader() const { return reinterpret_cast<Header*>(m_pStr) - 1; }

    static int32_t Length(const CharT* sz)
    {
        const CharT* p = sz;
        while (*p)
            ++p;
        return static_cast<int32_t>(p - sz);
    }

    static CharT* AllocBuffer(int32_t iLen, int32_t iCapacity)
    {
        void* mem = AllocFn(sizeof(Header) + sizeof(CharT) * (static_cast<size_t>(iCapacity) + 1));
        Header* h = static_cast<Header*>(mem);
        h->iRefs = 1;
        h->iLength = iLen;
        h->iCapacity = iCapacity;
        CharT* p = reinterpret_cast<CharT*>(h + 1);
        p[iLen] = 0;
        return p;
    }

    static CharT* AllocCopy(const CharT* sz, int32_t iLen)
    {
        CharT* p = AllocBuffer(iLen, acommon_detail::StringCapacityFor(iLen));
        acommon_detail::StringCopyBytes(p, sz, sizeof(CharT) * iLen);
        return p;
    }

    static AStringBase Concat(const CharT* a, int32_t na, const CharT* b, int32_t nb)
    {
        AStringBase s;
        if (na + nb == 0)
            return s;
        CharT* p = AllocBuffer(na + nb, acommon_detail::StringCapacityFor(na + nb));
        acommon_detail::StringCopyBytes(p, a, sizeof(CharT) * na);
        if (nb)
            acommon_detail::StringCopyBytes(p + na, b, sizeof(CharT) * nb);
        s.m_pStr = p;
        return s;
    }

    void Release()
    {
        Header* h = GetHeader();
        if (h->iRefs == 1)
            FreeFn(h);
        else if (h->iRefs > 1)
            h->iRefs--;
        m_pStr = EmptyChars();
    }

    // Makes the buffer our own before an in-place change.
    void MakeUnique()
    {
        Header* h = GetHeader();
        if (h->iRefs > 1)
        {
            CharT* p = AllocCopy(m_pStr, h->iLength);
            h->iRefs--;
            m_pStr = p;
        }
    }

    static CharT* EmptyChars()
    {
        static struct
        {
            Header h;
            CharT c[1];
        } s_Empty = {{0, 0, 0}, {0}};
        return s_Empty.c;
    }

    CharT* m_pStr;
};

class AString : public AStringBase<char, a_Allocate, a_Free>
{
public:
    typedef AStringBase<char, a_Allocate, a_Free> Base;
    using Base::Base;
    AString() = default;
    AString(const Base& b) : Base(b) {}
    AString(const AString&) = default;
    AString& operator=(const AString& other)
    {
        Base::operator=(other);
        return *this;
    }
    AString& operator=(const char* sz)
    {
        Base::operator=(sz);
        return *this;
    }

    void MakeLower();
    // printf-style; the result has no fixed length limit.
    void Format(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* szFormat, va_list args);
};

class AWideString : public AStringBase<wchar_t, acommon_detail::WideAlloc, acommon_detail::WideFree>
{
public:
    typedef AStringBase<wchar_t, acommon_detail::WideAlloc, acommon_detail::WideFree> Base;
    using Base::Base;
    AWideString() = default;
    AWideString(const Base& b) : Base(b) {}
    AWideString(const AWideString&) = default;
    AWideString& operator=(const AWideString& other)
    {
        Base::operator=(other);
        return *this;
    }
    AWideString& operator=(const wchar_t* sz)
    {
        Base::operator=(sz);
        return *this;
    }
};

// Hash of a string key: h = h * 31 + character, 64-bit, wrapping.
uint64_t a_HashString(const char* sz);
uint64_t a_HashWideString(const wchar_t* sz);
