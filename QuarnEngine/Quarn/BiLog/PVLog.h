#pragma once
// The small services under the analytics log: the stamped text log, a lock and the
// persistent key-value store in which the upload queue keeps its texts.
#include <pthread.h>

#include <cstdarg>
#include <fstream>
#include <memory>
#include <string>

class NSUserDefaults;

namespace PV
{
// Stamped diagnostic lines: Print to the standard output, Write to the log file (if any).
class Log
{
public:
    static Log* Instance();

    explicit Log(const std::string& path);
    virtual ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    virtual void Write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual std::string& Format(std::string& out, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    virtual void Print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // "[YYYY-MM-DD hh:mm:ss]" of the local time.
    static std::string TimeStamp();

private:
    std::string m_path;
    std::ofstream m_file;
};

class Mutex
{
public:
    virtual ~Mutex() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool TryLock() = 0;
};

class IOSMutex : public Mutex
{
public:
    void Lock() override { pthread_mutex_lock(&m_mutex); }
    void Unlock() override { pthread_mutex_unlock(&m_mutex); }
    bool TryLock() override { return pthread_mutex_trylock(&m_mutex) == 0; }

private:
    pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
};

class MutexGuard
{
public:
    explicit MutexGuard(Mutex* mutex) : m_mutex(mutex) { m_mutex->Lock(); }
    ~MutexGuard() { m_mutex->Unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex* m_mutex;
};

class KVFile
{
public:
    virtual ~KVFile() = default;
    virtual bool HasKey(const std::string& key) = 0;
    virtual std::string Get(const std::string& key) = 0;
    virtual std::string Set(const std::string& key, const std::string& value) = 0;
    virtual std::string Remove(const std::string& key) = 0;
    virtual void Synchronize() = 0;
};

// The application's persistent defaults: each value a string object of the user defaults,
// which are written to storage at every Set and every successful Remove. Values that the
// earlier SQLite store holds are moved over when the store is first used, and its file removed.
class IOSKVFile : public KVFile
{
public:
    static IOSKVFile* Instance();

    // From the next call on, keeps the values in the user-defaults file at path (tests, and a
    // host that keeps its data elsewhere) and moves over those of the SQLite store at
    // legacyPath ("": none). An empty path: the standard user defaults and LegacyStorePath().
    static void SetStorePath(const std::string& path, const std::string& legacyPath = std::string());
    // "<Library>/Preferences/bilog.defaults.sqlite", where the values were kept before.
    static std::string LegacyStorePath();

    ~IOSKVFile() override;

    bool HasKey(const std::string& key) override;
    std::string Get(const std::string& key) override;
    std::string Set(const std::string& key, const std::string& value) override;
    std::string Remove(const std::string& key) override;
    void Synchronize() override;

private:
    // Null when the user defaults cannot be had.
    NSUserDefaults* Defaults();

    std::unique_ptr<NSUserDefaults> m_own;
    std::string m_path;
    std::string m_legacyPath;
    bool m_opened = false;
};
}
