// The Lua module "profiler": starts and stops the sampling profiler, writes "lua_profile.xml"
// from the kept frames, and the four accessor factories for script classes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/Quarn/Profiler/SampleProfiler.h"

namespace
{
char g_getName[100];
char g_setName[100];
const size_t kPrefixLength = 4;
const size_t kMaxKey = sizeof(g_getName) - kPrefixLength - 1;

// Entries are never added; the sixth value of each result entry is therefore 0.
std::map<std::string, double>& NameTable()
{
    static std::map<std::string, double> s_names;
    return s_names;
}

double OptNumber(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TNUMBER ? lua_tonumber(L, index) : 0.0;
}

int L_int(lua_State*)
{
    return 0;
}

int L_profilerStart(lua_State* L)
{
    float prune = static_cast<float>(OptNumber(L, 1));
    float high = static_cast<float>(OptNumber(L, 2));
    (void)OptNumber(L, 3);
    if (lua_gethook(L) != nullptr)
    {
        lua_pushstring(L, "has been started");
        return lua_error(L);
    }
    NameTable().clear();
    SampleProfiler_Start(L, prune, high);
    return 0;
}

int L_profilerStop(lua_State* L)
{
    lua_sethook(L, nullptr, 0, 0);
    return 0;
}

std::string Fmt(const char* fmt, double v)
{
    char text[64];
    std::snprintf(text, sizeof(text), fmt, v);
    return text;
}

std::string FmtInt(int32_t v)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%d", v);
    return text;
}

class ReportWriter
{
public:
    explicit ReportWriter(rapidxml::xml_document<>& doc) : m_doc(doc) {}

    void Attr(rapidxml::xml_node<>* node, const char* name, const std::string& value)
    {
        node->append_attribute(m_doc.allocate_attribute(name, m_doc.allocate_string(value.c_str())));
    }

    void WriteChildren(rapidxml::xml_node<>* parent, const StackNode* q)
    {
        std::vector<const StackNode*> children;
        for (const StackNode* c = q->first_child; c; c = c->next_sibling)
            children.push_back(c);
        std::stable_sort(children.begin(), children.end(),
                         [](const StackNode* a, const StackNode* b) { return a->time > b->time; });
        for (const StackNode* c : children)
            WriteNode(parent, c);
    }

    void WriteNode(rapidxml::xml_node<>* parent, const StackNode* q)
    {
        const float ps = SampleProfiler::PerStatOverhead();
        const float pg = SampleProfiler::PerGetTimeOverhead();
        float n = 0, t = 0, a = 0;
        for (const StackNode* c = q->first_child; c; c = c->next_sibling)
        {
            n += static_cast<float>(c->calls);
            t += c->time;
            a += static_cast<float>(c->alloc);
        }
        const float calls = static_cast<float>(q->calls);
        const float statMinusCalls = static_cast<float>(q->stat - q->calls);
        rapidxml::xml_node<>* node = m_doc.allocate_node(rapidxml::node_element, "stack_node");
        Attr(node, "id", q->id ? *q->id : std::string());
        Attr(node, "time", Fmt("%.2f", q->time - ps * statMinusCalls));
        Attr(node, "self", Fmt("%.2f", q->time - t - n * ps - calls * pg));
        Attr(node, "overhead", Fmt("%.2f", calls * pg + ps * statMinusCalls));
        Attr(node, "call", FmtInt(q->calls));
        Attr(node, "stat", FmtInt(q->stat));
        Attr(node, "total_alloc", Fmt("%.2f", static_cast<float>(q->alloc) / 1024.0f));
        Attr(node, "self_alloc", Fmt("%.2f", (static_cast<float>(q->alloc) - a) / 1024.0f));
        Attr(node, "max_time", Fmt("%.2f", q->max_time));
        parent->append_node(node);
        WriteChildren(node, q);
    }

private:
    rapidxml::xml_document<>& m_doc;
};

std::string ReportFolder()
{
    const char* folder = af_GetLayerFolder(1);
    if (!folder)
        folder = af_GetLayerFolder(0);
    return folder ? folder : ".";
}

int L_stat(lua_State* L)
{
    rapidxml::xml_document<> doc;
    ReportWriter writer(doc);
    rapidxml::xml_node<>* decl = doc.allocate_node(rapidxml::node_declaration);
    writer.Attr(decl, "version", "1.0");
    writer.Attr(decl, "encoding", "utf-8");
    doc.append_node(decl);
    rapidxml::xml_node<>* summary = doc.allocate_node(rapidxml::node_element, "summary");
    const float ps = SampleProfiler::PerStatOverhead();
    const float pg = SampleProfiler::PerGetTimeOverhead();
    writer.Attr(summary, "per_stat_overhead", Fmt("%.3f", ps * 1000.0f));
    writer.Attr(summary, "per_gettime_overhead", Fmt("%.3f", pg * 1000.0f));
    doc.append_node(summary);

    std::vector<StackNode*>& frames = SampleProfiler::KeptFrames();
    for (StackNode* root : frames)
    {
        float sum = 0, mem = 0;
        for (const StackNode* c = root->first_child; c; c = c->next_sibling)
        {
            sum += c->time;
            mem += static_cast<float>(c->alloc);
        }
        if (sum >= SampleProfiler::HighThreshold())
        {
            const float o = (ps + pg) * static_cast<float>(root->stat);
            rapidxml::xml_node<>* node = doc.allocate_node(rapidxml::node_element, "stack_root");
            writer.Attr(node, "frame_count", FmtInt(root->calls));
            writer.Attr(node, "state", "high_tm");
            writer.Attr(node, "total_time", Fmt("%.2f", sum));
            writer.Attr(node, "self_total", Fmt("%.2f", sum - o));
            writer.Attr(node, "overhead", Fmt("%.2f", o));
            writer.Attr(node, "stat_count", FmtInt(root->stat));
            writer.Attr(node, "mem_alloc", Fmt("%.2f", mem / 1024.0f));
            writer.Attr(node, "max_time", Fmt("%.2f", root->max_time));
            summary->append_node(node);
            writer.WriteChildren(node, root);
        }
    }
    for (StackNode* root : frames)
        SampleProfiler::ReleaseTree(root);
    frames.clear();

    std::string text;
    rapidxml::print(std::back_inserter(text), doc);
    std::string path = ReportFolder() + "/lua_profile.xml";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fflush(f);
        std::fclose(f);
    }
    else
        PV::Log::Instance()->Print("profiler.stat: cannot write %s", path.c_str());

    const auto& functions = SampleProfiler::FunctionTable();
    if (functions.empty())
    {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, static_cast<int>(functions.size()), 0);
    int index = 1;
    for (const auto& kv : functions)
    {
        const FuncRecord* r = kv.second;
        lua_createtable(L, 6, 0);
        lua_pushlstring(L, r->name.data(), r->name.size());
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, static_cast<lua_Number>(r->count));
        lua_rawseti(L, -2, 2);
        lua_pushnumber(L, r->total_time);
        lua_rawseti(L, -2, 3);
        lua_pushnumber(L, static_cast<lua_Number>(r->subcalls));
        lua_rawseti(L, -2, 4);
        lua_pushnumber(L, r->max_time);
        lua_rawseti(L, -2, 5);
        auto named = NameTable().find(r->name);
        lua_pushnumber(L, named == NameTable().end() ? 0 : named->second);
        lua_rawseti(L, -2, 6);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// The key's text in the prefixed buffer; false when it has none or does not fit.
bool BuildName(lua_State* L, int keyIndex, char* buffer)
{
    if (!lua_isstring(L, keyIndex))
        return false;
    size_t length = 0;
    const char* key = lua_tolstring(L, keyIndex, &length);
    if (length > kMaxKey)
        return false;
    std::memcpy(buffer + kPrefixLength, key, length);
    buffer[kPrefixLength + length] = '\0';
    return true;
}

// Upvalue 1 is the class table K.
int IndexClosure(lua_State* L, bool withSelf)
{
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    if (!BuildName(L, 2, g_getName))
        return 0;
    lua_getfield(L, lua_upvalueindex(1), g_getName);
    if (lua_isnil(L, -1))
        return 0;
    if (withSelf)
    {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
    }
    else
        lua_call(L, 0, 1);
    return 1;
}

int NewIndexClosure(lua_State* L, bool withSelf)
{
    lua_settop(L, 3);
    if (!BuildName(L, 2, g_setName))
        return 0;
    lua_getfield(L, lua_upvalueindex(1), g_setName);
    if (lua_isnil(L, -1))
        return 0;
    if (withSelf)
    {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 1);
    }
    else
    {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 1);
    }
    return 1;
}

int CsIndex(lua_State* L) { return IndexClosure(L, true); }
int CsNewIndex(lua_State* L) { return NewIndexClosure(L, true); }
int CsmtIndex(lua_State* L) { return IndexClosure(L, false); }
int CsmtNewIndex(lua_State* L) { return NewIndexClosure(L, false); }

template <lua_CFunction Closure>
int MakeAccessor(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    lua_pushcclosure(L, Closure, 1);
    return 1;
}

const luaL_Reg kProfilerFunctions[] = {
    {"int", L_int},
    {"start", L_profilerStart},
    {"stop", L_profilerStop},
    {"stat", L_stat},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_profiler(lua_State* L)
{
    luaL_register(L, "profiler", kProfilerFunctions);
    std::memcpy(g_getName, "get_", kPrefixLength);
    std::memcpy(g_setName, "set_", kPrefixLength);
    lua_pushcfunction(L, MakeAccessor<CsIndex>);
    lua_setglobal(L, "cs_index");
    lua_pushcfunction(L, MakeAccessor<CsNewIndex>);
    lua_setglobal(L, "cs_newindex");
    lua_pushcfunction(L, MakeAccessor<CsmtIndex>);
    lua_setglobal(L, "csmt_index");
    lua_pushcfunction(L, MakeAccessor<CsmtNewIndex>);
    lua_setglobal(L, "csmt_newindex");
    return 1;
}
