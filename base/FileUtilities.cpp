/*
 * Resolves paths against a base directory and wraps stdio streams and POSIX directory calls.
 * Streams are opened through OpenFileInMode, which turns directories away. File adds a tracked
 * position, which lets positioned calls skip needless seeks, and the last operation, which stdio
 * needs when reads and writes alternate. The whole-file readers use a short-lived handle of their
 * own. Paths go through MakeAbsolutePath, except in DeletePathRecursive and RenamePath, which take
 * them as given, so the base directory must be set before relative paths are used.
 */
#include "base/FileUtilities.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <new>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "base/Logging.h"
#include "base/PathUtilities.h"

namespace
{
// Written at start-up and at exit only.
std::string g_BaseDirectory;

const char* ModeText(int mode)
{
    switch (mode)
    {
    case kFileReadMode:
        return "rb";
    case kFileWriteMode:
        return "wb";
    case kFileReadWriteMode:
        return "r+b";
    case kFileAppendMode:
        return "ab";
    default:
        // An unknown mode makes OpenFileInMode fail before it touches the disk.
        return nullptr;
    }
}

// Closes a handle of the whole-file helpers, which report nothing.
struct ScopedHandle
{
    FILE* handle;
    explicit ScopedHandle(FILE* h) : handle(h) {}
    ~ScopedHandle()
    {
        if (handle)
            fclose(handle);
    }
    // A copy would close the same stream a second time.
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
};

// Leaves the stream at its end, so a caller that wants to read must seek back to the start. A
// failure gives -1.
int64_t SizeOfOpenFile(FILE* handle)
{
    if (fseeko(handle, 0, SEEK_END) != 0)
        return -1;
    return (int64_t)ftello(handle);
}
}

void SetBaseDirectory(const std::string& path)
{
    g_BaseDirectory = path;
}

void ClearBaseDirectory()
{
    g_BaseDirectory.clear();
}

const std::string& GetBaseDirectory()
{
    return g_BaseDirectory;
}

std::string MakeAbsolutePath(const std::string& path)
{
    // An empty path does not count as absolute and is joined to the base directory like a relative
    // one.
    if (!path.empty() && path[0] == '/')
        return path;
    return AppendPathName(g_BaseDirectory, path);
}

FILE* OpenFileInMode(const std::string& path, int mode)
{
    const char* modeText = ModeText(mode);
    if (!modeText)
        return nullptr;
    FILE* handle = fopen(MakeAbsolutePath(path).c_str(), modeText);
    if (!handle)
        return nullptr;
    // stdio opens directories for reading; the engine's files are never one.
    struct stat status;
    // The open descriptor is examined, not the path, so the answer concerns the very file that was
    // opened even if the path changes meanwhile.
    if (fstat(fileno(handle), &status) != 0 || S_ISDIR(status.st_mode))
    {
        fclose(handle);
        // Set after fclose, which may change errno itself.
        errno = EISDIR;
        return nullptr;
    }
    return handle;
}

File::File() : m_Position(0), m_Handle(nullptr), m_LastOperation(kNoOperation)
{
}

File::~File()
{
    // A forgotten Close would leak the descriptor.
    if (m_Handle)
        Close();
}

bool File::Open(const std::string& path, int mode, int options)
{
    // Must come before the path is stored, because Close clears m_Path. It also lets one File be
    // opened again without an explicit Close.
    Close();
    m_Path = path;
    // With kFileOpenRetry a failing open blocks the calling thread for four pauses of 200 ms, 0.8
    // seconds in total; there is no pause before the first attempt.
    const int attempts = (options & kFileOpenRetry) ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_Handle = OpenFileInMode(path, mode);
        if (m_Handle)
        {
            m_Position = 0;
            m_LastOperation = kNoOperation;
            // Appended data goes to the end, so the position starts there: for a file of 100 bytes
            // m_Position is 100, not 0.
            if (mode == kFileAppendMode)
            {
                fseeko(m_Handle, 0, SEEK_END);
                m_Position = (int64_t)ftello(m_Handle);
            }
            return true;
        }
    }
    m_Position = 0;
    if (!(options & kFileOpenSilent))
        ErrorString("Failed to open file at path: " + path);
    return false;
}

bool File::Close()
{
    if (m_Handle)
    {
        // fclose writes out what is still buffered, so a failed write may show up only here. The
        // stream may not be used again whatever fclose returns, hence the handle is dropped in
        // both cases.
        if (fclose(m_Handle) != 0)
            ErrorString("Closing file " + m_Path);
        m_Handle = nullptr;
    }
    m_Path.clear();
    m_LastOperation = kNoOperation;
    return true;
}

void File::PrepareFor(LastOperation operation)
{
    // stdio needs a flush or a seek between a write and a read on one stream.
    if (m_LastOperation == kWriteOperation && operation == kReadOperation)
        fflush(m_Handle);
    else if (m_LastOperation == kReadOperation && operation == kWriteOperation)
        fseeko(m_Handle, 0, SEEK_CUR);
    m_LastOperation = operation;
}

bool File::Seek(int64_t offset)
{
    if (offset < 0 || fseeko(m_Handle, (off_t)offset, SEEK_SET) != 0)
    {
        // With the position unknown, the next positioned call has to seek before it transfers
        // anything.
        m_Position = -1;
        return false;
    }
    m_Position = offset;
    // A successful seek already permits either a read or a write, so PrepareFor has nothing left
    // to do.
    m_LastOperation = kNoOperation;
    return true;
}

size_t File::ReadNext(void* destination, size_t length)
{
    if (!m_Handle)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (length == 0)
        return 0;
    if (!destination)
        return 0;
    PrepareFor(kReadOperation);
    // Drops an end-of-file or error mark left by an earlier call, so that the ferror test below
    // speaks of this read alone.
    clearerr(m_Handle);
    const size_t count = fread(destination, 1, length, m_Handle);
    // A short count at the end of the file is no error: asking for 100 bytes with 30 left returns
    // 30.
    if (count < length && ferror(m_Handle))
    {
        clearerr(m_Handle);
        return 0;
    }
    // An unknown position (-1) stays unknown: counted on, it would look valid and let the next
    // positioned call skip its seek.
    if (m_Position >= 0)
        m_Position += (int64_t)count;
    return count;
}

size_t File::Read(int64_t offset, void* destination, size_t length)
{
    if (!m_Handle)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    // At position 100, a read at 100 goes straight on while a read at 40 seeks first. The separate
    // test for a negative position matters for offset -1, which would otherwise equal the unknown
    // position and skip the seek that rejects it.
    if ((m_Position < 0 || offset != m_Position) && !Seek(offset))
        return 0;
    if (length == 0)
        return 0;
    if (!destination)
        return 0;
    PrepareFor(kReadOperation);
    clearerr(m_Handle);
    const size_t count = fread(destination, 1, length, m_Handle);
    if (count < length && ferror(m_Handle))
    {
        clearerr(m_Handle);
        // After a stream error the real offset is uncertain, so the next positioned call is made
        // to seek.
        m_Position = -1;
        return 0;
    }
    m_Position += (int64_t)count;
    return count;
}

bool File::Write(const void* source, size_t length)
{
    if (!m_Handle)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    // Comes before the source test, so writing zero bytes succeeds even with a null source.
    if (length == 0)
        return true;
    if (!source)
        return false;
    PrepareFor(kWriteOperation);
    if (fwrite(source, 1, length, m_Handle) != length)
        return false;
    // As in ReadNext: an unknown position stays unknown.
    if (m_Position >= 0)
        m_Position += (int64_t)length;
    return true;
}

bool File::WriteAt(int64_t offset, const void* source, size_t length)
{
    if (!m_Handle)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if ((m_Position < 0 || offset != m_Position) && !Seek(offset))
        return false;
    if (length == 0)
        return true;
    if (!source)
    {
        m_Position = -1;
        return false;
    }
    PrepareFor(kWriteOperation);
    if (fwrite(source, 1, length, m_Handle) != length)
    {
        // Part of the data may have been written, so the position can no longer be relied on.
        m_Position = -1;
        return false;
    }
    // The position equals offset here, whether the seek ran or was skipped.
    m_Position += (int64_t)length;
    return true;
}

int64_t File::GetFileLength() const
{
    // The length is read through a second handle, so what this one buffered must be on disk first.
    if (m_Handle)
        fflush(m_Handle);
    return GetFileSize(m_Path);
}

int64_t GetFileSize(const std::string& path)
{
    ScopedHandle file(OpenFileInMode(path, kFileReadMode));
    if (!file.handle)
        return 0;
    const int64_t size = SizeOfOpenFile(file.handle);
    // The result 0 stands for an empty file as well as for one that could not be opened or
    // measured.
    return size < 0 ? 0 : size;
}

// When the file cannot be opened or measured, out keeps its old text; when memory runs out or the
// read comes up short, out is emptied. The new text replaces it only after a complete read.
bool ReadWholeFile(std::string& out, const std::string& path)
{
    ScopedHandle file(OpenFileInMode(path, kFileReadMode));
    if (!file.handle)
        return false;
    const int64_t size = SizeOfOpenFile(file.handle);
    if (size < 0 || fseeko(file.handle, 0, SEEK_SET) != 0)
        return false;
    // A fresh string: its storage is never shared with another text.
    std::string contents;
    try
    {
        contents.resize((size_t)size);
    }
    catch (const std::bad_alloc&)
    {
        out.clear();
        return false;
    }
    catch (const std::length_error&)
    {
        out.clear();
        return false;
    }
    const size_t count = size > 0 ? fread(contents.data(), 1, (size_t)size, file.handle) : 0;
    // Fewer bytes than measured, for instance because the file shrank meanwhile, count as failure,
    // so no partial text is passed on.
    if (count != (size_t)size)
    {
        out.clear();
        return false;
    }
    out = std::move(contents);
    return true;
}

bool ReadFileBytes(const std::string& path, void* destination, int64_t length)
{
    if (length < 0 || (length > 0 && !destination))
        return false;
    ScopedHandle file(OpenFileInMode(path, kFileReadMode));
    if (!file.handle)
        return false;
    const int64_t size = SizeOfOpenFile(file.handle);
    // The file may be longer than asked but not shorter: with length 16, a 40-byte file delivers
    // its first 16 bytes, while a 10-byte file fails before destination is touched.
    if (size < length || fseeko(file.handle, 0, SEEK_SET) != 0)
        return false;
    if (length == 0)
        return true;
    return fread(destination, 1, (size_t)length, file.handle) == (size_t)length;
}

bool WriteBytesToFile(const void* source, size_t length, const std::string& path)
{
    File file;
    // Opening in this mode empties an existing file at once, so its old contents are gone even if
    // the write then fails.
    if (!file.Open(path, kFileWriteMode, 0))
        return false;
    const bool written = file.Write(source, length);
    file.Close();
    return written;
}

bool IsFileAtPath(const std::string& path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return stat(MakeAbsolutePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsDirectoryAtPath(const std::string& path)
{
    struct stat status;
    return stat(MakeAbsolutePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsHiddenFileName(const char* name, size_t length)
{
    // Besides classing such names as hidden, this keeps the name[length - 1] access below within
    // bounds.
    if (length == 0 || !name)
        return true;
    if (name[0] == '.')
        return true;
    // Setting bit 0x20 folds ASCII capitals to small letters: 'C' is 0x43 and becomes 0x63, 'c'.
    // Only the whole name matches, so "cvs2" stays visible.
    if (length == 3 && (name[0] | 0x20) == 'c' && (name[1] | 0x20) == 'v' && (name[2] | 0x20) == 's')
        return true;
    if (name[length - 1] == '~')
        return true;
    if (length >= 4)
    {
        // For "map.TMP", 7 characters long, the tail starts at index 3, the dot.
        const char* tail = name + length - 4;
        if (tail[0] == '.' && (tail[1] | 0x20) == 't' && (tail[2] | 0x20) == 'm' && (tail[3] | 0x20) == 'p')
            return true;
    }
    return false;
}

bool ListDirectory(const std::string& path, std::set<std::string>& out)
{
    DIR* directory = opendir(MakeAbsolutePath(path).c_str());
    if (!directory)
        return false;
    while (dirent* entry = readdir(directory))
    {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        if (IsHiddenFileName(name, strlen(name)))
            continue;
        // Entries are added to what out already holds and come out sorted, as it is a set. A
        // relative path gives relative entries, which the other functions here can resolve in
        // turn.
        out.insert(AppendPathName(path, name));
    }
    closedir(directory);
    return true;
}

bool CreateDirectoryAtPath(const std::string& path)
{
    const std::string absolute = MakeAbsolutePath(path);
    struct stat status;
    if (stat(absolute.c_str(), &status) == 0)
    {
        if (S_ISREG(status.st_mode))
            return false;
        if (S_ISDIR(status.st_mode))
            return true;
    }
    // Creates the last component only; a missing parent makes it fail. Something that is neither
    // file nor directory also gets here, and the check below then returns false.
    if (mkdir(absolute.c_str(), 0755) == 0)
        return true;
    // Another process or thread may have made it since the check: a folder there is success.
    return errno == EEXIST && stat(absolute.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int DeletePathRecursive(const std::string& absolutePath)
{
    struct stat status;
    // lstat describes a link itself, so a link to a directory goes to unlink and the directory it
    // points to is left alone.
    const int statResult = lstat(absolutePath.c_str(), &status);
    if (statResult != 0)
        return statResult;
    if (!S_ISDIR(status.st_mode))
        return unlink(absolutePath.c_str());

    DIR* directory = opendir(absolutePath.c_str());
    if (!directory)
        return -1;
    while (dirent* entry = readdir(directory))
    {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        // Contents go first because rmdir removes only empty directories. Hidden names are
        // included for the same reason, unlike in ListDirectory. The first failure ends the walk,
        // and what was deleted before it stays deleted.
        const int result = DeletePathRecursive(absolutePath + "/" + name);
        if (result != 0)
        {
            closedir(directory);
            return result;
        }
    }
    closedir(directory);
    return rmdir(absolutePath.c_str());
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return DeletePathRecursive(MakeAbsolutePath(path)) == 0;
}

bool RenamePath(const std::string& from, const std::string& to)
{
    // rename replaces an existing file at the target and fails between different file systems.
    // Relative paths here refer to the process's working directory, not to the base directory.
    return rename(from.c_str(), to.c_str()) == 0;
}

namespace
{
// Device and inode together identify a directory whichever path or link led to it.
typedef std::set<std::pair<dev_t, ino_t>> VisitedDirectories;

bool IsInUse(const std::string& path, VisitedDirectories& visited)
{
    struct stat status;
    // A path that does not exist, or a dangling link, counts as not in use.
    if (stat(MakeAbsolutePath(path).c_str(), &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
    {
        // Links can make a directory its own descendant; each one is examined once.
        if (!visited.insert({status.st_dev, status.st_ino}).second)
            return false;
        std::set<std::string> entries;
        if (!ListDirectory(path, entries))
            return false;
        for (const std::string& entry : entries)
        {
            if (IsInUse(entry, visited))
                return true;
        }
        return false;
    }
    if (S_ISREG(status.st_mode))
    {
        File file;
        // A file that cannot be opened for reading is reported as in use, whatever the reason.
        if (!file.Open(path, kFileReadMode, 0))
            return true;
        // Taking the lock and releasing it at once: only its refusal matters.
        const int descriptor = fileno(file.GetHandle());
        // LOCK_NB makes a held lock fail at once instead of waiting for its holder. The lock is
        // advisory, so a program that merely has the file open without locking it goes unnoticed.
        const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        if (locked)
            flock(descriptor, LOCK_UN);
        file.Close();
        return !locked;
    }
    return false;
}
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    // A fresh set for each query, shared by the whole recursion; one kept between queries would
    // make directories seen earlier count as not in use.
    VisitedDirectories visited;
    return IsInUse(path, visited);
}
