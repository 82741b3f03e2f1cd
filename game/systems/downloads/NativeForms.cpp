/*
 * Converts the download records to plain structures with raw text pointers and back. From
 * allocates a copy of each text, ToManaged reads the structure without releasing anything, and
 * Free must be called once the native side is done with it. The structures have no destructor, and
 * copying one copies just the pointers, so exactly one copy may be freed.
 */
#include "game/systems/downloads/NativeForms.h"

#include <cstring>

namespace Game
{
char* NativeText::Copy(const std::string& text)
{
    // One byte more than the text for its terminating zero; an empty text therefore becomes a
    // one-byte string, not a null pointer.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Building a std::string from a null pointer is undefined, hence the test. Reading stops at the
// first zero byte, so a text with an embedded zero comes back shortened.
std::string NativeText::Read(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

void NativeText::Free(char*& text)
{
    // Matches the new[] in Copy, so only pointers made there, or null, may be passed. The
    // reference lets the caller's pointer be cleared, which makes a repeated Free harmless.
    delete[] text;
    text = nullptr;
}

NativeDownloadEntry NativeDownloadEntry::From(const DownloadEntry& entry)
{
    NativeDownloadEntry native;
    native.key = NativeText::Copy(entry.key);
    native.text2 = NativeText::Copy(entry.text2);
    native.text3 = NativeText::Copy(entry.text3);
    native.text4 = NativeText::Copy(entry.text4);
    return native;
}

DownloadEntry NativeDownloadEntry::ToManaged() const
{
    // The values are matched by position, so their order must follow the field order of
    // DownloadEntry.
    return DownloadEntry{NativeText::Read(key), NativeText::Read(text2), NativeText::Read(text3),
                         NativeText::Read(text4)};
}

void NativeDownloadEntry::Free()
{
    NativeText::Free(key);
    NativeText::Free(text2);
    NativeText::Free(text3);
    NativeText::Free(text4);
}

NativeResumeRecord NativeResumeRecord::From(const ResumeRecord& record)
{
    NativeResumeRecord native;
    native.lastModified = NativeText::Copy(record.LastModified);
    native.length = record.Length;
    return native;
}

ResumeRecord NativeResumeRecord::ToManaged() const { return ResumeRecord{NativeText::Read(lastModified), length}; }

void NativeResumeRecord::Free() { NativeText::Free(lastModified); }

NativeDownloadTaskInfo NativeDownloadTaskInfo::From(const DownloadTaskInfo& info)
{
    NativeDownloadTaskInfo native;
    native.key = NativeText::Copy(info.Key);
    native.url = NativeText::Copy(info.Url);
    native.path = NativeText::Copy(info.Path);
    native.state = info.State;
    native.total = info.Total;
    native.done = info.Done;
    return native;
}

DownloadTaskInfo NativeDownloadTaskInfo::ToManaged() const
{
    return DownloadTaskInfo{NativeText::Read(key), NativeText::Read(url), NativeText::Read(path), state, total, done};
}

// Releases the texts only; state, total and done keep their values.
void NativeDownloadTaskInfo::Free()
{
    NativeText::Free(key);
    NativeText::Free(url);
    NativeText::Free(path);
}

NativeDownloadError NativeDownloadError::From(const DownloadError& error)
{
    NativeDownloadError native;
    native.code = error.Code;
    native.status = error.Status;
    native.message = NativeText::Copy(error.Message);
    return native;
}

DownloadError NativeDownloadError::ToManaged() const { return DownloadError{code, status, NativeText::Read(message)}; }

void NativeDownloadError::Free() { NativeText::Free(message); }
} // namespace Game
