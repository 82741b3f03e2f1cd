/*
 * Times Lua functions through the call and return hook and stores the results twice: a flat record
 * per function for the whole run, and a call tree that is cut at each frame end. The hook pushes
 * on a call and pops on a return, and its stacks, the table and the trees live in one shared
 * ProfilerState. Start must come first, since the hook and the frame end do nothing without a
 * root. The first ten frame ends drop their trees, and the tenth calibrates; later trees are
 * pruned and kept until PerfImp writes the newest or a new Start takes them back.
 */
#include "QuarnEngine/Quarn/Profiler/SampleProfiler.h"

#include <cstdio>
#include <cstring>

#include "QuarnEngine/Quarn/Profiler/BinaryBuffer.h"

namespace
{
struct StackEntry
{
    const std::string* key;
    StackNode* node;
    int32_t alloc;
};

const size_t kRecordPoolSize = 10240;
const size_t kNodePoolSize = 102400;
const size_t kStackReserve = 100;
const float kCalibrationFactor = 0.965f;

// Nothing in this system advances it (the node's alloc fields stay 0).
int32_t g_allocCounter = 0;

struct ProfilerState
{
    // Tree nodes point at the key strings of this map. A std::map entry does not move when others
    // are added, so those pointers hold until the table is cleared.
    std::map<std::string, FuncRecord*> functions;
    std::vector<FuncRecord*> recordStack;
    std::vector<StackEntry> callStack;
    StackNode* root = nullptr;
    std::vector<StackNode*> keptFrames;
    std::vector<StackNode*> nodePool;
    std::vector<FuncRecord*> recordPool;
    int64_t callCounter = 0;
    float perStatOverhead = 0;
    float perGetTimeOverhead = 0;
    float pruneThreshold = 0;
    float highThreshold = 0;
    int32_t uncalibratedFrames = 0;
    lua_State* state = nullptr;
    bool headerSent = false;

    ~ProfilerState()
    {
        for (auto& kv : functions)
            delete kv.second;
        for (FuncRecord* r : recordPool)
            delete r;
        for (StackNode* n : keptFrames)
            FreeTree(n);
        if (root)
            FreeTree(root);
        for (StackNode* n : nodePool)
            delete n;
    }
    static void FreeTree(StackNode* n)
    {
        while (n)
        {
            StackNode* next = n->next_sibling;
            FreeTree(n->first_child);
            delete n;
            n = next;
        }
    }
};

// Never destroyed: the remote profiler may stop a running profiler during exit.
ProfilerState& S()
{
    static ProfilerState* s_state = new ProfilerState();
    return *s_state;
}

// Returns milliseconds. A negative microsecond part still sums up right: 10 s 900000 us to 12 s
// 100000 us gives 2000 - 800 = 1200.
float Elapsed(const timeval& from, const timeval& to)
{
    double ms = static_cast<double>(to.tv_sec - from.tv_sec) * 1000.0 +
                static_cast<double>(to.tv_usec - from.tv_usec) * 0.001;
    return static_cast<float>(ms);
}

StackNode* TakeNode()
{
    ProfilerState& s = S();
    StackNode* n;
    if (s.nodePool.empty())
        n = new StackNode();
    else
    {
        n = s.nodePool.back();
        s.nodePool.pop_back();
    }
    *n = StackNode();
    return n;
}

// Also takes the siblings that follow n, so a caller that wants a single subtree must cut
// next_sibling first.
void GiveTree(StackNode* n)
{
    // Iterative over siblings, recursive over depth (trees are as deep as the Lua stack).
    while (n)
    {
        StackNode* next = n->next_sibling;
        GiveTree(n->first_child);
        S().nodePool.push_back(n);
        n = next;
    }
}

FuncRecord* TakeRecord()
{
    ProfilerState& s = S();
    FuncRecord* r;
    if (s.recordPool.empty())
    {
        r = new FuncRecord();
        r->entry_times.reserve(kStackReserve);
        r->entry_counters.reserve(kStackReserve);
    }
    else
    {
        r = s.recordPool.back();
        s.recordPool.pop_back();
    }
    r->count = 0;
    r->max_time = 0;
    r->total_time = 0;
    r->subcalls = 0;
    r->entry_times.clear();
    r->entry_counters.clear();
    return r;
}

// The root stays at the bottom of callStack as the parent of top-level calls. Clearing the stack
// drops entries that point into the tree just closed.
void NewRoot()
{
    ProfilerState& s = S();
    s.root = TakeNode();
    s.callStack.clear();
    s.callStack.push_back(StackEntry{nullptr, s.root, g_allocCounter});
}

void OnCall(lua_State* L, lua_Debug* ar)
{
    ProfilerState& s = S();
    lua_getinfo(L, "nS", ar);
    std::string key = SampleProfiler::FunctionKey(*ar);
    auto it = s.functions.find(key);
    if (it == s.functions.end())
    {
        FuncRecord* r = TakeRecord();
        char name[256];
        if (std::strcmp(ar->what, "C") == 0)
            std::snprintf(name, sizeof(name), "[C]%s", ar->name ? ar->name : "(null)");
        else
            std::snprintf(name, sizeof(name), "%s (%s)", ar->name ? ar->name : "", key.c_str());
        r->name = name;
        it = s.functions.emplace(key, r).first;
    }
    FuncRecord* record = it->second;
    const std::string* keyText = &it->first;
    s.recordStack.push_back(record);

    StackNode* parent = s.callStack.empty() ? s.root : s.callStack.back().node;
    StackNode* node = parent->first_child;
    // Comparing addresses is enough, since equal keys share one table entry. Repeated calls from
    // the same parent add up in one node.
    while (node && node->id != keyText)
        node = node->next_sibling;
    if (!node)
    {
        node = TakeNode();
        node->id = keyText;
        node->parent = parent;
        node->next_sibling = parent->first_child;
        parent->first_child = node;
    }
    s.callStack.push_back(StackEntry{keyText, node, g_allocCounter});
    record->count++;
    s.callCounter++;
    record->entry_counters.push_back(s.callCounter);
    // The clock is read last here and first in OnReturn, so the hook's own work falls into the
    // caller's time and not the callee's. Calibrate relies on that difference.
    timeval now;
    gettimeofday(&now, nullptr);
    record->entry_times.push_back(now);
}

void OnReturn()
{
    ProfilerState& s = S();
    // A function entered before the hook was set returns with no record to pop.
    if (s.recordStack.empty())
        return;
    timeval now;
    gettimeofday(&now, nullptr);
    FuncRecord* record = s.recordStack.back();
    s.recordStack.pop_back();
    float e = 0;
    if (!record->entry_times.empty())
    {
        e = Elapsed(record->entry_times.back(), now);
        if (e > record->max_time)
            record->max_time = e;
        record->total_time += e;
        record->entry_times.pop_back();
        if (!record->entry_counters.empty())
        {
            // Counts nested calls at every depth: if A enters as call 1, B inside it as 2 and C
            // inside B as 3, A gets 3 - 1 = 2.
            record->subcalls += s.callCounter - record->entry_counters.back();
            record->entry_counters.pop_back();
        }
    }
    // At size 1 just the root is left: the call was entered before the last frame end, which
    // clears callStack but not recordStack, so its time goes to the flat record alone.
    if (s.callStack.size() > 1)
    {
        StackEntry& top = s.callStack.back();
        top.node->calls += 1;
        top.node->time += e;
        if (e > top.node->max_time)
            top.node->max_time = e;
        top.node->alloc = g_allocCounter - top.alloc;
        s.callStack.pop_back();
    }
}

// Sums the calls of the whole subtree: a node called 3 times whose child was called 5 times gets
// 8. FrameEnd runs this before Prune, so the calls of pruned nodes still count.
int32_t ComputeStat(StackNode* n)
{
    int32_t stat = n->calls;
    for (StackNode* c = n->first_child; c; c = c->next_sibling)
        stat += ComputeStat(c);
    n->stat = stat;
    return stat;
}

// The variable link is the pointer that leads to the child under test, so first and later children
// are unlinked alike. A dropped child takes its subtree along. A node whose calls are all still
// open has time 0 and goes under any positive threshold.
void Prune(StackNode* n, float threshold)
{
    StackNode** link = &n->first_child;
    while (*link)
    {
        StackNode* c = *link;
        if (c->time < threshold)
        {
            *link = c->next_sibling;
            c->next_sibling = nullptr;
            GiveTree(c);
        }
        else
        {
            Prune(c, threshold);
            link = &c->next_sibling;
        }
    }
}

// Needs a fresh root, so that the chunk becomes its first child and foo the first child of the
// chunk.
void Calibrate()
{
    ProfilerState& s = S();
    timeval first, last;
    gettimeofday(&first, nullptr);
    last = first;
    for (int batch = 0; batch < 20; ++batch)
        for (int i = 0; i < 10; ++i)
            gettimeofday(&last, nullptr);
    s.perGetTimeOverhead = Elapsed(first, last) / 200.0f;

    lua_State* L = s.state;
    if (!L)
        return;
    static const char kChunk[] = "local function foo() end for i = 1, 2000 do foo() end";
    int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kChunk, sizeof(kChunk) - 1, "@StatSampleFunc") == 0)
    {
        lua_sethook(L, SampleProfiler_Hook, LUA_MASKCALL | LUA_MASKRET, 0);
        lua_pcall(L, 0, 0, 0);
    }
    lua_settop(L, top);
    StackNode* m = s.root ? s.root->first_child : nullptr;
    StackNode* f = m ? m->first_child : nullptr;
    // The chunk's time beyond that of foo is the cost of the 2000 hooked calls: 3 ms against 1 ms
    // gives 2 / 2000 * 0.965 = 0.000965 ms per call.
    if (m && f && f->calls > 0)
        s.perStatOverhead = (m->time - f->time) / static_cast<float>(f->calls) * kCalibrationFactor;
    // A clock too coarse to see the cost still counts as calibrated.
    if (!(s.perStatOverhead > 0))
        s.perStatOverhead = 1e-6f;
}

// Writes a node before its children and the child count before the first child, so a reader can
// rebuild the tree in one pass.
void WriteNode(LBinaryBuffer* out, const StackNode* n)
{
    out->PushCString(n->id ? n->id->c_str() : nullptr);
    out->PushBuffer(&n->time, 4);
    out->PushBuffer(&n->max_time, 4);
    out->PushBuffer(&n->calls, 4);
    out->PushBuffer(&n->stat, 4);
    out->PushBuffer(&n->alloc, 4);
    int32_t children = 0;
    for (const StackNode* c = n->first_child; c; c = c->next_sibling)
        ++children;
    out->PushBuffer(&children, 4);
    for (const StackNode* c = n->first_child; c; c = c->next_sibling)
        WriteNode(out, c);
}
}

namespace SampleProfiler
{
const std::map<std::string, FuncRecord*>& FunctionTable()
{
    return S().functions;
}

std::vector<StackNode*>& KeptFrames()
{
    return S().keptFrames;
}

void ReleaseTree(StackNode* root)
{
    if (root)
    {
        root->next_sibling = nullptr;
        GiveTree(root);
    }
}

float PerStatOverhead()
{
    return S().perStatOverhead;
}

float PerGetTimeOverhead()
{
    return S().perGetTimeOverhead;
}

float HighThreshold()
{
    return S().highThreshold;
}

lua_State* ProfiledState()
{
    return S().state;
}

std::string FunctionKey(const lua_Debug& ar)
{
    if (ar.what && std::strcmp(ar.what, "C") == 0)
        return ar.name ? ar.name : "UNKNOWN";
    size_t srcLen = std::strlen(ar.short_src);
    if (srcLen > 54)
        return ar.short_src;
    const int line = ar.linedefined;
    std::string key = std::string(ar.short_src) + ":";
    // Past '~' the thousands character would leave ASCII and, past 255, wrap onto the keys of
    // other lines: such lines (and a negative one) are written in decimal.
    if (line < 0 || line / 1000 > '~' - '0')
        return key + std::to_string(line);
    // The largest line written this way is 78999, as "~999"; 79000 is the first to take the
    // decimal form, whose five digits cannot match a four-character key.
    key += static_cast<char>('0' + line / 1000);
    key += static_cast<char>('0' + line / 100 % 10);
    key += static_cast<char>('0' + line / 10 % 10);
    key += static_cast<char>('0' + line % 10);
    return key;
}
}

extern "C"
{
void SampleProfiler_Start(lua_State* L, float pruneThreshold, float highThreshold)
{
    ProfilerState& s = S();
    s.callCounter = 0;
    for (auto& kv : s.functions)
        s.recordPool.push_back(kv.second);
    // Ends the life of the key strings that old trees point to. Releasing those trees further down
    // reads their links but not their ids.
    s.functions.clear();
    while (s.recordPool.size() < kRecordPoolSize)
    {
        FuncRecord* r = new FuncRecord();
        r->entry_times.reserve(kStackReserve);
        r->entry_counters.reserve(kStackReserve);
        s.recordPool.push_back(r);
    }
    s.recordStack.clear();
    s.recordStack.reserve(50);
    s.pruneThreshold = pruneThreshold;
    s.highThreshold = highThreshold;
    for (StackNode* n : s.keptFrames)
        SampleProfiler::ReleaseTree(n);
    s.keptFrames.clear();
    s.callStack.clear();
    s.callStack.reserve(256);
    if (s.root)
        SampleProfiler::ReleaseTree(s.root);
    s.root = nullptr;
    s.nodePool.reserve(kNodePoolSize);
    while (s.nodePool.size() < kNodePoolSize)
        s.nodePool.push_back(new StackNode());
    NewRoot();
    s.state = L;
    s.uncalibratedFrames = 0;
    s.perStatOverhead = 0;
    s.perGetTimeOverhead = 0;
    if (L)
        lua_sethook(L, SampleProfiler_Hook, LUA_MASKCALL | LUA_MASKRET, 0);
}

void SampleProfiler_Hook(lua_State* L, lua_Debug* ar)
{
    if (!S().root)
        return;
    // Anything but a call counts as a return. That takes in the separate tail return event of Lua
    // 5.1, so the pushes and pops of a tail call stay paired.
    if (ar->event == LUA_HOOKCALL)
        OnCall(L, ar);
    else
        OnReturn();
}

void SampleProfiler_FrameEnd(int32_t frame)
{
    ProfilerState& s = S();
    if (!s.root)
        return;
    if (s.perStatOverhead == 0)
    {
        SampleProfiler::ReleaseTree(s.root);
        s.root = nullptr;
        s.uncalibratedFrames++;
        if (s.uncalibratedFrames == 10)
        {
            s.callStack.clear();
            NewRoot();
            Calibrate();
            SampleProfiler::ReleaseTree(s.root);
            s.root = nullptr;
        }
    }
    else
    {
        StackNode* root = s.root;
        ComputeStat(root);
        Prune(root, s.pruneThreshold);
        if (root->first_child)
        {
            // On a kept root, calls holds a frame number: closing frame 120 stores 119. It is set
            // after ComputeStat so that it does not enter stat.
            root->calls = frame - 1;
            s.keptFrames.push_back(root);
        }
        else
            SampleProfiler::ReleaseTree(root);
        s.root = nullptr;
    }
    NewRoot();
}

// Refuses a state that already has a hook, so another tool's hook is not replaced and a second
// start during a run returns 0.
int SampleProfiler_PerfStart(lua_State* L, float pruneThreshold, float highThreshold)
{
    if (!L || lua_gethook(L) != nullptr)
        return 0;
    S().headerSent = false;
    SampleProfiler_Start(L, pruneThreshold, highThreshold);
    return 1;
}

// A message starts with the frame number and a type. The first one after calibration is type 0
// with the two costs; the others are type 1 with a flag byte and, if that is 1, a tree. Without a
// buffer the frame is still closed and its tree waits for a later call.
int SampleProfiler_PerfImp(int32_t frame, LBinaryBuffer* buffer)
{
    ProfilerState& s = S();
    SampleProfiler_FrameEnd(frame);
    if (!buffer)
        return 1;
    buffer->PushBuffer(&frame, 4);
    if (s.perStatOverhead > 0 && !s.headerSent)
    {
        int32_t type = 0;
        buffer->PushBuffer(&type, 4);
        buffer->PushBuffer(&s.perStatOverhead, 4);
        buffer->PushBuffer(&s.perGetTimeOverhead, 4);
        s.headerSent = true;
        return 1;
    }
    int32_t type = 1;
    buffer->PushBuffer(&type, 4);
    uint8_t has = s.keptFrames.empty() ? 0 : 1;
    buffer->PushBuffer(&has, 1);
    if (has)
    {
        // One root per record; any older ones (frames closed elsewhere) go with it.
        WriteNode(buffer, s.keptFrames.back());
        for (StackNode* n : s.keptFrames)
            SampleProfiler::ReleaseTree(n);
        s.keptFrames.clear();
    }
    return 1;
}

// Removes the hook alone; the table and the trees stay readable until the next Start. The state
// must still be open.
void SampleProfiler_PerfStop()
{
    if (S().state)
        lua_sethook(S().state, nullptr, 0, 0);
}
}
