#include "QuarnEngine/Quarn/LuaUtility/DataPathMan.h"

#include <cstring>

#include "QuarnEngine/Quarn/AFile/AFileImage.h"
#include "QuarnEngine/Quarn/ACommon/Utf8Text.h"

namespace
{
const uint32_t kPathMagic = 0x504D4944; // "DIMP"
const uint32_t kTextMagic = 0x544D4944; // "DIMT"

bool ReadExact(AFileImage& f, void* dst, uint32_t n)
{
    uint32_t got = 0;
    if (n == 0)
        return true;
    return f.Read(dst, n, &got) && got == n;
}

uint32_t Remaining(AFileImage& f)
{
    return f.GetFileLength() - f.GetPos();
}

// Opens the file and checks the magic; the entry count through pCount.
bool OpenTable(AFileImage& f, const char* szPath, uint32_t magic, uint32_t* pCount)
{
    if (!szPath || !f.Open(szPath, AFILE_OPENEXIST | AFILE_BINARY))
        return false;
    uint32_t m = 0;
    return ReadExact(f, &m, 4) && m == magic && ReadExact(f, pCount, 4);
}
}

uint64_t AWideStringHash::operator()(const AWideString& s) const
{
    uint64_t h = 0;
    const wchar_t* p = s.GetBuffer();
    for (int i = 0; i < s.GetLength(); i++)
        h = h * 31 + static_cast<uint32_t>(p[i]);
    return h;
}

void DataPathMan::Clear()
{
    m_PathToId.Clear();
    m_IdToPath.Clear();
}

bool DataPathMan::Load(const char* szPath)
{
    Clear();
    AFileImage f;
    uint32_t count = 0;
    bool ok = OpenTable(f, szPath, kPathMagic, &count);
    for (uint32_t i = 0; ok && i < count; i++)
    {
        uint32_t id = 0, len = 0;
        char buf[kMaxPathBytes + 1] = {};
        // A path longer than the format allows, or longer than the file, is damage.
        ok = ReadExact(f, &id, 4) && ReadExact(f, &len, 4) && len <= kMaxPathBytes && len <= Remaining(f) &&
             ReadExact(f, buf, len);
        if (!ok)
            break;
        AString path(buf, static_cast<int>(len));
        if (m_PathToId.Find(path) || m_IdToPath.Find(id))
        {
            ok = false;
            break;
        }
        m_PathToId.FindOrAdd(path, id);
        m_IdToPath.FindOrAdd(id, path);
    }
    f.Close();
    return ok;
}

AString DataPathMan::GetPath(uint32_t id)
{
    AString* p = m_IdToPath.Find(id);
    return p ? *p : AString();
}

void DataPathMan::CollectPaths(std::vector<std::string>& list)
{
    for (auto it = m_IdToPath.begin(); it != m_IdToPath.end(); ++it)
        list.emplace_back(it->value.GetBuffer(), static_cast<size_t>(it->value.GetLength()));
}

void DataTextMan::Clear()
{
    m_TextToId.Clear();
    m_IdToText.Clear();
}

bool DataTextMan::Load(const char* szPath)
{
    Clear();
    AFileImage f;
    uint32_t count = 0;
    bool ok = OpenTable(f, szPath, kTextMagic, &count);
    for (uint32_t i = 0; ok && i < count; i++)
    {
        uint32_t id = 0, len = 0;
        uint16_t units[kMaxTextUnits];
        wchar_t text[kMaxTextUnits + 1] = {};
        ok = ReadExact(f, &id, 4) && ReadExact(f, &len, 4) && len <= kMaxTextUnits && len * 2 <= Remaining(f) &&
             ReadExact(f, units, len * 2);
        if (!ok)
            break;
        for (uint32_t k = 0; k < len; k++)
            text[k] = static_cast<wchar_t>(units[k]);
        AWideString wide(text, static_cast<int>(len));
        if (m_TextToId.Find(wide) || m_IdToText.Find(id))
        {
            ok = false;
            break;
        }
        m_TextToId.FindOrAdd(wide, id);
        m_IdToText.FindOrAdd(id, wide);
    }
    f.Close();
    return ok;
}

AWideString DataTextMan::GetText(uint32_t id)
{
    AWideString* p = m_IdToText.Find(id);
    return p ? *p : AWideString();
}

namespace
{
DataPathMan* g_pPathMan = nullptr;
DataTextMan* g_pTextMan = nullptr;
DataTextMan* g_pSkillTextMan = nullptr;

std::vector<std::string>& PathList()
{
    static std::vector<std::string> s_List;
    return s_List;
}

template <typename Man>
void Destroy(Man*& man)
{
    if (man)
        man->Clear();
    delete man;
    man = nullptr;
}

int load_data_path(lua_State* L)
{
    const char* path = lua_tolstring(L, 1, nullptr);
    Destroy(g_pPathMan);
    g_pPathMan = new DataPathMan();
    lua_pushboolean(L, g_pPathMan->Load(path));
    return 1;
}

int release_data_path(lua_State*)
{
    Destroy(g_pPathMan);
    return 0;
}

int GetPathByID(lua_State* L)
{
    uint32_t id = LuaToUInt32(L, 1);
    char buf[DataPathMan::kMaxPathBytes + 1];
    size_t n = 0;
    if (g_pPathMan)
    {
        AString p = g_pPathMan->GetPath(id);
        n = static_cast<size_t>(p.GetLength());
        std::memcpy(buf, p.GetBuffer(), n);
    }
    lua_pushlstring(L, buf, n);
    return 1;
}

int lua_LoadDataPath(lua_State* L)
{
    const char* path = lua_tolstring(L, 1, nullptr);
    Destroy(g_pPathMan);
    g_pPathMan = new DataPathMan();
    if (!g_pPathMan->Load(path))
        return 0;
    PathList().clear();
    g_pPathMan->CollectPaths(PathList());
    lua_pushboolean(L, 1);
    return 1;
}

int lua_ReleaseDataPath(lua_State*)
{
    Destroy(g_pPathMan);
    return 0;
}

int lua_GetIdNum(lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(PathList().size()));
    return 1;
}

int lua_GetPathByID(lua_State* L)
{
    int32_t index = LuaToInt32(L, 1);
    if (index < 0 || static_cast<size_t>(index) >= PathList().size())
    {
        lua_pushliteral(L, "");
        return 1;
    }
    const std::string& p = PathList()[static_cast<size_t>(index)];
    lua_pushlstring(L, p.data(), p.size());
    return 1;
}

// Texts hold at most 511 units, so their UTF-8 fits a fixed buffer; the native strings are
// gone before Lua is called, which may unwind past this frame.
void PushText(lua_State* L, DataTextMan* man, uint32_t id)
{
    char buf[DataTextMan::kMaxTextUnits * 3 + 4];
    size_t n = 0;
    if (man)
    {
        std::string utf8;
        AWideString text = man->GetText(id);
        WideToUtf8Append(text.GetBuffer(), text.GetBuffer() + text.GetLength(), utf8);
        n = utf8.size() < sizeof(buf) ? utf8.size() : sizeof(buf);
        std::memcpy(buf, utf8.data(), n);
    }
    lua_pushlstring(L, buf, n);
}

int load_data_text(lua_State* L)
{
    const char* path = lua_tolstring(L, 1, nullptr);
    Destroy(g_pTextMan);
    g_pTextMan = new DataTextMan();
    lua_pushboolean(L, g_pTextMan->Load(path));
    return 1;
}

int release_data_text(lua_State*)
{
    Destroy(g_pTextMan);
    return 0;
}

int GetTextByID(lua_State* L)
{
    PushText(L, g_pTextMan, LuaToUInt32(L, 1));
    return 1;
}

int load_skill_text(lua_State* L)
{
    const char* path = lua_tolstring(L, 1, nullptr);
    Destroy(g_pSkillTextMan);
    g_pSkillTextMan = new DataTextMan();
    lua_pushboolean(L, g_pSkillTextMan->Load(path));
    return 1;
}

int release_skill_text(lua_State*)
{
    Destroy(g_pSkillTextMan);
    return 0;
}

int GetSkillTextByID(lua_State* L)
{
    PushText(L, g_pSkillTextMan, LuaToUInt32(L, 1));
    return 1;
}

const luaL_Reg kPathFuncs[] = {
    {"load_data_path", load_data_path},
    {"release_data_path", release_data_path},
    {"GetPathByID", GetPathByID},
    {"lua_LoadDataPath", lua_LoadDataPath},
    {"lua_ReleaseDataPath", lua_ReleaseDataPath},
    {"lua_GetIdNum", lua_GetIdNum},
    {"lua_GetPathByID", lua_GetPathByID},
    {nullptr, nullptr},
};

const luaL_Reg kTextFuncs[] = {
    {"load_data_text", load_data_text},
    {"release_data_text", release_data_text},
    {"GetTextByID", GetTextByID},
    {nullptr, nullptr},
};

const luaL_Reg kSkillTextFuncs[] = {
    {"load_skill_text", load_skill_text},
    {"release_skill_text", release_skill_text},
    {"GetSkillTextByID", GetSkillTextByID},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_datapath(lua_State* L)
{
    luaL_register(L, "datapath", kPathFuncs);
    return 1;
}

extern "C" int luaopen_datatext(lua_State* L)
{
    luaL_register(L, "datatext", kTextFuncs);
    return 1;
}

extern "C" int luaopen_skilltext(lua_State* L)
{
    luaL_register(L, "skilltext", kSkillTextFuncs);
    return 1;
}
