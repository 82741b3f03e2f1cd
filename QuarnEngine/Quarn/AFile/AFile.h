#pragma once
// One file interface for the maker's native code: AFile reads and writes a disk file under
// package layer 0's base folder; AFileImage (AFileImage.h) and AMemFile (AMemFile.h) serve
// the same operations from a whole file in memory and from a growable buffer.
#include <cstdint>
#include <cstdio>
#include <string>

#include "QuarnEngine/Quarn/ACommon/AString.h"

enum
{
    AFILE_OPENEXIST = 0x1,
    AFILE_CREATENEW = 0x2,
    AFILE_OPENAPPEND = 0x4,
    AFILE_TEXT = 0x8,
    AFILE_BINARY = 0x10,
    AFILE_NOHEAD = 0x20,
};

enum
{
    AFILE_SEEK_SET = 0,
    AFILE_SEEK_CUR = 1,
    AFILE_SEEK_END = 2,
};

// The four bytes a tagged binary or text file begins with.
extern const char AFILE_TAG_BINARY[4]; // "MOXB"
extern const char AFILE_TAG_TEXT[4];   // "MOXT"

class AFile
{
public:
    AFile();
    virtual ~AFile();
    AFile(const AFile&) = delete;
    AFile& operator=(const AFile&) = delete;

    virtual bool Open(const char* szFileName, uint32_t dwFlags);
    virtual bool Close();
    virtual bool Read(void* pBuffer, uint32_t dwBufferLength, uint32_t* pReadLength);
    virtual bool Write(const void* pBuffer, uint32_t dwBufferLength, uint32_t* pWriteLength);
    virtual bool ReadLine(char* szLineBuffer, uint32_t dwBufferLength, uint32_t* pdwReadLength);
    virtual bool ReadCString(char* szLineBuffer, uint32_t dwBufferLength, uint32_t* pdwReadLength);
    virtual bool WriteLine(const char* szLineBuffer);
    virtual bool WriteString(const AString& str);
    virtual bool ReadString(AString& str);
    virtual uint32_t GetPos();
    virtual bool Seek(int iOffset, int iOrigin);
    virtual bool SeekToBegin();
    virtual uint32_t GetFileLength();

    uint32_t GetFlags() const { return m_dwFlags; }
    bool IsBinary() const { return (m_dwFlags & AFILE_BINARY) != 0; }
    bool IsText() const { return (m_dwFlags & AFILE_TEXT) != 0; }
    uint32_t GetTimeStamp() const { return m_dwTimeStamp; }
    const char* GetFileName() const { return m_szFileName.c_str(); }
    bool IsOpened() const { return m_bHasOpened; }

protected:
    FILE* m_pFile = nullptr;
    std::string m_szFileName;
    uint32_t m_dwFlags = 0;
    uint32_t m_dwTimeStamp = 0;
    bool m_bHasOpened = false;
};
