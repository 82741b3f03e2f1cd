#pragma once
// A whole file found through the package layers (package or disk), held in a buffer of
// the file module's pool and read like a file.
#include "QuarnEngine/Quarn/AFile/AFile.h"

class AFileImage : public AFile
{
public:
    AFileImage();
    ~AFileImage() override;

    bool Open(const char* szFileName, uint32_t dwFlags) override;
    bool Close() override;
    bool Read(void* pBuffer, uint32_t dwBufferLength, uint32_t* pReadLength) override;
    bool Write(const void* pBuffer, uint32_t dwBufferLength, uint32_t* pWriteLength) override;
    bool ReadLine(char* szLineBuffer, uint32_t dwBufferLength, uint32_t* pdwReadLength) override;
    bool WriteLine(const char* szLineBuffer) override;
    bool WriteString(const AString& str) override;
    bool ReadString(AString& str) override;
    uint32_t GetPos() override { return static_cast<uint32_t>(m_nCurPos); }
    bool Seek(int iOffset, int iOrigin) override;
    bool SeekToBegin() override;
    uint32_t GetFileLength() override { return static_cast<uint32_t>(m_nFileLength); }

    const unsigned char* GetFileBuffer() const { return m_pFileImage; }

private:
    void ReleaseData();

    unsigned char* m_pFileImage = nullptr;
    int m_nCurPos = 0;
    int m_nFileLength = 0;
};
