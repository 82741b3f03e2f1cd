#pragma once
// The records the Game Center layer hands to the managed social platform, laid out as the
// managed value types "GcUserProfileData", "GcAchievementDescriptionData", "GcAchievementData"
// and "GcScoreData" (the managed side registers these very structs).
#include <cstdint>

#include "platform/tressel/Object.h"

namespace GameCenterRecords
{
struct GcUserProfileData
{
    tressel::String* userName; // alias
    tressel::String* userID;
    int32_t isFriend;
    tressel::Object* image; // texture or null
};

struct GcAchievementDescriptionData
{
    tressel::String* identifier;
    tressel::String* title;
    tressel::Object* image; // null: images come apart
    tressel::String* achievedDescription;
    tressel::String* unachievedDescription;
    int32_t hidden;
    int32_t points;
};

struct GcAchievementData
{
    tressel::String* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate; // seconds since 1970
};

struct GcScoreData
{
    tressel::String* category;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date; // seconds since 1970
    tressel::String* formattedValue;
    tressel::String* playerID;
    int32_t rank;
};

static_assert(sizeof(GcAchievementData) == 32, "GcAchievementData is 32 bytes");
static_assert(sizeof(GcScoreData) == 48, "GcScoreData is 48 bytes");
} // namespace GameCenterRecords
