#include "QuarnEngine/Quarn/AFile/AFileWrapper.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The client's messages, in the GBK code page the originals are written in.
const char kCannotSave[] = "\xB2\xBB\xC4\xDC\xD4\xDA\xBF\xCD\xBB\xA7\xB6\xCB\xB1\xA3\xB4\xE6\xB4\xCB\xC0\xE0\xD0\xCD\xCE\xC4\xBC\xFE";
const char kCannotLoad[] = "\xB2\xBB\xC4\xDC\xD4\xDA\xBF\xCD\xBB\xA7\xB6\xCB\xB6\xC1\xC8\xA1\xB4\xCB\xC0\xE0\xD0\xCD\xCE\xC4\xBC\xFE";
}

size_t AFileWrapper::Write(const void*, size_t, size_t)
{
    std::fputs(kCannotSave, stdout);
    return 0;
}

bool AFileWrapper::Save(const char*)
{
    std::fputs(kCannotSave, stdout);
    return false;
}

bool AFileWrapper::Load(const char*)
{
    std::fputs(kCannotLoad, stdout);
    return false;
}

AFileImageWrapper* AFileImageWrapper::Open(const char* szPath, const char*)
{
    AFileImageWrapper* w = new AFileImageWrapper();
    if (!w->m_Image.Open(szPath, AFILE_OPENEXIST | AFILE_BINARY))
    {
        delete w;
        return nullptr;
    }
    return w;
}

AFileImageWrapper::~AFileImageWrapper()
{
    m_Image.Close();
}

size_t AFileImageWrapper::Read(void* pBuf, size_t itemSize, size_t count)
{
    if (itemSize == 0)
        return 0;
    uint64_t n = static_cast<uint64_t>(itemSize) * count;
    if (n > 0xFFFFFFFFull)
        n = 0xFFFFFFFFull;
    uint32_t got = 0;
    if (!m_Image.Read(pBuf, static_cast<uint32_t>(n), &got))
        return 0;
    return got / itemSize;
}

int AFileImageWrapper::Seek(long offset, int origin)
{
    return m_Image.Seek(static_cast<int>(offset), origin) ? 0 : 1;
}

long AFileImageWrapper::Tell()
{
    return static_cast<long>(m_Image.GetPos());
}

size_t AMemoryFileWrapper::Read(void* pBuf, size_t itemSize, size_t count)
{
    if (itemSize == 0)
        return 0;
    uint32_t n = static_cast<uint32_t>(itemSize * count);
    uint32_t left = static_cast<uint32_t>(m_iSize - m_iPos);
    uint32_t copy = std::min(n, left);
    if (copy)
        std::memcpy(pBuf, m_pData + m_iPos, copy);
    m_iPos += static_cast<int>(copy);
    return copy / itemSize;
}

int AMemoryFileWrapper::Seek(long offset, int origin)
{
    int64_t target;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = static_cast<int64_t>(m_iPos) + offset;
    else if (origin == 2)
        target = static_cast<int64_t>(m_iSize) + offset;
    else
        return 1;
    m_iPos = static_cast<int>(std::clamp<int64_t>(target, 0, m_iSize));
    return 0;
}
