#pragma once
// Player preferences: small named integers and texts that survive restarts, kept in
// the application's user defaults. Keys map "@" to "_"; an integer read answers only
// for whole numbers, a text read only for texts. Main thread only.
#include <string>

class NSUserDefaults;

namespace PlayerPrefs
{
bool SetInt(const std::string& key, int value);
bool SetString(const std::string& key, const std::string& value);
int GetInt(const std::string& key, int defaultValue = 0);
std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
// Writes the preferences to their file; false (reported) when it cannot be written.
bool Save();

// The stored form of a key: every "@" replaced by "_".
std::string StoredKey(const std::string& key);

// The store in use: the standard user defaults unless one was set (tests).
NSUserDefaults& GetStore();
void SetStore(NSUserDefaults* store);
}

// Conveniences for engine code with plain character keys.
std::string GetPlayerPrefsString(const char* key, const char* defaultValue);
void SetPlayerPrefsString(const char* key, const char* value);
