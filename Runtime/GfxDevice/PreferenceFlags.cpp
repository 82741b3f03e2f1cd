/*
 * Keeps flags as text on top of the plain string functions, so both kinds of value end up as
 * PlayerPrefs strings.
 */
#include "Runtime/GfxDevice/PreferenceFlags.h"

#include "Runtime/Player/PlayerPrefs.h"

std::string ReadPreferenceString(const std::string& key)
{
    return PlayerPrefs::GetString(key, std::string());
}

bool ReadPreferenceFlag(const std::string& key, bool defaultValue)
{
    const std::string value = ReadPreferenceString(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    // Any other text, such as "Yes" or "1", gives the caller's default.
    return defaultValue;
}

void WritePreferenceString(const std::string& key, const std::string& value)
{
    PlayerPrefs::SetString(key, value);
}

void WritePreferenceFlag(const std::string& key, bool value)
{
    WritePreferenceString(key, value ? "yes" : "no");
}
