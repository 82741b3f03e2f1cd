#pragma once
// A UTF-16 (little-endian, with byte-order mark) settings text read whole from any open
// AFile, for the token reader that parses it.
#include <cstdint>

class AFile;

class AWScriptFile
{
public:
    enum
    {
        kTokenBufferSize = 8192,
    };

    AWScriptFile() = default;
    virtual ~AWScriptFile();
    AWScriptFile(const AWScriptFile&) = delete;
    AWScriptFile& operator=(const AWScriptFile&) = delete;

    bool Open(AFile* pFile);

    // What the token reader works on: UTF-16 code units between the position and the end.
    char m_szToken[kTokenBufferSize] = {};
    unsigned char* m_pBuf = nullptr;
    const uint16_t* m_pStart = nullptr;
    const uint16_t* m_pEnd = nullptr;
    const uint16_t* m_pCur = nullptr;
    int m_iLine = 0;
};
