#pragma once
// The process's own argument vector and the questions the engine asks of it:
// whether an option ("-name", any letter case) is present and which values follow it.
#include <string>
#include <vector>

// Options the engine itself looks for.
inline constexpr const char* kBatchModeArgument = "batchmode";
inline constexpr const char* kAutomatedArgument = "automated";
inline constexpr const char* kAudioProfilerArgument = "audioprofiler";

// Stores the vector (not copied: it must outlive the engine) and evaluates
// "batchmode" and "automated" once.
void SetupArgv(int argc, const char* const* argv);
bool HasArgument(const char* name);
// The arguments after the first "-name", up to the next one that begins with "-".
std::vector<std::string> GetValuesForArgument(const char* name);
std::string GetFirstValueForArgument(const char* name);
// True when neither "batchmode" nor "automated" was given.
bool IsInteractiveSession();
