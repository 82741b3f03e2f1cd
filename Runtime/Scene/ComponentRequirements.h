#pragma once
// The built-in table of component requirements: which component classes a game object
// must already hold before a class can be added, which classes cannot share a game
// object, and which classes may appear more than once. Built once, on the first query.
#include <vector>

typedef std::vector<int> ComponentClassList;

// Sorted ascending, without duplicates; owned by the table until shut-down.
const ComponentClassList& GetRequiredComponentClasses(int classId);
const ComponentClassList& GetConflictingComponentClasses(int classId);
bool AllowsMultipleComponents(int classId);

void InitComponentRequirements();
// Start-up and shut-down of the table's storage (the start-up callbacks call them).
void CreateComponentRequirementStorage();
void DestroyComponentRequirementStorage();
