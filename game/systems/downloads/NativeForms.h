#pragma once
// The download records as plain C structures for calls into native code: each text is a
// zero-terminated 8-bit string the conversion allocates, Free releases and clears.
#include <cstdint>
#include <string>

#include "game/systems/boot/GameSettings.h"
#include "game/systems/downloads/DownloadQueue.h"
#include "game/systems/downloads/FileDownloader.h"

namespace Game
{
namespace NativeText
{
// A copy owned by the native form.
char* Copy(const std::string& text);
// The empty text for a null pointer.
std::string Read(const char* text);
void Free(char*& text);
} // namespace NativeText

struct NativeDownloadEntry
{
    char* key = nullptr;
    char* text2 = nullptr;
    char* text3 = nullptr;
    char* text4 = nullptr;

    static NativeDownloadEntry From(const DownloadEntry& entry);
    DownloadEntry ToManaged() const;
    void Free();
};

struct NativeResumeRecord
{
    char* lastModified = nullptr;
    int64_t length = 0;

    static NativeResumeRecord From(const ResumeRecord& record);
    ResumeRecord ToManaged() const;
    void Free();
};

struct NativeDownloadTaskInfo
{
    char* key = nullptr;
    char* url = nullptr;
    char* path = nullptr;
    int32_t state = 0;
    int64_t total = 0;
    int64_t done = 0;

    static NativeDownloadTaskInfo From(const DownloadTaskInfo& info);
    DownloadTaskInfo ToManaged() const;
    void Free();
};

struct NativeDownloadError
{
    int32_t code = 0;
    int32_t status = 0;
    char* message = nullptr;

    static NativeDownloadError From(const DownloadError& error);
    DownloadError ToManaged() const;
    void Free();
};

// A pack's stored state is its integer as it stands.
typedef int32_t NativePackState;
} // namespace Game
