#pragma once
// A file over a growable heap buffer: written and read like a disk file, or attached to
// existing bytes as a read-only view (grow step 0).
#include "QuarnEngine/Quarn/AFile/AFile.h"

class AMemFile : public AFile
{
public:
    AMemFile();
    ~AMemFile() override;

    bool Open(const char*, uint32_t) override { return false; }
    bool Close() override { return false; }
    bool Read(void* pBuffer, uint32_t dwBufferLength, uint32_t* pReadLength) override;
    bool Write(const void* pBuffer, uint32_t dwBufferLength, uint32_t* pWriteLength) override;
    bool ReadLine(char* szLineBuffer, uint32_t dwBufferLength, uint32_t* pdwReadLength) override;
    bool WriteLine(const char* szLineBuffer) override;
    bool WriteString(const AString& str) override;
    bool ReadString(AString& str) override;
    uint32_t GetPos() override { return m_dwOffset; }
    bool Seek(int iOffset, int iOrigin) override;
    bool SeekToBegin() override { return Seek(0, AFILE_SEEK_SET); }
    uint32_t GetFileLength() override { return m_dwFileLen; }
    virtual uint32_t GetFileSize() { return m_dwFileLen; }

    // The memory file owns a heap buffer from here on (it reallocs and frees it).
    void Attach(unsigned char* pBuf, uint32_t dwBufLen, uint32_t dwGrowBy);
    unsigned char* Detach();
    bool ExtendFileBeforeWrite(uint32_t dwWriteLen);

    uint32_t GetCapacity() const { return m_dwBufLen; }
    unsigned char* GetFileBuffer() { return m_pBuf; }

private:
    uint32_t m_dwBufLen = 0;
    uint32_t m_dwFileLen = 0;
    unsigned char* m_pBuf = nullptr;
    uint32_t m_dwOffset = 0;
    uint32_t m_dwGrowBy = 1024;
};
