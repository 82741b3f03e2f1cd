/*
 * Reads the XML data file into records keyed by id and named groups of entries, and gives Lua
 * access to them. Load works in two stages: it creates an object for each node of the two known
 * sections, converting attribute text through DataConvert, and then copies each entry's key from
 * the record with the same id. The copy waits until the whole file is read, so the sections may
 * stand in any order. New gives an empty table, so Load or Init has to run before a lookup can
 * find anything. Bad input raises out of Load; no result value reports it.
 */
#include "game/systems/data/ConfigTable.h"

#include <cstring>

#include "game/lua/LuaBinderLists.h"
#include "game/lua/LuaLog.h"
#include "game/systems/data/DataConvert.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
// The class definitions here list the fields that hold object references and leave out plain
// numbers and flags, which is why the entry class lists none. A string, list or table field added
// to these types follows the same pattern.
tressel::ClassDef<ConfigRecord> s_ConfigRecordClass("Game.dll", "", "ConfigRecord",
                                                    [](tressel::ClassBuilder<ConfigRecord>& c)
                                                    { c.Field("name", &ConfigRecord::name); });
tressel::ClassDef<ConfigGroupEntry> s_ConfigGroupEntryClass("Game.dll", "", "ConfigGroupEntry",
                                                            [](tressel::ClassBuilder<ConfigGroupEntry>&) {});
tressel::ClassDef<ConfigGroup> s_ConfigGroupClass("Game.dll", "", "ConfigGroup",
                                                  [](tressel::ClassBuilder<ConfigGroup>& c)
                                                  {
                                                      c.Field("name", &ConfigGroup::name);
                                                      c.Field("entries", &ConfigGroup::entries);
                                                  });
tressel::ClassDef<ConfigTable> s_ConfigTableClass("Game.dll", "", "ConfigTable",
                                                  [](tressel::ClassBuilder<ConfigTable>& c)
                                                  {
                                                      c.Field("records", &ConfigTable::records);
                                                      c.Field("groups", &ConfigTable::groups);
                                                  });

// Section tags are compared with exact letter case, and a section with another tag is skipped
// without a message.
const char* const kRecordSection = "records";
const char* const kGroupSection = "groups";
const char* const kIdAttribute = "id";
const char* const kValueAttribute = "value";
const char* const kNameAttribute = "name";
const char* const kFlagAttribute = "flag";

using DataConvert::Bool;
using DataConvert::Int;

// Apart from pair, a child node sets the field its tag names from its value attribute; an unknown
// tag is ignored and a repeated one overwrites the earlier value. Without the attribute, numbers
// become 0, flags false and name null, while hex1 and hex2 raise. An empty value is different: it
// raises for flags and numbers, except int1, which turns it into 0.
void ReadRecordChild(ConfigRecord* record, const XmlNode& child)
{
    const std::string* value = child.Attribute(kValueAttribute);
    const std::string& tag = child.tag;
    if (tag == "name")
        record->name = DataConvert::Text(value);
    else if (tag == "key")
        record->key = Int(value);
    else if (tag == "int1")
        record->int1 = value == nullptr || value->empty() ? 0 : Int(value);
    else if (tag == "flag1")
        record->flag1 = Bool(value);
    else if (tag == "flag2")
        record->flag2 = Bool(value);
    else if (tag == "flag3")
        record->flag3 = Bool(value);
    else if (tag == "flag4")
        record->flag4 = Bool(value);
    else if (tag == "int2")
        record->int2 = Int(value);
    else if (tag == "int3")
        record->int3 = Int(value);
    else if (tag == "int4")
        record->int4 = Int(value);
    else if (tag == "int5")
        record->int5 = Int(value);
    else if (tag == "hex1")
        record->hex1 = DataConvert::HexAfterPrefix(value);
    else if (tag == "hex2")
        record->hex2 = DataConvert::HexAfterPrefix(value);
    else if (tag == "int6")
        record->int6 = Int(value);
    else if (tag == "int7")
        record->int7 = Int(value);
    else if (tag == "flag5")
        record->flag5 = Bool(value);
    else if (tag == "int8")
        record->int8 = Int(value);
    else if (tag == "pair")
    {
        // The numbers of a pair sit one level deeper, on its first inner node. Calling front() on
        // an empty list is undefined, so a pair without children raises first.
        if (child.children.empty())
            tressel::RaiseException("System", "InvalidCastException",
                                    "the pair of record %d has no tagged node inside", record->id);
        const XmlNode& inner = child.children.front();
        // The two numbers are taken by position, not by attribute name, so swapping the attributes
        // in the file swaps the fields. An inner node with a="3" b="7" gives pairA 3 and pairB 7;
        // with a="3" alone, pairB is 0.
        const auto& attributes = inner.attributes;
        record->pairA = attributes.size() > 0 ? Int(&attributes[0].second) : 0;
        record->pairB = attributes.size() > 1 ? Int(&attributes[1].second) : 0;
    }
}
} // namespace

ConfigRecord* ConfigRecord::New() { return static_cast<ConfigRecord*>(tressel::NewObject(tressel::ClassOf<ConfigRecord>())); }

ConfigGroupEntry* ConfigGroupEntry::New()
{
    return static_cast<ConfigGroupEntry*>(tressel::NewObject(tressel::ClassOf<ConfigGroupEntry>()));
}

ConfigGroup* ConfigGroup::New()
{
    auto* group = static_cast<ConfigGroup*>(tressel::NewObject(tressel::ClassOf<ConfigGroup>()));
    // Load appends to this list without a null check, so it is made together with the group.
    group->entries = tressel::NewList<ConfigGroupEntry*>();
    return group;
}

ConfigTable* ConfigTable::New()
{
    auto* table = static_cast<ConfigTable*>(tressel::NewObject(tressel::ClassOf<ConfigTable>()));
    // Load clears both collections before filling them, so they have to exist from the start. It
    // does not touch selection, which therefore survives a reload.
    table->records = IdTable::New();
    table->groups = tressel::NewList<ConfigGroup*>();
    return table;
}

// True whenever it returns at all, since a failed load leaves by an exception.
bool ConfigTable::Init()
{
    Load();
    return true;
}

void ConfigTable::Load()
{
    // Groups are cleared with the records: appended again, a reload would list every group twice.
    records->Clear();
    tressel::ListClear(groups);
    // Both collections are already empty here, so a missing or malformed file leaves an empty
    // table, not the previous data.
    const XmlNode root = DataConvert::ReadDataFile(kFileName);
    for (const XmlNode& section : root.children)
    {
        if (section.tag == kRecordSection)
        {
            for (const XmlNode& node : section.children)
            {
                ConfigRecord* record = ConfigRecord::New();
                // Read before the children, because the error for an empty pair names this id.
                record->id = Int(node, kIdAttribute);
                for (const XmlNode& child : node.children)
                    ReadRecordChild(record, child);
                // Added only after its children are read, so a record whose text raises never
                // enters the table.
                if (!records->Add(record->id, record))
                    LuaLog::Warning("ConfigTable: record id " + std::to_string(record->id) +
                                    " appears twice; the first is kept");
            }
        }
        else if (section.tag == kGroupSection)
        {
            for (const XmlNode& node : section.children)
            {
                ConfigGroup* group = ConfigGroup::New();
                group->name = DataConvert::Text(node, kNameAttribute);
                for (const XmlNode& child : node.children)
                {
                    ConfigGroupEntry* entry = ConfigGroupEntry::New();
                    entry->id = Int(child, kIdAttribute);
                    entry->flag = Bool(child, kFlagAttribute);
                    tressel::ListAdd(group->entries, entry);
                }
                // Added after its entries, so a raise midway leaves no half-filled group in the
                // list.
                tressel::ListAdd(groups, group);
            }
        }
    }
    for (int32_t g = 0; g < tressel::ListCount(groups); ++g)
    {
        ConfigGroup* group = tressel::ListAt(groups, g);
        for (int32_t e = 0; e < tressel::ListCount(group->entries); ++e)
        {
            ConfigGroupEntry* entry = tressel::ListAt(group->entries, e);
            // With record 7 holding key 42, an entry with id 7 gets key 42; without a record 7 it
            // gets 0. A record whose own key is 0 gives the same result, so 0 alone does not prove
            // that the record is absent.
            ConfigRecord* record = GetRecord(entry->id);
            entry->key = record != nullptr ? record->key : 0;
        }
    }
}

ConfigRecord* ConfigTable::GetRecord(int32_t id) { return records->Get<ConfigRecord>(id); }

// Walks the records one by one, where GetRecord looks up by id. Several records may share a key,
// since only ids are kept unique; null means that none matches.
ConfigRecord* ConfigTable::FindByKey(int32_t value)
{
    for (int32_t i = 0; i < records->Count(); ++i)
    {
        auto* record = static_cast<ConfigRecord*>(records->ValueAt(i));
        if (record->key == value)
            return record;
    }
    return nullptr;
}

void RegisterConfigTableBindings()
{
    LuaClass<ConfigRecord>("ConfigRecord")
        .Field<&ConfigRecord::id>("id")
        .Field<&ConfigRecord::name>("name")
        .Field<&ConfigRecord::key>("key")
        .Field<&ConfigRecord::int1>("int1")
        .Field<&ConfigRecord::flag1>("flag1")
        .Field<&ConfigRecord::flag3>("flag3")
        .Field<&ConfigRecord::flag2>("flag2")
        .Field<&ConfigRecord::flag4>("flag4")
        .Field<&ConfigRecord::int2>("int2")
        .Field<&ConfigRecord::int3>("int3")
        .Field<&ConfigRecord::int4>("int4")
        .Field<&ConfigRecord::int5>("int5")
        .Field<&ConfigRecord::hex1>("hex1")
        .Field<&ConfigRecord::hex2>("hex2")
        .Field<&ConfigRecord::int6>("int6")
        .Field<&ConfigRecord::int7>("int7")
        .Field<&ConfigRecord::int8>("int8")
        .Field<&ConfigRecord::flag5>("flag5")
        .Field<&ConfigRecord::pairA>("pairA")
        .Field<&ConfigRecord::pairB>("pairB")
        .Commit();
    LuaClass<ConfigGroupEntry>("ConfigGroupEntry")
        .Field<&ConfigGroupEntry::id>("id")
        .Field<&ConfigGroupEntry::key>("key")
        .Field<&ConfigGroupEntry::flag>("flag")
        .Commit();
    LuaClass<ConfigGroup>("ConfigGroup")
        .Field<&ConfigGroup::name>("name")
        .Field<&ConfigGroup::entries>("entries")
        .Commit();
    // Scripts can create only the table; records, groups and entries come from Load and have no
    // New bound. The table binds no fields, so records are reached by lookup and groups through
    // get_Groups.
    LuaClass<ConfigTable>("ConfigTable")
        .Static<&ConfigTable::New>("New")
        .Method<&ConfigTable::Init>("Init")
        .Method<&ConfigTable::Load>("Load")
        .Method<&ConfigTable::GetRecord>("GetRecord")
        .Method<&ConfigTable::FindByKey>("FindByKey")
        .Method<&ConfigTable::get_Groups>("get_Groups")
        .Method<&ConfigTable::get_Selection>("get_Selection")
        .Method<&ConfigTable::set_Selection>("set_Selection")
        .Method<&ConfigTable::RecordCount>("RecordCount")
        .Commit();
}
} // namespace Game
