#pragma once
// The data-table modules "vantreldata" (game records, 16 tables, plus talk records) and
// "vantrelskill" (skill records, 11 tables): binary table files loaded whole, records kept
// compressed until a script first asks for one, handed out as light userdata.
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/HashTable.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

// The in-memory talk records of the data file, in the layout the scripts read.
namespace VantrelData
{
struct TalkOption
{
    uint32_t id;
    uint16_t text[64];
    uint32_t param;
};
static_assert(sizeof(TalkOption) == 136, "a talk option is a 136-byte block");

struct TalkWindow
{
    uint32_t id;
    uint32_t id_parent;
    int32_t talk_text_len;
    uint16_t* talk_text;
    int32_t num_option;
    TalkOption* options;
};

struct TalkProc
{
    unsigned char head[128];
    uint32_t id_talk;
    int32_t num_window;
    TalkWindow* windows;
    int32_t talk_proc_type;
    uint32_t id_path;
};
}

struct RecordSlot
{
    uint32_t id;
    int32_t dataType;
    uint16_t storedSize; // 0 once expanded (or for records never compressed)
    unsigned char* data;
};

struct UInt32KeyHash
{
    uint64_t operator()(uint32_t key) const { return key; }
};

enum
{
    kDataTypeCount = 512,
    kDataTalkType = 33,
    kDataTalkTable = 2,
};

// One loaded table file: numbered tables of records with one walking iterator each.
class RecordTableStore
{
public:
    typedef HashTable<uint32_t, RecordSlot, UInt32KeyHash> Table;

    RecordTableStore(int tableCount, bool withTalk, bool zeroEndsWalk);
    ~RecordTableStore();
    RecordTableStore(const RecordTableStore&) = delete;
    RecordTableStore& operator=(const RecordTableStore&) = delete;

    // typeSizes: the type-size table the sections fill (512 entries).
    bool Load(const char* path, int32_t version, int32_t* typeSizes);
    int TableCount() const { return m_iTableCount; }
    Table* GetTable(int table);
    // The first or next entry of the table's walk, or null.
    RecordSlot* First(int table);
    RecordSlot* Next(int table);

    int32_t m_iVersion = 0;
    int32_t m_iHeader2 = 0;

private:
    void FreeSlot(RecordSlot& slot);
    void Enter(int table, const RecordSlot& slot);
    RecordSlot* Report(int table);

    int m_iTableCount;
    bool m_bWithTalk;
    bool m_bZeroEndsWalk;
    std::vector<Table*> m_Tables;
    std::vector<std::optional<Table::Iterator>> m_Walks;
    // Talk records are owned here; their slots point at them.
    std::vector<VantrelData::TalkProc*> m_Talks;
    std::unordered_set<const void*> m_TalkSet;
};

// The store of "vantreldata" with its own type-size table (used by the data module).
class DataTableStore : public RecordTableStore
{
public:
    DataTableStore() : RecordTableStore(16, true, false) {}
    int32_t m_TypeSizes[kDataTypeCount] = {};
};

class SkillTableStore : public RecordTableStore
{
public:
    SkillTableStore() : RecordTableStore(11, false, true) {}
};

// Expands a stored record in place on first use (zlib for the data file, the data-block
// format for the skill file) and registers it with "cbinary"; the record's bytes, or null
// when it does not expand to its type size.
unsigned char* DataTable_ExpandRecord(RecordSlot& slot, const int32_t* typeSizes, bool skillFormat);

extern "C"
{
int luaopen_vantreldata(lua_State* L);
int luaopen_vantrelskill(lua_State* L);
}
