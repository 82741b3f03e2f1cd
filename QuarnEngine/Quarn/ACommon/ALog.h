#pragma once
// The module logger object and the formatted native log line. The logger writes no file
// on this platform: its set-up and release only answer true. Lines of alog_Printf go to
// one exchangeable output function (none at start, so they go nowhere).

typedef void (*ALogOutputFunc)(const char* line);

extern "C"
{
// Stores the output function (null for none); answers the one stored before.
ALogOutputFunc alog_SetOutputFunc(ALogOutputFunc func);
// One line: "<!> " above level 0, "<-> " at 0, no prefix below; the formatted text cut
// to 2,043 characters; a newline. Answers the line's length without the newline.
int alog_Printf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
}

class ALog
{
public:
    ALog() = default;
    virtual ~ALog() = default;

    bool Init(const char* szLogFile, const char* szTitle, bool bAppend = false);
    bool Release();
};
