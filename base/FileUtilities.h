#pragma once
// The engine's thin layer over stdio files and the POSIX directory calls: a
// File that remembers its path and position, whole-file operations, tests for
// files and directories, listing with the engine's rule for hidden names,
// creation, recursive deletion, renaming and the in-use test. Relative paths
// are resolved against the base directory (the data folder) set at start-up.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

enum FileOpenMode
{
    kFileReadMode = 0,      // "rb"
    kFileWriteMode = 1,     // "wb": create or truncate
    kFileReadWriteMode = 2, // "r+b": an existing file
    kFileAppendMode = 3,    // "ab"
};

enum FileOpenOptions
{
    kFileOpenSilent = 1, // on failure, report nothing
    kFileOpenRetry = 2,  // 5 attempts, 0.2 seconds apart
};

void SetBaseDirectory(const std::string& path);
void ClearBaseDirectory();
const std::string& GetBaseDirectory();

// The path itself when it begins with "/", else the path joined to the base directory.
std::string MakeAbsolutePath(const std::string& path);
// Opens a regular file (a directory is refused) in one of the four modes;
// reports nothing. Null on failure.
FILE* OpenFileInMode(const std::string& path, int mode);

class File
{
public:
    File();
    // Closes a file that is still open.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, int mode, int options = 0);
    bool Close();
    // Reads at the current file offset; the number of bytes read, 0 on a stream error.
    size_t ReadNext(void* destination, size_t length);
    // Reads at an offset, seeking only when it differs from the position.
    size_t Read(int64_t offset, void* destination, size_t length);
    bool Write(const void* source, size_t length);
    bool WriteAt(int64_t offset, const void* source, size_t length);
    int64_t GetFileLength() const;

    // -1 after a failed positioned operation.
    int64_t GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }
    bool IsOpen() const { return m_Handle != nullptr; }
    FILE* GetHandle() const { return m_Handle; }

private:
    enum LastOperation
    {
        kNoOperation,
        kReadOperation,
        kWriteOperation,
    };
    bool Seek(int64_t offset);
    void PrepareFor(LastOperation operation);

    // 64 bits wide: a 32-bit position would wrap in files past 2 GiB.
    int64_t m_Position;
    std::string m_Path;
    FILE* m_Handle;
    LastOperation m_LastOperation;
};

// 0 when the file does not open.
int64_t GetFileSize(const std::string& path);
bool ReadWholeFile(std::string& out, const std::string& path);
bool ReadFileBytes(const std::string& path, void* destination, int64_t length);
bool WriteBytesToFile(const void* source, size_t length, const std::string& path);

bool IsFileAtPath(const std::string& path);
bool IsDirectoryAtPath(const std::string& path);
// Empty, dot-files, "cvs" in any case, backups ending in "~" and ".tmp" files.
bool IsHiddenFileName(const char* name, size_t length);
// Every entry except ".", ".." and hidden names, joined to the path as passed.
bool ListDirectory(const std::string& path, std::set<std::string>& out);
bool CreateDirectoryAtPath(const std::string& path);
// 0 on success. Symbolic links are removed, never followed.
int DeletePathRecursive(const std::string& absolutePath);
bool DeleteFileOrDirectory(const std::string& path);
// The paths are used exactly as passed.
bool RenamePath(const std::string& from, const std::string& to);
// True when a file (or, in a directory, any listed file) cannot be opened or
// is held under an advisory lock by another holder.
bool IsFileOrDirectoryInUse(const std::string& path);
