#include "QuarnEngine/Quarn/AFile/AWScriptFile.h"

#include <cstdlib>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFile.h"

AWScriptFile::~AWScriptFile()
{
    std::free(m_pBuf);
}

bool AWScriptFile::Open(AFile* pFile)
{
    uint32_t len = pFile->GetFileLength();
    if (len == 0)
    {
        af_LogError("AWScriptFile::Open, Empty ini file");
        return true;
    }
    unsigned char* buf = static_cast<unsigned char*>(std::malloc(len));
    if (!buf)
    {
        af_LogError("AWScriptFile::Open, Not enough memory");
        return false;
    }
    uint32_t got = 0;
    if (!pFile->Read(buf, len, &got) || got != len)
    {
        std::free(buf);
        af_LogError("AWScriptFile::Open, Failed to read file content");
        return false;
    }
    if (len < 2 || buf[0] != 0xFF || buf[1] != 0xFE)
    {
        std::free(buf);
        af_LogError("AWScriptFile::Open, Couldn't handle non-unicode file !");
        return false;
    }
    std::free(m_pBuf);
    m_pBuf = buf;
    m_pStart = reinterpret_cast<const uint16_t*>(buf + 2);
    // An odd trailing byte is no code unit.
    m_pEnd = reinterpret_cast<const uint16_t*>(buf + 2 + ((len - 2) & ~1u));
    m_pCur = m_pStart;
    m_iLine = 0;
    return true;
}
