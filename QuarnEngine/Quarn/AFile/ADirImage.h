#pragma once
// Directory listing: ADir enumerates a disk folder (it finds nothing on this platform) and
// ADirImage enumerates a folder inside an open file package with the same calls.
#include <cstdint>
#include <string>

class AFilePackage;

struct AFileFindData
{
    std::string name;
    uint32_t dwLength;   // 0 for directories
    uint32_t bDirectory;
};

class ADir
{
public:
    ADir() = default;
    virtual ~ADir() = default;
    ADir(const ADir&) = delete;
    ADir& operator=(const ADir&) = delete;

    virtual bool Open(const char* szPath);
    virtual bool Close();
    virtual bool FindNext(AFileFindData& data);
};

class ADirImage : public ADir
{
public:
    ADirImage() = default;
    ~ADirImage() override = default;

    bool Open(const char* szPath) override;
    bool OpenInLayer(int layer, const char* szPath);
    bool Close() override;
    bool FindNext(AFileFindData& data) override;

private:
    AFilePackage* m_pck = nullptr;
    void* m_pDir = nullptr; // AFilePackage::directory being listed
    uint32_t m_iNext = 0;
    bool m_bDiskMode = true;
    bool m_bOpened = false;
};
