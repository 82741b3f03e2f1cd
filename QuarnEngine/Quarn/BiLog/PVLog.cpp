#include "QuarnEngine/Quarn/BiLog/PVLog.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "QuarnEngine/Quarn/BiLog/BiLogText.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "base/Logging.h"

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

void MakeParents(const std::string& path)
{
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0700);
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
// Guards the lazily opened database and the switch of its path; the values themselves are
// serialised by the upload queue's own lock.
std::mutex& StoreMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}
std::string& ConfiguredStorePath()
{
    static std::string s_path;
    return s_path;
}
}

IOSKVFile* IOSKVFile::Instance()
{
    static IOSKVFile s_store;
    return &s_store;
}

std::string IOSKVFile::DefaultStorePath()
{
    std::string library = GetLibraryPath();
    if (library.empty())
        return std::string();
    return library + "/Preferences/bilog.defaults.sqlite";
}

void IOSKVFile::SetStorePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    IOSKVFile* store = Instance();
    if (store->m_db)
        sqlite3_close(store->m_db);
    store->m_db = nullptr;
    store->m_failed = false;
    ConfiguredStorePath() = path;
}

IOSKVFile::~IOSKVFile()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

sqlite3* IOSKVFile::Db()
{
    if (m_db || m_failed)
        return m_db;
    m_path = ConfiguredStorePath().empty() ? DefaultStorePath() : ConfiguredStorePath();
    if (m_path.empty())
    {
        m_failed = true;
        return nullptr;
    }
    MakeParents(m_path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY, value TEXT NOT NULL)", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
    {
        ErrorStringMsg("PV::IOSKVFile: cannot open the store \"%s\": %s", m_path.c_str(),
                       db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        m_failed = true;
        return nullptr;
    }
    ::chmod(m_path.c_str(), 0600);
    // Write-ahead log: every committed change is in the file system when the call returns,
    // so a killed process loses nothing, without a disk flush per queued event.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 5000);
    m_db = db;
    return m_db;
}

bool IOSKVFile::Lookup(sqlite3* db, const std::string& key, std::string* value)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM defaults WHERE key = ?1", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    bool found = false;
    if (sqlite3_step(stmt) == SQLITE_ROW)
    {
        found = true;
        if (value)
        {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            int length = sqlite3_column_bytes(stmt, 0);
            value->assign(text ? reinterpret_cast<const char*>(text) : "", text ? static_cast<size_t>(length) : 0);
        }
    }
    sqlite3_finalize(stmt);
    return found;
}

bool IOSKVFile::HasKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    sqlite3* db = Db();
    return db && Lookup(db, key, nullptr);
}

std::string IOSKVFile::Get(const std::string& key)
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    sqlite3* db = Db();
    std::string value;
    if (!db || !Lookup(db, key, &value))
        return std::string();
    return value;
}

std::string IOSKVFile::Set(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    sqlite3* db = Db();
    if (!db)
        return std::string();
    std::string previous;
    Lookup(db, key, &previous);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1, &stmt, nullptr) !=
        SQLITE_OK)
        return std::string();
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    // Outside an explicit transaction each statement commits on its own: the value is on
    // storage when Set returns.
    if (sqlite3_step(stmt) != SQLITE_DONE)
        ErrorStringMsg("PV::IOSKVFile: cannot store \"%s\": %s", key.c_str(), sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return previous;
}

std::string IOSKVFile::Remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    sqlite3* db = Db();
    std::string previous;
    if (!db || !Lookup(db, key, &previous))
        return std::string();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "DELETE FROM defaults WHERE key = ?1", -1, &stmt, nullptr) != SQLITE_OK)
        return std::string();
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        ErrorStringMsg("PV::IOSKVFile: cannot remove \"%s\": %s", key.c_str(), sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return previous;
}

void IOSKVFile::Synchronize()
{
    // Every change is committed when it is made; nothing is pending.
}
}
