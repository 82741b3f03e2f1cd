#pragma once
// SequenceTables: the reader of the sequence, placement and step-group data files. Scripts
// construct it, call LoadAll once and look records up by id; every record field is readable
// and writable from Lua, where the meaning of most of them lives.
#include <cstdint>

#include "game/systems/data/IdTable.h"
#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace Game
{
struct SequenceStep : tressel::Object
{
    int32_t kind;
    int32_t stepType;
    int32_t id;
    float duration;
    tressel::String* resource;
    int32_t valueA;
    int32_t valueB;
    bool flagA;
    // Four entries each, made with the step.
    tressel::List<int32_t>* listA;
    tressel::List<int32_t>* listB;
    bool flagB;
    int32_t valueC, valueD, valueE, valueF;
    float param;

    static SequenceStep* New();
};

struct TimeWindow : tressel::Object
{
    int32_t value;
    int32_t windowKind;
    float start;
    // 0: open-ended.
    float end;
    float paramA;
    float paramB;

    static TimeWindow* New();
};

struct SequenceEntry : tressel::Object
{
    int32_t kind;
    int32_t id;
    tressel::String* name;
    int32_t valueA;
    int32_t valueB;
    bool flagB;
    bool flagA;
    tressel::List<SequenceStep*>* steps;
    int32_t stepCount;
    tressel::List<TimeWindow*>* windows;
    bool hasExtra;
    int32_t extraKind;
    int32_t extraValue;
    float extraA;
    float paramA;
    float paramB;
    int32_t reservedInt;
    float reservedFloat;
    bool extraFlagA;
    bool extraFlagB;
    bool extraFlagC;
    float totalStepTime;
    tressel::List<tressel::String*>* labels;

    static SequenceEntry* New();
    bool IsKindOneOrFour() { return kind == 4 || kind == 1; }
    bool IsKindOne() { return kind == 1; }
    bool IsKindOneAlt() { return kind == 1; }
    // Recomputed from the steps each time.
    float TotalStepTime();
    // Null (and a log line naming the entry and the index) outside [0, step count).
    SequenceStep* GetStepAt(int32_t index);
    // A negative kind matches every window, a value of 0 every value.
    bool HasWindow(int32_t windowKind, int32_t value);
    // Inactive: the first window starting after time. Active: the first open at time.
    TimeWindow* FindWindow(bool active, float time);
};

struct PlacementEntry : tressel::Object
{
    int32_t id;
    tressel::String* name;
    float time;
    tressel::String* anchor;
    MovraEngine::Vector3 offset;
    MovraEngine::Vector3 rotation;
    int32_t value;
    bool flagA, flagB, flagC;
    // -1 when the attribute is absent.
    int32_t option;

    static PlacementEntry* New();
};

struct StepGroup : tressel::Object
{
    int32_t id;
    tressel::List<SequenceStep*>* steps;

    static StepGroup* New();
};

struct SequenceTables : tressel::Object
{
    IdTable* sequences;
    IdTable* steps;
    IdTable* placements;
    IdTable* groups;
    IdTable* groupSteps;

    static constexpr const char* kSequenceFile1 = "sequences.xml";
    static constexpr const char* kSequenceFile2 = "sequences_extra.xml";
    static constexpr const char* kPlacementFile = "placements.xml";
    static constexpr const char* kGroupFile = "step_groups.xml";

    static SequenceTables* New();
    // The three loaders in order; the first that fails is logged and ends it with false.
    bool LoadAll();
    // Malformed numbers raise (the tables keep what was read); a duplicate id fails with false.
    bool LoadSequences();
    // Any error in a record is logged with the record's XML and answers false.
    bool LoadPlacements();
    bool LoadGroups();

    SequenceEntry* GetSequence(int32_t id);
    SequenceStep* GetStep(int32_t id);
    // Id 0 answers null without a warning.
    StepGroup* GetGroup(int32_t id);
    SequenceStep* GetGroupStep(int32_t id);
    PlacementEntry* GetPlacement(int32_t id);
    bool HasPlacement(int32_t id) { return placements->Contains(id); }

    int32_t SequenceCount() { return sequences->Count(); }
    int32_t StepCount() { return steps->Count(); }
    int32_t PlacementCount() { return placements->Count(); }
    int32_t GroupCount() { return groups->Count(); }
};

void RegisterSequenceTablesBindings();
} // namespace Game
