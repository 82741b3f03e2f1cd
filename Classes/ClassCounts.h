#pragma once
// The objects a run made per class, for the check that the demo reaches every component it is
// meant to show (movra-player --class-counts FILE).
#include <string>

void StartClassCounts();
// Writes "native NAME COUNT" lines (engine objects), then "managed NAME COUNT" lines, each
// ordered by name. False with `error` set when the file cannot be written.
bool WriteClassCounts(const std::string& path, std::string& error);
