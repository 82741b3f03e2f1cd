/*
 * Measures Lua allocation growth by wrapping the state's allocator, and fits that store and the
 * sampling profiler to the common Start, Result and Stop calls. Attach installs the hook,
 * AllocHook groups growth by innermost frame and then by captured stack, Collect serialises and
 * empties the groups, and Detach puts the previous allocator back. Detach has to run while the Lua
 * state is still usable, because it calls into it.
 */
#include "QuarnEngine/Quarn/Profiler/ProfilerObjects.h"

#include <cstdio>
#include <cstring>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Profiler/QProfiler.h"
#include "QuarnEngine/Quarn/Profiler/SampleProfiler.h"

namespace
{
// The allocator callback finds its store here, because its ud argument stays that of the previous
// allocator. It must not be null while the callback is installed.
MemProfiler* g_currentStore = nullptr;
const int kReportReserve = 2 * 1024 * 1024;
const int kMaxFrames = 12;

void* ForwardToStore(void* ud, void* block, size_t oldSize, size_t newSize)
{
    return g_currentStore->AllocHook(ud, block, oldSize, newSize);
}

void PushI32(LBinaryBuffer* b, int32_t v)
{
    b->PushBuffer(&v, 4);
}

void PushI64(LBinaryBuffer* b, int64_t v)
{
    b->PushBuffer(&v, 8);
}
}

MemProfiler::MemProfiler()
{
    m_sitePool.Reserve(20480);
    m_recordPool.Reserve(40960);
    g_currentStore = this;
}

MemProfiler::~MemProfiler()
{
    // Detach comes before the pointer is cleared: until the old allocator is back, Lua can still
    // call ForwardToStore.
    if (m_state)
        Detach();
    if (g_currentStore == this)
        g_currentStore = nullptr;
}

bool MemProfiler::Attach(lua_State* L)
{
    if (!L)
        return false;
    m_state = L;
    m_sites = new std::map<std::string, AllocSite*>();
    m_report = new LBinaryBuffer(kReportReserve);
    m_prevAlloc = lua_getallocf(L, &m_prevUd);
    lua_setallocf(L, ForwardToStore, m_prevUd);
    return true;
}

// Each site's list is emptied before the site returns to its pool, so a pooled site keeps no
// pointers to records that another site may take next.
void MemProfiler::GiveBackSites()
{
    if (!m_sites)
        return;
    for (auto& kv : *m_sites)
    {
        for (AllocRecord* r : kv.second->records)
            m_recordPool.Give(r);
        kv.second->records.clear();
        m_sitePool.Give(kv.second);
    }
    m_sites->clear();
}

// The allocator is restored before the maps and the report are freed, since the hook uses them. A
// second call finds only null members and changes nothing. A buffer returned by Collect dies here.
void MemProfiler::Detach()
{
    if (m_state)
        lua_setallocf(m_state, m_prevAlloc, m_prevUd);
    m_state = nullptr;
    GiveBackSites();
    delete m_sites;
    m_sites = nullptr;
    delete m_report;
    m_report = nullptr;
}

void MemProfiler::CaptureCallStack(lua_State* L, AllocRecord* record)
{
    lua_Debug ar;
    // Level 0 is the running function. Stacks are cut at 12 frames, so two that differ only
    // further out count as the same stack.
    for (int level = 0; level < kMaxFrames && lua_getstack(L, level, &ar); ++level)
    {
        lua_getinfo(L, "Snl", &ar);
        char text[512] = {};
        std::snprintf(text, sizeof(text), "[%s:%d]:%s%s", ar.short_src, ar.currentline,
                      ar.what && ar.what[0] == 'C' ? "C" : "", ar.name ? ar.name : "Unknow");
        record->callStack.emplace_back(text);
    }
    // AllocHook uses the front entry as the site key, so the stack must never be left empty.
    if (record->callStack.empty())
        record->callStack.emplace_back("UnknowCall");
}

void* MemProfiler::AllocHook(void* ud, void* block, size_t oldSize, size_t newSize)
{
    // Only growth is recorded: enlarging a block from 100 to 160 bytes counts 60, while shrinking
    // or freeing subtracts nothing. The totals are therefore bytes requested, not bytes in use.
    if (newSize > oldSize && m_sites && m_state)
    {
        AllocRecord* record = m_recordPool.Take();
        record->callStack.clear();
        record->count = 1;
        record->size = static_cast<int64_t>(newSize - oldSize);
        CaptureCallStack(m_state, record);
        // A new key yields a null pointer held by reference, so the assignment below stores the
        // site in the map. The pooled site still carries old values and needs its fields reset.
        AllocSite*& site = (*m_sites)[record->callStack.front()];
        if (!site)
        {
            site = m_sitePool.Take();
            site->name = record->callStack.front();
            site->bytes = 0;
            site->count = 0;
            site->records.clear();
        }
        site->count += 1;
        site->bytes += record->size;
        // Growth of 40 and then 24 bytes through one stack ends as a single record with count 2
        // and size 64; the spare record returns to the pool.
        AllocRecord* same = nullptr;
        for (AllocRecord* r : site->records)
            if (r->callStack == record->callStack)
            {
                same = r;
                break;
            }
        if (same)
        {
            same->size += record->size;
            same->count += record->count;
            m_recordPool.Give(record);
        }
        else
            site->records.push_back(record);
    }
    return m_prevAlloc(ud, block, oldSize, newSize);
}

// Returns null when nothing is attached. The buffer stays owned by the store and is overwritten by
// the next call. Giving the sites back at the end makes each report cover just the growth since
// the one before.
LBinaryBuffer* MemProfiler::Collect(int frame)
{
    if (!m_report || !m_sites)
        return nullptr;
    m_report->Reset();
    PushI32(m_report, frame);
    PushI64(m_report, static_cast<int64_t>(m_sites->size()));
    for (auto& kv : *m_sites)
    {
        AllocSite* site = kv.second;
        m_report->PushString(site->name);
        PushI64(m_report, site->bytes);
        PushI32(m_report, site->count);
        PushI64(m_report, static_cast<int64_t>(site->records.size()));
        for (AllocRecord* r : site->records)
        {
            PushI64(m_report, r->size);
            PushI32(m_report, r->count);
            PushI64(m_report, static_cast<int64_t>(r->callStack.size()));
            for (const std::string& f : r->callStack)
                m_report->PushString(f);
        }
    }
    GiveBackSites();
    return m_report;
}

namespace Profiler
{
LMemProfiler::~LMemProfiler()
{
    Stop();
}

bool LMemProfiler::Start()
{
    if (m_store)
        return true;
    m_store = new MemProfiler();
    // Without a main state Attach sets nothing up, and Result then returns null.
    m_store->Attach(luahost_GetMainState());
    return true;
}

LBinaryBuffer* LMemProfiler::Result(int frame)
{
    return m_store ? m_store->Collect(frame) : nullptr;
}

void LMemProfiler::Stop()
{
    if (!m_store)
        return;
    m_store->Detach();
    delete m_store;
    m_store = nullptr;
}

bool LPerfProfiler::Start()
{
    lua_State* L = luahost_GetMainState();
    SampleProfiler_PerfStart(L, 0, 0);
    // SendStats later reads its counters from the state remembered here.
    ProfilerLuaState::Instance()->Set(L);
    return true;
}

LBinaryBuffer* LPerfProfiler::Result(int frame)
{
    m_buffer.Reset();
    SampleProfiler_PerfImp(frame, &m_buffer);
    QProfiler::SendStats(ProfilerLuaState::Instance(), &m_buffer);
    return &m_buffer;
}

void LPerfProfiler::Stop()
{
    SampleProfiler_PerfStop();
}
}

ProfilerLuaState* ProfilerLuaState::Instance()
{
    static ProfilerLuaState s_holder;
    return &s_holder;
}
