/*
 * Declares two in-memory lookups for game data, one from numbers to resource paths and one from
 * numbers to wide display texts. Both classes keep a table in each direction, so a change to one
 * table has to be matched in the other. The three openers at the end expose the data to Lua.
 */
#pragma once
// Number-to-string tables of the game data: DataPathMan for resource paths ("DIMP" files,
// module "datapath") and DataTextMan for display texts ("DIMT" files, modules "datatext"
// and "skilltext").
#include <cstdint>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/HashTable.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaDataTable.h"

// Wide keys are given a hash of their own, while AString keys rely on HashTable's default.
struct AWideStringHash
{
    uint64_t operator()(const AWideString& s) const;
};

class DataPathMan
{
public:
    enum { kMaxPathBytes = 255 };

    DataPathMan() = default;
    virtual ~DataPathMan() = default;

    bool Load(const char* szPath);
    void Clear();
    AString GetPath(uint32_t id);
    void CollectPaths(std::vector<std::string>& list);
    // Counts numbers, not distinct paths.
    size_t Count() const { return m_IdToPath.size(); }

private:
    HashTable<AString, uint32_t> m_PathToId{100};
    HashTable<uint32_t, AString, UInt32KeyHash> m_IdToPath{100};
};

class DataTextMan
{
public:
    enum { kMaxTextUnits = 511 };

    DataTextMan() = default;
    virtual ~DataTextMan() = default;

    bool Load(const char* szPath);
    void Clear();
    AWideString GetText(uint32_t id);

private:
    HashTable<AWideString, uint32_t, AWideStringHash> m_TextToId{100};
    HashTable<uint32_t, AWideString, UInt32KeyHash> m_IdToText{100};
};

extern "C"
{
int luaopen_datapath(lua_State* L);
int luaopen_datatext(lua_State* L);
int luaopen_skilltext(lua_State* L);
}
