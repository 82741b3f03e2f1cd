#include "QuarnEngine/Quarn/LuaUtility/DataExprMan.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFileWrapper.h"

namespace
{
const uint32_t kExprMagic = 0x454D4944; // "DIME"
// An expression longer than this is a damaged file.
const uint32_t kMaxExprBytes = 16 * 1024 * 1024;

DataExprMan* g_pExprMan = nullptr;
}

bool DataExprMan::Load(const char* szPath)
{
    Clear();
    AFileImageWrapper* f = szPath ? AFileImageWrapper::Open(szPath, "rb") : nullptr;
    if (!f)
        return false;
    long start = f->Tell();
    f->Seek(0, SEEK_END);
    long end = f->Tell();
    f->Seek(start, SEEK_SET);
    uint32_t magic = 0, count = 0;
    bool ok = f->Read(&magic, 4, 1) == 1 && magic == kExprMagic && f->Read(&count, 4, 1) == 1;
    std::vector<unsigned char> buf;
    std::vector<unsigned char> inflated;
    for (uint32_t i = 0; ok && i < count; i++)
    {
        uint32_t id = 0, fullLen = 0, storedLen = 0;
        ok = f->Read(&id, 4, 1) == 1 && f->Read(&fullLen, 4, 1) == 1 && f->Read(&storedLen, 4, 1) == 1;
        // The stored bytes must lie in the file; the full length bounds what inflation makes, and
        // only an entry that is inflated reads it.
        const bool inflates = storedLen != 0 && storedLen < fullLen;
        if (!ok || storedLen > static_cast<uint64_t>(end - f->Tell()) || (inflates && fullLen > kMaxExprBytes))
        {
            ok = false;
            break;
        }
        if (storedLen >= buf.size())
            buf.resize(storedLen > 1024 ? static_cast<size_t>(storedLen) * 2 : 1024);
        if (storedLen && f->Read(buf.data(), 1, storedLen) != storedLen)
        {
            ok = false;
            break;
        }
        std::string text;
        if (inflates)
        {
            inflated.resize(fullLen);
            uLongf destLen = fullLen;
            if (uncompress(inflated.data(), &destLen, buf.data(), storedLen) != Z_OK)
            {
                ok = false;
                break;
            }
            text.assign(reinterpret_cast<const char*>(inflated.data()), destLen);
        }
        else
            text.assign(reinterpret_cast<const char*>(buf.data()), storedLen);
        bool added = false;
        m_Texts.FindOrAdd(id, text, &added);
        if (!added)
        {
            ok = false;
            break;
        }
    }
    delete f;
    return ok;
}

const std::string* DataExprMan::GetText(uint32_t id)
{
    return m_Texts.Find(id);
}

namespace
{
int load(lua_State* L)
{
    const char* path = lua_tolstring(L, 1, nullptr);
    delete g_pExprMan;
    g_pExprMan = new DataExprMan();
    lua_pushboolean(L, g_pExprMan->Load(path));
    return 1;
}

int release(lua_State*)
{
    delete g_pExprMan;
    g_pExprMan = nullptr;
    return 0;
}

int get_by_id(lua_State* L)
{
    const std::string* text = g_pExprMan ? g_pExprMan->GetText(LuaToUInt32(L, 1)) : nullptr;
    lua_pushstring(L, text ? text->c_str() : "");
    return 1;
}

const luaL_Reg kFuncs[] = {
    {"load", load},
    {"release", release},
    {"get_by_id", get_by_id},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_skillexpr(lua_State* L)
{
    luaL_register(L, "skillexpr", kFuncs);
    return 1;
}
