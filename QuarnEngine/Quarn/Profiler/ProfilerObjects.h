/*
 * Gives each profiler kind the same Start, Result and Stop calls and a fixed number, so a caller
 * can choose one by number without knowing what it measures. Memory profiling goes through
 * MemProfiler, which hooks the Lua allocator and recycles its bookkeeping through object pools,
 * while sampling fills a buffer of its own. ProfilerLuaState carries the state chosen when
 * sampling starts to the code that reads statistics from it.
 */
#pragma once
// The four profiler kinds the remote profiler drives, and the allocation-record store that
// groups the main Lua state's allocations by call site and call stack.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "QuarnEngine/Quarn/Profiler/BinaryBuffer.h"

// Owns only the objects it holds at the moment; one that was taken belongs to the taker until it
// is given back. Objects return with their old contents, so the taker must reset them. Giving the
// same object twice would delete it twice.
template <typename T>
class ObjectPool
{
public:
    ObjectPool() = default;
    ~ObjectPool()
    {
        for (T* object : m_free)
            delete object;
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Called once, on an empty pool: a pool that already holds n objects was reserved twice,
    // a caller's mistake that stops the program.
    void Reserve(size_t n)
    {
        if (m_free.size() >= n)
        {
            a_AssertFailed("ObjectPool::Reserve on a pool that already holds n objects", __FILE__, __LINE__);
            std::abort();
        }
        while (m_free.size() < n)
            m_free.push_back(new T());
    }
    T* Take()
    {
        // An exhausted pool allocates instead of failing, so Reserve sets a starting stock, not a
        // limit.
        if (m_free.empty())
            return new T();
        T* object = m_free.back();
        m_free.pop_back();
        return object;
    }
    void Give(T* object) { m_free.push_back(object); }
    size_t Held() const { return m_free.size(); }

private:
    std::vector<T*> m_free;
};

// One distinct call stack within a site, innermost frame first; size and count add up all growth
// seen through that stack.
struct AllocRecord
{
    std::vector<std::string> callStack;
    int64_t size = 0;
    int32_t count = 0;
};

// The name equals the first frame of every record in the list, and bytes and count are the sums
// over those records.
struct AllocSite
{
    std::string name;
    int64_t bytes = 0;
    int32_t count = 0;
    std::vector<AllocRecord*> records;
};

// Must outlive the hook it installs. It owns raw pointers and is reachable through a file-wide
// pointer, hence no copying.
class MemProfiler
{
public:
    MemProfiler();
    ~MemProfiler();
    MemProfiler(const MemProfiler&) = delete;
    MemProfiler& operator=(const MemProfiler&) = delete;

    bool Attach(lua_State* L);
    LBinaryBuffer* Collect(int frame);
    void Detach();
    void* AllocHook(void* ud, void* block, size_t oldSize, size_t newSize);
    void CaptureCallStack(lua_State* L, AllocRecord* record);

private:
    void GiveBackSites();

    lua_Alloc m_prevAlloc = nullptr;
    void* m_prevUd = nullptr;
    lua_State* m_state = nullptr;
    // Null while detached, which is how the hook and Collect know that there is nothing to record
    // or report.
    std::map<std::string, AllocSite*>* m_sites = nullptr;
    ObjectPool<AllocSite> m_sitePool;
    ObjectPool<AllocRecord> m_recordPool;
    LBinaryBuffer* m_report = nullptr;
};

namespace Profiler
{
// A buffer returned by Result stays the profiler's own and may be overwritten by the next call, so
// callers copy what they keep. Null means no data.
class IProfiler
{
public:
    explicit IProfiler(int32_t kind) : m_kind(kind) {}
    virtual ~IProfiler() = default;
    virtual bool Start() = 0;
    virtual LBinaryBuffer* Result(int frame) = 0;
    virtual void Stop() = 0;
    // True lets the caller run Start, Result and Stop in one go; false means Result is asked for
    // on each frame until Stop.
    virtual bool IsOneShot() = 0;
    int32_t Kind() const { return m_kind; }

private:
    int32_t m_kind;
};

class LMemProfiler : public IProfiler
{
public:
    LMemProfiler() : IProfiler(0) {}
    ~LMemProfiler() override;
    bool Start() override;
    LBinaryBuffer* Result(int frame) override;
    void Stop() override;
    bool IsOneShot() override { return false; }

private:
    MemProfiler* m_store = nullptr;
};

class LPerfProfiler : public IProfiler
{
public:
    LPerfProfiler() : IProfiler(1), m_buffer(2 * 1024 * 1024) {}
    bool Start() override;
    LBinaryBuffer* Result(int frame) override;
    void Stop() override;
    bool IsOneShot() override { return false; }

private:
    LBinaryBuffer m_buffer;
};

class LSnapShotProfiler : public IProfiler
{
public:
    LSnapShotProfiler() : IProfiler(2) {}
    bool Start() override { return true; }
    LBinaryBuffer* Result(int) override { return nullptr; }
    void Stop() override {}
    bool IsOneShot() override { return true; }
};

class LGCRefProfiler : public IProfiler
{
public:
    LGCRefProfiler() : IProfiler(3) {}
    bool Start() override { return true; }
    LBinaryBuffer* Result(int) override { return nullptr; }
    void Stop() override {}
    bool IsOneShot() override { return true; }
};
}

// Holds a borrowed pointer, null until Set is called; it does not keep the Lua state alive.
class ProfilerLuaState
{
public:
    static ProfilerLuaState* Instance();
    void Set(lua_State* L) { m_state = L; }
    lua_State* Get() const { return m_state; }

private:
    lua_State* m_state = nullptr;
};
