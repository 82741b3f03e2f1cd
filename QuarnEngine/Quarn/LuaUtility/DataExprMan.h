#pragma once
// The skill expression table: texts by identifier from a "DIME" file, some entries stored
// zlib-compressed; module "skillexpr".
#include <cstdint>
#include <string>

#include "QuarnEngine/Quarn/ACommon/HashTable.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaDataTable.h"

class DataExprMan
{
public:
    DataExprMan() = default;
    virtual ~DataExprMan() = default;

    bool Load(const char* szPath);
    void Clear() { m_Texts.Clear(); }
    // Null when absent.
    const std::string* GetText(uint32_t id);

private:
    HashTable<uint32_t, std::string, UInt32KeyHash> m_Texts{100};
};

extern "C" int luaopen_skillexpr(lua_State* L);
