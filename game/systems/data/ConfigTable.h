#pragma once
// ConfigTable: one XML data file of the game in memory, a table of records keyed by id and
// the named groups whose entries point at records. Scripts create it, load it, look records
// up by id or key and walk the groups; every field is readable and writable from Lua.
#include <cstdint>

#include "game/systems/data/IdTable.h"
#include "platform/tressel/Object.h"

namespace Game
{
struct ConfigRecord : tressel::Object
{
    int32_t id;
    tressel::String* name;
    int32_t key;
    int32_t int1;
    bool flag1, flag3, flag2, flag4;
    int32_t int2, int3, int4, int5;
    int32_t hex1, hex2;
    int32_t int6, int7;
    int32_t int8;
    bool flag5;
    int32_t pairA, pairB;

    static ConfigRecord* New();
};

struct ConfigGroupEntry : tressel::Object
{
    int32_t id;
    // The record's key after loading; 0 when there is no such record.
    int32_t key;
    bool flag;

    static ConfigGroupEntry* New();
};

struct ConfigGroup : tressel::Object
{
    tressel::String* name;
    tressel::List<ConfigGroupEntry*>* entries;

    static ConfigGroup* New();
};

struct ConfigTable : tressel::Object
{
    IdTable* records;
    tressel::List<ConfigGroup*>* groups;
    int32_t selection;

    // The data file every table reads.
    static constexpr const char* kFileName = "table.xml";

    static ConfigTable* New();
    bool Init();
    // Reloads records and groups (both cleared first). A missing file, malformed XML or a
    // malformed number raises; a duplicate record id is logged and the first record kept.
    void Load();
    ConfigRecord* GetRecord(int32_t id);
    // The earliest record in file order whose key equals value.
    ConfigRecord* FindByKey(int32_t value);
    tressel::List<ConfigGroup*>* get_Groups() { return groups; }
    int32_t get_Selection() { return selection; }
    void set_Selection(int32_t value) { selection = value; }
    int32_t RecordCount() { return records->Count(); }
};

void RegisterConfigTableBindings();
} // namespace Game
