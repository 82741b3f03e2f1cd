/*
 * Serves the AFile reading operations from a whole file loaded into memory. Open fetches the bytes
 * through the package layers into a pool buffer and looks at the tag; reads then copy from the
 * buffer at m_nCurPos and move it on, while the writing methods refuse. The position stays between
 * 0 and the file length, which the unsigned subtraction in Read depends on. The buffer must go
 * back to the pool it came from, and ReleaseData does that for Open, Close and the destructor.
 */
#include "QuarnEngine/Quarn/AFile/AFileImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "QuarnEngine/Quarn/ACommon/ASmallMemoryPool.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackage.h"

AFileImage::AFileImage() = default;

AFileImage::~AFileImage()
{
    ReleaseData();
}

void AFileImage::ReleaseData()
{
    if (m_pFileImage)
        af_PoolFree(m_pFileImage);
    m_pFileImage = nullptr;
}

bool AFileImage::Open(const char* szFileName, uint32_t dwFlags)
{
    if (m_bHasOpened)
        Close();
    A_ASSERT(!(dwFlags & AFILE_CREATENEW));
    if (dwFlags & AFILE_CREATENEW)
        return false;
    // An Open that failed after loading keeps its buffer without setting m_bHasOpened, so the
    // Close above is skipped for it and the buffer is freed here.
    ReleaseData();
    m_szFileName = szFileName ? szFileName : "";
    m_dwTimeStamp = 0;
    uint32_t size = 0;
    unsigned char* buf = nullptr;
    if (!AFilePackage::ReadFileAllBytes(szFileName, &buf, &size, af_PoolAlloc, af_PoolFree))
        return false;
    // Position and length are kept as int, so 2147483647 bytes is the most they can hold.
    if (size > 0x7FFFFFFFu)
    {
        af_PoolFree(buf);
        af_LogError("AFileImage::Open, File too large [%s]", szFileName);
        return false;
    }
    m_pFileImage = buf;
    m_nFileLength = static_cast<int>(size);
    m_nCurPos = 0;
    if (!(dwFlags & AFILE_OPENEXIST))
    {
        af_LogError("AFileImage::Open Current we only support read flag to operate a file image");
        return false;
    }
    m_dwFlags = dwFlags & ~(AFILE_TEXT | AFILE_BINARY);
    // An empty file fails to open here, whereas AFile::Open takes it as text.
    if (m_nFileLength == 0)
        return false;
    if (m_nFileLength >= 4 && std::memcmp(m_pFileImage, AFILE_TAG_BINARY, 4) == 0)
    {
        m_dwFlags |= AFILE_BINARY;
        m_nCurPos = 4;
    }
    else
    {
        m_dwFlags |= AFILE_TEXT;
        m_nCurPos = (m_nFileLength >= 4 && std::memcmp(m_pFileImage, AFILE_TAG_TEXT, 4) == 0) ? 4 : 0;
    }
    m_bHasOpened = true;
    return true;
}

bool AFileImage::Close()
{
    ReleaseData();
    m_szFileName.clear();
    m_nCurPos = 0;
    m_nFileLength = 0;
    m_bHasOpened = false;
    return true;
}

bool AFileImage::Read(void* pBuffer, uint32_t dwBufferLength, uint32_t* pReadLength)
{
    // With 10 bytes left, a request for 16 gives 10 and true. At the end a request for any bytes
    // fails, where AFile::Read returns true with a length of 0. The inherited ReadCString gets its
    // bytes through this method too.
    uint32_t left = static_cast<uint32_t>(m_nFileLength - m_nCurPos);
    if (left == 0)
    {
        if (dwBufferLength != 0)
            return false;
        *pReadLength = 0;
        return true;
    }
    uint32_t n = std::min(dwBufferLength, left);
    if (n)
        std::memcpy(pBuffer, m_pFileImage + m_nCurPos, n);
    m_nCurPos += static_cast<int>(n);
    *pReadLength = n;
    return true;
}

bool AFileImage::Write(const void*, uint32_t, uint32_t*)
{
    A_ASSERT(!"a file image is read-only");
    return false;
}

bool AFileImage::WriteLine(const char*)
{
    A_ASSERT(!"a file image is read-only");
    return false;
}

bool AFileImage::WriteString(const AString&)
{
    A_ASSERT(!"a file image is read-only");
    return false;
}

bool AFileImage::ReadLine(char* szLineBuffer, uint32_t dwBufferLength, uint32_t* pdwReadLength)
{
    if (dwBufferLength < 1 || m_nCurPos >= m_nFileLength)
        return false;
    uint32_t n = 0;
    while (m_nCurPos < m_nFileLength && n < dwBufferLength - 1)
    {
        char c = static_cast<char>(m_pFileImage[m_nCurPos++]);
        szLineBuffer[n++] = c;
        if (c == '\r')
        {
            if (m_nCurPos < m_nFileLength && m_pFileImage[m_nCurPos] == '\n')
            {
                // The LF is consumed even when the buffer has no room for it; otherwise the next
                // call would take it for an empty line.
                m_nCurPos++;
                if (n < dwBufferLength - 1)
                    szLineBuffer[n++] = '\n';
            }
            break;
        }
        if (c == '\n')
            break;
    }
    // The loop stores at most one CR and one LF, so two steps are enough: "ab\r\n" goes from n = 4
    // to n = 2 and reports 3.
    for (int i = 0; i < 2 && n > 0 && (szLineBuffer[n - 1] == '\r' || szLineBuffer[n - 1] == '\n'); i++)
        n--;
    szLineBuffer[n] = 0;
    *pdwReadLength = n + 1;
    return true;
}

bool AFileImage::ReadString(AString& str)
{
    if (m_nFileLength - m_nCurPos < 4)
        return false;
    int32_t len = 0;
    std::memcpy(&len, m_pFileImage + m_nCurPos, 4);
    m_nCurPos += 4;
    if (len == 0)
    {
        str = "";
        return true;
    }
    int left = m_nFileLength - m_nCurPos;
    if (len < 0 || left <= 0)
        return false;
    // A length running past the end is cut to what is left, so 50 with 20 bytes left gives 20
    // characters; AFile::ReadString refuses such a length.
    int n = std::min(len, left);
    str = AString(reinterpret_cast<const char*>(m_pFileImage + m_nCurPos), n);
    m_nCurPos += n;
    return true;
}

bool AFileImage::Seek(int iOffset, int iOrigin)
{
    int64_t target;
    if (iOrigin == AFILE_SEEK_SET)
        target = iOffset;
    else if (iOrigin == AFILE_SEEK_CUR)
        target = static_cast<int64_t>(m_nCurPos) + iOffset;
    else if (iOrigin == AFILE_SEEK_END)
        target = static_cast<int64_t>(m_nFileLength) + iOffset;
    else
        return false;
    // Targets outside the file are pulled to the nearest end and still succeed: from position 4,
    // an offset of -10 gives 0. The 64-bit sum keeps large offsets from overflowing before this.
    target = std::clamp<int64_t>(target, 0, m_nFileLength);
    m_nCurPos = static_cast<int>(target);
    return true;
}

bool AFileImage::SeekToBegin()
{
    // This is byte 0, so a tag that Open skipped is read again as content.
    m_nCurPos = 0;
    return true;
}
