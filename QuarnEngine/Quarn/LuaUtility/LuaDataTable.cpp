/*
 * Reads keyed game records from a versioned binary file and hands them to Lua as addresses,
 * expanding a record when it is first asked for. Load checks the sizes and enters the stored bytes
 * into one hash table per table number; GetDataPtr finds a slot and has DataTable_ExpandRecord
 * swap those bytes for a full-size block registered with cbinary. The data and skill modules share
 * templates but keep separate current stores and type sizes. Loading or releasing deletes the
 * current store, so addresses taken from it must not be used afterwards. Nothing is locked, so
 * calls must not overlap.
 */
#include "QuarnEngine/Quarn/LuaUtility/LuaDataTable.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFileWrapper.h"
#include "QuarnEngine/Quarn/LuaUtility/DataBlock.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaBinary.h"

using VantrelData::TalkOption;
using VantrelData::TalkProc;
using VantrelData::TalkWindow;

namespace
{
// A record larger than this is a damaged file, not game data.
const int32_t kMaxTypeSize = 16 * 1024 * 1024;

// Reads through the wrapper and knows how many bytes remain, so that every count and
// length in the file is checked before anything is allocated for it.
class TableReader
{
public:
    explicit TableReader(AFileWrapper* f) : m_pFile(f)
    {
        // Measures the end by seeking there, then restores the position so that reading goes on
        // where the caller left it.
        long start = f->Tell();
        f->Seek(0, SEEK_END);
        m_nEnd = f->Tell();
        f->Seek(start, SEEK_SET);
    }

    int64_t Remaining() { return static_cast<int64_t>(m_nEnd) - m_pFile->Tell(); }

    bool Bytes(void* dst, size_t n)
    {
        // Refuses a read that would run past the end before touching dst. A request for 0 bytes
        // succeeds even at the end of the file.
        if (static_cast<int64_t>(n) > Remaining())
            return false;
        return n == 0 || m_pFile->Read(dst, 1, n) == n;
    }

    template <typename T>
    bool Value(T& out)
    {
        return Bytes(&out, sizeof(T));
    }

private:
    AFileWrapper* m_pFile;
    long m_nEnd;
};

// Also copes with a half-read talk: ReadTalk zero-initializes the window array, so texts and
// options not yet reached are null and delete[] ignores them. Unregistering a talk that was never
// registered does nothing.
void FreeTalk(TalkProc* talk)
{
    if (!talk)
        return;
    LuaBinary_UnregisterRegion(talk);
    if (talk->windows)
    {
        for (int32_t i = 0; i < talk->num_window; i++)
        {
            delete[] talk->windows[i].talk_text;
            delete[] talk->windows[i].options;
        }
        delete[] talk->windows;
    }
    delete talk;
}

TalkProc* ReadTalk(TableReader& r)
{
    TalkProc* talk = new TalkProc();
    // Set before the first read so that FreeTalk can run on any failure below.
    talk->windows = nullptr;
    talk->num_window = 0;
    int32_t numWindow = 0;
    // Bounds the window count by the bytes left, at 16 per window, so a damaged count cannot cause
    // a huge allocation: with 160 bytes left, 11 windows are refused.
    if (!r.Value(talk->id_talk) || !r.Bytes(talk->head, sizeof(talk->head)) || !r.Value(numWindow) || numWindow < 0 ||
        static_cast<int64_t>(numWindow) * 16 > r.Remaining())
    {
        FreeTalk(talk);
        return nullptr;
    }
    talk->windows = new TalkWindow[static_cast<size_t>(numWindow)]();
    // Set only after the array exists, because FreeTalk walks the array by this count.
    talk->num_window = numWindow;
    for (int32_t i = 0; i < numWindow; i++)
    {
        TalkWindow& w = talk->windows[i];
        int32_t textLen = 0;
        int32_t numOption = 0;
        bool ok = r.Value(w.id) && r.Value(w.id_parent) && r.Value(textLen) && textLen >= 0 &&
                  static_cast<int64_t>(textLen) * 2 <= r.Remaining();
        if (ok)
        {
            // One extra zeroed unit ends the text, as the file stores the length and no terminator
            // is read.
            w.talk_text = new uint16_t[static_cast<size_t>(textLen) + 1]();
            w.talk_text_len = textLen;
            ok = r.Bytes(w.talk_text, static_cast<size_t>(textLen) * 2) && r.Value(numOption) && numOption >= 0 &&
                 static_cast<int64_t>(numOption) * static_cast<int64_t>(sizeof(TalkOption)) <= r.Remaining();
        }
        if (ok)
        {
            w.options = new TalkOption[static_cast<size_t>(numOption)]();
            w.num_option = numOption;
            // Options are read as raw structs, so the layout of TalkOption in memory is the file
            // format.
            ok = r.Bytes(w.options, static_cast<size_t>(numOption) * sizeof(TalkOption));
        }
        if (!ok)
        {
            FreeTalk(talk);
            return nullptr;
        }
    }
    if (!r.Value(talk->talk_proc_type) || !r.Value(talk->id_path))
    {
        FreeTalk(talk);
        return nullptr;
    }
    return talk;
}
}

RecordTableStore::RecordTableStore(int tableCount, bool withTalk, bool zeroEndsWalk)
    : m_iTableCount(tableCount), m_bWithTalk(withTalk), m_bZeroEndsWalk(zeroEndsWalk)
{
    for (int i = 0; i < tableCount; i++)
        m_Tables.push_back(new Table(100));
    // The walks start out empty, so Next before any First returns null.
    m_Walks.resize(static_cast<size_t>(tableCount));
}

RecordTableStore::~RecordTableStore()
{
    for (Table* t : m_Tables)
    {
        for (auto it = t->begin(); it != t->end(); ++it)
            FreeSlot(it->value);
        delete t;
    }
    for (TalkProc* talk : m_Talks)
        FreeTalk(talk);
}

// Frees a slot's block unless it belongs to a talk. Records come from malloc and are owned by
// their slot, while talks come from new, are owned by m_Talks and are freed in the destructor; the
// set of talk addresses tells them apart.
void RecordTableStore::FreeSlot(RecordSlot& slot)
{
    if (slot.data && !m_TalkSet.count(slot.data))
    {
        LuaBinary_UnregisterRegion(slot.data);
        std::free(slot.data);
    }
    slot.data = nullptr;
}

// Stores a slot under its id, taking over its data. When the id is already present, the later
// record wins: the old block is freed first, or it would leak.
void RecordTableStore::Enter(int table, const RecordSlot& slot)
{
    bool added = false;
    RecordSlot& stored = m_Tables[static_cast<size_t>(table)]->FindOrAdd(slot.id, slot, &added);
    if (!added)
    {
        FreeSlot(stored);
        stored = slot;
    }
}

RecordTableStore::Table* RecordTableStore::GetTable(int table)
{
    if (table < 0 || table >= m_iTableCount)
        return nullptr;
    return m_Tables[static_cast<size_t>(table)];
}

// Returns the record the table's walk stands on without moving it, or null at the end. The table
// number must already have been checked by the caller.
RecordSlot* RecordTableStore::Report(int table)
{
    std::optional<Table::Iterator>& w = m_Walks[static_cast<size_t>(table)];
    Table* t = m_Tables[static_cast<size_t>(table)];
    if (!w || *w == t->end())
        return nullptr;
    RecordSlot* slot = &(*w)->value;
    if (m_bZeroEndsWalk && slot->id == 0)
        return nullptr;
    return slot;
}

RecordSlot* RecordTableStore::First(int table)
{
    if (!GetTable(table))
        return nullptr;
    // Restarts the walk. Each table has its own position, so walks over different tables can be
    // interleaved.
    m_Walks[static_cast<size_t>(table)] = m_Tables[static_cast<size_t>(table)]->begin();
    return Report(table);
}

RecordSlot* RecordTableStore::Next(int table)
{
    if (!GetTable(table))
        return nullptr;
    std::optional<Table::Iterator>& w = m_Walks[static_cast<size_t>(table)];
    Table* t = m_Tables[static_cast<size_t>(table)];
    if (!w || *w == t->end())
        return nullptr;
    // An identifier 0 ends a skill table's walk, and the walk stays on it.
    if (m_bZeroEndsWalk && (*w)->value.id == 0)
        return nullptr;
    ++*w;
    return Report(table);
}

// Reads the version, a second header value, then sections until a table number of -1, and after
// that the talks if the store has them. A section holds table, data type, type size, record count,
// index, data size and data. Any break before the -1 leaves ok false, but records entered so far
// stay in the store, which frees them later.
bool RecordTableStore::Load(const char* path, int32_t version, int32_t* typeSizes)
{
    if (!path)
        return false;
    AFileImageWrapper* file = AFileImageWrapper::Open(path, "rb");
    if (!file)
        return false;
    TableReader r(file);
    bool ok = false;
    uint32_t fileVersion = 0;
    std::vector<unsigned char> index;
    std::vector<unsigned char> data;
    if (r.Value(fileVersion) && fileVersion == static_cast<uint32_t>(version) && r.Value(m_iHeader2))
    {
        m_iVersion = static_cast<int32_t>(fileVersion);
        for (;;)
        {
            int32_t table = 0;
            if (!r.Value(table))
                break;
            if (table == -1)
            {
                ok = true;
                break;
            }
            int32_t dataType = 0, typeSize = 0;
            uint32_t count = 0;
            if (table < 0 || table >= m_iTableCount || !r.Value(dataType) || !r.Value(typeSize) || dataType < 0 ||
                dataType >= kDataTypeCount || typeSize < 0 || typeSize > kMaxTypeSize)
                break;
            // Sizes belong to the data type, not the table, so a later section with the same type
            // replaces the value for all its records. This happens even when the section turns out
            // to have no records.
            typeSizes[dataType] = typeSize;
            if (!r.Value(count))
                break;
            // An empty section ends at its count: no index or data size follows.
            if (count == 0)
                continue;
            // The index and the data must lie in the file, and the stored sizes must add
            // up to the data size, before a single record is copied.
            if (static_cast<int64_t>(count) * 6 > r.Remaining())
                break;
            // An index entry is 6 bytes, a 4-byte id and a 2-byte stored size, so 3 records take
            // 18.
            index.resize(static_cast<size_t>(count) * 6);
            uint32_t dataSize = 0;
            if (!r.Bytes(index.data(), index.size()) || !r.Value(dataSize) || dataSize > r.Remaining())
                break;
            uint64_t sum = 0;
            for (uint32_t i = 0; i < count; i++)
            {
                uint16_t stored;
                std::memcpy(&stored, &index[i * 6 + 4], 2);
                sum += stored;
            }
            // This equality keeps the copies below inside the data. Stored sizes 10, 0 and 20 need
            // a data size of 30 and give offsets 0, 10 and 10.
            if (sum != dataSize)
                break;
            data.resize(dataSize);
            if (!r.Bytes(data.data(), dataSize))
                break;
            size_t offset = 0;
            for (uint32_t i = 0; i < count; i++)
            {
                RecordSlot slot;
                std::memcpy(&slot.id, &index[i * 6], 4);
                std::memcpy(&slot.storedSize, &index[i * 6 + 4], 2);
                slot.dataType = dataType;
                // Asks for at least one byte, since malloc(0) may return null and a null address
                // reaches Lua as nil.
                slot.data = static_cast<unsigned char*>(std::malloc(slot.storedSize ? slot.storedSize : 1));
                if (slot.storedSize)
                    std::memcpy(slot.data, &data[offset], slot.storedSize);
                offset += slot.storedSize;
                Enter(table, slot);
            }
        }
        if (ok && m_bWithTalk)
        {
            uint32_t talkCount = 0;
            ok = r.Value(talkCount);
            for (uint32_t i = 0; ok && i < talkCount; i++)
            {
                TalkProc* talk = ReadTalk(r);
                if (!talk)
                {
                    ok = false;
                    break;
                }
                // From here the store owns the talk. It must be in m_TalkSet before Enter, because
                // FreeSlot uses the set to avoid calling free on it.
                m_Talks.push_back(talk);
                m_TalkSet.insert(talk);
                LuaBinary_RegisterRegion(talk, sizeof(TalkProc));
                // A stored size of 0 marks the talk as needing no expansion, so
                // DataTable_ExpandRecord returns its address as it is.
                Enter(kDataTalkTable, RecordSlot{talk->id_talk, kDataTalkType, 0, reinterpret_cast<unsigned char*>(talk)});
            }
        }
    }
    // Every break above ends up here, so the file is closed on failure as well.
    delete file;
    return ok;
}

// Turns a slot's stored bytes into a block of its type's full size and returns it, or null on
// failure. The new block replaces the old one in the slot and storedSize becomes 0, so later calls
// return the same address without more work. On failure the slot keeps its stored bytes and a
// later call tries again.
unsigned char* DataTable_ExpandRecord(RecordSlot& slot, const int32_t* typeSizes, bool skillFormat)
{
    if (slot.storedSize == 0)
        return slot.data;
    if (slot.dataType < 0 || slot.dataType >= kDataTypeCount)
        return nullptr;
    int32_t typeSize = typeSizes[slot.dataType];
    if (typeSize <= 0)
        return nullptr;
    unsigned char* out = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(typeSize), 1));
    if (!out)
        return nullptr;
    bool ok;
    // The skill format is always unpacked and must yield exactly typeSize bytes. The other format
    // goes by size: with a type size of 64, a record of 64 is copied, one of 40 is inflated with
    // zlib and one of 80 is refused.
    if (skillFormat)
        ok = DataBlock_Decompress(slot.data, slot.storedSize, out, typeSize) == typeSize;
    else if (typeSize < slot.storedSize)
        ok = false;
    else if (typeSize == slot.storedSize)
    {
        std::memcpy(out, slot.data, slot.storedSize);
        ok = true;
    }
    else
    {
        uLongf destLen = static_cast<uLongf>(typeSize);
        // A stream that inflates to fewer bytes is accepted; the rest of the block stays zero from
        // calloc.
        ok = uncompress(out, &destLen, slot.data, slot.storedSize) == Z_OK;
    }
    if (!ok)
    {
        std::free(out);
        return nullptr;
    }
    std::free(slot.data);
    slot.data = out;
    slot.storedSize = 0;
    // Without this, cbinary would reject the address. FreeSlot removes the region before freeing
    // the block.
    LuaBinary_RegisterRegion(out, static_cast<size_t>(typeSize));
    return out;
}

namespace
{
DataTableStore* g_pDataStore = nullptr;
SkillTableStore* g_pSkillStore = nullptr;
int32_t g_SkillTypeSizes[kDataTypeCount] = {};

// Picks the global store pointer by type, returned by reference so that LoadData and ReleaseData
// can replace it.
template <typename Store>
Store*& CurrentStore();

template <>
DataTableStore*& CurrentStore<DataTableStore>()
{
    return g_pDataStore;
}

template <>
SkillTableStore*& CurrentStore<SkillTableStore>()
{
    return g_pSkillStore;
}

int32_t* TypeSizesOf(DataTableStore* s)
{
    return s->m_TypeSizes;
}

int32_t* TypeSizesOf(SkillTableStore*)
{
    // Skill sizes live outside the store, so unlike the data sizes they are not released with it.
    return g_SkillTypeSizes;
}

template <typename Store>
int LoadData(lua_State* L)
{
    const char* path = lua_tolstring(L, 1, nullptr);
    int32_t version = LuaToInt32(L, 2);
    Store*& store = CurrentStore<Store>();
    // The old store goes before the new file is tried, so a failed load does not bring the earlier
    // data back. The new store stays current even when Load returns false.
    delete store;
    store = new Store();
    lua_pushboolean(L, store->Load(path, version, TypeSizesOf(store)));
    return 1;
}

template <typename Store>
int ReleaseData(lua_State*)
{
    Store*& store = CurrentStore<Store>();
    delete store;
    store = nullptr;
    return 0;
}

// Pushes false alone at the end of a walk, otherwise true, the id and the data type.
int PushEntry(lua_State* L, RecordSlot* slot)
{
    if (!slot)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, 1);
    lua_pushnumber(L, slot->id);
    LuaPushInt32(L, slot->dataType);
    return 3;
}

template <typename Store>
int GetFirstData(lua_State* L)
{
    Store* store = CurrentStore<Store>();
    return PushEntry(L, store ? store->First(LuaToInt32(L, 1)) : nullptr);
}

template <typename Store>
int GetNextData(lua_State* L)
{
    Store* store = CurrentStore<Store>();
    return PushEntry(L, store ? store->Next(LuaToInt32(L, 1)) : nullptr);
}

// Looks up the id in argument 1 within the table in argument 2. No store, a table out of range and
// an unknown id all give null.
template <typename Store>
RecordSlot* FindSlot(lua_State* L)
{
    Store* store = CurrentStore<Store>();
    if (!store)
        return nullptr;
    RecordTableStore::Table* t = store->GetTable(LuaToInt32(L, 2));
    return t ? t->Find(LuaToUInt32(L, 1)) : nullptr;
}

template <typename Store>
int GetDataPtr(lua_State* L)
{
    RecordSlot* slot = FindSlot<Store>(L);
    // The address may be used by Lua until the store is loaded again or released, since the slot
    // keeps ownership of the block.
    unsigned char* p = slot ? DataTable_ExpandRecord(*slot, TypeSizesOf(CurrentStore<Store>()),
                                                     std::is_same<Store, SkillTableStore>::value)
                            : nullptr;
    if (!p)
    {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlightuserdata(L, p);
    LuaPushInt32(L, slot->dataType);
    return 2;
}

template <typename Store>
int GetDataType(lua_State* L)
{
    RecordSlot* slot = FindSlot<Store>(L);
    // A missing record gives 0, the same answer as a record of type 0.
    LuaPushInt32(L, slot ? slot->dataType : 0);
    return 1;
}

int GetVantrelVersion(lua_State* L)
{
    const char* path = lua_tolstring(L, 1, nullptr);
    AFileImageWrapper* file = path ? AFileImageWrapper::Open(path, "rb") : nullptr;
    if (!file)
    {
        // -1 means the file could not be opened; a file too short to hold the 4-byte version gives
        // 0. No store is touched, so a version can be checked before load_data.
        LuaPushInt32(L, -1);
        return 1;
    }
    uint32_t v = 0;
    if (file->Read(&v, 4, 1) != 1)
        v = 0;
    delete file;
    LuaPushInt32(L, static_cast<int32_t>(v));
    return 1;
}

const luaL_Reg kDataFuncs[] = {
    {"load_data", LoadData<DataTableStore>},
    {"release_data", ReleaseData<DataTableStore>},
    {"get_first_data", GetFirstData<DataTableStore>},
    {"get_next_data", GetNextData<DataTableStore>},
    {"get_data_ptr", GetDataPtr<DataTableStore>},
    {"get_data_type", GetDataType<DataTableStore>},
    {"get_vantrel_version", GetVantrelVersion},
    {nullptr, nullptr},
};

const luaL_Reg kSkillFuncs[] = {
    {"load_data", LoadData<SkillTableStore>},
    {"release_data", ReleaseData<SkillTableStore>},
    {"get_first_data", GetFirstData<SkillTableStore>},
    {"get_next_data", GetNextData<SkillTableStore>},
    {"get_data_ptr", GetDataPtr<SkillTableStore>},
    {"get_data_type", GetDataType<SkillTableStore>},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_vantreldata(lua_State* L)
{
    luaL_register(L, "vantreldata", kDataFuncs);
    return 1;
}

extern "C" int luaopen_vantrelskill(lua_State* L)
{
    luaL_register(L, "vantrelskill", kSkillFuncs);
    return 1;
}
