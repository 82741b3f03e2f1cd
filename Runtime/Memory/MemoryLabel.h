// Memory labels: the number every allocation and free carries to say what the
// memory is for. 0 to 86 are built in; numbers above the count are custom labels.
#pragma once
#include <cstdint>

typedef int32_t MemoryLabel;

enum { kMemoryLabelCount = 87 };

// Fixed at start-up by InitMemoryLabelConstants, before any allocation is routed.
extern MemoryLabel MEMORY_LABEL_NEW_DELETE;  // 2 "NewDelete"
extern MemoryLabel MEMORY_LABEL_GAMEOBJECT;  // 40 "BaseObject"
extern MemoryLabel MEMORY_LABEL_STRING;      // 56 "String"
extern MemoryLabel MEMORY_LABEL_FALLBACK;    // 57 "StaticString"
extern MemoryLabel MEMORY_LABEL_TYPETREE;    // 65 "TypeTree"
extern MemoryLabel MEMORY_LABEL_TEMP_THREAD; // 79 "TempAlloc"

void InitMemoryLabelConstants();

// Display name of a label; "Custom" for anything above the built-in ones.
const char* GetMemoryLabelName(MemoryLabel label);
