#include "QuarnEngine/Quarn/BiLog/PVLog.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "QuarnEngine/Quarn/BiLog/BiLogText.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "base/Logging.h"
#include "platform/uikit/NSUserDefaults.h"

namespace
{
// Each call formats into its own 1024-byte buffer: longer texts are cut to 1023 characters.
std::string FormatCut(const char* fmt, va_list args)
{
    char buffer[1024];
    int n = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    if (n < 0)
        return std::string();
    return std::string(buffer);
}

}

namespace PV
{
Log* Log::Instance()
{
    static Log s_log{std::string()};
    return &s_log;
}

Log::Log(const std::string& path) : m_path(path)
{
    if (!m_path.empty())
    {
        m_file.open(m_path, std::ios::out | std::ios::trunc);
        if (!m_file.is_open())
            Print("open log file [%s] failed", m_path.c_str());
    }
    Write("log file [%s] open.", m_path.c_str());
}

Log::~Log()
{
    Write("log file [%s] closed.", m_path.c_str());
    if (m_file.is_open())
        m_file.close();
}

std::string Log::TimeStamp()
{
    return "[" + LocalDateTimeText() + "]";
}

void Log::Write(const char* fmt, ...)
{
    if (!m_file.is_open())
        return;
    va_list args;
    va_start(args, fmt);
    std::string text = FormatCut(fmt, args);
    va_end(args);
    m_file << TimeStamp() << "  " << text << '\n';
    m_file.flush();
}

std::string& Log::Format(std::string& out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = FormatCut(fmt, args);
    va_end(args);
    out = TimeStamp() + "  " + text;
    return out;
}

void Log::Print(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = FormatCut(fmt, args);
    va_end(args);
    // The console's plain output: the standard output, and its listener when one is set.
    ConsolePrintf("%s %s\n", TimeStamp().c_str(), text.c_str());
}

// ---------------------------------------------------------------------------------------

namespace
{
// Guards the choice of the defaults and the one-time move of the old store; the values
// themselves are serialised by the upload queue's own lock.
std::mutex& StoreMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

void RemoveLegacyFiles(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::remove((path + suffix).c_str());
}

// Copies the rows of the earlier SQLite store into the defaults, keeping any value the
// defaults hold already, and removes the store once the defaults are on storage. A store
// that cannot be read or values that cannot be written leave the file for the next start.
void MoveLegacyValues(NSUserDefaults& defaults, const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT key, value FROM defaults", -1, &stmt, nullptr) != SQLITE_OK)
    {
        ErrorStringMsg("PV::IOSKVFile: cannot read the earlier store \"%s\": %s", path.c_str(),
                       db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return;
    }
    int status = SQLITE_ROW;
    int moved = 0;
    while ((status = sqlite3_step(stmt)) == SQLITE_ROW)
    {
        const unsigned char* key = sqlite3_column_text(stmt, 0);
        const unsigned char* value = sqlite3_column_text(stmt, 1);
        if (key == nullptr)
            continue;
        const std::string k(reinterpret_cast<const char*>(key), static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        if (defaults.hasObjectForKey(k))
            continue;
        defaults.setString(k, value ? std::string(reinterpret_cast<const char*>(value),
                                                  static_cast<size_t>(sqlite3_column_bytes(stmt, 1)))
                                    : std::string());
        ++moved;
    }
    const bool read = status == SQLITE_DONE;
    if (!read)
        ErrorStringMsg("PV::IOSKVFile: cannot read the earlier store \"%s\": %s", path.c_str(), sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!read || !defaults.synchronize())
        return;
    RemoveLegacyFiles(path);
    LogStringMsg("PV::IOSKVFile: moved %d values of \"%s\" into the user defaults", moved, path.c_str());
}
}

IOSKVFile* IOSKVFile::Instance()
{
    static IOSKVFile s_store;
    return &s_store;
}

std::string IOSKVFile::LegacyStorePath()
{
    std::string library = GetLibraryPath();
    if (library.empty())
        return std::string();
    return library + "/Preferences/bilog.defaults.sqlite";
}

void IOSKVFile::SetStorePath(const std::string& path, const std::string& legacyPath)
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    IOSKVFile* store = Instance();
    if (store->m_own)
        store->m_own->synchronize();
    store->m_own.reset();
    store->m_path = path;
    store->m_legacyPath = legacyPath;
    store->m_opened = false;
}

IOSKVFile::~IOSKVFile() = default;

NSUserDefaults* IOSKVFile::Defaults()
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    NSUserDefaults* defaults = nullptr;
    if (!m_path.empty())
    {
        if (!m_own)
            m_own = std::make_unique<NSUserDefaults>(m_path);
        defaults = m_own.get();
    }
    else if (!NSUserDefaults::StandardPath().empty())
        // Asked each time: the standard defaults may be dropped and read again.
        defaults = &NSUserDefaults::standardUserDefaults();
    if (defaults != nullptr && !m_opened)
    {
        m_opened = true;
        MoveLegacyValues(*defaults, m_path.empty() ? LegacyStorePath() : m_legacyPath);
    }
    return defaults;
}

bool IOSKVFile::HasKey(const std::string& key)
{
    NSUserDefaults* defaults = Defaults();
    return defaults != nullptr && defaults->hasObjectForKey(key);
}

namespace
{
// The text stored under the key; "" when there is none or the value is not a text.
std::string StringValue(const NSUserDefaults& defaults, const std::string& key)
{
    PlistValue value;
    if (!defaults.objectForKey(key, value) || value.AsString() == nullptr)
        return std::string();
    return *value.AsString();
}
}

std::string IOSKVFile::Get(const std::string& key)
{
    NSUserDefaults* defaults = Defaults();
    return defaults != nullptr ? StringValue(*defaults, key) : std::string();
}

std::string IOSKVFile::Set(const std::string& key, const std::string& value)
{
    NSUserDefaults* defaults = Defaults();
    if (defaults == nullptr)
        return std::string();
    std::string previous = StringValue(*defaults, key);
    defaults->setString(key, value);
    defaults->synchronize();
    return previous;
}

std::string IOSKVFile::Remove(const std::string& key)
{
    NSUserDefaults* defaults = Defaults();
    if (defaults == nullptr || !defaults->hasObjectForKey(key))
        return std::string();
    std::string previous = StringValue(*defaults, key);
    defaults->removeObjectForKey(key);
    defaults->synchronize();
    return previous;
}

void IOSKVFile::Synchronize()
{
    if (NSUserDefaults* defaults = Defaults())
        defaults->synchronize();
}
}
