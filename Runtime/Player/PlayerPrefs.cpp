/*
 * Reads and writes preferences through one user defaults store, with each key passing through
 * StoredKey first so that reads, writes and deletions meet at the same entry. Setters only hand
 * the value to the store; Save asks it to synchronize and reports the outcome.
 */
#include "Runtime/Player/PlayerPrefs.h"

#include "platform/uikit/NSUserDefaults.h"

namespace
{
NSUserDefaults* g_Store = nullptr;
}

namespace PlayerPrefs
{
// Distinct keys can share an entry: "a@b" and "a_b" both become "a_b", so the later write wins.
std::string StoredKey(const std::string& key)
{
    std::string stored = key;
    for (char& c : stored)
    {
        if (c == '@')
            c = '_';
    }
    return stored;
}

NSUserDefaults& GetStore()
{
    return g_Store != nullptr ? *g_Store : NSUserDefaults::standardUserDefaults();
}

// The pointer is kept, not owned, so the store must outlive its use here; null brings back the
// standard defaults.
void SetStore(NSUserDefaults* store)
{
    g_Store = store;
}

bool SetInt(const std::string& key, int value)
{
    GetStore().setInteger(StoredKey(key), value);
    return true;
}

bool SetString(const std::string& key, const std::string& value)
{
    GetStore().setString(StoredKey(key), value);
    return true;
}

// A stored true reads as 1, while a stored text "5" gives the default.
int GetInt(const std::string& key, int defaultValue)
{
    PlistValue value;
    if (!GetStore().objectForKey(StoredKey(key), value))
        return defaultValue;
    // Whole numbers and booleans count (a stored boolean is a one-byte number); reals do not.
    if (const int64_t* number = value.AsInteger())
        return static_cast<int>(*number);
    if (const bool* flag = value.AsBoolean())
        return *flag ? 1 : 0;
    return defaultValue;
}

std::string GetString(const std::string& key, const std::string& defaultValue)
{
    PlistValue value;
    if (!GetStore().objectForKey(StoredKey(key), value) || !value.Is(PlistValue::kString))
        return defaultValue;
    return *value.AsString();
}

bool HasKey(const std::string& key)
{
    return GetStore().hasObjectForKey(StoredKey(key));
}

void DeleteKey(const std::string& key)
{
    GetStore().removeObjectForKey(StoredKey(key));
}

bool Save()
{
    return GetStore().synchronize();
}
}

// A null key is treated as the empty key.
std::string GetPlayerPrefsString(const char* key, const char* defaultValue)
{
    return PlayerPrefs::GetString(key != nullptr ? key : "", defaultValue != nullptr ? defaultValue : "");
}

void SetPlayerPrefsString(const char* key, const char* value)
{
    PlayerPrefs::SetString(key != nullptr ? key : "", value != nullptr ? value : "");
}
