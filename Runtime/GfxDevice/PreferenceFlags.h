#pragma once
// Text and yes/no values in the player preferences (the hardware report remembers with
// them whether it was sent). Flags are stored as "yes" and "no", compared exactly.
#include <string>

std::string ReadPreferenceString(const std::string& key);
bool ReadPreferenceFlag(const std::string& key, bool defaultValue);
void WritePreferenceString(const std::string& key, const std::string& value);
void WritePreferenceFlag(const std::string& key, bool value);
