#pragma once
// The patcher's printf for wide texts, its UTF-16 log file and the tokenizer of its ini text.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

class AWScriptFile;

namespace PatcherSpace
{
// Stores at most capacity - 1 characters and a terminator (when capacity >= 1); answers
// the length of the complete output. %s takes a wide text; %n is not supported (its
// argument is consumed and nothing is stored).
int WFormatString(wchar_t* out, size_t capacity, const wchar_t* format, ...);
int WFormatStringV(wchar_t* out, size_t capacity, const wchar_t* format, va_list args);
// The same into a text of at most capacity - 1 characters.
std::wstring WFormatText(size_t capacity, const wchar_t* format, ...);
std::wstring WFormatTextV(size_t capacity, const wchar_t* format, va_list args);
// The conversion characters of a format in order ("%%" excluded; length modifiers kept,
// so "%ld" gives "ld"), separated by '|'. Two formats take the same arguments when these match.
std::wstring WFormatSignature(const std::wstring& format);

class LogFileStream
{
public:
    LogFileStream() = default;
    ~LogFileStream() { Close(); }
    LogFileStream(const LogFileStream&) = delete;
    LogFileStream& operator=(const LogFileStream&) = delete;

    // A null path writes to the standard output. 0 or -1.
    int Open(const wchar_t* path, int backups, int sizeLimit);
    // Writes the text as UTF-16LE; when the file outgrows its limit it is rotated first.
    LogFileStream& Write(const std::wstring& text);
    void Flush();
    void Close();
    bool IsOpen() const { return m_File != nullptr; }
    const std::wstring& GetPath() const { return m_Path; }
    // Rotates when the file is longer than the limit.
    void Rotate();

private:
    void WriteBom();

    FILE* m_File = nullptr;
    int m_Backups = 0;
    int m_SizeLimit = 0;
    bool m_HasPath = false;
    std::wstring m_Path;
};

// Reads the next token of the script file into token. False at the end of the text, at
// the end of the line when crossLines is not set, or for a token over 2047 characters.
bool ReadNextToken(AWScriptFile& file, bool crossLines, std::wstring& token);
} // namespace PatcherSpace
