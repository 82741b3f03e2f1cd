/*
 * Reads and writes one disk file through stdio, with its path joined to layer 0's base folder.
 * Open settles text or binary from the four-byte tag at the head of an existing file, or writes
 * that tag into a new one, and leaves the position behind the tag so that what follows sees only
 * content. The reading, writing and seeking methods share the one FILE pointer and its position,
 * and fail while no file is open. Strings are stored as a length and then the bytes, so what
 * WriteString wrote must be read back with ReadString.
 */
#include "QuarnEngine/Quarn/AFile/AFile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"

const char AFILE_TAG_BINARY[4] = {'M', 'O', 'X', 'B'};
const char AFILE_TAG_TEXT[4] = {'M', 'O', 'X', 'T'};

AFile::AFile() = default;

AFile::~AFile()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

bool AFile::Open(const char* szFileName, uint32_t dwFlags)
{
    if (m_bHasOpened)
        Close();
    if (!af_IsSafeRelativePath(szFileName))
    {
        af_LogError("AFile::Open, Refused path [%s]: it must stay inside the data folder",
                    szFileName ? szFileName : "");
        return false;
    }
    m_szFileName = szFileName;

    // Text and binary files are alike here; the text bit only selects the tag.
    std::string mode;
    if (dwFlags & AFILE_OPENEXIST)
        mode += "r";
    if (dwFlags & AFILE_CREATENEW)
        mode += "w";
    if (dwFlags & AFILE_OPENAPPEND)
        mode += "a";
    mode += "b";

    // With layer 0 at "data", the name "cfg/a.txt" opens "data/cfg/a.txt". With no layer or an
    // empty folder the name is used as it is, relative to the working directory.
    const char* base = af_GetLayerFolder(0);
    std::string path = (base && base[0]) ? std::string(base) + "/" + szFileName : std::string(szFileName);
    m_pFile = std::fopen(path.c_str(), mode.c_str());
    // Close has already cleared the flag if a file was open, so this returns false.
    if (!m_pFile)
        return m_bHasOpened;

    if (dwFlags & AFILE_CREATENEW)
    {
        m_dwFlags = dwFlags;
        if (!(dwFlags & AFILE_NOHEAD))
            std::fwrite((dwFlags & AFILE_TEXT) ? AFILE_TAG_TEXT : AFILE_TAG_BINARY, 1, 4, m_pFile);
    }
    else
    {
        // The caller's text and binary bits are dropped: for an existing file the tag decides.
        m_dwFlags = dwFlags & ~(AFILE_TEXT | AFILE_BINARY);
        char tag[4];
        size_t got = std::fread(tag, 1, 4, m_pFile);
        if (got == 4 && std::memcmp(tag, AFILE_TAG_BINARY, 4) == 0)
        {
            m_dwFlags |= AFILE_BINARY;
        }
        else
        {
            m_dwFlags |= AFILE_TEXT;
            // Without a tag the bytes just read are content, so go back to the start. A three-byte
            // file lands here too, and the seek also clears its end-of-file state.
            if (got != 4 || std::memcmp(tag, AFILE_TAG_TEXT, 4) != 0)
                std::fseek(m_pFile, 0, SEEK_SET);
        }
    }
    struct stat st;
    m_dwTimeStamp = fstat(fileno(m_pFile), &st) == 0 ? static_cast<uint32_t>(st.st_mtime) : 0;
    m_bHasOpened = true;
    return true;
}

// Harmless on a file that is not open. The name, flags and time stamp stay readable afterwards.
bool AFile::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bHasOpened = false;
    return true;
}

bool AFile::Read(void* pBuffer, uint32_t dwBufferLength, uint32_t* pReadLength)
{
    if (!m_pFile)
        return false;
    *pReadLength = static_cast<uint32_t>(std::fread(pBuffer, 1, dwBufferLength, m_pFile));
    return true;
}

bool AFile::Write(const void* pBuffer, uint32_t dwBufferLength, uint32_t* pWriteLength)
{
    if (!m_pFile)
        return false;
    *pWriteLength = static_cast<uint32_t>(std::fwrite(pBuffer, 1, dwBufferLength, m_pFile));
    return true;
}

bool AFile::ReadLine(char* szLineBuffer, uint32_t dwBufferLength, uint32_t* pdwReadLength)
{
    if (!m_pFile || dwBufferLength < 1)
        return false;
    if (!std::fgets(szLineBuffer, static_cast<int>(dwBufferLength), m_pFile))
        return false;
    // The line end is cut off but the terminating zero is counted: "ab\r\n" gives "ab" and a
    // length of 3. A line too long for the buffer comes in pieces of at most dwBufferLength - 1
    // characters.
    size_t n = std::strcspn(szLineBuffer, "\r\n");
    szLineBuffer[n] = 0;
    *pdwReadLength = static_cast<uint32_t>(n + 1);
    return true;
}

bool AFile::ReadCString(char* szLineBuffer, uint32_t dwBufferLength, uint32_t* pdwReadLength)
{
    uint32_t n = 0;
    while (n < dwBufferLength)
    {
        char c;
        uint32_t got = 0;
        if (!Read(&c, 1, &got) || got != 1)
            return false;
        szLineBuffer[n] = c;
        if (c == 0)
        {
            *pdwReadLength = n + 1;
            return true;
        }
        n++;
    }
    // The buffer filled up before a zero came: the bytes are consumed and the buffer has no
    // terminator.
    return false;
}

bool AFile::WriteLine(const char* szLineBuffer)
{
    if (!m_pFile)
        return false;
    if (std::fputs(szLineBuffer, m_pFile) < 0)
        return false;
    return std::fputs("\n", m_pFile) >= 0;
}

bool AFile::WriteString(const AString& str)
{
    if (!m_pFile)
        return false;
    // Four bytes in the machine's byte order, then the characters without a terminating zero. An
    // empty string is the length alone.
    int32_t len = str.GetLength();
    if (std::fwrite(&len, 4, 1, m_pFile) != 1)
        return false;
    return len == 0 || std::fwrite(str.GetBuffer(), 1, static_cast<size_t>(len), m_pFile) == static_cast<size_t>(len);
}

bool AFile::ReadString(AString& str)
{
    if (!m_pFile)
        return false;
    int32_t len = 0;
    if (std::fread(&len, 4, 1, m_pFile) != 1)
        return false;
    if (len == 0)
    {
        str = "";
        return true;
    }
    // The length comes from the file: it must fit what is left of it.
    long pos = std::ftell(m_pFile);
    // Tested before the buffer is allocated, so a damaged length cannot ask for gigabytes. At
    // position 40 of a 100-byte file, 60 passes and 61 is refused.
    if (len < 0 || pos < 0 || static_cast<uint64_t>(len) > GetFileLength() - static_cast<uint64_t>(pos))
        return false;
    std::vector<char> buf(static_cast<size_t>(len) + 1);
    if (std::fread(buf.data(), 1, static_cast<size_t>(len), m_pFile) != static_cast<size_t>(len))
        return false;
    buf[static_cast<size_t>(len)] = 0;
    str = AString(buf.data(), len);
    return true;
}

uint32_t AFile::GetPos()
{
    if (!m_pFile)
        return 0;
    long pos = std::ftell(m_pFile);
    return pos < 0 ? 0 : static_cast<uint32_t>(pos);
}

bool AFile::Seek(int iOffset, int iOrigin)
{
    A_ASSERT(iOrigin == AFILE_SEEK_SET || iOrigin == AFILE_SEEK_CUR || iOrigin == AFILE_SEEK_END);
    if (!m_pFile)
        return false;
    int origin = iOrigin == AFILE_SEEK_CUR ? SEEK_CUR : (iOrigin == AFILE_SEEK_END ? SEEK_END : SEEK_SET);
    if (iOrigin < AFILE_SEEK_SET || iOrigin > AFILE_SEEK_END)
        return false;
    return std::fseek(m_pFile, iOffset, origin) == 0;
}

bool AFile::SeekToBegin()
{
    if (!m_pFile)
        return false;
    return std::fseek(m_pFile, 0, SEEK_SET) == 0;
}

uint32_t AFile::GetFileLength()
{
    if (!m_pFile)
        return 0;
    // fstat sees only what has reached the descriptor; without the flush, bytes still in the stdio
    // buffer would be left out of the size.
    std::fflush(m_pFile);
    struct stat st;
    if (fstat(fileno(m_pFile), &st) != 0)
        return 0;
    return static_cast<uint32_t>(st.st_size);
}
