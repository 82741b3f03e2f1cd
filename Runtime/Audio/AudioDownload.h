#pragma once
// What a clip fed by a web download needs of it: the bytes that arrived so far (read only
// while locked, as the download writes them from its own thread), the progress, whether it
// is done, its URL and a reference count. WWWAudioDownload (Runtime/Player/Web/WWW.h) implements it.
#include <cstddef>
#include <cstdint>
#include <string>

class AudioDownload
{
public:
    virtual ~AudioDownload() = default;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetPartialSize() const = 0;
    // 0 to 1; 0 or less while the total is unknown.
    virtual float GetProgress() const = 0;
    virtual bool IsDone() const = 0;
    virtual std::string GetUrl() const = 0;
    virtual void Retain() = 0;
    virtual void Release() = 0;
};
