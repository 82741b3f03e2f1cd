#pragma once
// Native bodies of the internal calls of TextGenerator, Font, GUITexture, GUIText and
// GUILayer. A managed TextGenerator owns a native result record outright: its address sits
// in the object's first field, set by Init and cleared when the record is freed, so that
// later calls raise instead of reading freed memory.
#include <cstdint>

#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/TextLayout/TextGeneration.h"

// Keeps the unit whose static bodies supply these internal calls in the program; call before
// the run time starts.
void RegisterTextBindings();

namespace TextBindings
{
// The result record of a managed text generator, or null (no generator, or disposed).
TextGenerationResult* GeneratorRecord(ScriptingObjectPtr generator);
// Records alive now (made by Init, not yet freed): lets tests see that each is freed once.
int64_t LiveGeneratorRecords();
} // namespace TextBindings
