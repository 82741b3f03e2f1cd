#include "QuarnEngine/Quarn/AFile/AMemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"

AMemFile::AMemFile()
{
    m_dwFlags = AFILE_CREATENEW;
}

AMemFile::~AMemFile()
{
    std::free(m_pBuf);
    m_pBuf = nullptr;
}

void AMemFile::Attach(unsigned char* pBuf, uint32_t dwBufLen, uint32_t dwGrowBy)
{
    A_ASSERT(!m_pBuf && "Memory file is attached twice!");
    A_ASSERT((pBuf || dwGrowBy) && "pBuf");
    if (m_pBuf || (!pBuf && !dwGrowBy))
        return;
    m_pBuf = pBuf;
    m_dwBufLen = pBuf ? dwBufLen : 0;
    m_dwFileLen = dwGrowBy ? 0 : m_dwBufLen;
    m_dwGrowBy = dwGrowBy;
    m_dwOffset = 0;
}

unsigned char* AMemFile::Detach()
{
    unsigned char* p = m_pBuf;
    m_pBuf = nullptr;
    m_dwBufLen = 0;
    return p;
}

bool AMemFile::Read(void* pBuffer, uint32_t dwBufferLength, uint32_t* pReadLength)
{
    if (m_dwOffset >= m_dwFileLen)
        return false;
    if (dwBufferLength == 0)
    {
        *pReadLength = 0;
        return true;
    }
    uint32_t n = std::min(dwBufferLength, m_dwFileLen - m_dwOffset);
    std::memcpy(pBuffer, m_pBuf + m_dwOffset, n);
    m_dwOffset += n;
    *pReadLength = n;
    return true;
}

bool AMemFile::ExtendFileBeforeWrite(uint32_t dwWriteLen)
{
    if (dwWriteLen == 0 || static_cast<uint64_t>(m_dwOffset) + dwWriteLen <= m_dwBufLen)
        return true;
    uint64_t need = static_cast<uint64_t>(m_dwOffset) + dwWriteLen - m_dwBufLen;
    uint64_t grow = std::max<uint64_t>(m_dwGrowBy, need);
    uint64_t newLen = m_dwBufLen + grow;
    if (newLen > 0xFFFFFFFFull)
    {
        af_LogError("AMemFile::ExtendFileBeforeWrite, Not enough memory");
        return false;
    }
    unsigned char* p = static_cast<unsigned char*>(m_pBuf ? std::realloc(m_pBuf, newLen) : std::malloc(newLen));
    if (!p)
    {
        af_LogError("AMemFile::ExtendFileBeforeWrite, Not enough memory");
        return false;
    }
    m_pBuf = p;
    m_dwBufLen = static_cast<uint32_t>(newLen);
    return true;
}

bool AMemFile::Write(const void* pBuffer, uint32_t dwBufferLength, uint32_t* pWriteLength)
{
    A_ASSERT(pBuffer && m_dwGrowBy);
    if (!pBuffer || !m_dwGrowBy)
        return false;
    *pWriteLength = 0;
    if (m_dwOffset > m_dwFileLen)
        return false;
    if (dwBufferLength == 0)
        return true;
    if (!ExtendFileBeforeWrite(dwBufferLength))
    {
        af_LogError("AMemFile::Write, Failed to allocate memory");
        return false;
    }
    std::memcpy(m_pBuf + m_dwOffset, pBuffer, dwBufferLength);
    m_dwOffset += dwBufferLength;
    m_dwFileLen = std::max(m_dwFileLen, m_dwOffset);
    *pWriteLength = dwBufferLength;
    return true;
}

bool AMemFile::ReadLine(char* szLineBuffer, uint32_t dwBufferLength, uint32_t* pdwReadLength)
{
    // At the end of the data there is no line: false, as the disk file and the image answer.
    if (dwBufferLength < 1 || m_dwOffset >= m_dwFileLen)
        return false;
    uint32_t n = 0;
    while (m_dwOffset < m_dwFileLen && n < dwBufferLength - 1)
    {
        char c = static_cast<char>(m_pBuf[m_dwOffset++]);
        if (c == '\r')
        {
            if (m_dwOffset < m_dwFileLen && m_pBuf[m_dwOffset] == '\n')
                m_dwOffset++;
            break;
        }
        if (c == '\n')
            break;
        szLineBuffer[n++] = c;
    }
    szLineBuffer[n] = 0;
    *pdwReadLength = n + 1;
    return true;
}

bool AMemFile::WriteLine(const char* szLineBuffer)
{
    A_ASSERT(m_dwGrowBy);
    uint32_t written = 0;
    size_t len = szLineBuffer ? std::strlen(szLineBuffer) : 0;
    if (len && !Write(szLineBuffer, static_cast<uint32_t>(len), &written))
        return false;
    const char lf = '\n';
    // A line whose end could not be written is not written: say so rather than report success.
    return Write(&lf, 1, &written);
}

bool AMemFile::WriteString(const AString& str)
{
    uint32_t written = 0;
    int32_t len = str.GetLength();
    // Without its length the bytes could not be read back: a failed length write fails.
    if (!Write(&len, 4, &written))
        return false;
    if (len == 0)
        return true;
    return Write(str.GetBuffer(), static_cast<uint32_t>(len), &written);
}

bool AMemFile::ReadString(AString& str)
{
    int32_t len = 0;
    uint32_t got = 0;
    if (!Read(&len, 4, &got) || got != 4)
        return false;
    if (len == 0)
    {
        str = "";
        return true;
    }
    if (len < 0 || m_dwOffset >= m_dwFileLen)
        return false;
    uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(len), m_dwFileLen - m_dwOffset);
    str = AString(reinterpret_cast<const char*>(m_pBuf + m_dwOffset), static_cast<int>(n));
    m_dwOffset += n;
    return true;
}

bool AMemFile::Seek(int iOffset, int iOrigin)
{
    A_ASSERT(iOrigin == AFILE_SEEK_SET || iOrigin == AFILE_SEEK_CUR || iOrigin == AFILE_SEEK_END);
    int64_t target;
    if (iOrigin == AFILE_SEEK_SET)
        target = iOffset;
    else if (iOrigin == AFILE_SEEK_CUR)
        target = static_cast<int64_t>(m_dwOffset) + iOffset;
    else if (iOrigin == AFILE_SEEK_END)
        target = static_cast<int64_t>(m_dwFileLen) + iOffset;
    else
        return false;
    target = std::clamp<int64_t>(target, 0, m_dwFileLen);
    m_dwOffset = static_cast<uint32_t>(target);
    return true;
}
