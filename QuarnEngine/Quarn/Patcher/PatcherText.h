#pragma once
// Text and file services of the patcher. Wide texts hold UTF-16 code units, one unit per
// wchar_t (a character above U+FFFF takes a surrogate pair); the file system takes UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace PatcherSpace
{
typedef std::wstring WString;

std::string WideToUtf8(const WString& text);
std::string& WideToUtf8Append(const wchar_t* begin, const wchar_t* end, std::string& out);
WString Utf8ToWide(const std::string& text);
void Utf8AppendToWide(const char* begin, const char* end, WString& out);
WString WideFromUtf16(const char16_t* begin, const char16_t* end);
// A zero-terminated UTF-16 text (null reads as empty).
WString WideFromUtf16z(const char16_t* text);
std::u16string Utf16FromWide(const WString& text);

FILE* WFopen(const WString& path, const WString& mode);
// Reopens the open file on the path with the mode; null when that fails (the file is closed).
FILE* WFreopen(const WString& path, const WString& mode, FILE* file);
int FileSeek(FILE* file, long offset, int origin);
long FileTell(FILE* file);
int MakeDir(const std::string& path);
int WMakeDir(const WString& path);
int WAccess(const WString& path, int mode);
int WRemove(const WString& path);
int WRename(const WString& from, const WString& to);
int ChangeFileMode(const std::string& path, unsigned mode);
int WChangeFileMode(const WString& path, unsigned mode);
// True when the removal failed.
bool WDeleteFile(const WString& path);
WString WGetFileName(const WString& path);
void AppendSlash(WString& text);
// Creates every folder a file path needs (split at '/' and '\\'); the last part is a file.
void WMakeDirs(const WString& path);
void MakeParentFolders(const std::string& path);
bool WWriteWholeFile(const WString& path, const void* bytes, size_t length, bool textMode);
// Writes to a sibling file, flushes it to disk and renames it over the path, so a reader
// (or a run killed half-way) sees either the old or the new content.
bool WWriteWholeFileAtomic(const WString& path, const void* bytes, size_t length);

// Receives the progress of a file digest (the download listener implements it).
class VerifyProgress
{
public:
    virtual ~VerifyProgress() = default;
    virtual void OnVerifyProgress(uint64_t done, uint64_t total) = 0;
};

void Md5Hex(const void* bytes, size_t length, char out[33]);
bool CalcBufferMd5(const void* bytes, size_t length, char out[33]);
bool WCalcFileMd5(const WString& path, char out[33], VerifyProgress* progress);
bool WCheckFileMd5(const WString& path, const char* expected, bool deleteOnMismatch, VerifyProgress* progress);
WString FormatSizeText(uint64_t bytes);
} // namespace PatcherSpace
