/*
 * Reads step sequences, placements and step groups from XML data files into tables keyed by id,
 * and offers the records to Lua. LoadAll runs the three loaders in turn, and each clears its own
 * tables before it fills them. Steps of sequences are shared: one object per id, used by every
 * sequence that lists it. Steps of groups are separate objects with a lookup of their own, so the
 * same id can mean different steps in the two. After loading, the Get methods return a record, or
 * null for an unknown id.
 */
#include "game/systems/data/SequenceTables.h"

#include <string>

#include "game/lua/LuaBinderLists.h"
#include "game/lua/LuaEntry.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/systems/data/DataConvert.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
// Only fields that hold managed objects are listed in these class definitions; numbers and flags
// are left out. A new field holding a managed object belongs in the list too.
tressel::ClassDef<SequenceStep> s_SequenceStepClass("Game.dll", "", "SequenceStep",
                                                    [](tressel::ClassBuilder<SequenceStep>& c)
                                                    {
                                                        c.Field("resource", &SequenceStep::resource);
                                                        c.Field("listA", &SequenceStep::listA);
                                                        c.Field("listB", &SequenceStep::listB);
                                                    });
// Holds nothing but numbers, so there are no fields to list.
tressel::ClassDef<TimeWindow> s_TimeWindowClass("Game.dll", "", "TimeWindow", [](tressel::ClassBuilder<TimeWindow>&) {});
tressel::ClassDef<SequenceEntry> s_SequenceEntryClass("Game.dll", "", "SequenceEntry",
                                                      [](tressel::ClassBuilder<SequenceEntry>& c)
                                                      {
                                                          c.Field("name", &SequenceEntry::name);
                                                          c.Field("steps", &SequenceEntry::steps);
                                                          c.Field("windows", &SequenceEntry::windows);
                                                          c.Field("labels", &SequenceEntry::labels);
                                                      });
tressel::ClassDef<PlacementEntry> s_PlacementEntryClass("Game.dll", "", "PlacementEntry",
                                                        [](tressel::ClassBuilder<PlacementEntry>& c)
                                                        {
                                                            c.Field("name", &PlacementEntry::name);
                                                            c.Field("anchor", &PlacementEntry::anchor);
                                                        });
tressel::ClassDef<StepGroup> s_StepGroupClass("Game.dll", "", "StepGroup",
                                              [](tressel::ClassBuilder<StepGroup>& c)
                                              { c.Field("steps", &StepGroup::steps); });
tressel::ClassDef<SequenceTables> s_SequenceTablesClass("Game.dll", "", "SequenceTables",
                                                        [](tressel::ClassBuilder<SequenceTables>& c)
                                                        {
                                                            c.Field("sequences", &SequenceTables::sequences);
                                                            c.Field("steps", &SequenceTables::steps);
                                                            c.Field("placements", &SequenceTables::placements);
                                                            c.Field("groups", &SequenceTables::groups);
                                                            c.Field("groupSteps", &SequenceTables::groupSteps);
                                                        });

// Node and attribute names of the three kinds of file. One name each for kind, id, time and
// step attributes 5 and 6 wherever they appear.
const char* const kStepNode = "step";
const char* const kExtraNode = "extra";
const char* const kWindowNode = "window";
const char* const kKind = "kind";
const char* const kId = "id";
const char* const kTime = "time";
const char* const kValueE = "e";
const char* const kValueF = "f";

using DataConvert::BoolFromInt;
using DataConvert::Float;
using DataConvert::Int;

// The result is a reference into root, so callers keep root in a named variable for as long as
// they walk the children.
const std::vector<XmlNode>& RootChildren(const XmlNode& root, const char* file)
{
    // An empty root has no list of children to walk: the load fails rather than succeeds.
    if (root.children.empty())
        tressel::RaiseNullReference("the data file %s has no records under its root", file);
    return root.children;
}

// Filled with zeros up front because SetAt replaces entries and does not add them; scripts thus
// find four entries even when a loader sets only one.
tressel::List<int32_t>* FourInts()
{
    tressel::List<int32_t>* list = tressel::NewList<int32_t>();
    for (int i = 0; i < 4; ++i)
        tressel::ListAdd(list, 0);
    return list;
}

// Writes straight into the list's storage and leaves the count alone, so index must be below the
// present count.
void SetAt(tressel::List<int32_t>* list, int32_t index, int32_t value) { list->items->Items()[index] = value; }

// Adds the Lua call stack, so the log shows which script asked for the missing id. Without a
// running Lua state the message stays as it is.
std::string WithTraceback(const std::string& message)
{
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr)
        return message;
    return tressel::StringToUtf8(LuaMarshal::Traceback(vm->L, message));
}

// Reads all attributes of a step under a sequence. The caller passes the id because it has already
// read it to look for an existing step.
SequenceStep* ReadSequenceStep(const XmlNode& node, int32_t id)
{
    SequenceStep* step = SequenceStep::New();
    step->kind = Int(node, kKind);
    step->stepType = Int(node, "type");
    step->id = id;
    step->duration = Float(node, kTime);
    step->resource = DataConvert::Text(node, "resource");
    step->valueA = Int(node, "a");
    step->valueB = Int(node, "b");
    step->flagA = BoolFromInt(node, "flag1");
    // Attributes count from 1 and list places from 0: "la3" goes to place 2 of listA.
    for (int i = 1; i <= 4; ++i)
        SetAt(step->listA, i - 1, Int(node, ("la" + std::to_string(i)).c_str()));
    for (int i = 1; i <= 4; ++i)
        SetAt(step->listB, i - 1, Int(node, ("lb" + std::to_string(i)).c_str()));
    step->flagB = BoolFromInt(node, "flag2");
    step->valueC = Int(node, "c");
    step->valueD = Int(node, "d");
    step->valueE = Int(node, kValueE);
    step->valueF = Int(node, kValueF);
    step->param = Float(node, "param");
    return step;
}
} // namespace

SequenceStep* SequenceStep::New()
{
    auto* step = static_cast<SequenceStep*>(tressel::NewObject(tressel::ClassOf<SequenceStep>()));
    // Two separate lists, created here so that every step has them, including group steps that
    // fill only the first place.
    step->listA = FourInts();
    step->listB = FourInts();
    return step;
}

TimeWindow* TimeWindow::New() { return static_cast<TimeWindow*>(tressel::NewObject(tressel::ClassOf<TimeWindow>())); }

SequenceEntry* SequenceEntry::New()
{
    auto* entry = static_cast<SequenceEntry*>(tressel::NewObject(tressel::ClassOf<SequenceEntry>()));
    // All three lists exist from the start, so the loader and the methods below need no null
    // checks; an entry without children has empty lists.
    entry->steps = tressel::NewList<SequenceStep*>();
    entry->windows = tressel::NewList<TimeWindow*>();
    entry->labels = tressel::NewList<tressel::String*>();
    return entry;
}

// Adds up the durations as they are now, while the field totalStepTime keeps the sum made during
// loading. A step listed twice counts twice.
float SequenceEntry::TotalStepTime()
{
    float total = 0.0f;
    for (int32_t i = 0; i < tressel::ListCount(steps); ++i)
        total += tressel::ListAt(steps, i)->duration;
    return total;
}

SequenceStep* SequenceEntry::GetStepAt(int32_t index)
{
    // Indexes start at 0 and follow the order in the file; a negative index is treated like one
    // past the end, with a log line and null.
    if (index >= 0 && index < tressel::ListCount(steps))
        return tressel::ListAt(steps, index);
    LuaLog::Info("SequenceEntry " + std::to_string(id) + ": no step at index " + std::to_string(index));
    return nullptr;
}

// A negative kindWanted matches every kind and a value of 0 matches every value. HasWindow(-1, 0)
// is therefore true as soon as there is one window, and HasWindow(2, 0) asks for one of kind 2.
bool SequenceEntry::HasWindow(int32_t kindWanted, int32_t value)
{
    for (int32_t i = 0; i < tressel::ListCount(windows); ++i)
    {
        TimeWindow* window = tressel::ListAt(windows, i);
        if ((kindWanted < 0 || window->windowKind == kindWanted) && (value == 0 || window->value == value))
            return true;
    }
    return false;
}

// With active set, finds a window that is open at time; otherwise one that has yet to start.
// Either way the first match in list order wins, not the nearest in time, so the order of the
// windows in the file decides.
TimeWindow* SequenceEntry::FindWindow(bool active, float time)
{
    for (int32_t i = 0; i < tressel::ListCount(windows); ++i)
    {
        TimeWindow* window = tressel::ListAt(windows, i);
        // Strictly later: a window that starts exactly at time counts as open, not as coming.
        if (!active && window->start > time)
            return window;
        // The start belongs to the window and the end does not: one from 10 to 20 is open at 10
        // and closed at 20. An end of 0 means it never closes.
        if (active && window->start <= time && (window->end == 0.0f || window->end > time))
            return window;
    }
    return nullptr;
}

PlacementEntry* PlacementEntry::New()
{
    return static_cast<PlacementEntry*>(tressel::NewObject(tressel::ClassOf<PlacementEntry>()));
}

StepGroup* StepGroup::New()
{
    auto* group = static_cast<StepGroup*>(tressel::NewObject(tressel::ClassOf<StepGroup>()));
    group->steps = tressel::NewList<SequenceStep*>();
    return group;
}

SequenceTables* SequenceTables::New()
{
    // The five tables are created empty, so lookups before LoadAll already work and report unknown
    // ids.
    auto* tables = static_cast<SequenceTables*>(tressel::NewObject(tressel::ClassOf<SequenceTables>()));
    tables->sequences = IdTable::New();
    tables->steps = IdTable::New();
    tables->placements = IdTable::New();
    tables->groups = IdTable::New();
    tables->groupSteps = IdTable::New();
    return tables;
}

// Stops at the first loader that fails: tables loaded before it keep their new records, and later
// ones keep what they had. Only a false result is handled here; exceptions raised by a loader pass
// on to the caller.
bool SequenceTables::LoadAll()
{
    if (!LoadSequences())
    {
        LuaLog::Warning("SequenceTables: the sequence files did not load");
        return false;
    }
    if (!LoadPlacements())
    {
        LuaLog::Warning("SequenceTables: the placement file did not load");
        return false;
    }
    if (!LoadGroups())
    {
        LuaLog::Warning("SequenceTables: the step group file did not load");
        return false;
    }
    return true;
}

// Fills sequences and steps together from both files. On false or an exception, the records read
// up to that point stay in the tables.
bool SequenceTables::LoadSequences()
{
    // Both are cleared, or a reload would find the old steps by id and reuse them instead of
    // reading the new data.
    sequences->Clear();
    steps->Clear();
    // The two files share one set of ids, so a sequence in the second may not repeat an id of the
    // first.
    for (const char* file : {kSequenceFile1, kSequenceFile2})
    {
        const XmlNode root = DataConvert::ReadDataFile(file);
        for (const XmlNode& node : RootChildren(root, file))
        {
            const int32_t id = Int(node, kId);
            if (sequences->Contains(id))
            {
                LuaLog::Warning("SequenceTables: sequence id appears twice: " + std::to_string(id));
                return false;
            }
            SequenceEntry* entry = SequenceEntry::New();
            entry->kind = Int(node, kKind);
            entry->id = id;
            entry->name = DataConvert::Text(node, "name");
            entry->valueA = Int(node, "a");
            entry->valueB = Int(node, "b");
            // An attribute that is present but empty is not converted and leaves the flag as New
            // made it; an absent one is passed to Int as null. The same holds for flag1 below.
            const std::string* flag2 = node.Attribute("flag2");
            if (flag2 == nullptr || !flag2->empty())
                entry->flagB = Int(flag2) != 0;
            const std::string* flag1 = node.Attribute("flag1");
            if (flag1 == nullptr || !flag1->empty())
                entry->flagA = Int(flag1) != 0;
            // First values only: an extra node among the children replaces both.
            entry->paramA = Float(node, "pa");
            entry->paramB = Float(node, "pb");
            // Added before its children are read; the table holds the same object, so what is
            // filled in below shows there too. The check above means the id is still free.
            sequences->Add(id, entry);
            for (const XmlNode& child : node.children)
            {
                if (child.tag == kStepNode)
                {
                    const int32_t stepId = Int(child, kId);
                    // The first node read with a given id defines the step. If step 7 has time 1.5
                    // there and time 2 in a later sequence, both sequences use 1.5, and the later
                    // node's other step attributes are not read.
                    auto* step = steps->Get<SequenceStep>(stepId);
                    if (step == nullptr)
                    {
                        step = ReadSequenceStep(child, stepId);
                        steps->Add(stepId, step);
                    }
                    tressel::ListAdd(entry->steps, step);
                    entry->stepCount = tressel::ListCount(entry->steps);
                    // The label is taken from the node and not from the shared step, so each
                    // sequence can label the same step differently. The attribute must be there,
                    // though it may be empty.
                    const std::string* label = child.Attribute("label");
                    if (label == nullptr)
                        tressel::RaiseNullReference("step %d of sequence %d has no label", stepId, id);
                    // A label of one character or none is left out, so labels can be shorter than
                    // steps and its indexes need not match theirs.
                    if (label->size() > 1)
                        tressel::ListAdd(entry->labels, DataConvert::Text(label));
                    // Uses the duration of the shared step, which may differ from the time written
                    // on this node.
                    entry->totalStepTime += step->duration;
                }
                else if (child.tag == kExtraNode)
                {
                    // A second extra node in the same sequence would overwrite the values of the
                    // first.
                    entry->hasExtra = true;
                    entry->extraKind = Int(child, "extraKind");
                    entry->extraValue = Int(child, kKind);
                    entry->extraA = Float(child, "x1");
                    // These replace the values read from pa and pb on the sequence node.
                    entry->paramA = Float(child, "x2");
                    entry->paramB = Float(child, "x3");
                    // Only exactly 1 sets these flags, whereas flagA and flagB take any number but
                    // 0: a 2 gives false here and true there.
                    entry->extraFlagA = Int(child, "f1") == 1;
                    entry->extraFlagB = Int(child, "f2") == 1;
                    entry->extraFlagC = Int(child, "f3") == 1;
                }
                else if (child.tag == kWindowNode)
                {
                    TimeWindow* window = TimeWindow::New();
                    // The kind attribute goes to value and extraKind to windowKind, the same
                    // pairing as extraValue and extraKind of the extra node.
                    window->value = Int(child, kKind);
                    window->windowKind = Int(child, "extraKind");
                    window->start = Float(child, "start");
                    window->end = Float(child, "end");
                    window->paramA = Float(child, "pa");
                    window->paramB = Float(child, "pb");
                    tressel::ListAdd(entry->windows, window);
                }
            }
        }
    }
    return true;
}

// Unlike the other two loaders, it turns an exception from a single record into a log entry and a
// false result. Reading the file and checking its root happen outside the try, so exceptions from
// there still reach the caller.
bool SequenceTables::LoadPlacements()
{
    placements->Clear();
    const XmlNode root = DataConvert::ReadDataFile(kPlacementFile);
    for (const XmlNode& node : RootChildren(root, kPlacementFile))
    {
        try
        {
            const int32_t id = Int(node, kId);
            // Ids must be unique: a repeat ends the load, and the placements read before it remain
            // in the table.
            if (placements->Contains(id))
            {
                LuaLog::Warning("SequenceTables: a placement id appears twice");
                return false;
            }
            PlacementEntry* entry = PlacementEntry::New();
            entry->id = id;
            entry->name = DataConvert::Text(node, "name");
            entry->time = Float(node, kTime);
            entry->anchor = DataConvert::Text(node, "anchor");
            entry->offset = MovraEngine::Vector3(Float(node, "ox"), Float(node, "oy"), Float(node, "oz"));
            entry->rotation = MovraEngine::Vector3(Float(node, "rx"), Float(node, "ry"), Float(node, "rz"));
            entry->value = Int(node, "value");
            entry->flagA = DataConvert::Bool(node, "flagA");
            entry->flagB = DataConvert::Bool(node, "flagB");
            entry->flagC = DataConvert::Bool(node, "flagC");
            const std::string* option = node.Attribute("option");
            // An absent option becomes -1, which keeps it apart from a written 0.
            entry->option = option == nullptr ? -1 : Int(option);
            // Added only when every attribute has been read, so a record that fails halfway never
            // gets into the table.
            placements->Add(id, entry);
        }
        catch (...)
        {
            // The node is logged in full because the exception alone may not tell which record
            // caused it.
            LuaLog::Error("SequenceTables: a placement record does not read: " + node.ToXml());
            // Must run inside the handler, while there is still a current exception to describe.
            LuaLog::Error(DescribeCurrentException());
            return false;
        }
    }
    return true;
}

// Reads groups that own their steps. Nothing is looked up in the steps table, so a group step
// shares no data with a sequence step of the same id.
bool SequenceTables::LoadGroups()
{
    groups->Clear();
    groupSteps->Clear();
    const XmlNode root = DataConvert::ReadDataFile(kGroupFile);
    for (const XmlNode& node : RootChildren(root, kGroupFile))
    {
        const int32_t id = Int(node, kId);
        if (groups->Contains(id))
        {
            LuaLog::Warning("SequenceTables: step group id appears twice: " + std::to_string(id));
            return false;
        }
        StepGroup* group = StepGroup::New();
        group->id = id;
        for (const XmlNode& child : node.children)
        {
            // Children of any other kind are passed over without a message.
            if (child.tag != kStepNode)
                continue;
            // Only the attributes below are read for a group step; its other fields stay as New
            // left them.
            SequenceStep* step = SequenceStep::New();
            step->kind = Int(child, kKind);
            step->id = Int(child, kId);
            // The slot attribute has no field of its own and is kept in the first place of listA.
            SetAt(step->listA, 0, Int(child, "slot"));
            step->valueE = Int(child, kValueE);
            step->valueF = Int(child, kValueF);
            // The group's list keeps every step, repeated ids included. If step 5 is in groups 1
            // and 2, each list has its own object, and GetGroupStep(5) gives the one from group 2.
            tressel::ListAdd(group->steps, step);
            // A repeated step id: the later step replaces the earlier one in the lookup.
            groupSteps->Set(step->id, step);
        }
        // Added after its steps, so an exception among them leaves the group out, though steps
        // already read remain in groupSteps.
        groups->Add(id, group);
    }
    return true;
}

// Returns null for an unknown id after a warning with the script's call stack, so callers must
// check the result.
SequenceEntry* SequenceTables::GetSequence(int32_t id)
{
    if (auto* entry = sequences->Get<SequenceEntry>(id))
        return entry;
    LuaLog::Warning(WithTraceback("SequenceTables: no sequence " + std::to_string(id)));
    return nullptr;
}

// Searches the steps of sequences only; a step that appears just in a group is found through
// GetGroupStep.
SequenceStep* SequenceTables::GetStep(int32_t id)
{
    if (auto* step = steps->Get<SequenceStep>(id))
        return step;
    LuaLog::Warning(WithTraceback("SequenceTables: no step " + std::to_string(id)));
    return nullptr;
}

StepGroup* SequenceTables::GetGroup(int32_t id)
{
    // Id 0 stands for no group, so it gives null without a warning; other unknown ids are logged.
    if (id == 0)
        return nullptr;
    if (auto* group = groups->Get<StepGroup>(id))
        return group;
    LuaLog::Warning("SequenceTables: no step group " + std::to_string(id));
    return nullptr;
}

SequenceStep* SequenceTables::GetGroupStep(int32_t id)
{
    // This lookup spans all groups, so no group id is needed; GetGroup leads to the steps of one
    // group in their file order.
    if (auto* step = groupSteps->Get<SequenceStep>(id))
        return step;
    LuaLog::Warning(WithTraceback("SequenceTables: no group step " + std::to_string(id)));
    return nullptr;
}

PlacementEntry* SequenceTables::GetPlacement(int32_t id)
{
    // As with groups, 0 means no placement and is answered quietly.
    if (id == 0)
        return nullptr;
    if (auto* entry = placements->Get<PlacementEntry>(id))
        return entry;
    LuaLog::Warning("SequenceTables: no placement " + std::to_string(id));
    return nullptr;
}

// Makes the records and their lookups available to scripts. The quoted names are what scripts
// write, so changing one breaks the scripts that use it, while a C++ member can be renamed if its
// text stays. Each chain ends with Commit.
void RegisterSequenceTablesBindings()
{
    LuaClass<SequenceStep>("SequenceStep")
        .Field<&SequenceStep::kind>("kind")
        .Field<&SequenceStep::stepType>("stepType")
        .Field<&SequenceStep::id>("id")
        .Field<&SequenceStep::duration>("duration")
        .Field<&SequenceStep::resource>("resource")
        .Field<&SequenceStep::valueA>("valueA")
        .Field<&SequenceStep::valueB>("valueB")
        .Field<&SequenceStep::flagA>("flagA")
        .Field<&SequenceStep::listA>("listA")
        .Field<&SequenceStep::listB>("listB")
        .Field<&SequenceStep::flagB>("flagB")
        .Field<&SequenceStep::valueC>("valueC")
        .Field<&SequenceStep::valueD>("valueD")
        .Field<&SequenceStep::valueE>("valueE")
        .Field<&SequenceStep::valueF>("valueF")
        .Field<&SequenceStep::param>("param")
        .Commit();
    LuaClass<TimeWindow>("TimeWindow")
        .Field<&TimeWindow::value>("value")
        .Field<&TimeWindow::windowKind>("windowKind")
        .Field<&TimeWindow::start>("start")
        .Field<&TimeWindow::end>("end")
        .Field<&TimeWindow::paramA>("paramA")
        .Field<&TimeWindow::paramB>("paramB")
        .Commit();
    // Scripts see both totalStepTime, the sum from loading, and TotalStepTime, which adds up anew;
    // the two names differ only in the first letter.
    LuaClass<SequenceEntry>("SequenceEntry")
        .Field<&SequenceEntry::kind>("kind")
        .Field<&SequenceEntry::id>("id")
        .Field<&SequenceEntry::name>("name")
        .Field<&SequenceEntry::valueA>("valueA")
        .Field<&SequenceEntry::valueB>("valueB")
        .Field<&SequenceEntry::flagB>("flagB")
        .Field<&SequenceEntry::flagA>("flagA")
        .Field<&SequenceEntry::steps>("steps")
        .Field<&SequenceEntry::stepCount>("stepCount")
        .Field<&SequenceEntry::windows>("windows")
        .Field<&SequenceEntry::hasExtra>("hasExtra")
        .Field<&SequenceEntry::extraKind>("extraKind")
        .Field<&SequenceEntry::extraValue>("extraValue")
        .Field<&SequenceEntry::extraA>("extraA")
        .Field<&SequenceEntry::paramA>("paramA")
        .Field<&SequenceEntry::paramB>("paramB")
        .Field<&SequenceEntry::reservedInt>("reservedInt")
        .Field<&SequenceEntry::reservedFloat>("reservedFloat")
        .Field<&SequenceEntry::extraFlagA>("extraFlagA")
        .Field<&SequenceEntry::extraFlagB>("extraFlagB")
        .Field<&SequenceEntry::extraFlagC>("extraFlagC")
        .Field<&SequenceEntry::totalStepTime>("totalStepTime")
        .Field<&SequenceEntry::labels>("labels")
        .Method<&SequenceEntry::IsKindOneOrFour>("IsKindOneOrFour")
        .Method<&SequenceEntry::IsKindOne>("IsKindOne")
        .Method<&SequenceEntry::IsKindOneAlt>("IsKindOneAlt")
        .Method<&SequenceEntry::TotalStepTime>("TotalStepTime")
        .Method<&SequenceEntry::GetStepAt>("GetStepAt")
        .Method<&SequenceEntry::HasWindow>("HasWindow")
        .Method<&SequenceEntry::FindWindow>("FindWindow")
        .Commit();
    LuaClass<PlacementEntry>("PlacementEntry")
        .Field<&PlacementEntry::id>("id")
        .Field<&PlacementEntry::name>("name")
        .Field<&PlacementEntry::time>("time")
        .Field<&PlacementEntry::anchor>("anchor")
        .Field<&PlacementEntry::offset>("offset")
        .Field<&PlacementEntry::rotation>("rotation")
        .Field<&PlacementEntry::value>("value")
        .Field<&PlacementEntry::flagA>("flagA")
        .Field<&PlacementEntry::flagB>("flagB")
        .Field<&PlacementEntry::flagC>("flagC")
        .Field<&PlacementEntry::option>("option")
        .Commit();
    LuaClass<StepGroup>("StepGroup").Field<&StepGroup::id>("id").Field<&StepGroup::steps>("steps").Commit();
    // Of the classes bound here only this one offers New, so scripts get their records from its
    // lookups. The three separate loaders are not bound; scripts load everything through LoadAll.
    LuaClass<SequenceTables>("SequenceTables")
        .Static<&SequenceTables::New>("New")
        .Method<&SequenceTables::LoadAll>("LoadAll")
        .Method<&SequenceTables::GetSequence>("GetSequence")
        .Method<&SequenceTables::GetStep>("GetStep")
        .Method<&SequenceTables::GetGroup>("GetGroup")
        .Method<&SequenceTables::GetGroupStep>("GetGroupStep")
        .Method<&SequenceTables::GetPlacement>("GetPlacement")
        .Method<&SequenceTables::HasPlacement>("HasPlacement")
        .Method<&SequenceTables::SequenceCount>("SequenceCount")
        .Method<&SequenceTables::StepCount>("StepCount")
        .Method<&SequenceTables::PlacementCount>("PlacementCount")
        .Method<&SequenceTables::GroupCount>("GroupCount")
        .Commit();
}
} // namespace Game
