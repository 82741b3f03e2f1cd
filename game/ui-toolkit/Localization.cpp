/*
 * Looks up translated texts by key in one shared state with two stores: table keeps a row of texts
 * per key, read at languageIndex, and legacyTable keeps one text per key for a single language.
 * The first lookup goes through LoadOnFirstUse to LoadAndSelect, where LoadTables tries to fill
 * one of the stores and SelectLanguage picks the column. Taking up a language writes it to the
 * player preferences and ends with a broadcast, so listeners that read texts at once get the new
 * ones. While languageIndex is -1, lookups use legacyTable alone.
 */
#include "game/ui-toolkit/Localization.h"

#include <cstring>

#include "game/ui-toolkit/TextBytesReader.h"
#include "game/ui-toolkit/UIRoot.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
struct LocalizationState
{
    // True once a load was tried, even if nothing was found; SetLegacyTable turns it back to
    // false.
    bool loaded = false;
    std::vector<std::string> knownLanguages;
    Localization::LegacyTable legacyTable;
    Localization::Table table;
    // Position in a row of table, not counting the key cell; -1 means no column is selected.
    int32_t languageIndex = -1;
    std::string currentLanguage;
    Localization::AssetSource source;
};

LocalizationState& State()
{
    static LocalizationState state;
    return state;
}

tressel::String* Managed(const std::string& text) { return tressel::NewStringWithLength(text.data(), text.size()); }

void LogLocalization(bool error, const std::string& text)
{
    if (error)
        MovraEngine::Debug::LogError(Managed(text));
    else
        MovraEngine::Debug::LogWarning(Managed(text));
}

bool LoadResourceText(const std::string& path, std::vector<uint8_t>& bytes, std::string& name)
{
    MovraEngine::Object* loaded =
        MovraEngine::Resources::Load(Managed(path), MovraEngine::TypeOfClass<MovraEngine::TextAsset>());
    auto* asset = MovraEngine::AsInstance<MovraEngine::TextAsset>(loaded);
    if (!MovraEngine::Object::op_Implicit(asset))
        return false;
    tressel::ArrayOf<uint8_t>* data = asset->get_bytes();
    bytes.assign(data ? data->Items() : nullptr, data ? data->Items() + data->length : nullptr);
    name = tressel::StringToUtf8(asset->get_name());
    return true;
}

bool LoadAsset(const std::string& path, std::vector<uint8_t>& bytes, std::string& name)
{
    LocalizationState& s = State();
    return s.source ? s.source(path, bytes, name) : LoadResourceText(path, bytes, name);
}

tressel::ArrayOf<uint8_t>* ManagedBytes(const uint8_t* bytes, size_t size)
{
    auto* array = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(size));
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (size > 0)
        std::memcpy(array->Items(), bytes, size);
    return array;
}

void BroadcastLocalize() { UIRoot::Broadcast(tressel::NewString(Localization::kLocalizeMessage)); }
} // namespace

void Localization::Reset()
{
    AssetSource source = std::move(State().source);
    State() = LocalizationState();
    State().source = std::move(source);
}

void Localization::SetAssetSource(AssetSource source) { State().source = std::move(source); }

bool Localization::IsPlainName(const std::string& name)
{
    if (name.empty() || name.size() > 64 || name.front() == ' ' || name.back() == ' ')
        return false;
    // The unsigned type matters: isalnum is undefined for negative values, which bytes of
    // non-ASCII text can be as plain char. Slashes and dots fail the test, so a name cannot point
    // into another folder.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == ' '))
            return false;
    return true;
}

std::string Localization::StoredLanguage()
{
    tressel::String* stored = MovraEngine::PlayerPrefs::GetString(tressel::NewString(kLanguagePreference),
                                                                  tressel::NewString(kDefaultLanguage));
    return tressel::StringToUtf8(stored);
}

// Tries the variant before the plain key, and the selected column before legacyTable. For "ok" it
// looks for "ok Mobile" in table, then in legacyTable, then for "ok" in the same order; if none
// matches, the key is returned.
std::string Localization::Get(const std::string& key)
{
    LocalizationState& s = State();
    if (!s.loaded)
        LoadOnFirstUse();
    const std::string variant = key + kVariantSuffix;
    bool variantTooShort = false;
    if (s.languageIndex != -1)
    {
        auto entry = s.table.find(variant);
        if (entry != s.table.end())
        {
            if (static_cast<size_t>(s.languageIndex) < entry->second.size())
                return entry->second[static_cast<size_t>(s.languageIndex)];
            // A variant row too short for the column also rules out a legacy variant; the plain
            // key is tried next.
            variantTooShort = true;
        }
    }
    if (!variantTooShort && (s.languageIndex == -1 || s.table.find(variant) == s.table.end()))
    {
        auto legacy = s.legacyTable.find(variant);
        if (legacy != s.legacyTable.end())
            return legacy->second;
    }
    if (s.languageIndex != -1)
    {
        auto entry = s.table.find(key);
        if (entry != s.table.end())
            return static_cast<size_t>(s.languageIndex) < entry->second.size()
                       ? entry->second[static_cast<size_t>(s.languageIndex)]
                       : key;
    }
    auto legacy = s.legacyTable.find(key);
    return legacy != s.legacyTable.end() ? legacy->second : key;
}

tressel::String* Localization::Get(tressel::String* key)
{
    if (key == nullptr)
        return nullptr;
    return Managed(Get(tressel::StringToUtf8(key)));
}

// Ignores the selected column, so it can be true for a key whose row is too short and for which
// Get returns the key.
bool Localization::Exists(const std::string& key)
{
    LocalizationState& s = State();
    if (!s.loaded)
        LoadOnFirstUse();
    const std::string variant = key + kVariantSuffix;
    return s.table.count(variant) || s.legacyTable.count(variant) || s.table.count(key) || s.legacyTable.count(key);
}

// Settles the language on the first call: the stored preference, else the first known language,
// else kDefaultLanguage. Loading a key-value asset replaces currentLanguage with the asset's name,
// so the result is read from the state afterwards.
std::string Localization::get_language()
{
    LocalizationState& s = State();
    if (s.currentLanguage.empty())
    {
        const std::vector<std::string>& known = get_knownLanguages();
        const std::string fallback = known.empty() ? std::string(kDefaultLanguage) : known.front();
        s.currentLanguage = tressel::StringToUtf8(
            MovraEngine::PlayerPrefs::GetString(tressel::NewString(kLanguagePreference), Managed(fallback)));
        LoadAndSelect(s.currentLanguage);
    }
    return s.currentLanguage;
}

void Localization::set_language(const std::string& value)
{
    LocalizationState& s = State();
    if (value == s.currentLanguage)
        return;
    s.currentLanguage = value;
    LoadAndSelect(value);
}

void Localization::LoadOnFirstUse()
{
    // The stored language; an empty one would equal the empty current language and select nothing.
    const std::string stored = StoredLanguage();
    if (stored.empty() && State().currentLanguage.empty())
        get_language();
    else
        set_language(stored);
}

tressel::String* Localization::GetLanguage() { return Managed(get_language()); }
void Localization::SetLanguage(tressel::String* value) { set_language(tressel::StringToUtf8(value)); }

const std::vector<std::string>& Localization::get_knownLanguages()
{
    LocalizationState& s = State();
    if (!s.loaded)
        LoadTables(StoredLanguage());
    return s.knownLanguages;
}

const Localization::Table& Localization::get_dictionary()
{
    LocalizationState& s = State();
    if (!s.loaded)
        LoadOnFirstUse();
    return s.table;
}

void Localization::set_dictionary(const Table* table)
{
    LocalizationState& s = State();
    if (table != nullptr)
        s.table = *table;
    else
        s.table.clear();
    s.loaded = table != nullptr;
}

// Tries the table asset first, and only while nothing is marked loaded; a key-value asset named
// languageName comes second. A true result means that an asset was read, not that a column is
// selected.
bool Localization::LoadTables(const std::string& languageName)
{
    LocalizationState& s = State();
    std::vector<uint8_t> bytes;
    std::string name;
    const bool found = !s.loaded && LoadAsset(kTablePath, bytes, name);
    // Set even when the asset is missing, so that it is not looked up again until something clears
    // the flag.
    s.loaded = true;
    if (found && LoadCsv(bytes.data(), bytes.size()))
        return true;
    if (languageName.empty())
        return false;
    // A name from the preferences becomes a resource path only when it is a plain name.
    if (!IsPlainName(languageName))
    {
        LogLocalization(false, "Localization: \"" + languageName + "\" is not a language name");
        return false;
    }
    if (!LoadAsset(languageName, bytes, name))
        return false;
    LoadKeyValue(name, bytes.data(), bytes.size());
    return true;
}

bool Localization::LoadCsv(const uint8_t* bytes, size_t size)
{
    LocalizationState& s = State();
    TextBytesReader* reader = TextBytesReader::New(ManagedBytes(bytes, size));
    auto copyRow = [](GrowList<tressel::String*>* row)
    {
        std::vector<std::string> cells;
        for (int32_t i = 0; i < row->count; ++i)
            cells.push_back(tressel::StringToUtf8(row->items->Items()[i]));
        return cells;
    };
    GrowList<tressel::String*>* header = reader->ReadCsvRow();
    if (header == nullptr || header->count < 2)
        return false;
    std::vector<std::string> first = copyRow(header);
    // The first cell is renamed so that SelectLanguage finds this row under a fixed key. A header
    // "id,English,French" is stored as KEY with {English, French}, so French has index 1 here and
    // in the text rows.
    first[0] = kKeyHeader;
    s.knownLanguages.assign(first.begin() + 1, first.end());
    s.table.clear();
    AddCsvRow(first);
    while (GrowList<tressel::String*>* row = reader->ReadCsvRow())
        AddCsvRow(copyRow(row));
    return true;
}

void Localization::AddCsvRow(const std::vector<std::string>& row)
{
    if (row.size() < 2)
        return;
    LocalizationState& s = State();
    // emplace keeps the first row of a key; a later one is reported and dropped. This also holds
    // for a text row keyed KEY, since the header is already in.
    if (!s.table.emplace(row[0], std::vector<std::string>(row.begin() + 1, row.end())).second)
        LogLocalization(true, "Unable to add '" + row[0] + "' to the Localization dictionary.\n" +
                                  "An element with the same key already exists in the dictionary.");
}

void Localization::LoadKeyValue(const std::string& assetName, const uint8_t* bytes, size_t size)
{
    TextBytesReader* reader = TextBytesReader::New(ManagedBytes(bytes, size));
    SetLegacyTable(assetName, reader->ReadDictionary());
}

void Localization::SetLegacyTable(const std::string& languageName, const LegacyTable& table)
{
    LocalizationState& s = State();
    s.currentLanguage = languageName;
    MovraEngine::PlayerPrefs::SetString(tressel::NewString(kLanguagePreference), Managed(languageName));
    s.legacyTable = table;
    // The next lookup runs LoadOnFirstUse again, which returns early for a non-empty name because
    // the preference and currentLanguage now agree. Both are therefore written before the
    // broadcast, whose listeners may call Get.
    s.loaded = false;
    s.languageIndex = -1;
    s.knownLanguages = {languageName};
    BroadcastLocalize();
}

// For an unknown language the selected column is lost, because SelectLanguage resets languageIndex
// first, but the stored preference stays; only an empty name deletes it.
bool Localization::LoadAndSelect(const std::string& language)
{
    LocalizationState& s = State();
    if (!language.empty())
    {
        if (s.table.empty() && !LoadTables(language))
            return false;
        if (SelectLanguage(language))
            return true;
    }
    // A key-value asset leaves table empty, so SelectLanguage fails although the texts are ready;
    // a filled legacyTable counts as success.
    if (!s.legacyTable.empty())
        return true;
    // The tables stay: the table file loads only once, so emptying it would lose every text for good.
    if (language.empty())
        MovraEngine::PlayerPrefs::DeleteKey(tressel::NewString(kLanguagePreference));
    LogLocalization(false, "Localization: unknown language \"" + language + "\"");
    return false;
}

bool Localization::SelectLanguage(const std::string& language)
{
    LocalizationState& s = State();
    s.languageIndex = -1;
    if (s.table.empty())
        return false;
    auto header = s.table.find(kKeyHeader);
    if (header == s.table.end())
        return false;
    for (size_t i = 0; i < header->second.size(); ++i)
    {
        if (header->second[i] != language)
            continue;
        // Otherwise keys missing from table would still be answered in the previous language.
        s.legacyTable.clear();
        s.languageIndex = static_cast<int32_t>(i);
        s.currentLanguage = language;
        MovraEngine::PlayerPrefs::SetString(tressel::NewString(kLanguagePreference), Managed(language));
        BroadcastLocalize();
        return true;
    }
    return false;
}
} // namespace XUI
