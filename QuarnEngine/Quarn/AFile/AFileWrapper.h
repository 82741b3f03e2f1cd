#pragma once
// The stdio-like read interface of binary record loaders, over a file image found through
// the package layers or over a caller-owned buffer. Saving is not supported on the client.
#include <cstddef>
#include <cstdint>

#include "QuarnEngine/Quarn/AFile/AFileImage.h"

class AFileWrapper
{
public:
    AFileWrapper() = default;
    virtual ~AFileWrapper() = default;
    AFileWrapper(const AFileWrapper&) = delete;
    AFileWrapper& operator=(const AFileWrapper&) = delete;

    virtual size_t Read(void* pBuf, size_t itemSize, size_t count) = 0;
    virtual int Seek(long offset, int origin) = 0;
    virtual long Tell() = 0;
    virtual size_t Write(const void* pBuf, size_t itemSize, size_t count);
    virtual bool Save(const char* szPath);
    virtual bool Load(const char* szPath);
};

class AFileImageWrapper : public AFileWrapper
{
public:
    // Null when the path is found in no layer.
    static AFileImageWrapper* Open(const char* szPath, const char* szMode);

    ~AFileImageWrapper() override;
    size_t Read(void* pBuf, size_t itemSize, size_t count) override;
    int Seek(long offset, int origin) override;
    long Tell() override;

private:
    AFileImageWrapper() = default;
    AFileImage m_Image;
};

class AMemoryFileWrapper : public AFileWrapper
{
public:
    AMemoryFileWrapper(const void* pData, int size) : m_pData(static_cast<const unsigned char*>(pData)), m_iSize(size) {}

    size_t Read(void* pBuf, size_t itemSize, size_t count) override;
    int Seek(long offset, int origin) override;
    long Tell() override { return m_iPos; }

private:
    const unsigned char* m_pData;
    int m_iSize;
    int m_iPos = 0;
};
