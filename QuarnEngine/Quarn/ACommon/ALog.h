#pragma once
// The module logger object. On this platform it writes no file: its set-up and
// release only answer true.

class ALog
{
public:
    ALog() = default;
    virtual ~ALog() = default;

    bool Init(const char* szLogFile, const char* szTitle, bool bAppend = false);
    bool Release();
};
