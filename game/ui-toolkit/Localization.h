#pragma once
// The process-wide table of translated texts: a comma-separated table with one column
// per language from the game's resources (or a key-value asset named after the language),
// the chosen language kept in the player preferences, and lookups by key that fall back
// to the key itself. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/tressel/Object.h"

namespace XUI
{
struct Localization
{
    using LegacyTable = std::unordered_map<std::string, std::string>;
    using Table = std::unordered_map<std::string, std::vector<std::string>>;
    // Loads a text asset of the resources: its bytes and name; false when there is none.
    using AssetSource = std::function<bool(const std::string& path, std::vector<uint8_t>& bytes, std::string& name)>;

    static constexpr const char* kLanguagePreference = "Language";
    static constexpr const char* kDefaultLanguage = "English";
    static constexpr const char* kTablePath = "Localization";
    static constexpr const char* kKeyHeader = "KEY";
    static constexpr const char* kVariantSuffix = " Mobile";
    static constexpr const char* kLocalizeMessage = "OnLocalize";

    static std::string Get(const std::string& key);
    static tressel::String* Get(tressel::String* key);
    static bool Exists(const std::string& key);
    static std::string get_language();
    static void set_language(const std::string& value);
    static tressel::String* GetLanguage();
    static void SetLanguage(tressel::String* value);
    static const std::vector<std::string>& get_knownLanguages();
    static const Table& get_dictionary();
    static void set_dictionary(const Table* table);
    static bool LoadCsv(const uint8_t* bytes, size_t size);
    static void LoadKeyValue(const std::string& assetName, const uint8_t* bytes, size_t size);
    static void SetLegacyTable(const std::string& languageName, const LegacyTable& table);
    // Obsolete: the store is always active.
    static bool IsActive() { return true; }
    static constexpr const char* kIsActiveObsoleteText =
        "Localization is now always active. You no longer need to check this property.";
    // Obsolete: Get under its former name.
    static std::string LookUp(const std::string& key) { return Get(key); }
    static constexpr const char* kLookUpObsoleteText = "Use Localization.Get instead";

    // Forgets everything loaded (tests and a restart of the store).
    static void Reset();
    // Replaces where text assets come from (the engine's resources by default; a test seam).
    static void SetAssetSource(AssetSource source);
    // A language name usable as a resource path: letters, digits, '_', '-' and spaces.
    static bool IsPlainName(const std::string& name);

private:
    static bool LoadTables(const std::string& languageName);
    static bool LoadAndSelect(const std::string& language);
    static void LoadOnFirstUse();
    static bool SelectLanguage(const std::string& language);
    static void AddCsvRow(const std::vector<std::string>& row);
    static std::string StoredLanguage();
};
} // namespace XUI
